# The file and folder pickers with their controls, and date formatting.
set(QVX_PICKER_TEST_SOURCES date_format_test.cpp dialog_script.cpp)
if(QVX_PICKERS_BUILT)
  list(APPEND QVX_PICKER_TEST_SOURCES file_picker_test.cpp)
endif()
qvx_test(dialogs_pickers_tests
  SOURCES ${QVX_PICKER_TEST_SOURCES}
  LIBS qvxclient)
target_compile_definitions(dialogs_pickers_tests PRIVATE QVX_PLATFORM_INTERNAL)
target_include_directories(dialogs_pickers_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform)
