# The file and folder pickers with their controls, and date formatting.
list(APPEND QVX_CLIENT_SOURCES
  dialogs/CDateTimeFormat.cpp
)
# The pickers are built on the platform's common controls (tree and list views).
if(EXISTS ${CMAKE_SOURCE_DIR}/platform/include/afxcmn.h)
  list(APPEND QVX_CLIENT_SOURCES
    dialogs/CFileOpenDlg.cpp
    dialogs/qvListCtrl.cpp
    dialogs/qvTreeCtrl.cpp
    dialogs/CSelectFolderDlg.cpp
    dialogs/CTreeCtrlExt.cpp
  )
  set(QVX_PICKERS_BUILT ON)
endif()
