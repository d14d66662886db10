// The URL cache of the internet library. This layer keeps no cache: the
// look-up finds nothing (ERROR_FILE_NOT_FOUND) and deleting an entry
// reports that there was none.
#pragma once

#include "wintypes.h"

struct INTERNET_CACHE_ENTRY_INFOW {
    DWORD dwStructSize;
    LPWSTR lpszSourceUrlName;
    LPWSTR lpszLocalFileName;
    DWORD CacheEntryType;
    DWORD dwUseCount;
    DWORD dwHitRate;
    DWORD dwSizeLow;
    DWORD dwSizeHigh;
    FILETIME LastModifiedTime;
    FILETIME ExpireTime;
    FILETIME LastAccessTime;
    FILETIME LastSyncTime;
    LPWSTR lpHeaderInfo;
    DWORD dwHeaderInfoSize;
    LPWSTR lpszFileExtension;
    DWORD dwExemptDelta;
};
typedef INTERNET_CACHE_ENTRY_INFOW* LPINTERNET_CACHE_ENTRY_INFOW;

BOOL GetUrlCacheEntryInfoW(LPCWSTR lpszUrlName, LPINTERNET_CACHE_ENTRY_INFOW lpCacheEntryInfo,
                           LPDWORD lpcbCacheEntryInfo);
BOOL DeleteUrlCacheEntryW(LPCWSTR lpszUrlName);

// The parts of an address (the class library's AfxParseURL).
#define AFX_INET_SERVICE_FTP 1
#define AFX_INET_SERVICE_HTTP 3
#define AFX_INET_SERVICE_HTTPS 0x1005
#define AFX_INET_SERVICE_FILE 0x1006
#define AFX_INET_SERVICE_UNK 0x1000
