# The file and folder pickers with their controls, and date formatting.
list(APPEND QVX_CLIENT_SOURCES
  dialogs/CDateTimeFormat.cpp
  dialogs/CFileOpenDlg.cpp
  dialogs/qvListCtrl.cpp
  dialogs/qvTreeCtrl.cpp
  dialogs/CSelectFolderDlg.cpp
  dialogs/CTreeCtrlExt.cpp
)
