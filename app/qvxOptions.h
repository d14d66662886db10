// The program's settings: one global object, g_Options, whose members every part
// of the program reads and writes directly. Each stored member is registered once
// (name "Section.ValueName", member, default); the registrations drive loading
// from and saving to the registry, in their order.
//
// Values live in memory between Load (at start-up, before the main frame) and
// Save (at exit); in between SaveNow writes them when the user confirms a
// settings page, so a program killed afterwards keeps what was confirmed. Both
// write only after Load has run, so a start that ended early never replaces the
// stored settings with the defaults. Each writes all settings as one change of
// the registry: a crash or a full disk leaves the stored settings wholly as they
// were or wholly new.
//
// Number settings are 32-bit words; the limits among them take 0xFFFFFFFF
// ((DWORD)-1) for "no limit", and flags are 0 or 1. No lock guards the object:
// the user-interface thread writes the members, other threads only read whole
// 32-bit numbers.
#pragma once

#include <afxstr.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

class qvxRegistry;

// One registration: the setting's full name and the one member that holds it.
struct SettingEntry {
    SettingEntry(LPCWSTR pszName, DWORD* pdwValue, double* pdblValue, CString* pstrValue,
                 bool bProtected = false);

    CString m_strName;     // "Section.ValueName"
    DWORD* m_pdwValue;     // exactly one of the three targets is set
    double* m_pdblValue;
    CString* m_pstrValue;
    bool m_bProtected;     // a text kept sealed by the user's data protection
};

// The General group (sections General and Views).
struct GeneralOptions {
    DWORD bCrash = 0;          // the downloads list was not closed cleanly
    DWORD dwFontSize = 0;
    CString dwFontName;        // a text, despite its name
    DWORD bClearType = 0;
    CString strDataFolder;     // bound to the foundation library (GetDataFolder)
    DWORD bDontSaveLog = 0;
    DWORD bDebug = 0;          // level-3 log lines pass
    DWORD bDebugLog = 0;       // level-4 lines pass; lines go to the log file
    DWORD dwMaxLogSize = 0;    // bytes; 0: no limit
    DWORD bShowTimeStamp = 0;
    DWORD bVerbose = 0;
    DWORD bAutoScroll = 0;
    DWORD Transinterval = 0;   // worker sleep, ms
    DWORD AutoSave = 0;
    DWORD dwHomeDLDS = 0;      // Views
    DWORD dwCurrSelect = 0;    // Views: 0 Home, 1 Torrents, 2 Logs, 3 Options
};

// The Torrents group.
struct TorrentOptions {
    DWORD dwC = 0;
    DWORD dwCE = 0;
    DWORD dwWR = 0;
    DWORD dwBPS = 0;
    DWORD dwBPE = 0;
    DWORD dwAT = 0;            // storage mode of new downloads
    DWORD dwLP = 0;            // first listen port
    CString strLPAddress;
    DWORD bfbDHT = 0;
    DWORD bDHT = 0;
    DWORD bUpex = 0;
    DWORD bMetaData = 0;
    DWORD bBan = 0;
    DWORD dwPT = 0;            // proxy type
    CString strProxyHost;
    CString strProxyName;
    CString strProxyPass;      // stored sealed; never log it
    DWORD dwPP = 0;
    DWORD bNatPmp = 0;
    DWORD bUpnp = 0;
    DWORD bLSD = 0;
    CString strSavePath;
    CString strLastSavePath;
    DWORD dwTorrentDownloadRateLimit = 0;
    DWORD dwTorrentUploadRateLimit = 0;
    DWORD dwTorrentMaxConnection = 0;
    DWORD dwTorrentMaxUploads = 0;
    DWORD dwTorrentRatio = 0;
    DWORD dwUploadRateLimit = 0;
    DWORD dwDownloadRateLimit = 0;
    DWORD dwPollInterval = 0;
    DWORD dwHalfOpen = 0;
    DWORD dwMaxDlds = 0;
    DWORD dwMaxSeeding = 0;
    DWORD dwMaxConns = 0;
    DWORD dwMaxActives = 0;
    DWORD dwUploadSlotLimit = 0;
    DWORD bMD = 0;
    CString strMD;
    DWORD dwAQLimit = 0;
    DWORD dwPeerSort = 0;
    DWORD dwOutEncPolicy = 0;
    DWORD dwInEncPolicy = 0;
    DWORD dwOutEncMethod = 0;
    DWORD dwSG = 0;
};

class qvxOptions : public GeneralOptions, public TorrentOptions {
public:
    // Registers every setting with its default; touches neither the registry nor
    // any other global object (it runs during static initialisation), except that
    // it binds strDataFolder to the foundation library.
    qvxOptions();
    // Saves (when loaded) and frees the registrations.
    virtual ~qvxOptions();

    qvxOptions(const qvxOptions&) = delete;
    qvxOptions& operator=(const qvxOptions&) = delete;

    // Resets the unstored members, forgets earlier registrations and registers
    // the settings again, each member taking its default.
    void SetDefaults();
    void AddDwordSetting(LPCWSTR pszName, DWORD* pdwValue, DWORD dwDefault);
    // pszDefault NULL leaves the member as it is.
    void AddStringSetting(LPCWSTR pszName, CString* pstrValue, LPCWSTR pszDefault = nullptr,
                          bool bProtected = false);

    // Reads every registered setting (the member's value is the default for a
    // missing or unfit stored value) and marks the settings loaded. A start
    // screen (Views.dwCurrSelect) above 3 or a sort column (Downloads.dwSortBy)
    // above 11 is taken as its default, 0.
    void Load();
    // Writes every registered setting, with bCrash 0, once Load has run, in one
    // registry transaction; otherwise does nothing. A save that fails is logged
    // at error level; the stored settings then stay as they were.
    void Save();
    // As Save, while the program runs: bCrash keeps its stored value, which
    // tells the next start whether this run ended cleanly.
    void SaveNow();
    void LoadSetting(const SettingEntry& entry);
    void SaveSetting(const SettingEntry& entry);
    // false when the value could not be written (or held back in reg's transaction).
    bool SaveSetting(qvxRegistry& reg, const SettingEntry& entry);

    // The registrations in their order (loading and saving follow it).
    const std::vector<std::unique_ptr<SettingEntry>>& GetSettings() const { return m_Settings; }

    int m_nPendingFocus;                // not stored: focus code for the next screen
    // Not stored: cancels a running download by URL; the dialog sets it and the
    // download's thread reads and clears it.
    std::atomic<BOOL> m_bCancelUrlDownload;
    BOOL m_bLoaded;                     // not stored: Load has run
    DWORD dwSortBy = 0;                 // Downloads.dwSortBy

private:
    void Write(bool bWithCrashMark);

    std::vector<std::unique_ptr<SettingEntry>> m_Settings;
    qvxOptions* m_pPrevDataFolderOwner;  // whose strDataFolder was bound before this one
};

extern qvxOptions g_Options;
