# The detail view: the pane frame, the eight panes and the speed graph; the
# panes' arithmetic as tables, their painting and input on images.
qvx_test(detail_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail_test_util.cpp
          ${CMAKE_CURRENT_LIST_DIR}/detail_arith_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/detail_graph_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/detail_panes_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/detail_gallery_test.cpp
  LIBS qvxclient PkgConfig::QVX_GDI_DEPS)
target_include_directories(detail_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/tests/unit/framework)
# The tests switch the screen, the clock and the keys through the layer's seams.
target_compile_definitions(detail_tests PRIVATE QVX_PLATFORM_INTERNAL)

# The panes on a real transfer from a seeding engine session through a tracker on
# 127.0.0.1.
qvx_test(detail_swarm_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/detail_swarm_test.cpp ${CMAKE_CURRENT_LIST_DIR}/detail_test_util.cpp
  LIBS qvxclient qvx_swarm LABELS integration)
target_include_directories(detail_swarm_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform
  ${CMAKE_SOURCE_DIR}/tests/unit/framework ${CMAKE_SOURCE_DIR}/tests/unit/app)
target_compile_definitions(detail_swarm_tests PRIVATE QVX_PLATFORM_INTERNAL)
