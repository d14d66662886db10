# The Home, Logs and Options screens on the real program. Screenshots are kept
# in the folder QVX_SCREENS_SHOTS names, when it is set.
if(TARGET quorvelix)
  qvx_test(screens_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_e2e_test.cpp
           LIBS qvx_program_driver qvplatform PkgConfig::QVX_GDI_DEPS LABELS e2e)
endif()
