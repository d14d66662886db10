#include "app/qvxRegistry.h"

#include <wincrypt.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Scrubs a buffer that held a secret before it goes back to the heap.
void Scrub(void* p, size_t n)
{
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(p);
    while (n--)
        *bytes++ = 0;
}

// An open key, closed when it goes.
class RegKey {
public:
    RegKey() = default;
    ~RegKey()
    {
        if (m_hKey)
            RegCloseKey(m_hKey);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // hTransaction null: a plain key, written at once.
    bool Open(LPCWSTR pszSection, HANDLE hTransaction)
    {
        const CString path = qvxRegistry::GetSectionKey(pszSection);
        if (hTransaction)
            return RegOpenKeyTransacted(HKEY_CURRENT_USER, path, 0, KEY_READ, &m_hKey, hTransaction, nullptr) ==
                   ERROR_SUCCESS;
        return RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &m_hKey) == ERROR_SUCCESS;
    }
    bool Create(LPCWSTR pszSection, HANDLE hTransaction)
    {
        const CString path = qvxRegistry::GetSectionKey(pszSection);
        if (hTransaction)
            return RegCreateKeyTransacted(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                          nullptr, &m_hKey, nullptr, hTransaction, nullptr) == ERROR_SUCCESS;
        return RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                              &m_hKey, nullptr) == ERROR_SUCCESS;
    }
    HKEY Get() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

// The REG_SZ rules of ReadString on an open key; false keeps the caller's default.
bool QueryText(HKEY hKey, LPCWSTR pszName, CString& result)
{
    DWORD type = 0;
    DWORD cb = 0;
    if (RegQueryValueEx(hKey, pszName, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS || type != REG_SZ || cb < 2)
        return false;
    // The size is counted in UTF-16 bytes, terminator included: cb / 2 - 1 units
    // of text. A WCHAR holds a whole character here, so that many WCHARs plus the
    // terminator always hold the text (characters beyond the BMP take two units
    // there but one WCHAR here, which only leaves room to spare).
    const DWORD units = cb / 2 - 1;
    std::vector<WCHAR> buf(units + 1, 0);
    DWORD cbBuf = static_cast<DWORD>(buf.size() * sizeof(WCHAR));
    if (RegQueryValueEx(hKey, pszName, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &cbBuf) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    result = CString(buf.data(), static_cast<int>(wcsnlen(buf.data(), units)));
    return true;
}

}  // namespace

CString qvxRegistry::GetSectionKey(LPCWSTR pszSection)
{
    CString key;
    key.Format(L"Software\\Tessavar\\Quorvelix\\3.0\\%s", pszSection);
    return key;
}

DWORD qvxRegistry::ReadDword(LPCWSTR pszSection, LPCWSTR pszName, DWORD dwDefault)
{
    RegKey key;
    if (!key.Open(pszSection, m_hTransaction))
        return dwDefault;
    DWORD value = 0;
    DWORD type = 0;
    DWORD cb = sizeof(value);
    if (RegQueryValueEx(key.Get(), pszName, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &cb) != ERROR_SUCCESS ||
        type != REG_DWORD || cb != sizeof(value))
        return dwDefault;
    return value;
}

CString qvxRegistry::ReadString(LPCWSTR pszSection, LPCWSTR pszName, LPCWSTR pszDefault)
{
    CString result(pszDefault);
    RegKey key;
    if (key.Open(pszSection, m_hTransaction))
        QueryText(key.Get(), pszName, result);
    return result;
}

double qvxRegistry::ReadDouble(LPCWSTR pszSection, LPCWSTR pszName, double dblDefault)
{
    CString text = ReadString(pszSection, pszName);
    double value = 0;
    if (text.IsEmpty() || swscanf(text, L"%lf", &value) != 1)
        return dblDefault;
    return value;
}

bool qvxRegistry::WriteDword(LPCWSTR pszSection, LPCWSTR pszName, DWORD dwValue)
{
    RegKey key;
    if (!key.Create(pszSection, m_hTransaction))
        return false;
    return RegSetValueEx(key.Get(), pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                         sizeof(dwValue)) == ERROR_SUCCESS;
}

bool qvxRegistry::WriteString(LPCWSTR pszSection, LPCWSTR pszName, LPCWSTR pszText)
{
    RegKey key;
    if (!key.Create(pszSection, m_hTransaction))
        return false;
    const CString text(pszText);
    // The count describes our buffer (4-byte WCHARs, terminator included); the
    // registry stores the text up to its terminator and reports the platform's
    // (length + 1) x 2 bytes for it.
    const DWORD cb = static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR));
    return RegSetValueEx(key.Get(), pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()), cb) ==
           ERROR_SUCCESS;
}

CString qvxRegistry::ReadProtectedString(LPCWSTR pszSection, LPCWSTR pszName, LPCWSTR pszDefault)
{
    CString result(pszDefault);
    RegKey key;
    if (!key.Open(pszSection, m_hTransaction))
        return result;
    DWORD type = 0;
    DWORD cb = 0;
    if (RegQueryValueEx(key.Get(), pszName, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS)
        return result;
    if (type == REG_SZ) {
        // Stored in the clear by an older version or by hand: taken as it stands
        // and sealed at the next save.
        QueryText(key.Get(), pszName, result);
        return result;
    }
    if (type != REG_BINARY || cb == 0)
        return result;

    std::vector<BYTE> sealed(cb);
    DWORD cbSealed = cb;
    if (RegQueryValueEx(key.Get(), pszName, nullptr, &type, sealed.data(), &cbSealed) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return result;
    DATA_BLOB in{cbSealed, sealed.data()};
    DATA_BLOB out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return result;

    result.Empty();
    if (out.cbData > 0) {
        const LPCSTR utf8 = reinterpret_cast<LPCSTR>(out.pbData);
        const int cbUtf8 = static_cast<int>(out.cbData);
        const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8, cbUtf8, nullptr, 0);
        if (chars > 0) {
            std::vector<WCHAR> wide(static_cast<size_t>(chars) + 1, 0);
            MultiByteToWideChar(CP_UTF8, 0, utf8, cbUtf8, wide.data(), chars);
            result = CString(wide.data(), chars);
            Scrub(wide.data(), wide.size() * sizeof(WCHAR));
        }
        Scrub(out.pbData, out.cbData);
    }
    LocalFree(out.pbData);
    return result;
}

bool qvxRegistry::WriteProtectedString(LPCWSTR pszSection, LPCWSTR pszName, LPCWSTR pszText)
{
    const CString text(pszText);
    std::string plain;
    if (!text.IsEmpty()) {
        const int cb = WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
        if (cb <= 0)
            return false;
        plain.resize(static_cast<size_t>(cb));
        WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), plain.data(), cb, nullptr, nullptr);
    }
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
    DATA_BLOB out{0, nullptr};
    const BOOL sealed = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    Scrub(plain.data(), plain.size());
    if (!sealed)
        return false;

    bool ok = false;
    RegKey key;
    if (key.Create(pszSection, m_hTransaction))
        ok = RegSetValueEx(key.Get(), pszName, 0, REG_BINARY, out.pbData, out.cbData) == ERROR_SUCCESS;
    LocalFree(out.pbData);
    return ok;
}
