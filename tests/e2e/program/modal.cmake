# Modal windows on the real program: a torrent handed over by a second start
# whatever is open, and Enter held on the rows and in the dialogs it opens.
if(TARGET qvx_program_driver)
  qvx_test(program_modal_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/modal_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
endif()
# Message boxes and menus open while the screen turns, and the Options list
# turned and turned back (a downloads list made by the Torrents tests' helper).
if(TARGET qvx_program_driver AND TARGET torrents_setup)
  qvx_test(program_popups_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/popups_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_compile_definitions(program_popups_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_popups_e2e_tests torrents_setup)
endif()
