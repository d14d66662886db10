// Resources of the program's module: finding and loading them, the string table
// and version information. The tables come from the program's resource script,
// compiled at build time; the program is the one module there is.
#pragma once

#include "wintypes.h"

// Predefined resource types.
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)
#ifndef RT_DLGINIT
#define RT_DLGINIT MAKEINTRESOURCEW(240)  // combo-box item lists of dialogs
#endif

// The program's module (hModule NULL: the program). Other names fail with
// ERROR_MOD_NOT_FOUND: there are no other modules.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

// Finds a resource by name and type. Each is an ordinal (MAKEINTRESOURCEW), "#123"
// for an ordinal, or a name, compared without regard to case (custom types such as
// L"PNG" are names). hModule NULL or GetModuleHandleW(NULL). Fails with NULL and
// ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
// The resource's data in the platform's binary form, read-only, alive for the whole
// run (the HGLOBAL is the data pointer itself, as LockResource returns it).
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Resources are never unloaded: does nothing and returns FALSE.
BOOL FreeResource(HGLOBAL hResData);

// Copies string-table text uID into lpBuffer (cchBufferMax characters, the zero
// included), cutting it when it does not fit; returns the characters copied, 0 when
// there is no such string (the buffer then holds an empty text). With cchBufferMax
// 0, lpBuffer receives a read-only pointer to the text itself (zero-terminated) and
// the text's length is returned.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

// Version information.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VS_FF_DEBUG 0x00000001L
#define VS_FF_PRERELEASE 0x00000002L
#define VS_FF_PATCHED 0x00000004L
#define VS_FF_PRIVATEBUILD 0x00000008L
#define VS_FF_INFOINFERRED 0x00000010L
#define VS_FF_SPECIALBUILD 0x00000020L
#define VOS_UNKNOWN 0x00000000L
#define VOS_WINCE 0x00050000L
#define VOS__WINDOWS32 0x00000004L
#define VFT_UNKNOWN 0x00000000L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L
#define VFT2_UNKNOWN 0x00000000L

// The version block of a file. Only the program's own file (the path
// GetModuleFileNameW(NULL) gives, compared without regard to case) has one: other
// names fail (size 0 / FALSE, ERROR_RESOURCE_TYPE_NOT_FOUND). The block is the
// platform's VS_VERSIONINFO, UTF-16 throughout; a buffer shorter than the block
// receives the beginning of it, with its length cut to match.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Looks a value up by path: L"\\" gives the VS_FIXEDFILEINFO, L"\\VarFileInfo\\Translation"
// the language and code-page pairs, L"\\StringFileInfo\\040904e4\\ProductName" a text.
// Binary values point into pBlock, *puLen in bytes. Text values are stored as UTF-16
// in the block; they are handed out as wide (WCHAR) texts from a copy that the layer
// keeps for the whole run, *puLen in characters with the terminating zero, and must
// not be written to.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

// The names without the W, as the client spells them.
inline HMODULE GetModuleHandle(LPCWSTR name) { return GetModuleHandleW(name); }
inline HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type) { return FindResourceW(module, name, type); }
inline int LoadString(HINSTANCE instance, UINT id, LPWSTR buffer, int size)
{
    return LoadStringW(instance, id, buffer, size);
}
inline DWORD GetFileVersionInfoSize(LPCWSTR name, LPDWORD handle) { return GetFileVersionInfoSizeW(name, handle); }
inline BOOL GetFileVersionInfo(LPCWSTR name, DWORD handle, DWORD len, LPVOID data)
{
    return GetFileVersionInfoW(name, handle, len, data);
}
inline BOOL VerQueryValue(LPCVOID block, LPCWSTR path, LPVOID* buffer, UINT* len)
{
    return VerQueryValueW(block, path, buffer, len);
}
