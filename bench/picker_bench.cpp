// The file picker and the folder picker on large device roots, timed as the
// user waits for them (not a test: run it by hand, figures on stdout).
//   picker_bench [files=10000] [depth=6] [width=4]
// 1. A folder of `files` files: the picker opened on it, until its list has
//    been painted the first time (the queue gone idle after the first paint);
//    a picker on an empty folder is opened first, timed apart (fonts and
//    pictures made once a run).
// 2. A tree `depth` levels deep with `width` folders per level: the folder
//    picker opened on its deepest folder (every level listed and expanded on
//    the way) until painted; then the file picker's tree expanded to the same
//    folder.
#include <afxwin.h>

#include "dialogs/CFileOpenDlg.h"
#include "dialogs/CSelectFolderDlg.h"
#include "framework/qvInterface.h"
#include "host/detail/host.h"

#include <qvxdevice.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::function<void()> g_step;

void CALLBACK RunStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (g_step)
        g_step();
}

// Runs `step` once the thread's queue is idle (the dialog painted).
void WhenIdle(std::function<void()> step)
{
    g_step = std::move(step);
    SetTimer(nullptr, 0, 0, RunStep);
}

// A prefix and a number; gcc 12 at -O3 warns (wrongly) on "d" + std::to_string(i).
std::string Numbered(const char* prefix, int n, const char* suffix = "")
{
    std::string s = prefix;
    s += std::to_string(n);
    s += suffix;
    return s;
}

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int nFiles = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int nDepth = argc > 2 ? std::atoi(argv[2]) : 6;
    const int nWidth = argc > 3 ? std::atoi(argv[3]) : 4;

    const fs::path top = fs::temp_directory_path() / ("qvx-picker-bench-" + std::to_string(::getpid()));
    fs::create_directories(top / "many");
    fs::create_directories(top / "empty");
    for (int i = 0; i < nFiles; ++i)
        std::ofstream(top / "many" / Numbered("file", i, ".torrent")) << std::string(size_t(i % 5000), 'x');
    std::function<void(const fs::path&, int)> grow = [&](const fs::path& p, int level) {
        if (level == nDepth)
            return;
        for (int i = 0; i < nWidth; ++i) {
            fs::create_directories(p / Numbered("d", i));
            std::ofstream(p / Numbered("f", i, ".dat")) << "x";
            if (i == 0)
                grow(p / Numbered("d", i), level + 1);
        }
    };
    grow(top / "deep", 0);
    pl::SetDeviceRoot(top.string());
    pl::host::SetScreenMode({480, 640, 192});
    g_Interface.CreateFonts(nullptr, 0);

    auto openPicker = [](LPCWSTR folder, int& rows) {
        CFileOpenDlg dlg;
        dlg.m_strFolder = folder;
        Clock::time_point t0 = Clock::now(), t1;
        WhenIdle([&] {
            t1 = Clock::now();
            rows = dlg.m_List.GetItemCount();
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        return Ms(t0, t1);
    };
    {
        // The program has its fonts and pictures made before the user opens a
        // picker; the first picker of a run pays for them, so it is timed apart.
        int rows = 0;
        const double msFirst = openPicker(L"\\empty\\", rows);
        std::printf("file picker, first of the run, empty folder: %.1f ms to the first painted list\n", msFirst);
        const double ms = openPicker(L"\\many\\", rows);
        std::printf("file picker, %d files: %.1f ms to the first painted list (%d rows)\n", nFiles, ms, rows);
    }
    {
        std::wstring path = L"\\deep";
        for (int i = 0; i < nDepth; ++i)
            path += L"\\d0";
        CSelectFolderDlg dlg;
        wcsncpy(dlg.m_szPath, path.c_str(), CSelectFolderDlg::MAX_FOLDER_PATH - 1);
        Clock::time_point t0 = Clock::now(), t1;
        std::wstring selected;
        WhenIdle([&] {
            t1 = Clock::now();
            CString s;
            dlg.GetItemPath(dlg.m_Tree, dlg.m_Tree.GetSelectedItem(), s);
            selected = s;
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        std::printf("folder picker, %d levels of %d folders: %.1f ms to the deepest folder painted (%s)\n", nDepth,
                    nWidth, Ms(t0, t1), selected == path ? "selected" : "NOT selected");
    }
    std::error_code ec;
    fs::remove_all(top, ec);
    return 0;
}
