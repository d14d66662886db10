# The settings pages, the speed guide and the pickers on the real program.
qvx_test(program_pickers_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_e2e_test.cpp
         LIBS qvx_program_driver LABELS e2e)
# The file picker on a prepared device root, opened from the Home screen.
qvx_test(program_file_picker_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_picker_e2e_test.cpp
         LIBS qvx_program_driver LABELS e2e)
# The proxy test prepares a downloads list with the Torrents screen's helper.
target_compile_definitions(program_pickers_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
add_dependencies(program_pickers_e2e_tests torrents_setup)
# Settings as a peer meets them (a plain handshake on 127.0.0.1) and the speed
# guide with the Limits page after it.
qvx_test(program_settings_effect_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_effect_e2e_test.cpp
         LIBS qvx_program_driver qvx_swarm LABELS e2e)
target_compile_definitions(program_settings_effect_e2e_tests PRIVATE
                           QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
add_dependencies(program_settings_effect_e2e_tests torrents_setup)
# The pickers as people use them: holds on selections and folders, names
# emptied or edited, pastes over files, big files.
qvx_test(program_pickers_use_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/pickers_use_e2e_test.cpp
         LIBS qvx_program_driver LABELS e2e)
# Dialogs and drop-down lists that fit every screen class.
qvx_test(program_dialogs_fit_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_fit_e2e_test.cpp
         LIBS qvx_program_driver LABELS e2e)
