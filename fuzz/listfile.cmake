qvx_fuzzer(listfile_fuzzer ${CMAKE_CURRENT_LIST_DIR}/listfile_fuzzer.cpp LIBS qvxclient)
