// The program's name and version, read from its own version resource.
#pragma once

#include <afxstr.h>
#include <windows.h>

#include <string>
#include <vector>

struct vqvAppVersionPart {
    int m_nValue = 0;
    int m_nLeadingZeros = 0;

    std::wstring ToString() const;
};

class QuorvelixClientVersion : public std::vector<vqvAppVersionPart> {
public:
    QuorvelixClientVersion() = default;
    virtual ~QuorvelixClientVersion() = default;

    void Clear();
    std::wstring ToString() const;

    std::wstring m_strSuffix;
};

class qvVersionInfo {
public:
    explicit qvVersionInfo(LPCWSTR path = nullptr);
    virtual ~qvVersionInfo() = default;

    bool LoadFromFile(LPCWSTR path);
    bool ParseVersionBlock(const BYTE* block, DWORD size);

    std::wstring m_strCompanyName;
    std::wstring m_strFileDescription;
    std::wstring m_strFileVersion;
    std::wstring m_strInternalName;
    std::wstring m_strLegalCopyright;
    std::wstring m_strOriginalFilename;
    std::wstring m_strPrivateBuild;
    std::wstring m_strProductName;
    std::wstring m_strProductVersion;
    std::wstring m_strSpecialBuild;
    QuorvelixClientVersion m_clientVersion;
};

// The running module's version record, loaded again while it has no version parts.
qvVersionInfo& GetAppVersionInfo();
// Product name, a blank and the product version ("Quorvelix 3.2.0.1").
const std::wstring& GetAppNameAndVersion();
// "Quorvelix  " (two blanks) and the file version: the user agent the engine sends.
const std::wstring& GetUserAgent();
