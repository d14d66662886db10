/*
 * Keeps each setting member registered with its "Section.ValueName" name and default, loads the
 * members from the registry in registration order and writes them back inside one registry
 * transaction. Construction registers everything through SetDefaults, then pushes this object onto
 * a chain of settings objects whose newest member is bound to the foundation library for the data
 * folder and fonts. Destruction saves first, then leaves the chain so the library is rebound to
 * the next living object. Save and SaveNow do nothing until Load has set m_bLoaded, and a failed
 * save is logged through theApp.
 */
#include "app/qvxOptions.h"

#include "app/qvxLogger.h"
#include "app/qvxRegistry.h"
#include "framework/qvInterface.h"
#include "framework/qvUtils.h"
#include "res/resource-app.h"

namespace {

// The settings object whose members the foundation library reads (the data folder and
// the interface fonts). A plain pointer, so it is valid before any constructor runs.
qvxOptions* g_pDataFolderOwner = nullptr;

// A null owner unbinds: the library is handed null pointers for the data folder and all three font
// settings.
void BindToFoundationLibrary(qvxOptions* owner)
{
    SetDataFolderSetting(owner ? &owner->strDataFolder : nullptr);
    SetFontSettings(owner ? &owner->dwFontSize : nullptr, owner ? &owner->dwFontName : nullptr,
                    owner ? &owner->bClearType : nullptr);
}

// Default for every limit setting that means "no limit" (0xFFFFFFFF).
const DWORD kNoLimit = static_cast<DWORD>(-1);

// "Section.ValueName" split at the first point; false when there is none.
bool SplitName(const CString& name, CString& section, CString& value)
{
    // For "Torrents.dwLP" the point is at index 8, giving section "Torrents" and value "dwLP";
    // only the first point splits, so later points stay in the value name.
    const int dot = name.Find(L'.');
    if (dot < 0)
        return false;
    section = name.Left(dot);
    value = name.Mid(dot + 1);
    return true;
}

// Why a save failed, in a user's words.
CString SaveErrorText(DWORD error)
{
    // Any code other than the two named gives "error " and its decimal number.
    switch (error) {
    case ERROR_DISK_FULL: return L"the disk is full";
    case ERROR_ACCESS_DENIED: return L"access to the settings file was denied";
    default: {
        CString text;
        text.Format(L"error %u", static_cast<unsigned>(error));
        return text;
    }
    }
}

}  // namespace

SettingEntry::SettingEntry(LPCWSTR pszName, DWORD* pdwValue, double* pdblValue, CString* pstrValue,
                           bool bProtected)
    : m_strName(pszName), m_pdwValue(pdwValue), m_pdblValue(pdblValue), m_pstrValue(pstrValue),
      m_bProtected(bProtected)
{
}

qvxOptions::qvxOptions() : m_nPendingFocus(0), m_bCancelUrlDownload(FALSE), m_bLoaded(FALSE)
{
    m_Settings.reserve(64);
    SetDefaults();
    // The previous owner is recorded before this object replaces it, so the destructor can restore
    // or splice the chain.
    m_pPrevDataFolderOwner = g_pDataFolderOwner;
    g_pDataFolderOwner = this;
    BindToFoundationLibrary(this);
}

qvxOptions::~qvxOptions()
{
    // Save runs before the registrations are cleared, because it walks m_Settings.
    Save();
    m_Settings.clear();
    // Leave the chain of bound settings objects, so that the foundation library
    // never reads a destroyed member: the newest living one stays bound.
    if (g_pDataFolderOwner == this) {
        g_pDataFolderOwner = m_pPrevDataFolderOwner;
        BindToFoundationLibrary(g_pDataFolderOwner);
    } else {
        // This object is not the newest: the object that points back to it is relinked past it,
        // and the binding stays with the newest one.
        for (qvxOptions* p = g_pDataFolderOwner; p; p = p->m_pPrevDataFolderOwner) {
            if (p->m_pPrevDataFolderOwner == this) {
                p->m_pPrevDataFolderOwner = m_pPrevDataFolderOwner;
                break;
            }
        }
    }
}

void qvxOptions::SetDefaults()
{
    // These members are not registered, so nothing else resets them.
    m_nPendingFocus = 0;
    m_bCancelUrlDownload = FALSE;
    bCrash = 1;
    // Clearing first means calling SetDefaults again replaces the registrations instead of adding
    // duplicates.
    m_Settings.clear();

    // The order below is the order of loading and saving.
    AddDwordSetting(L"General.bCrash", &bCrash, 1);
    AddDwordSetting(L"Views.dwCurrSelect", &dwCurrSelect, 0);
    AddDwordSetting(L"Views.dwHomeDLDS", &dwHomeDLDS, 0);
    AddDwordSetting(L"General.dwFontSize", &dwFontSize, 11);
    AddStringSetting(L"General.dwFontName", &dwFontName, L"Tahoma");
    AddDwordSetting(L"General.bClearType", &bClearType, 1);
    AddStringSetting(L"General.strDataFolder", &strDataFolder, L"");
    AddDwordSetting(L"General.bDontSaveLog", &bDontSaveLog, 0);
    AddDwordSetting(L"General.bDebugLog", &bDebugLog, 0);
    AddDwordSetting(L"General.bDebug", &bDebug, 0);
    AddDwordSetting(L"General.dwMaxLogSize", &dwMaxLogSize, 0x200000);
    AddDwordSetting(L"General.bShowTimeStamp", &bShowTimeStamp, 1);
    AddDwordSetting(L"General.bVerbose", &bVerbose, 1);
    AddDwordSetting(L"General.bAutoScroll", &bAutoScroll, 1);
    AddDwordSetting(L"General.Transinterval", &Transinterval, 300);
    AddDwordSetting(L"General.AutoSave", &AutoSave, 120000);
    AddDwordSetting(L"Torrents.dwC", &dwC, 256);
    AddDwordSetting(L"Torrents.dwCE", &dwCE, 30);
    AddDwordSetting(L"Torrents.dwWR", &dwWR, 5);
    AddDwordSetting(L"Torrents.dwBPS", &dwBPS, 0);
    AddDwordSetting(L"Torrents.dwBPE", &dwBPE, 0);
    AddDwordSetting(L"Torrents.dwAT", &dwAT, 2);
    AddDwordSetting(L"Torrents.bDHT", &bDHT, 1);
    AddDwordSetting(L"Torrents.bfbDHT", &bfbDHT, 0);
    AddDwordSetting(L"Torrents.dwLP", &dwLP, 6881);
    AddStringSetting(L"Torrents.strLPAddress", &strLPAddress, L"");
    AddDwordSetting(L"Torrents.dwPT", &dwPT, 0);
    AddStringSetting(L"Torrents.strProxyHost", &strProxyHost, L"");
    AddStringSetting(L"Torrents.strProxyName", &strProxyName, L"");
    AddStringSetting(L"Torrents.strProxyPass", &strProxyPass, L"", true);
    AddDwordSetting(L"Torrents.dwPP", &dwPP, 8080);
    AddDwordSetting(L"Torrents.bLSD", &bLSD, 1);
    AddDwordSetting(L"Torrents.bUpnp", &bUpnp, 1);
    AddDwordSetting(L"Torrents.bNatPmp", &bNatPmp, 1);
    AddDwordSetting(L"Torrents.bUpex", &bUpex, 1);
    AddDwordSetting(L"Torrents.bMetaData", &bMetaData, 1);
    AddDwordSetting(L"Torrents.bBan", &bBan, 1);
    AddStringSetting(L"Torrents.strSavePath", &strSavePath, L"\\");
    AddStringSetting(L"Torrents.strLastSavePath", &strLastSavePath, L"\\");
    AddDwordSetting(L"Torrents.dwTorrentDownloadRateLimit", &dwTorrentDownloadRateLimit, kNoLimit);
    AddDwordSetting(L"Torrents.dwTorrentUploadRateLimit", &dwTorrentUploadRateLimit, kNoLimit);
    AddDwordSetting(L"Torrents.dwTorrentMaxConnection", &dwTorrentMaxConnection, 30);
    AddDwordSetting(L"Torrents.dwTorrentMaxUploads", &dwTorrentMaxUploads, kNoLimit);
    AddDwordSetting(L"Torrents.dwTorrentRatio", &dwTorrentRatio, 1);
    AddDwordSetting(L"Torrents.dwUploadRateLimit", &dwUploadRateLimit, kNoLimit);
    AddDwordSetting(L"Torrents.dwDownloadRateLimit", &dwDownloadRateLimit, kNoLimit);
    AddDwordSetting(L"Torrents.dwPollInterval", &dwPollInterval, 2);
    AddDwordSetting(L"Torrents.dwHalfOpen", &dwHalfOpen, kNoLimit);
    AddDwordSetting(L"Torrents.dwMaxConns", &dwMaxConns, 100);
    AddDwordSetting(L"Torrents.dwMaxDlds", &dwMaxDlds, 4);
    AddDwordSetting(L"Torrents.dwMaxSeeding", &dwMaxSeeding, 2);
    AddDwordSetting(L"Torrents.dwMaxActives", &dwMaxActives, 6);
    AddDwordSetting(L"Torrents.dwUploadSlotLimit", &dwUploadSlotLimit, kNoLimit);
    AddDwordSetting(L"Torrents.bMD", &bMD, 0);
    AddStringSetting(L"Torrents.strMD", &strMD, L"\\");
    AddDwordSetting(L"Torrents.dwAQLimit", &dwAQLimit, 100);
    AddDwordSetting(L"Torrents.dwPeerSort", &dwPeerSort, 2);
    AddDwordSetting(L"Torrents.dwSG", &dwSG, 5);
    AddDwordSetting(L"Downloads.dwSortBy", &dwSortBy, 0);
    AddDwordSetting(L"Torrents.dwOutEncPolicy", &dwOutEncPolicy, 1);
    AddDwordSetting(L"Torrents.dwInEncPolicy", &dwInEncPolicy, 1);
    AddDwordSetting(L"Torrents.dwOutEncMethod", &dwOutEncMethod, 2);
}

void qvxOptions::AddDwordSetting(LPCWSTR pszName, DWORD* pdwValue, DWORD dwDefault)
{
    // The default is written to the member at registration, so it is the value Load falls back on.
    m_Settings.push_back(std::make_unique<SettingEntry>(pszName, pdwValue, nullptr, nullptr));
    *pdwValue = dwDefault;
}

void qvxOptions::AddStringSetting(LPCWSTR pszName, CString* pstrValue, LPCWSTR pszDefault, bool bProtected)
{
    m_Settings.push_back(std::make_unique<SettingEntry>(pszName, nullptr, nullptr, pstrValue, bProtected));
    // A null default leaves the member's current text as its default.
    if (pszDefault)
        *pstrValue = pszDefault;
}

void qvxOptions::Load()
{
    // Each read passes the member's current value as the default, so a missing or unfit stored
    // value keeps it.
    for (const auto& entry : m_Settings)
        LoadSetting(*entry);
    // Two numbers pick from a fixed list where a value outside it leaves the user
    // stuck at every start (a blank screen that takes no input, a sort button
    // named after a filter): such a stored value gives way to the default.
    if (dwCurrSelect > 3)
        dwCurrSelect = 0;
    // dwSortBy 12 or more is reset to 0; 0 to 11 pass unchanged.
    if (dwSortBy > 11)
        dwSortBy = 0;
    // Set only after the reads and clamps, which is what lets Save and SaveNow write from now on.
    m_bLoaded = TRUE;
}

void qvxOptions::Save()
{
    if (!m_bLoaded)
        return;
    // Logged only when General.bDebug is set, since it is LOG_DEBUG.
    theApp.Log(LOG_DEBUG, L"Save Options");
    // bCrash 0 is written only here, with bWithCrashMark true, marking a clean end of the run.
    bCrash = 0;
    Write(true);
}

void qvxOptions::SaveNow()
{
    if (m_bLoaded)
        Write(false);
}

void qvxOptions::Write(bool bWithCrashMark)
{
    // Value by value, a crash in the middle would leave some settings old and
    // some new; the transaction writes them all at once or not at all.
    DWORD error = ERROR_SUCCESS;
    HANDLE hTransaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    // Both an invalid and a null handle count as failure; either way no value is written and the
    // last error is reported.
    if (hTransaction == INVALID_HANDLE_VALUE || !hTransaction) {
        error = GetLastError();
    } else {
        qvxRegistry reg(hTransaction);
        for (const auto& entry : m_Settings) {
            // SaveNow leaves the stored bCrash alone, so a later kill still shows the run did not
            // end cleanly.
            if (!bWithCrashMark && entry->m_pdwValue == &bCrash)
                continue;
            // Only the first failing value sets ERROR_CANTWRITE; a failed commit below replaces it
            // with the commit's own error.
            if (!SaveSetting(reg, *entry) && error == ERROR_SUCCESS)
                error = ERROR_CANTWRITE;
        }
        // What could be held back is written even when one value failed.
        if (!CommitTransaction(hTransaction))
            error = GetLastError();
        // The transaction handle is closed whether or not the commit succeeded.
        CloseHandle(hTransaction);
    }
    // The error text goes in as an argument to the string-table format, never as the format
    // itself.
    if (error != ERROR_SUCCESS)
        theApp.LogResource(LOG_ERROR, IDS_LOG_SETTINGS_NOT_SAVED, static_cast<LPCWSTR>(SaveErrorText(error)));
}

void qvxOptions::LoadSetting(const SettingEntry& entry)
{
    CString section, name;
    // A name without a point is skipped and the member keeps its value.
    if (!SplitName(entry.m_strName, section, name))
        return;
    qvxRegistry reg;
    // Exactly one target is set per entry, so the first non-null pointer decides the value type.
    if (entry.m_pdwValue) {
        *entry.m_pdwValue = reg.ReadDword(section, name, *entry.m_pdwValue);
    } else if (entry.m_pdblValue) {
        *entry.m_pdblValue = reg.ReadDouble(section, name, *entry.m_pdblValue);
    } else if (entry.m_pstrValue) {
        // Protected texts are read through the sealed reader, which also accepts an unsealed
        // REG_SZ value.
        if (entry.m_bProtected)
            *entry.m_pstrValue = reg.ReadProtectedString(section, name, *entry.m_pstrValue);
        else
            *entry.m_pstrValue = reg.ReadString(section, name, *entry.m_pstrValue);
    }
}

void qvxOptions::SaveSetting(const SettingEntry& entry)
{
    // Without a transaction each value is written at once, and the result is not reported.
    qvxRegistry reg;
    SaveSetting(reg, entry);
}

bool qvxOptions::SaveSetting(qvxRegistry& reg, const SettingEntry& entry)
{
    CString section, name;
    // A name without a point counts as success, so it never makes a whole save fail.
    if (!SplitName(entry.m_strName, section, name))
        return true;
    if (entry.m_pdwValue)
        return reg.WriteDword(section, name, *entry.m_pdwValue);
    if (entry.m_pdblValue) {
        CString text;
        // Doubles are stored as "%e" text, which ReadDouble parses back with "%lf"; an empty or
        // unparsable text gives the default.
        text.Format(L"%e", *entry.m_pdblValue);
        return reg.WriteString(section, name, text);
    }
    if (entry.m_pstrValue) {
        if (entry.m_bProtected)
            return reg.WriteProtectedString(section, name, *entry.m_pstrValue);
        return reg.WriteString(section, name, *entry.m_pstrValue);
    }
    // An entry with no target has nothing to write and counts as success.
    return true;
}
