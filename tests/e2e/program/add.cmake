# Adding, creating and fetching torrents on the real program.
if(TARGET qvx_program_driver)
  qvx_test(program_add_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/add_e2e_test.cpp
           ${CMAKE_SOURCE_DIR}/tests/unit/dialogs/add/http_test_server.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_include_directories(program_add_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/dialogs/add)
  # The downloads list the program saved is read back with the list helper of torrents.cmake.
  target_compile_definitions(program_add_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_add_e2e_tests torrents_setup)
endif()
