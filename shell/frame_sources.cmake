# The frame and the view, the off-screen surface and the record a second start
# hands to the frame.
list(APPEND QVX_CLIENT_SOURCES
  shell/CMainFrame.cpp
  shell/CMainView.cpp
  shell/CMemDC.cpp
  shell/qvxCopyData.cpp
)
