# The start under a limit of open files too low for it, and at the lowest limit
# it goes ahead under. The list setup helper comes from torrents.cmake.
if(TARGET qvx_program_driver AND TARGET torrents_setup)
  qvx_test(program_open_files_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_files_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_compile_definitions(program_open_files_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_open_files_e2e_tests torrents_setup)
endif()
