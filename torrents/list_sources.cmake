# The Torrents screen's list, and the host through which the screen reaches the
# main view and the screen container.
list(APPEND QVX_CLIENT_SOURCES
  torrents/CDownloadsWnd.cpp
  torrents/CDownloadsWnd_Commands.cpp
  torrents/CDownloadsWnd_Input.cpp
  torrents/CDownloadsWnd_Paint.cpp
  torrents/CDownloadsWnd_View.cpp
  torrents/qvxScreenHost.cpp
)
