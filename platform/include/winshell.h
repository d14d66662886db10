// The device shell: special folders (more shell services join this header as the
// layer grows).
#pragma once

#include "wintypes.h"

// Special folders (nFolder of SHGetSpecialFolderPath). Each is a device path inside
// the device root:
//   CSIDL_APPDATA        the host's XDG data folder ($XDG_DATA_HOME, else
//                        ~/.local/share) when it lies inside the device root, else
//                        "\Application Data"; always created
//   CSIDL_PERSONAL       the user's documents folder (XDG_DOCUMENTS_DIR, else
//                        ~/Documents) when inside the root, else the root "\"
//   CSIDL_WINDOWS        "\Windows"
//   CSIDL_PROGRAM_FILES  "\Program Files" (holds the program's own folder)
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_WINDOWS 0x0024
#define CSIDL_PROGRAM_FILES 0x0026

// Copies the folder's path (no final `\`, except for the root itself) into lpszPath,
// which holds MAX_PATH characters. With fCreate a missing folder is created. FALSE
// for an unknown folder (ERROR_INVALID_PARAMETER) or one that cannot be created.
BOOL SHGetSpecialFolderPath(HWND hwndOwner, LPWSTR lpszPath, int nFolder, BOOL fCreate);
