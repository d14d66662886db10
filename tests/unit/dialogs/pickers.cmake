# The file and folder pickers with their controls, and date formatting.
qvx_test(dialogs_pickers_tests
  SOURCES date_format_test.cpp dialog_script.cpp file_picker_test.cpp
  LIBS qvxclient)
target_compile_definitions(dialogs_pickers_tests PRIVATE QVX_PLATFORM_INTERNAL)
target_include_directories(dialogs_pickers_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform)
