qvx_fuzzer(url_file_name_fuzzer ${CMAKE_CURRENT_LIST_DIR}/url_file_name_fuzzer.cpp LIBS qvxclient)
qvx_fuzzer(torrent_entries_fuzzer ${CMAKE_CURRENT_LIST_DIR}/torrent_entries_fuzzer.cpp LIBS qvxclient)
