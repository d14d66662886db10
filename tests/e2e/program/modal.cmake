# Modal windows on the real program: a torrent handed over by a second start
# whatever is open, and Enter held on the rows and in the dialogs it opens.
if(TARGET qvx_program_driver)
  qvx_test(program_modal_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/modal_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
endif()
