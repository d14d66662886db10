# The screen container and the Home, Logs and Options screens, painted on
# images and driven through the container as the view would.
qvx_test(shell_screens_tests
  SOURCES qvxSkin_test.cpp CHomeWnd_test.cpp COptionsWnd_test.cpp CLogsWnd_test.cpp
  LIBS qvxclient)
# The tests set the screen's size and resolution through the layer's screen seam.
target_compile_definitions(shell_screens_tests PRIVATE QVX_PLATFORM_INTERNAL)
target_include_directories(shell_screens_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
