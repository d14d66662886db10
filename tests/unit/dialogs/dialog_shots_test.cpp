// Pictures of the dialogs at the device's screen classes, for looking at:
// with QVX_DIALOG_SHOTS=<folder> each dialog is opened at 480x640@192,
// 240x320@96 and both turned, and the screen is saved as
// <folder>/<dialog>-<mode>.png. Without the variable the test is skipped.
#include "dialog_script.h"

#include "app/qvxOptions.h"
#include "dialogs/CBandwidthDlg.h"
#include "dialogs/CConnectionSettingsDlg.h"
#include "dialogs/CExtensionDlg.h"
#include "dialogs/CGeneralDlg.h"
#include "dialogs/CLimitsDlg.h"
#include "dialogs/CLogsDlg.h"
#include "dialogs/CProtocolEncryptionDlg.h"
#include "dialogs/CProxyDlg.h"
#include "dialogs/CSetRateDlg.h"
#include "dialogs/CSpeedGuideDlg.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "host/detail/host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace dlgscript;

namespace {

// Pairs a file-name suffix with the width, height and dots per inch of a screen mode.
struct Mode {
    const char* name;
    pl::host::ScreenMode mode;
};

TEST(DialogShots, EveryDialogAtEveryScreenClass)
{
    const char* folder = std::getenv("QVX_DIALOG_SHOTS");
    // Unset or empty, the test skips instead of writing pictures nowhere.
    if (!folder || !*folder)
        GTEST_SKIP() << "set QVX_DIALOG_SHOTS to a folder to get the pictures";
    RegisterStandIns();
    const Mode modes[] = {{"480x640", {480, 640, 192}}, {"640x480", {640, 480, 192}},
                          {"240x320", {240, 320, 96}},  {"320x240", {320, 240, 96}}};
    const std::pair<const char*, std::function<CDialog*()>> dialogs[] = {
        {"general", [] { return new CGeneralDlg; }},
        {"connection", [] { return new CConnectionSettingsDlg; }},
        {"bandwidth", [] { return new CBandwidthDlg; }},
        {"advanced", [] { return new CExtensionDlg; }},
        {"encryption", [] { return new CProtocolEncryptionDlg; }},
        {"proxy", [] { return new CProxyDlg; }},
        {"logs", [] { return new CLogsDlg; }},
        {"limits", [] { return new CLimitsDlg; }},
        {"speedguide", [] { return new CSpeedGuideDlg; }},
        {"setrate",
         [] {
             // The rate dialog shows whatever title, description and value its caller sets, so it
             // gets sample ones here.
             auto* d = new CSetRateDlg;
             d->m_strTitle = L"Upload Limit";
             d->m_strDescription = L"The most this download may send, in KB/s; 0 for no limit.";
             d->m_nValue = 20;
             return d;
         }},
    };
    for (const Mode& m : modes) {
        // After each mode switch, the screen resolution is reset for tests and the fonts are made
        // again, so the dialogs created below are measured against the new mode.
        pl::host::SetScreenMode(m.mode);
        ResetScreenResolutionForTests();
        g_Interface.CreateFonts(nullptr, 0);
        for (const auto& [name, make] : dialogs) {
            // The dialog is owned here and deleted once DoModal returns.
            std::unique_ptr<CDialog> dlg(make());
            const std::string path = std::string(folder) + "/" + name + "-" + m.name + ".png";
            // The empty first step gives the dialog one timer tick to appear before the screen is
            // saved. The last step presses the left soft key so that DoModal returns and the loop
            // moves on.
            Script({[] {},
                    [path] { EXPECT_TRUE(pl::host::SavePng(pl::host::Snapshot(), path)); },
                    [] { SoftKey(0); }});
            dlg->DoModal();
        }
    }
}

}  // namespace
