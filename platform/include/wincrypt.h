// Per-user data protection: CryptProtectData seals bytes so that only this user
// (through a private key file in the configuration folder) can unseal them with
// CryptUnprotectData. Sealed blobs are authenticated: any change to one, another
// user's key, or a damaged key file makes unprotecting fail (FALSE, with
// ERROR_INVALID_DATA from GetLastError), never return wrong bytes.
//
// The key is 256 random bits in QVX_CONFIG_DIR/protect.key (mode 0600), made on
// the first CryptProtectData. Losing that file loses every protected value.
#pragma once

#include "wintypes.h"

typedef HANDLE HLOCAL;

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Memory that the layer hands out (protected data, descriptions) and the caller
// frees. LocalAlloc gives NULL on failure; LocalFree gives NULL on success.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalFree(HLOCAL hMem);

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};
typedef DATA_BLOB* PDATA_BLOB;
typedef DATA_BLOB CRYPT_INTEGER_BLOB;

struct CRYPTPROTECT_PROMPTSTRUCT {
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
};
typedef CRYPTPROTECT_PROMPTSTRUCT* PCRYPTPROTECT_PROMPTSTRUCT;

// Flags: accepted; there is never a prompt, and the key is always the user's.
#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4
#define CRYPTPROTECT_AUDIT 0x10

// Seals pDataIn. szDataDescr (optional) travels sealed with the data and comes back
// from CryptUnprotectData; pOptionalEntropy (optional) must be given again, equal,
// to unseal. pDataOut->pbData is freed with LocalFree.
BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                      CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);

// Unseals a blob made by CryptProtectData. *ppszDataDescr (optional) receives the
// description (LocalFree it). pDataOut->pbData is freed with LocalFree.
BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                        CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
