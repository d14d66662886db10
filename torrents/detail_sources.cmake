# The detail view of the Torrents screen: the pane frame, the eight panes and the
# speed graph.
list(APPEND QVX_CLIENT_SOURCES
  torrents/CDownloadsWnd_Base.cpp
  torrents/CDownloadsWnd_General.cpp
  torrents/CDownloadsWnd_Transfers.cpp
  torrents/CDownloadsWnd_Files.cpp
  torrents/CDownloadsWnd_Peers.cpp
  torrents/CDownloadsWnd_Pieces.cpp
  torrents/CDownloadsWnd_Speed.cpp
  torrents/CDownloadsWnd_Logs.cpp
  torrents/CDownloadsWnd_Trackers.cpp
  torrents/qvGraphBase.cpp
  torrents/qvGraphItem.cpp
  torrents/qvGraphLine.cpp
)
