list(APPEND QVX_CLIENT_SOURCES
  app/qvDownload.cpp
  app/qvDownload_Engine.cpp
  app/qvDownload_Serialize.cpp
  app/qvxDataPath.cpp
  app/qvxDownloads.cpp
  app/qvxDownloads_Alerts.cpp
  app/qvxDownloads_Commands.cpp
  app/qvxDownloads_List.cpp
  app/qvxDownloads_Session.cpp
  app/qvxDownloads_Worker.cpp
  app/qvxLogger.cpp
  app/qvxOptions.cpp
  app/qvxRegistry.cpp
)

# The engine: only the few app/ files that include its headers need it, but the
# client library as a whole links it.
if(NOT TARGET PkgConfig::LIBTORRENT)
  pkg_check_modules(LIBTORRENT REQUIRED IMPORTED_TARGET GLOBAL libtorrent-rasterbar)
endif()
list(APPEND QVX_CLIENT_LIBS PkgConfig::LIBTORRENT)
