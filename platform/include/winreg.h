// The registry: three file-backed hives (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_CLASSES_ROOT), one human-readable text file each in the configuration
// folder (QVX_CONFIG_DIR, else $XDG_CONFIG_HOME/quorvelix, else ~/.config/quorvelix).
//
// Every change is written to disk before the call returns (atomically: a damaged
// or half-written hive is never left behind), so RegFlushKey has nothing to do;
// changes made within a transaction are written when it commits (see below).
// Several processes may use the same hives; each change is applied to the newest
// file under a file lock. A change that cannot be written fails and leaves the
// registry as it was.
//
// Key and value names are case-insensitive and case-preserving. A NULL or empty
// value name is the key's default value. The access mask (samDesired) is accepted
// and not enforced, as on the handheld platform. RegDeleteKeyW deletes a key
// without sub-keys only (ERROR_ACCESS_DENIED otherwise). The functions return an
// error code (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA, ...) and leave
// the thread's last error alone.
//
// Byte counts of string values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ).
// WCHAR is 4 bytes here, while the platform counts string data in UTF-16 bytes.
// The rule:
//   * Counts the registry REPORTS for a stored string are the platform's: UTF-16
//     bytes including the terminator, so "abc" is 8 bytes and "" is 2. (Beyond the
//     BMP a character counts 4, so derive the length from the terminator.)
//   * Counts YOU PASS describe your memory: a buffer of n WCHARs is
//     n * sizeof(WCHAR) bytes. The registry never writes past them.
//   * Reading a string: ask for the size with lpData NULL (UTF-16 count S); a
//     buffer of S / 2 WCHARs always holds the value; pass its real size:
//         DWORD cb = 0, type = 0;
//         RegQueryValueExW(key, L"Name", NULL, &type, NULL, &cb);   // cb = S
//         std::vector<WCHAR> buf(cb / 2);
//         cb = (DWORD)(buf.size() * sizeof(WCHAR));
//         RegQueryValueExW(key, L"Name", NULL, &type, (LPBYTE)buf.data(), &cb);
//     On success *lpcbData is set to S again. When the buffer is too small the
//     result is ERROR_MORE_DATA and *lpcbData is the real size needed in bytes
//     ((characters + 1) * sizeof(WCHAR)), so a loop that grows a byte buffer to
//     the reported size ends.
//   * Writing a string: the text ends at its terminator (for REG_MULTI_SZ at the
//     empty string that ends the list); cbData may count the terminator either
//     way, (len + 1) * sizeof(WCHAR) or the platform's (len + 1) * 2 — both store
//     the whole text. As the platform requires, string data must be terminated.
//     A string value given fewer than 2 bytes is kept as those raw bytes.
// Other types are plain bytes: what is written is read back, byte for byte.
#pragma once

#include "wintypes.h"

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

typedef DWORD REGSAM;
typedef LONG LSTATUS;

// Value types
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// RegCreateKeyExW dispositions and options
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2
#define REG_OPTION_RESERVED 0
#define REG_OPTION_NON_VOLATILE 0
#define REG_OPTION_VOLATILE 1

// Access rights (accepted, not enforced)
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

// Opens an existing key. ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// Opens a key, creating it and every missing key on the path. *lpdwDisposition
// (optional) tells REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);

// Reads a value. lpType, lpData and lpcbData are optional (lpData needs lpcbData).
// lpData NULL: *lpcbData gets the value's size. Buffer too small: ERROR_MORE_DATA,
// *lpcbData the size needed, the buffer untouched. Missing value: ERROR_FILE_NOT_FOUND.
// See the top of this header for the byte counts of strings.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);

// Creates or replaces a value.
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);

// ERROR_FILE_NOT_FOUND when the value does not exist.
LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// Deletes a sub-key with its values. A key that has sub-keys is not deleted
// (ERROR_ACCESS_DENIED); a missing one gives ERROR_FILE_NOT_FOUND.
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);

// Sub-keys are enumerated in case-insensitive alphabetical order, values in the
// order they were created. *lpcchName / *lpcchValueName: in, the buffer's size in
// WCHARs; out, the name's length without the terminator. ERROR_MORE_DATA when the
// name does not fit, ERROR_NO_MORE_ITEMS past the last index.
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPWSTR lpClass, LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime);
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Closing a predefined key does nothing; a stale handle gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY hKey);

// Changes are on disk when the call that made them returns; this only checks the handle.
LONG RegFlushKey(HKEY hKey);

// Transactions: changes made through keys opened or created with a transaction
// are held back and written together by CommitTransaction, as ONE replacement of
// the hive file, so a crash or a kill leaves the hive wholly before or wholly
// after them. A transaction covers keys of one hive (a key of a second hive gives
// ERROR_INVALID_PARAMETER). Through a transacted key, RegSetValueExW and
// RegDeleteValueW are held back, RegQueryValueExW sees the transaction's own
// changes first; enumeration sees the hive as committed; RegDeleteKeyW on a
// transacted key gives ERROR_NOT_SUPPORTED. A change on a transaction that was
// committed, rolled back or closed gives ERROR_TRANSACTION_NOT_ACTIVE. Closing
// the transaction's handle (CloseHandle) without a commit drops its changes.
// The parameters other than the handle are accepted and ignored.
HANDLE CreateTransaction(LPSECURITY_ATTRIBUTES lpTransactionAttributes, LPVOID UOW, DWORD CreateOptions,
                         DWORD IsolationLevel, DWORD IsolationFlags, DWORD Timeout, LPWSTR Description);
// Writes every held-back change at once, applied in order to the newest hive
// under the hive's lock. FALSE (GetLastError: ERROR_DISK_FULL, ERROR_KEY_DELETED
// when another process removed a key the transaction writes to, ...) leaves the
// hive as it was. Either way the transaction is over.
BOOL CommitTransaction(HANDLE TransactionHandle);
BOOL RollbackTransaction(HANDLE TransactionHandle);
LONG RegCreateKeyTransactedW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                             REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                             LPDWORD lpdwDisposition, HANDLE hTransaction, PVOID pExtendedParemeter);
LONG RegOpenKeyTransactedW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult,
                           HANDLE hTransaction, PVOID pExtendedParemeter);

#define RegCreateKeyTransacted RegCreateKeyTransactedW
#define RegOpenKeyTransacted RegOpenKeyTransactedW
#define RegOpenKeyEx RegOpenKeyExW
#define RegCreateKeyEx RegCreateKeyExW
#define RegQueryValueEx RegQueryValueExW
#define RegSetValueEx RegSetValueExW
#define RegDeleteValue RegDeleteValueW
#define RegDeleteKey RegDeleteKeyW
#define RegEnumKeyEx RegEnumKeyExW
#define RegEnumValue RegEnumValueW
