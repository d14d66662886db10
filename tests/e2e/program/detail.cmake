# The detail view of the Torrents screen on the real program, on a download from
# a seeding engine session through opentracker on 127.0.0.1. The test reads the
# screen with the program's fonts (it links the client) and the list's setup
# helper (torrents.cmake) prepares the home.
if(TARGET qvx_program_driver AND TARGET torrents_setup)
  qvx_test(program_detail_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm qvxclient PkgConfig::QVX_GDI_DEPS LABELS e2e)
  target_include_directories(program_detail_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform
                             ${CMAKE_SOURCE_DIR}/tests/unit/framework)
  target_compile_definitions(program_detail_e2e_tests PRIVATE QVX_PLATFORM_INTERNAL
                             QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_detail_e2e_tests torrents_setup)
endif()
