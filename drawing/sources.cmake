# The drawing helpers every screen, pane and dialog paints with: the off-screen
# surface, the PNG icon tables and the PNG resource drawing. They sit below the
# screens and include none of them.
list(APPEND QVX_CLIENT_SOURCES
  drawing/CMemDC.cpp
  drawing/qvPNGIcons.cpp
  drawing/qvxImages.cpp
)
