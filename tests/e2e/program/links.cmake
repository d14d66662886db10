# Links on a download's paths on the real program: a file with a second name,
# a folder and a file swapped for links while downloading, a short shortage of
# file descriptors. Loopback seeder and tracker; the list setup helper comes from
# torrents.cmake.
if(TARGET qvx_program_driver AND TARGET torrents_setup)
  qvx_test(program_links_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/links_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_compile_definitions(program_links_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_links_e2e_tests torrents_setup)
endif()
