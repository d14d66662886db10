qvx_fuzzer(rc_script_fuzzer ${CMAKE_CURRENT_LIST_DIR}/rc_script_fuzzer.cpp LIBS qvrc_core)
