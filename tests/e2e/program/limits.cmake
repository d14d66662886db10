# The overall rate limits on the real program, against loopback peers on
# 127.0.0.2. The list setup helper comes from torrents.cmake.
if(TARGET qvx_program_driver AND TARGET torrents_setup)
  qvx_test(program_limits_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/limits_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_compile_definitions(program_limits_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_limits_e2e_tests torrents_setup)
endif()
