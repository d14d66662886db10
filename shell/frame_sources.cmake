# The application object, the frame and the view, the About box, the off-screen
# surface and the one ordered definition of the program's global objects.
list(APPEND QVX_CLIENT_SOURCES
  program/CAboutDlg.cpp
  program/CQuorvelixApp.cpp
  program/qvxCopyData.cpp
  program/qvxGlobals.cpp
  shell/CMainFrame.cpp
  shell/CMainView.cpp
  shell/CMemDC.cpp
)
