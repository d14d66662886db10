/*
 * Reads a module's version resource into a qvVersionInfo. LoadFromFile fetches the raw block with
 * the Windows version API, and ParseVersionBlock fills the four numeric product-version parts from
 * the fixed info and the text fields from one string table. That table is chosen from the
 * translation list, preferring English, or, when the block has no list, by scanning the raw bytes
 * for the first table's key. Process-wide accessors cache the running executable's record and two
 * strings built from it on first use.
 */
#include "framework/qvVersionInfo.h"

#include <cstring>
#include <cwctype>

// Leading zeros come first, so a part {7, 2} prints "007"; a negative count adds none.
std::wstring vqvAppVersionPart::ToString() const
{
    std::wstring text(m_nLeadingZeros > 0 ? m_nLeadingZeros : 0, L'0');
    return text + std::to_wstring(m_nValue);
}

// Empties both the parts and the suffix; the vector's own clear() would keep the suffix.
void QuorvelixClientVersion::Clear()
{
    clear();
    m_strSuffix.clear();
}

std::wstring QuorvelixClientVersion::ToString() const
{
    std::wstring text;
    for (size_t i = 0; i < size(); ++i) {
        if (i)
            text += L'.';
        text += (*this)[i].ToString();
    }
    return text + m_strSuffix;
}

qvVersionInfo::qvVersionInfo(LPCWSTR path)
{
    if (path)
        LoadFromFile(path);
}

// Name, product version and parts are cleared first, so a failed load leaves none of them stale.
// Returns false when the file has no version resource or it cannot be read.
bool qvVersionInfo::LoadFromFile(LPCWSTR path)
{
    m_strProductName.clear();
    m_strProductVersion.clear();
    m_clientVersion.Clear();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return false;
    std::vector<BYTE> block(size, 0);
    if (!GetFileVersionInfoW(path, 0, size, block.data()))
        return false;
    return ParseVersionBlock(block.data(), size);
}

namespace {

// Looks for the key of the first string table in a block that has no translation
// table: the first wide text of eight or more letters and digits, 36 bytes after
// "StringFileInfo". Works on the block's raw bytes (UTF-16LE).
std::wstring FindStringTableKey(const BYTE* block, DWORD size)
{
    static const char16_t kMarker[] = u"StringFileInfo";
    // Byte length of the marker without its terminating zero: 14 characters, 28 bytes.
    const size_t markerBytes = (sizeof(kMarker) / sizeof(kMarker[0]) - 1) * 2;
    // The fixed part ends after the header (6 bytes), the key "VS_VERSION_INFO" with its
    // zero and padding to a DWORD boundary (34 bytes) and the value, whose length the
    // header gives: 52 bytes of VS_FIXEDFILEINFO, or none in a block without one.
    if (size < 6)
        return {};
    // The value length is the header's second WORD, read little-endian.
    const DWORD valueBytes = static_cast<DWORD>(block[2] | (block[3] << 8));
    // 6 + 34 = 40, so with a 52-byte fixed info the search starts at byte 92.
    const DWORD fixedEnd = 40 + valueBytes;
    if (size < fixedEnd + markerBytes)
        return {};
    for (DWORD pos = fixedEnd; pos + markerBytes <= size; ++pos) {
        bool match = true;
        for (size_t i = 0; i < markerBytes / 2 && match; ++i) {
            char16_t c = static_cast<char16_t>(block[pos + 2 * i] | (block[pos + 2 * i + 1] << 8));
            match = c == kMarker[i];
        }
        if (!match)
            continue;
        // Candidates start 36 bytes past the marker and each needs room for 8 UTF-16 characters
        // (16 bytes).
        for (DWORD at = pos + 36; at + 16 <= size; at += 2) {
            std::wstring key;
            DWORD p = at;
            while (p + 1 < size) {
                wchar_t c = static_cast<wchar_t>(block[p] | (block[p + 1] << 8));
                if (c == 0)
                    break;
                key += c;
                p += 2;
            }
            // Only ASCII letters and digits count, at least eight of them (such as "040904b0");
            // anything else moves the search on.
            bool alnum = key.size() >= 8;
            for (wchar_t c : key)
                alnum = alnum && c < 128 && std::iswalnum(static_cast<wint_t>(c));
            if (alnum)
                return key;
            at = p;  // skip past this string's zero
        }
        return {};
    }
    return {};
}

// Commas become dots and blanks right after a dot are dropped: "1, 2, 3" becomes "1.2.3".
std::wstring NormaliseVersionText(const std::wstring& text)
{
    std::wstring out;
    bool afterDot = false;
    for (wchar_t c : text) {
        if (c == L',')
            c = L'.';
        if (afterDot && c == L' ')
            continue;
        afterDot = c == L'.';
        out += c;
    }
    return out;
}

}  // namespace

bool qvVersionInfo::ParseVersionBlock(const BYTE* block, DWORD size)
{
    bool found = false;
    LPVOID value = nullptr;
    UINT length = 0;
    // Words go high then low, MS then LS: 0x00030002 and 0x00000001 give 3.2.0.1.
    if (VerQueryValueW(block, L"\\", &value, &length) && value && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        for (DWORD word : {HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                           HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)})
            m_clientVersion.push_back(vqvAppVersionPart{static_cast<int>(word), 0});
        found = true;
    }

    struct Translation {
        WORD language;
        WORD codePage;
    };
    std::vector<Translation> translations;
    if (VerQueryValueW(block, L"\\VarFileInfo\\Translation", &value, &length) && value) {
        const auto* pairs = static_cast<const WORD*>(value);
        // The length is in bytes, and each translation takes two WORDs; an odd trailing WORD is
        // ignored.
        for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2)
            translations.push_back({pairs[i], pairs[i + 1]});
    }

    std::wstring key;
    if (translations.empty()) {
        key = FindStringTableKey(block, size);
        // With neither a translation nor a key, only the numeric version is available and the
        // string fields keep their values.
        if (key.empty())
            return found;
    }

    std::wstring* fields[] = {&m_strProductVersion, &m_strProductName, &m_strFileDescription,
                              &m_strCompanyName, &m_strFileVersion, &m_strInternalName,
                              &m_strLegalCopyright, &m_strOriginalFilename, &m_strPrivateBuild,
                              &m_strSpecialBuild};
    for (auto* field : fields)
        field->clear();

    Translation entry{};
    if (key.empty()) {
        entry = translations.front();
        for (const auto& t : translations)
            if ((t.language & 0x3FF) == 9) {
                entry = t;
                break;
            }
    }

    static const wchar_t* const names[] = {L"ProductVersion", L"ProductName", L"FileDescription",
                                           L"CompanyName", L"FileVersion", L"InternalName",
                                           L"LegalCopyright", L"OriginalFilename", L"PrivateBuild",
                                           L"SpecialBuild"};
    for (size_t i = 0; i < std::size(names); ++i) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            CString path;
            if (key.empty())
                path.Format(L"\\StringFileInfo\\%04x%04x\\%s", entry.language, entry.codePage, names[i]);
            else
                path.Format(L"\\StringFileInfo\\%s\\%s", key.c_str(), names[i]);
            value = nullptr;
            if (VerQueryValueW(block, path, &value, &length) && value) {
                *fields[i] = static_cast<LPCWSTR>(value);
                break;
            }
            // A neutral-language table is looked up again as US English.
            if (!key.empty() || entry.language != 0)
                break;
            // The change persists, so later names are looked up under 0x0409 from their first
            // attempt.
            entry.language = 0x0409;
        }
    }

    // The numeric parts stand in when no text version was found. From here the result is true even
    // if every field stayed empty.
    if (m_strProductVersion.empty())
        m_strProductVersion = m_clientVersion.ToString();
    else
        m_strProductVersion = NormaliseVersionText(m_strProductVersion);
    return true;
}

qvVersionInfo& GetAppVersionInfo()
{
    static qvVersionInfo info;
    if (info.m_clientVersion.empty()) {
        WCHAR path[MAX_PATH + 1] = {};
        // A null module handle names the running executable's own file.
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        info.LoadFromFile(path);
    }
    return info;
}

const std::wstring& GetAppNameAndVersion()
{
    static std::wstring text;
    // Built once; later reloads of the record do not change it.
    if (text.empty()) {
        const qvVersionInfo& info = GetAppVersionInfo();
        text = info.m_strProductName + L" " + info.m_strProductVersion;
    }
    return text;
}

const std::wstring& GetUserAgent()
{
    static std::wstring text;
    // Cached after the first call, like the name-and-version text.
    if (text.empty())
        text = L"Quorvelix  " + GetAppVersionInfo().m_strFileVersion;
    return text;
}
