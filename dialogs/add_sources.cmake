# The adding, seeding, creating and fetching dialogs.
list(APPEND QVX_CLIENT_SOURCES
  dialogs/CAddNewBtDownloadDlg.cpp
  dialogs/CAddNewBtDownloadDlg_Pickers.cpp
  dialogs/CAddNewTorrentSeeding.cpp
  dialogs/CBtFilesDlg.cpp
  dialogs/CBtFilesWnd.cpp
  dialogs/CBtMiscDlg.cpp
  dialogs/CBtTrackerPasswordDlg.cpp
  dialogs/CCommentDlg.cpp
  dialogs/CCreateTorrentDlg.cpp
  dialogs/CCreateTorrentDlg_Create.cpp
  dialogs/COthersDlg.cpp
  dialogs/CTorrentURLDlg.cpp
  dialogs/CUrlCallBack.cpp)
