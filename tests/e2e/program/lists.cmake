# The Torrents screen's list changing under the user on the real program: rows
# added by a second start's hand-over above a focused row or under an open
# detail view, and two downloads of one name.
if(TARGET qvx_program_driver AND TARGET torrents_setup)
  qvx_test(program_lists_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/lists_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_compile_definitions(program_lists_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_lists_e2e_tests torrents_setup)
endif()
