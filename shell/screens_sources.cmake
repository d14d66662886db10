# The screen container and the Home, Logs and Options screens.
list(APPEND QVX_CLIENT_SOURCES
  shell/CHomeWnd.cpp
  shell/CLogsWnd.cpp
  shell/COptionsWnd.cpp
  shell/qvxSkin.cpp
)
