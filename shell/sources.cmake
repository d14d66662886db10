list(APPEND QVX_CLIENT_SOURCES
  shell/qvPNGIcons.cpp
  shell/qvxImages.cpp
)
