# The settings pages, the speed guide and the rate dialog.
list(APPEND QVX_CLIENT_SOURCES
  dialogs/qvDialogPattern.cpp
  dialogs/CGeneralDlg.cpp
  dialogs/CConnectionSettingsDlg.cpp
  dialogs/CBandwidthDlg.cpp
  dialogs/CExtensionDlg.cpp
  dialogs/CProtocolEncryptionDlg.cpp
  dialogs/CProxyDlg.cpp
  dialogs/CLogsDlg.cpp
  dialogs/CLimitsDlg.cpp
  dialogs/CSpeedGuideDlg.cpp
  dialogs/CSetRateDlg.cpp
)
