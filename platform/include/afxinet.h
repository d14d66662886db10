// The class library's internet helpers: AfxParseURL splits an address into
// its service, server, object (path with query) and port.
//
//     DWORD service; CString server, object; INTERNET_PORT port;
//     if (AfxParseURL(L"http://host:8080/a/b.torrent?x=1", service, server, object, port))
//         // service AFX_INET_SERVICE_HTTP, server "host", object "/a/b.torrent?x=1", port 8080
//
// FALSE for a text without "scheme://", with an empty server or a port that
// is not a number from 1 to 65535; the outputs then hold what was read so far.
#pragma once

#include "afxstr.h"
#include "wininet.h"

typedef WORD INTERNET_PORT;

inline BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                        INTERNET_PORT& nPort)
{
    dwServiceType = AFX_INET_SERVICE_UNK;
    strServer.Empty();
    strObject.Empty();
    nPort = 0;
    if (!pstrURL)
        return FALSE;
    CString url(pstrURL);
    url.Trim();
    int sep = url.Find(L"://");
    if (sep <= 0)
        return FALSE;
    CString scheme = url.Left(sep);
    scheme.MakeLower();
    INTERNET_PORT defaultPort = 0;
    if (scheme == L"http") {
        dwServiceType = AFX_INET_SERVICE_HTTP;
        defaultPort = 80;
    } else if (scheme == L"https") {
        dwServiceType = AFX_INET_SERVICE_HTTPS;
        defaultPort = 443;
    } else if (scheme == L"ftp") {
        dwServiceType = AFX_INET_SERVICE_FTP;
        defaultPort = 21;
    } else if (scheme == L"file") {
        dwServiceType = AFX_INET_SERVICE_FILE;
    }
    CString rest = url.Mid(sep + 3);
    int slash = rest.FindOneOf(L"/?#");
    CString authority = slash < 0 ? rest : rest.Left(slash);
    strObject = slash < 0 ? CString(L"/") : rest.Mid(slash);
    if (!strObject.IsEmpty() && strObject[0] != L'/')
        strObject = L"/" + strObject;
    int at = authority.ReverseFind(L'@');
    if (at >= 0)
        authority = authority.Mid(at + 1);
    int colon = authority.ReverseFind(L':');
    int bracket = authority.ReverseFind(L']');
    nPort = defaultPort;
    if (colon >= 0 && colon > bracket) {
        CString port = authority.Mid(colon + 1);
        authority = authority.Left(colon);
        if (!port.IsEmpty()) {
            long value = 0;
            for (int i = 0; i < port.GetLength(); ++i) {
                if (port[i] < L'0' || port[i] > L'9' || value > 65535)
                    return FALSE;
                value = value * 10 + (port[i] - L'0');
            }
            if (value < 1 || value > 65535)
                return FALSE;
            nPort = static_cast<INTERNET_PORT>(value);
        }
    }
    strServer = authority;
    return dwServiceType != AFX_INET_SERVICE_UNK && (dwServiceType == AFX_INET_SERVICE_FILE || !strServer.IsEmpty());
}
