# Keys, soft keys and pens on the real program's dialogs and lists.
if(TARGET qvx_program_driver)
  qvx_test(program_keys_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/keys_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
endif()
if(TARGET program_keys_e2e_tests)
  # The downloads lists are prepared with the Torrents screen's helper.
  target_compile_definitions(program_keys_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_keys_e2e_tests torrents_setup)
endif()
