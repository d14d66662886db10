// Helpers shared by the settings tests: the settings keys of the sandbox's
// registry, planted raw values and the hive file as bytes.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "sandbox.h"

namespace settings_test {

inline const wchar_t* const kSections[] = {L"General", L"Views", L"Torrents", L"Downloads"};

inline std::wstring SectionKey(const wchar_t* section)
{
    return std::wstring(L"Software\\Tessavar\\Quorvelix\\3.0\\") + section;
}

// Removes every key the settings use, so each test starts from a first start.
inline void ClearSettingsKeys()
{
    for (const wchar_t* section : kSections) {
        HKEY key = nullptr;
        const std::wstring path = SectionKey(section);
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            std::vector<std::wstring> names;
            for (DWORD i = 0;; ++i) {
                WCHAR name[256];
                DWORD cch = 256;
                if (RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                names.emplace_back(name, cch);
            }
            for (const auto& n : names)
                RegDeleteValueW(key, n.c_str());
            RegCloseKey(key);
        }
        RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tessavar\\Quorvelix\\3.0");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tessavar\\Quorvelix");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tessavar");
}

inline bool KeyExists(const wchar_t* section)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Stores raw bytes under a value, as a hand edit or an older version would.
inline void PlantValue(const wchar_t* section, const wchar_t* name, DWORD type, const void* data, DWORD cb)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), cb), ERROR_SUCCESS);
    RegCloseKey(key);
}

struct StoredValue {
    bool found = false;
    DWORD type = 0;
    DWORD reportedSize = 0;  // the registry's own count (UTF-16 bytes for text)
    std::vector<BYTE> data;
};

inline StoredValue QueryValue(const wchar_t* section, const wchar_t* name)
{
    StoredValue v;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return v;
    DWORD cb = 0;
    if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &cb) == ERROR_SUCCESS) {
        v.found = true;
        v.reportedSize = cb;
        // Text needs up to one WCHAR per reported UTF-16 unit.
        DWORD cbBuf = cb * 2 + sizeof(WCHAR);
        v.data.assign(cbBuf, 0);
        RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &cbBuf);
    }
    RegCloseKey(key);
    return v;
}

inline std::string HiveBytes()
{
    return qvx::test::ReadFileBytes(qvx::test::Sandbox::Current().ConfigDir() / "hkcu.reg");
}

}  // namespace settings_test
