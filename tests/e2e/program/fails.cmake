# What fails on the real program says why, leaves nothing behind and lets the
# download go on once the cause is gone: a file wanted again after the download
# finished, a move to a full disk, a stored torrent that went missing. The list
# setup helper comes from torrents.cmake.
if(TARGET qvx_program_driver AND TARGET torrents_setup)
  qvx_test(program_fails_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/fails_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_compile_definitions(program_fails_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_fails_e2e_tests torrents_setup)
endif()
