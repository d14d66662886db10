// Credential storage: secrets kept per user under a target name, in one file in
// the configuration folder (QVX_CONFIG_DIR/credentials.dat, mode 0600) sealed
// whole with the user's data-protection key (see wincrypt.h). Nothing in the file
// is readable without that key. Writes replace the file atomically; several
// processes may read and write it at once.
//
// Only generic credentials (CRED_TYPE_GENERIC) are kept. Target names compare
// without regard to case. Every Persist value is kept on disk.
#pragma once

#include "wintypes.h"

#define CRED_TYPE_GENERIC 1

#define CRED_PERSIST_NONE 0
#define CRED_PERSIST_SESSION 1
#define CRED_PERSIST_LOCAL_MACHINE 2
#define CRED_PERSIST_ENTERPRISE 3

// CredWriteW flag: keep the stored secret, change only the other fields.
#define CRED_PRESERVE_CREDENTIAL_BLOB 0x1

#define CRED_MAX_CREDENTIAL_BLOB_SIZE (5 * 512)
#define CRED_MAX_STRING_LENGTH 256
#define CRED_MAX_GENERIC_TARGET_NAME_LENGTH 32767
#define CRED_MAX_USERNAME_LENGTH (256 + 1 + 256)

struct CREDENTIAL_ATTRIBUTEW {
    LPWSTR Keyword;
    DWORD Flags;
    DWORD ValueSize;
    LPBYTE Value;
};
typedef CREDENTIAL_ATTRIBUTEW* PCREDENTIAL_ATTRIBUTEW;

struct CREDENTIALW {
    DWORD Flags;
    DWORD Type;                   // CRED_TYPE_GENERIC
    LPWSTR TargetName;            // required, not empty
    LPWSTR Comment;               // optional
    FILETIME LastWritten;         // set by CredWriteW (UTC)
    DWORD CredentialBlobSize;     // bytes, at most CRED_MAX_CREDENTIAL_BLOB_SIZE
    LPBYTE CredentialBlob;        // the secret
    DWORD Persist;                // CRED_PERSIST_SESSION .. CRED_PERSIST_ENTERPRISE
    DWORD AttributeCount;         // must be 0: attributes are not kept
    PCREDENTIAL_ATTRIBUTEW Attributes;
    LPWSTR TargetAlias;           // optional
    LPWSTR UserName;              // optional
};
typedef CREDENTIALW* PCREDENTIALW;
typedef const CREDENTIALW* PCCREDENTIALW;

// Creates or replaces the credential of Credential->TargetName.
// FALSE + ERROR_INVALID_PARAMETER for a bad field; FALSE + ERROR_NOT_FOUND for
// CRED_PRESERVE_CREDENTIAL_BLOB without a stored credential.
BOOL CredWriteW(PCREDENTIALW Credential, DWORD Flags);

// *Credential receives one block (strings and secret inside it) freed with
// CredFree. FALSE + ERROR_NOT_FOUND when the target has no credential.
BOOL CredReadW(LPCWSTR TargetName, DWORD Type, DWORD Flags, PCREDENTIALW* Credential);

// FALSE + ERROR_NOT_FOUND when the target has no credential.
BOOL CredDeleteW(LPCWSTR TargetName, DWORD Type, DWORD Flags);

// Frees what CredReadW returned; NULL is allowed.
void CredFree(PVOID Buffer);

#define CREDENTIAL CREDENTIALW
#define PCREDENTIAL PCREDENTIALW
#define CredWrite CredWriteW
#define CredRead CredReadW
#define CredDelete CredDeleteW
