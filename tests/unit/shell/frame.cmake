# The application object, the main frame and view, the hand-over record and the
# end of a program that protects data from a global object's destructor.
qvx_test(frame_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp LIBS qvxclient)
target_compile_definitions(frame_tests PRIVATE QVX_EXIT_PROBE="$<TARGET_FILE:frame_exit_probe>")

# A program whose global object seals data when it is destroyed.
add_executable(frame_exit_probe ${CMAKE_CURRENT_LIST_DIR}/frame_exit_probe.cpp)
target_link_libraries(frame_exit_probe PRIVATE qvplatform)
add_dependencies(frame_tests frame_exit_probe)
