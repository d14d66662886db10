// Single values of the program's settings in the registry: the key of a section
// is HKEY_CURRENT_USER\Software\Tessavar\Quorvelix\3.0\<section>. Make one on
// the stack for each use.
//
// Reads never fail: a key that cannot be opened, a missing value or one of the
// wrong type or size gives the default. Writes create missing keys and report
// success; callers may ignore the result.
//
// Made with a registry transaction, every write is held back until the caller
// commits it (CommitTransaction), and reads see the transaction's own writes: a
// set of values then reaches the disk at once or not at all.
#pragma once

#include <afxstr.h>
#include <windows.h>

class qvxRegistry {
public:
    qvxRegistry() = default;
    explicit qvxRegistry(HANDLE hTransaction) : m_hTransaction(hTransaction) {}
    virtual ~qvxRegistry() = default;

    // The stored number only when it is a REG_DWORD of exactly 4 bytes.
    DWORD ReadDword(LPCWSTR pszSection, LPCWSTR pszName, DWORD dwDefault);
    // The stored text only when it is a REG_SZ of at least 2 bytes (2 bytes: the
    // empty text). pszDefault NULL: an empty default.
    CString ReadString(LPCWSTR pszSection, LPCWSTR pszName, LPCWSTR pszDefault = nullptr);
    // A text parsed as a number ("%lf"); the default when missing or unparsable.
    double ReadDouble(LPCWSTR pszSection, LPCWSTR pszName, double dblDefault);

    bool WriteDword(LPCWSTR pszSection, LPCWSTR pszName, DWORD dwValue);
    // REG_SZ; the registry reports (length + 1) x 2 bytes for it.
    bool WriteString(LPCWSTR pszSection, LPCWSTR pszName, LPCWSTR pszText);

    // A secret: written as a REG_BINARY blob sealed with the user's data protection
    // (CryptProtectData over the text's UTF-8 bytes), never as plain text. Reading
    // unseals such a blob and still takes a plain REG_SZ as it stands; a blob that
    // cannot be unsealed (damaged, or another user's) gives the default.
    CString ReadProtectedString(LPCWSTR pszSection, LPCWSTR pszName, LPCWSTR pszDefault = nullptr);
    // false, with nothing written, when the text cannot be sealed.
    bool WriteProtectedString(LPCWSTR pszSection, LPCWSTR pszName, LPCWSTR pszText);

    // "Software\Tessavar\Quorvelix\3.0\<section>"
    static CString GetSectionKey(LPCWSTR pszSection);

private:
    HANDLE m_hTransaction = nullptr;
};
