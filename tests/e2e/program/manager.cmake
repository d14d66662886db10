# What the download manager keeps of the user's choices, on the real program:
# stored torrents, refused adds, the engine's queue, the list file after adds,
# removals, a kill and a full disk. The list setup helper comes from torrents.cmake.
if(TARGET qvx_program_driver AND TARGET torrents_setup)
  qvx_test(program_manager_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/manager_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_compile_definitions(program_manager_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_manager_e2e_tests torrents_setup)
endif()
