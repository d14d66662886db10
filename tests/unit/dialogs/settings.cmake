# The settings pages, the speed guide and the rate dialog.
qvx_test(dialogs_settings_tests
  SOURCES settings_pages_test.cpp dialog_shots_test.cpp dialog_script.cpp
  LIBS qvxclient)
target_compile_definitions(dialogs_settings_tests PRIVATE QVX_PLATFORM_INTERNAL)
target_include_directories(dialogs_settings_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform)
