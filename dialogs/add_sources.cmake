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
# The pickers are used once their sources are part of the client.
set(QVADD_PICKER_DEFINITIONS)
if("dialogs/CSelectFolderDlg.cpp" IN_LIST QVX_CLIENT_SOURCES)
  list(APPEND QVADD_PICKER_DEFINITIONS QVADD_HAVE_FOLDER_PICKER=1)
endif()
if("dialogs/CFileOpenDlg.cpp" IN_LIST QVX_CLIENT_SOURCES)
  list(APPEND QVADD_PICKER_DEFINITIONS QVADD_HAVE_FILE_PICKER=1)
endif()
set_source_files_properties(dialogs/CAddNewBtDownloadDlg_Pickers.cpp PROPERTIES
  COMPILE_DEFINITIONS "${QVADD_PICKER_DEFINITIONS}")
