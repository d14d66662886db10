# Interruptions on the real program: hand-overs while menus, questions or held
# keys are there, and a kill right after a settings page was confirmed.
if(TARGET qvx_program_driver)
  qvx_test(program_handover_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/handover_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
endif()
