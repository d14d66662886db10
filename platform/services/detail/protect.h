// Sealing bytes with the user's data-protection key (AES-256-GCM), shared by
// CryptProtectData and the credential store.
//
// A sealed blob: "QVXP", a version byte (1), a 12-byte random nonce, the 16-byte
// GCM tag, then the ciphertext. The first five bytes and the caller's `context`
// are authenticated with it, so a blob sealed for one purpose does not open for
// another.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <string>
#include <string_view>

namespace pl::protect {

// ERROR_SUCCESS or a Win32 error code. Seal creates the key when there is none.
DWORD Seal(std::string_view plain, std::string_view context, std::string* blob);
// ERROR_INVALID_DATA for any blob that does not open with this user's key.
DWORD Unseal(std::string_view blob, std::string_view context, std::string* plain);

std::string KeyFilePath();
// Forgets the key held in memory; the next use reads the key file again.
void ResetForTests();

// Overwrites a buffer that held a secret before it is released.
void Wipe(std::string& s);

}  // namespace pl::protect
