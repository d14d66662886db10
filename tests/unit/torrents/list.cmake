# The Torrents screen's list: model, commands and painting, over the client
# library with a small engine session of the tests' own.
qvx_test(torrents_list_tests
  SOURCES list_model_test.cpp list_commands_test.cpp list_paint_test.cpp list_changes_test.cpp
  LIBS qvxclient qvx_swarm PkgConfig::QVX_GDI_DEPS)
# The tests set the screen's resolution and answer message boxes through the
# layer's test seams.
target_compile_definitions(torrents_list_tests PRIVATE QVX_PLATFORM_INTERNAL)
target_include_directories(torrents_list_tests PRIVATE
  ${CMAKE_SOURCE_DIR}/platform
  ${CMAKE_SOURCE_DIR}/tests/unit/gdi
  ${CMAKE_SOURCE_DIR}/tests/unit/drawing)
