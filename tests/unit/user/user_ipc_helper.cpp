// A second process for the cross-process window tests. It speaks on stdout,
// one line per event, and ends on its own after a while in any case.
//
//   serve <class> <title> <seconds>      a top-level window; WM_COPYDATA (told as
//                                        "copydata <dwData> <cbData> <first 64 bytes>")
//                                        answers cbData + 1000; dwData 99 then quits
//   echo <class> <peer class> <seconds>  like serve, but inside WM_COPYDATA it
//                                        sends one WM_COPYDATA back to <peer class>
//   send <class> <text> <dwData>         FindWindowW, SendMessageW(WM_COPYDATA) of
//                                        the text's bytes, SetForegroundWindow with
//                                        the lowest bit set
#include "windows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring Wide(const char* s)
{
    std::wstring w;
    while (*s)
        w.push_back(static_cast<unsigned char>(*s++));
    return w;
}

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::wstring g_peerClass;

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COPYDATA: {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::string bytes(static_cast<const char*>(cds->lpData), std::min<DWORD>(cds->cbData, 64));
        Say("copydata " + std::to_string(cds->dwData) + " " + std::to_string(cds->cbData) + " " + bytes);
        if (!g_peerClass.empty()) {
            HWND peer = FindWindowW(g_peerClass.c_str(), nullptr);
            std::string back = "back";
            COPYDATASTRUCT reply{7, static_cast<DWORD>(back.size()), back.data()};
            LRESULT r = peer ? SendMessageW(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&reply)) : -1;
            Say("echoed " + std::to_string(r));
        }
        if (cds->dwData == 99)
            PostQuitMessage(0);
        return static_cast<LRESULT>(cds->cbData) + 1000;
    }
    case WM_SHOWWINDOW:
        Say(wParam ? "show 1" : "show 0");
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            Say("activate");
        break;
    }
    return DefWindowProcW(h, msg, wParam, lParam);
}

int Serve(const char* cls, const char* title, int seconds)
{
    std::wstring wcls = Wide(cls), wtitle = Wide(title);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = wcls.c_str();
    if (!RegisterClassW(&wc))
        return 2;
    HWND h = CreateWindowW(wcls.c_str(), wtitle.c_str(), WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
    if (!h)
        return 3;
    Say("ready");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    MSG m;
    for (;;) {
        if (std::chrono::steady_clock::now() > end)
            return 4;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) == WAIT_TIMEOUT)
            continue;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                Say("bye");
                return 0;
            }
            DispatchMessageW(&m);
        }
    }
}

int Send(const char* cls, const char* text, unsigned long dwData)
{
    std::wstring wcls = Wide(cls);
    HWND h = nullptr;
    for (int i = 0; i < 40 && !h; ++i) {
        h = FindWindowW(wcls.c_str(), nullptr);
        if (!h)
            Sleep(50);
    }
    if (!h) {
        Say("notfound");
        return 0;
    }
    std::string bytes = text;
    COPYDATASTRUCT cds{dwData, static_cast<DWORD>(bytes.size()), bytes.data()};
    LRESULT r = SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    Say("result " + std::to_string(r));
    BOOL fg = SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(h) | 1));
    Say("fg " + std::to_string(fg));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "serve") == 0)
        return Serve(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 5 && std::strcmp(argv[1], "echo") == 0) {
        g_peerClass = Wide(argv[3]);
        return Serve(argv[2], "echo", std::atoi(argv[4]));
    }
    if (argc == 5 && std::strcmp(argv[1], "send") == 0)
        return Send(argv[2], argv[3], std::strtoul(argv[4], nullptr, 10));
    std::fprintf(stderr, "usage: see the source\n");
    return 1;
}
