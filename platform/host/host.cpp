// The program's side of the host: options, start and stop.
#include "qvxhost.h"

#include "host/detail/automation.h"
#include "host/detail/frontend.h"
#include "host/detail/host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Set by the first QvxHostStart that gets through and never cleared, so Running() stays true after
// QvxHostStop.
std::atomic<bool> g_running{false};
// Whether the desktop window's thread runs, so QvxHostStop stops it only then, and only once.
bool g_sdl = false;

// Example: "240x320@96" keeps DPI 96; "800X600" gets 192 because its larger side exceeds 320;
// "320x240" gets 96. On any rejection m is left unchanged.
bool ParseScreen(const char* v, pl::host::ScreenMode& m)
{
    int w = 0, h = 0, dpi = 0;
    char x = 0;
    // %c takes whatever separates the numbers, so it is checked afterwards against x and X. Text
    // after the height that does not start with '@' is ignored.
    int n = std::sscanf(v, "%d%c%d@%d", &w, &x, &h, &dpi);
    if (n < 3 || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 4096 || h > 4096)
        return false;
    if (n == 4 && (dpi < 48 || dpi > 960))
        return false;
    m.width = w;
    m.height = h;
    m.dpi = n == 4 ? dpi : (std::max(w, h) <= 320 ? 96 : 192);
    return true;
}

}  // namespace

namespace pl::host {

bool Running()
{
    return g_running;
}

}  // namespace pl::host

// Recognises the same four options that QvxHostStart consumes; --screen= and --automation= match
// by prefix.
BOOL QvxHostIsOption(const char* arg)
{
    if (!arg)
        return FALSE;
    return std::strncmp(arg, "--screen=", 9) == 0 || std::strcmp(arg, "--landscape") == 0 ||
           std::strcmp(arg, "--headless") == 0 || std::strncmp(arg, "--automation=", 13) == 0;
}

const char* QvxHostOptionsText()
{
    return "  --screen=WxH[@DPI]   size and resolution of the screen (the default 480x640@192;\n"
           "                       240x320@96 is the small device)\n"
           "  --landscape          the screen turned\n"
           "  --headless           no desktop window even with a display\n"
           "  --automation=PATH    accept commands on a Unix socket (this user only)\n";
}

// Removes host options from argv in place, keeping the rest in order: {"app", "--headless",
// "file"} becomes {"app", "file"} with argc 2. A later --screen overrides an earlier one. A bad
// --screen returns before argv is touched.
BOOL QvxHostStart(int* argc, char** argv)
{
    pl::host::ScreenMode mode;
    bool landscape = false, headless = false;
    std::string automationPath;
    int out = 1;
    const int n = argc ? *argc : 0;
    for (int i = 1; i < n; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--screen=", 9) == 0) {
            if (!ParseScreen(a + 9, mode)) {
                std::fprintf(stderr, "bad screen %s: use WIDTHxHEIGHT[@DPI], e.g. 240x320@96\n", a + 9);
                return FALSE;
            }
        } else if (std::strcmp(a, "--landscape") == 0) {
            landscape = true;
        } else if (std::strcmp(a, "--headless") == 0) {
            headless = true;
        } else if (std::strncmp(a, "--automation=", 13) == 0) {
            automationPath = a + 13;
        } else {
            argv[out++] = argv[i];
        }
    }
    if (argc) {
        *argc = out;
        // out never exceeds the original argc, so this writes at most the slot of the usual
        // terminating null.
        argv[out] = nullptr;
    }
    // Only a portrait mode is swapped, so 640x480 with --landscape stays 640x480.
    if (landscape && mode.width < mode.height)
        std::swap(mode.width, mode.height);
    pl::host::SetScreenMode(mode);
    if (!automationPath.empty()) {
        std::string why;
        // A failure here returns FALSE after the screen mode has already been applied.
        if (!pl::host::automation::Start(automationPath, &why)) {
            std::fprintf(stderr, "automation: %s\n", why.c_str());
            return FALSE;
        }
    }
    // With no display, or when SDL cannot start, the program falls back to headless without a
    // message.
    g_sdl = !headless && pl::host::frontend::StartSdl();
    // exchange registers QvxHostStop with atexit only on the first successful start.
    if (!g_running.exchange(true))
        std::atexit(QvxHostStop);
    return TRUE;
}

// May run twice, called directly and then at exit. Clearing g_sdl stops the window only once,
// while automation::Stop is called each time.
void QvxHostStop()
{
    if (g_sdl) {
        pl::host::frontend::StopSdl();
        g_sdl = false;
    }
    pl::host::automation::Stop();
}
