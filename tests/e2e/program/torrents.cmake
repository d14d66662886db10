# The Torrents screen's list on the real program. The helper prepares a home:
# quiet engine settings and a downloads list (it links the client to write it).
if(TARGET qvx_program_driver)
  add_executable(torrents_setup ${CMAKE_CURRENT_LIST_DIR}/torrents_setup.cpp)
  target_link_libraries(torrents_setup PRIVATE qvxclient)
  qvx_test(program_torrents_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/torrents_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_compile_definitions(program_torrents_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_torrents_e2e_tests torrents_setup)
endif()
