// The two sets of values the settings kill test flips between: every stored
// setting differs between set 0 and set 1, so a hive holding some of each shows.
#pragma once

#include "app/qvxOptions.h"

#include <string>

namespace settings_kill {

// bCrash is always saved as 0, so it tells nothing about which set was saved;
// the start screen and the sort column load only values from their short lists,
// which the numbers here are not.
inline bool Flips(const SettingEntry& e)
{
    return e.m_strName != L"General.bCrash" && e.m_strName != L"Views.dwCurrSelect" &&
           e.m_strName != L"Downloads.dwSortBy";
}

inline DWORD Number(int set, size_t index)
{
    return static_cast<DWORD>(0x10000 * (set + 1) + index);
}

inline CString Text(int set, size_t index)
{
    CString s;
    s.Format(L"%s setting %u", set ? L"new" : L"old", static_cast<unsigned>(index));
    return s;
}

inline void Fill(qvxOptions& opts, int set)
{
    const auto& settings = opts.GetSettings();
    for (size_t i = 0; i < settings.size(); ++i) {
        const SettingEntry& e = *settings[i];
        if (!Flips(e))
            continue;
        if (e.m_pdwValue)
            *e.m_pdwValue = Number(set, i);
        else if (e.m_pstrValue)
            *e.m_pstrValue = Text(set, i);
    }
}

// 0 or 1 when every setting holds that set's value, -1 for a mix, -2 when a
// setting holds neither.
inline int WhichSet(const qvxOptions& opts)
{
    int found = -1;
    const auto& settings = opts.GetSettings();
    for (size_t i = 0; i < settings.size(); ++i) {
        const SettingEntry& e = *settings[i];
        if (!Flips(e))
            continue;
        int set = -2;
        for (int s = 0; s < 2; ++s) {
            if ((e.m_pdwValue && *e.m_pdwValue == Number(s, i)) || (e.m_pstrValue && *e.m_pstrValue == Text(s, i)))
                set = s;
        }
        if (set < 0)
            return -2;
        if (found >= 0 && set != found)
            return -1;
        found = set;
    }
    return found;
}

}  // namespace settings_kill
