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

// ---------------------------------------------------------------------------
// File information and the shell's system image list
//
// The system image list is the shell's own list of small (16 x 16 at 96 DPI,
// scaled with the screen) and large (32 x 32, scaled) pictures, drawn by the
// layer: a folder, a storage card, the device, a plain file, a text file, a
// torrent file and a few others chosen by the name's extension. A list view or
// tree view given it (LVS_SHAREIMAGELISTS) never destroys it.

struct SHFILEINFOW {
    HICON hIcon;
    int iIcon;  // the picture's index in the system image list
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
};
typedef SHFILEINFOW SHFILEINFO;

#define SHGFI_ICON 0x000000100
#define SHGFI_DISPLAYNAME 0x000000200
#define SHGFI_TYPENAME 0x000000400
#define SHGFI_ATTRIBUTES 0x000000800
#define SHGFI_ICONLOCATION 0x000001000
#define SHGFI_EXETYPE 0x000002000
#define SHGFI_SYSICONINDEX 0x000004000  // the answer is the system image list (HIMAGELIST)
#define SHGFI_LINKOVERLAY 0x000008000
#define SHGFI_SELECTED 0x000010000
#define SHGFI_LARGEICON 0x000000000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_OPENICON 0x000000002
#define SHGFI_SHELLICONSIZE 0x000000004
#define SHGFI_PIDL 0x000000008
#define SHGFI_USEFILEATTRIBUTES 0x000000010  // take dwFileAttributes, do not look at the file

// The file's picture, name and attributes. With SHGFI_SYSICONINDEX the
// answer is the system image list (small with SHGFI_SMALLICON) and iIcon the
// picture's index in it; else non-zero on success. Without
// SHGFI_USEFILEATTRIBUTES the path is looked up on the device (0 when it does
// not exist); with it, dwFileAttributes (FILE_ATTRIBUTE_DIRECTORY) decides.
// The device root "\" is the device; a storage card's folder is a card.
DWORD_PTR SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo, UINT uFlags);
inline DWORD_PTR SHGetFileInfo(LPCWSTR p, DWORD a, SHFILEINFOW* i, UINT cb, UINT f)
{
    return SHGetFileInfoW(p, a, i, cb, f);
}

// ---- Launching documents ----------------------------------------------------
//
// ShellExecuteEx opens what the device's shell would open, with the host's
// desktop opener (xdg-open), given an argument list and never a command line for
// a shell. What it opens:
//   lpFile ":MSPIE", lpParameters an http:// or https:// URL  -> the browser
//   lpFile ":MSINBOX", lpParameters a "mailto:" text          -> the mail program
//   lpFile "\Windows\PegHelp.exe", lpParameters "page.htm#anchor"
//                                 -> that page of the program's own folder
//   lpFile a device path of an existing file (no parameters)  -> that file
// Anything else fails with ERROR_NO_ASSOCIATION; an unusable path with the file
// system's error. When the environment variable QVX_SHELL_LAUNCH_LOG names a file,
// nothing is started: each launch appends one line to it, the opener's arguments
// separated by tabs (for tests). Without an opener the call fails with
// ERROR_FILE_NOT_FOUND. The opener is not waited for.
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400

typedef struct _SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;  // always NULL: the opener is not the document's program
} SHELLEXECUTEINFO, *LPSHELLEXECUTEINFO;

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO lpExecInfo);
