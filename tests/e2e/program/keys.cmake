# Keys, soft keys and pens on the real program's dialogs and lists.
if(TARGET qvx_program_driver)
  qvx_test(program_keys_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/keys_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
endif()
