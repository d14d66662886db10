qvx_fuzzer(archive_string_fuzzer ${CMAKE_CURRENT_LIST_DIR}/archive_string_fuzzer.cpp LIBS qvplat_mfc)
