# The start under a limit of open files too low for it.
if(TARGET qvx_program_driver)
  qvx_test(program_open_files_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_files_e2e_test.cpp
           LIBS qvx_program_driver LABELS e2e)
endif()
