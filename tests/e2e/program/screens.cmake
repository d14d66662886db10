# The Home, Logs and Options screens on the real program. Screenshots are kept
# in the folder QVX_SCREENS_SHOTS names, when it is set.
if(TARGET quorvelix)
  qvx_test(screens_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_e2e_test.cpp
           LIBS qvplatform PkgConfig::QVX_GDI_DEPS LABELS e2e)
  target_compile_definitions(screens_e2e_tests PRIVATE QVX_PROGRAM="$<TARGET_FILE:quorvelix>")
  add_dependencies(screens_e2e_tests quorvelix)
endif()
