// The program's global objects, defined here in the order they must be built:
// one translation unit, so the order is the language's (the order of definition)
// and not the linker's. Every program and test that links the client gets them
// all, through whichever of them it names.
//
// Built in this order: the torrent list g_DownloadsWnd, the ten line-speed names
// of the speed guide, the download manager g_Downloads (its engine session and
// the engine's threads start here), the images g_Images, the settings g_Options,
// the application object theApp, the screen container g_Skin (its screens and
// the eight detail panes), the fonts and colours g_Interface.
//
// The end:
// 1. A guard built after everything else ends first: it waits for the worker's
//    final saving and for a running delete worker, then ends the download manager
//    (its "Shutdown" line and the engine session) while the settings and the
//    logger still exist.
// 2. The objects go in reverse order of construction (g_Interface, g_Skin,
//    g_Options, which saves once more, g_Images, g_Downloads, whose destructor
//    finds nothing left to do, the speed names, g_DownloadsWnd), except theApp:
// 3. theApp, which holds the logger, goes last, so every line logged by the end
//    of the others is still written.
#include <new>

#include "program/CQuorvelixApp.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "dialogs/CSpeedGuideDlg.h"
#include "framework/qvInterface.h"
#include "drawing/qvxImages.h"
#include "shell/qvxSkin.h"
#include "torrents/CDownloadsWnd.h"

namespace {

// Storage for theApp, built in place at its turn and destroyed by hand last.
union AppStorage {
    AppStorage() {}
    ~AppStorage() {}
    CQuorvelixApp app;
} s_AppStorage;

bool s_bAppBuilt = false;

// Defined first, so destroyed after every other object of this file.
struct qvxAppLastToGo {
    ~qvxAppLastToGo()
    {
        if (s_bAppBuilt) {
            s_bAppBuilt = false;
            s_AppStorage.app.~CQuorvelixApp();
        }
    }
} s_AppLastToGo;

}  // namespace

// References to static storage: constant-initialised, valid before any code runs.
// theApp is the same object seen as its logger, all the core may know of it.
constinit CQuorvelixApp& theQuorvelixApp = s_AppStorage.app;
constinit qvxLogger& theApp = s_AppStorage.app;

CDownloadsWnd g_DownloadsWnd;
CString g_SpeedGuideNames[10] = {L"Dial up", L"64k",     L"128k",    L"256k",   L"512k",
                                 L"1Mbit",   L"3.5Mbit", L"7Mbit",   L"10Mbit", L"100Mbit"};
qvxDownloads g_Downloads;
qvxImages g_Images;
qvxOptions g_Options;

namespace {
struct qvxAppInPlace {
    qvxAppInPlace()
    {
        new (&s_AppStorage.app) CQuorvelixApp;
        s_bAppBuilt = true;
    }
} s_AppInPlace;
}  // namespace

qvxSkin g_Skin;
qvInterface g_Interface;

namespace {

// Built last, so destroyed first.
struct qvxEndOfProgram {
    ~qvxEndOfProgram() { g_Downloads.End(); }
} s_EndOfProgram;

}  // namespace
