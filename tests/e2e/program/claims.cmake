# One download's files are its own, on the real program: the add, seeding and
# Move Data refusals where data paths meet (nested, through a link, beside a
# complete download) and two folders of other widths both added. The list setup
# helper comes from torrents.cmake.
if(TARGET qvx_program_driver AND TARGET torrents_setup)
  qvx_test(program_claims_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/claims_e2e_test.cpp
           LIBS qvx_program_driver qvx_swarm LABELS e2e)
  target_compile_definitions(program_claims_e2e_tests PRIVATE QVX_TORRENTS_SETUP="$<TARGET_FILE:torrents_setup>")
  add_dependencies(program_claims_e2e_tests torrents_setup)
endif()
