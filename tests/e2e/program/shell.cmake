# The driver of the real program, shared by every end-to-end test of it
# (tests/e2e/program/program_driver.h), and the tests of start-up, single
# instance and the end of the program.
add_library(qvx_program_driver STATIC ${CMAKE_CURRENT_LIST_DIR}/program_driver.cpp)
target_include_directories(qvx_program_driver PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvx_program_driver PUBLIC qvx_test_support GTest::gtest)
target_compile_definitions(qvx_program_driver PRIVATE QVX_PROGRAM="$<TARGET_FILE:quorvelix>"
                                                      QVX_QVXCTL="$<TARGET_FILE:qvxctl>")
add_dependencies(qvx_program_driver quorvelix qvxctl)
qvx_test_code(qvx_program_driver)

qvx_test(program_shell_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_e2e_test.cpp
         LIBS qvx_program_driver LABELS e2e)
# The first contact: the command line, stored values outside their lists, the
# help page and the About box's icon.
qvx_test(program_startup_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_e2e_test.cpp
         LIBS qvx_program_driver LABELS e2e)
target_compile_definitions(program_startup_e2e_tests PRIVATE QVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
