// The desktop window: the screen scaled to fit the desktop, the mouse as the
// pen (the right button as tap-and-hold), keys as the device's keys, F1/F2 as
// the soft keys and F9 to turn the screen.
#include "host/detail/frontend.h"

#include "host/detail/host.h"
#include "user/detail/input.h"
#include "user/detail/screen.h"
#include "user/detail/shell_state.h"

#include <SDL.h>

#include <atomic>
#include <thread>

namespace pl::host::frontend {
namespace {

namespace input = pl::user::input;

// The desktop window's thread, running Run; StopSdl joins it, and StartSdl joins it at once when
// Run reports failure.
std::thread g_thread;
// Set by StopSdl and checked by Run once per pass, so the thread ends after at most one more round
// of events, redraw and the 15 ms pause.
std::atomic<bool> g_stop{false};

// Maps an SDL key code to a virtual-key code, 0 when there is none. Letters map to 'A'..'Z'
// whatever the shift state, digits to '0'..'9', and F1..F12 by their offset (SDLK_c gives 'A' + 2
// = 'C', SDLK_F3 gives VK_F1 + 2).
UINT VirtualKey(SDL_Keycode k)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<UINT>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<UINT>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<UINT>(VK_F1 + (k - SDLK_F1));
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_QUOTE: return VK_OEM_7;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    default: return 0;
    }
}

// Window size: the screen scaled by a whole or half factor that fits 90% of
// the desktop.
void FitWindow(SDL_Window* win, int w, int h)
{
    SDL_DisplayMode dm;
    // Stays 1.0, the screen's own size, when the desktop mode cannot be read.
    double scale = 1.0;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) {
        // Example: a 1920x1080 desktop and a 480x640 screen give min(3.6, 1.51875) = 1.51875,
        // floored to a half step, 1.5, so the window is 720x960. The 0.5 floor keeps a screen
        // larger than the desktop at half size rather than smaller.
        scale = std::min(0.9 * dm.w / w, 0.9 * dm.h / h);
        scale = std::max(0.5, std::floor(scale * 2) / 2);
    }
    SDL_SetWindowSize(win, int(w * scale), int(h * scale));
}

// Reports through *started: -1 when SDL, the window or the renderer cannot be made, 1 once drawing
// can begin. It writes nothing there afterwards, because the value lives on StartSdl's stack.
void Run(std::atomic<int>* started)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *started = -1;
        return;
    }
    ScreenMode mode = CurrentMode();
    SDL_Window* win = SDL_CreateWindow("Device", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mode.width,
                                       mode.height, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
    if (!win || !ren) {
        if (win)
            SDL_DestroyWindow(win);
        SDL_Quit();
        *started = -1;
        return;
    }
    FitWindow(win, mode.width, mode.height);
    // The logical size makes the renderer stretch the screen-sized texture to the window. SDL also
    // converts mouse coordinates to logical ones, so the pen gets screen pixels at any window
    // size.
    SDL_RenderSetLogicalSize(ren, mode.width, mode.height);
    SDL_Texture* tex = nullptr;
    int texW = 0, texH = 0;
    // Starts at a value ScreenDamage() is not expected to report, so the first pass draws.
    uint64_t shown = ~0ull;
    bool waitShown = false;
    // Counts passes without a redraw; at 30 passes of at least 15 ms each (about half a second) a
    // snapshot is taken anyway.
    int sinceShown = 0;
    *started = 1;
    while (!g_stop) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: {
                // Closing the desktop window closes the program's main window.
                if (HWND h = ScreenThreadWindow())
                    PostMessageW(h, WM_CLOSE, 0, 0);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                // The right button passes true as PenDown's second argument (tap-and-hold). Other
                // buttons are ignored both down and up.
                if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
                    input::PenDown({e.button.x, e.button.y}, e.button.button == SDL_BUTTON_RIGHT);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
                    input::PenUp({e.button.x, e.button.y});
                break;
            // Motion goes to the pen whether or not a button is held.
            case SDL_MOUSEMOTION: input::PenMove({e.motion.x, e.motion.y}); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // F9 never reaches the device. It turns the screen on the first press only
                // (repeats and the release are ignored). Because Rotate swaps width and height,
                // the logical and window sizes are recomputed here, and the texture is rebuilt
                // below once a snapshot of the new size arrives.
                if (e.key.keysym.sym == SDLK_F9) {
                    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                        Rotate();
                        mode = CurrentMode();
                        SDL_RenderSetLogicalSize(ren, mode.width, mode.height);
                        FitWindow(win, mode.width, mode.height);
                    }
                    break;
                }
                // Unmapped keys (VirtualKey gives 0) are dropped. SDL's auto-repeat presses are
                // passed on as further key-downs.
                if (UINT vk = VirtualKey(e.key.keysym.sym))
                    input::Key(vk, e.type == SDL_KEYDOWN);
                break;
            }
            default: break;
            }
        }
        uint64_t damage = pl::user::ScreenDamage();
        bool wait = pl::user::WaitCursorShown();
        // Titles and soft keys can change without any painting: look again
        // now and then even when nothing drew.
        if (damage != shown || wait != waitShown || ++sinceShown >= 30) {
            sinceShown = 0;
            Image img = Snapshot();
            shown = damage;
            waitShown = wait;
            // Rebuilt when the size changes, for example 480x640 becoming 640x480 after F9. If
            // creation fails, tex stays null, the frame is skipped and creation is tried again on
            // the next redraw.
            if (!tex || texW != img.width || texH != img.height) {
                if (tex)
                    SDL_DestroyTexture(tex);
                tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, img.width,
                                        img.height);
                texW = img.width;
                texH = img.height;
            }
            if (tex) {
                // Four bytes per pixel: the snapshot's 0x00RRGGBB words match
                // SDL_PIXELFORMAT_RGB888.
                SDL_UpdateTexture(tex, nullptr, img.pixels.data(), img.width * 4);
                SDL_RenderClear(ren);
                SDL_RenderCopy(ren, tex, nullptr, nullptr);
                SDL_RenderPresent(ren);
            }
        }
        // Keeps the loop to at most about 66 passes a second and bounds how late g_stop is
        // noticed.
        SDL_Delay(15);
    }
    if (tex)
        SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(ren);
    SDL_DestroyWindow(win);
    SDL_Quit();
}

}  // namespace

// Needs a non-empty DISPLAY or WAYLAND_DISPLAY. It blocks, polling every 5 ms, until Run reports.
// It returns true with the thread left running, or false after joining it.
bool StartSdl()
{
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wl || !*wl))
        return false;
    std::atomic<int> started{0};
    g_stop = false;
    g_thread = std::thread(Run, &started);
    while (started == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (started < 0) {
        g_thread.join();
        return false;
    }
    return true;
}

// Does nothing beyond setting the flag when no thread was started (not joinable).
void StopSdl()
{
    g_stop = true;
    if (g_thread.joinable())
        g_thread.join();
}

}  // namespace pl::host::frontend
