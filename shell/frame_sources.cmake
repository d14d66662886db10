# The frame and the view, and the record a second start hands to the frame.
list(APPEND QVX_CLIENT_SOURCES
  shell/CMainFrame.cpp
  shell/CMainView.cpp
  shell/qvxCopyData.cpp
)
