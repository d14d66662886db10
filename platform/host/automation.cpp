// The automation channel's commands and its socket.
#include "commctrl.h"

#include "host/detail/automation.h"

#include "host/detail/host.h"
#include "text/detail/utf.h"
#include "user/detail/input.h"
#include "user/detail/queue.h"
#include "user/detail/remote.h"
#include "user/detail/shell_state.h"
#include "user/detail/shell_ui.h"

#include <atomic>
#include <condition_variable>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <system_error>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pl::host::automation {
namespace {

namespace input = pl::user::input;

// The reason Execute sends back as one "error: ..." line.
struct Error {
    std::string why;
};

// Splits on any run of whitespace, so repeated or leading spaces give no empty words.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream is(line);
    std::string w;
    while (is >> w)
        out.push_back(w);
    return out;
}

// Argument i as a number within [lo, hi]. Every command states its range, so
// the arithmetic done with the values (a drag's steps, a wait's time) cannot
// overflow whatever a client sends.
int Int(const std::vector<std::string>& a, size_t i, long lo, long hi)
{
    if (i >= a.size())
        throw Error{"missing argument"};
    long v = 0;
    try {
        size_t used = 0;
        // Base 0 accepts decimal, "0x" hex and leading-zero octal: "0x10" gives 16 and "010" gives
        // 8. The used check rejects trailing text such as "12px". Both errors stol throws derive
        // from logic_error.
        v = std::stol(a[i], &used, 0);
        if (used != a[i].size())
            throw Error{"not a number: " + a[i]};
    } catch (const std::logic_error&) {
        throw Error{"not a number: " + a[i]};
    }
    if (v < lo || v > hi)
        throw Error{"out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + "): " + a[i]};
    return static_cast<int>(v);
}

// Screen coordinates: anything a pen could reach on a screen and well beyond,
// small enough that differences and products with a step count stay in range.
constexpr long kCoordMin = -32768, kCoordMax = 32767;

// Arguments i and i+1 are x and y, each within the coordinate range.
POINT Point(const std::vector<std::string>& a, size_t i)
{
    return POINT{Int(a, i, kCoordMin, kCoordMax), Int(a, i + 1, kCoordMin, kCoordMax)};
}

std::wstring Wide(const std::string& s)
{
    return pl::WideFromUtf8(s);
}

std::string Narrow(const std::wstring& w)
{
    return pl::Utf8FromWide(w);
}

// Wraps the text in double quotes and puts a backslash before each quote and backslash. A newline
// is written as \n. For example, a"b becomes "a\"b".
std::string Quote(const std::wstring& w)
{
    std::string s = Narrow(w), out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Names are tried in order: the named keys, then a single letter or digit as its upper-case
// character ("a" gives 'A'), then f1 to f12. Last comes a number from 1 to 255 in any base stoi
// accepts. Anything else, such as "f13", is an unknown key.
UINT KeyCode(const std::string& name)
{
    static const std::map<std::string, UINT> kNames = {
        {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE},
        {"tab", VK_TAB},      {"space", VK_SPACE},   {"back", VK_BACK},     {"backspace", VK_BACK},
        {"delete", VK_DELETE}, {"up", VK_UP},        {"down", VK_DOWN},     {"left", VK_LEFT},
        {"right", VK_RIGHT},  {"home", VK_HOME},     {"end", VK_END},       {"shift", VK_SHIFT},
        {"control", VK_CONTROL}, {"ctrl", VK_CONTROL}, {"prior", VK_PRIOR}, {"next", VK_NEXT},
    };
    std::string n;
    for (char c : name)
        n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto it = kNames.find(n); it != kNames.end())
        return it->second;
    if (n.size() == 1 && std::isalnum(static_cast<unsigned char>(n[0])))
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(n[0])));
    if (n.size() >= 2 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
        int f = std::atoi(n.c_str() + 1);
        if (f >= 1 && f <= 12)
            return static_cast<UINT>(VK_F1 + f - 1);
    }
    try {
        size_t used = 0;
        int v = std::stoi(name, &used, 0);
        if (used == name.size() && v > 0 && v < 256)
            return static_cast<UINT>(v);
    } catch (const std::logic_error&) {
    }
    throw Error{"unknown key: " + name};
}

// Names are matched in any case. Anything else is read as a decimal number.
int ButtonId(const std::string& name)
{
    static const std::map<std::string, int> kIds = {{"ok", 1},          {"cancel", 2},        {"abort", 3},
                                                    {"retry", 4},       {"ignore", 5},        {"yes", 6},
                                                    {"no", 7}};
    std::string n;
    for (char c : name)
        n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto it = kIds.find(n); it != kIds.end())
        return it->second;
    try {
        return std::stoi(name);
    } catch (const std::logic_error&) {
        throw Error{"unknown button: " + name};
    }
}

// Runs `f` on the thread of `hwnd` and waits for it.
template <class F>
void OnThreadOf(HWND hwnd, F&& f)
{
    LRESULT ignored;
    std::function<LRESULT()> task = [&]() -> LRESULT {
        f();
        return 0;
    };
    if (!pl::user::RunOnWindowThread(hwnd, task, &ignored, 5000))
        throw Error{"the window's thread does not answer"};
}

// A control's client rectangle in screen pixels, as the tree gives windows'.
std::string ScreenRect(HWND h, RECT r)
{
    // Two points are the rectangle's corners, converted from h's client coordinates to the screen.
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// What a user reads in a list view, a header, a tree view or an open drop-down
// list, in the order shown: the rows (every column), the header's items, the
// tree's items that are not inside a collapsed one, the drop-down's rows in view. One line each, indented under the control's line.
std::string ItemLines(HWND h, const std::string& cls, const std::string& indent)
{
    std::ostringstream os;
    wchar_t buf[1024];
    if (cls == "SysListView32") {
        HWND header = reinterpret_cast<HWND>(SendMessageW(h, LVM_GETHEADER, 0, 0));
        // A list view without a header counts as one column.
        int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
        columns = std::max(columns, 1);
        const int n = static_cast<int>(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            os << indent << "row=" << i;
            for (int c = 0; c < columns; ++c) {
                LVITEMW it{};
                it.iSubItem = c;
                it.pszText = buf;
                it.cchTextMax = 1024;
                buf[0] = 0;
                SendMessageW(h, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
                os << (c == 0 ? " text=" : " column" + std::to_string(c) + "=") << Quote(buf);
            }
            const UINT state = static_cast<UINT>(SendMessageW(h, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED));
            RECT r{};
            // The message reads which part of the row to measure from left.
            r.left = LVIR_BOUNDS;
            SendMessageW(h, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
            os << " selected=" << ((state & LVIS_SELECTED) ? 1 : 0) << " rect=" << ScreenRect(h, r) << '\n';
        }
    } else if (cls == "SysHeader32") {
        const int n = static_cast<int>(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            HDITEMW it{};
            it.mask = HDI_TEXT;
            it.pszText = buf;
            it.cchTextMax = 1024;
            buf[0] = 0;
            SendMessageW(h, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
            RECT r{};
            SendMessageW(h, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
            os << indent << "column=" << i << " text=" << Quote(buf) << " rect=" << ScreenRect(h, r) << '\n';
        }
    } else if (cls == "QvxComboList") {  // an open drop-down list: the rows it shows now
        HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrW(h, 0));
        const int n = combo ? static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)) : 0;
        const int top = combo ? static_cast<int>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0)) : 0;
        const int ih = combo ? std::max(1, static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0))) : 1;
        const int cur = combo ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
        RECT rc{};
        GetClientRect(h, &rc);
        // Only rows that fit whole in the client height are listed. With item height 20 and a
        // client 70 high, three rows are listed from the top index.
        for (int i = top; i < n && (i - top + 1) * ih <= rc.bottom; ++i) {
            buf[0] = 0;
            // A row whose text would not fit the buffer is printed as empty.
            if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 1024)
                SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            RECT r{rc.left, rc.top + (i - top) * ih, rc.right, rc.top + (i - top + 1) * ih};
            os << indent << "row=" << i << " text=" << Quote(buf) << " selected=" << (i == cur ? 1 : 0)
               << " rect=" << ScreenRect(h, r) << '\n';
        }
    } else if (cls == "SysTreeView32") {
        auto next = [h](HTREEITEM item, WPARAM how) {
            return reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
        };
        // Walking from the root by next-visible gives the items in display order and skips the
        // children of collapsed items.
        for (HTREEITEM item = next(nullptr, TVGN_ROOT); item; item = next(item, TVGN_NEXTVISIBLE)) {
            TVITEMW it{};
            it.mask = TVIF_TEXT | TVIF_STATE;
            it.hItem = item;
            it.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
            it.pszText = buf;
            it.cchTextMax = 1024;
            buf[0] = 0;
            SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
            int depth = 0;
            // The depth is the count of ancestors, so root items are at depth 0.
            for (HTREEITEM p = next(item, TVGN_PARENT); p; p = next(p, TVGN_PARENT))
                ++depth;
            RECT r{};
            static_assert(sizeof(RECT) >= sizeof(HTREEITEM));
            std::memcpy(&r, &item, sizeof item);  // the message takes the item in the rectangle
            SendMessageW(h, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
            os << indent << "item depth=" << depth << " text=" << Quote(buf)
               << " expanded=" << ((it.state & TVIS_EXPANDED) ? 1 : 0)
               << " selected=" << ((it.state & TVIS_SELECTED) ? 1 : 0) << " rect=" << ScreenRect(h, r) << '\n';
        }
    }
    return os.str();
}

// The window tree with, under each list view, header and tree view, the items
// it shows (asked on the control's own thread).
std::string TreeWithItems()
{
    std::istringstream in(WindowTree());
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        out << line << '\n';
        // Only lines with both an hwnd and a class field can be expanded.
        const size_t at = line.find("hwnd=0x"), c = line.find("class=\"");
        if (at == std::string::npos || c == std::string::npos)
            continue;
        const std::string cls = line.substr(c + 7, line.find('"', c + 7) - c - 7);
        if (cls != "SysListView32" && cls != "SysHeader32" && cls != "SysTreeView32" && cls != "QvxComboList")
            continue;
        // The substring starts at "0x", which base 16 accepts, and the number becomes the
        // control's handle.
        HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(line.substr(at + 5), nullptr, 16)));
        // Item lines go two spaces deeper than the control's own line.
        const std::string indent(line.find_first_not_of(' ') + 2, ' ');
        std::string items;
        try {
            OnThreadOf(h, [&] { items = ItemLines(h, cls, indent); });
        } catch (const Error&) {
            continue;  // gone meanwhile
        }
        out << items;
    }
    return out.str();
}

// The text after the first occurrence of cmd, with one separating space removed and the rest of
// the spacing kept. That lets text and paths contain spaces: "text  hi" gives " hi".
std::string Rest(const std::string& line, const std::string& cmd)
{
    size_t at = line.find(cmd);
    std::string r = at == std::string::npos ? "" : line.substr(at + cmd.size());
    if (!r.empty() && r[0] == ' ')
        r.erase(0, 1);
    return r;
}

void WaitIdleOrThrow(DWORD ms)
{
    if (!WaitIdle(ms))
        throw Error{"not idle after " + std::to_string(ms) + " ms"};
}

// Picks the command by its first word and returns the lines it prints. Every failure is thrown as
// Error, which Execute turns into the reply.
std::string Run(const std::string& line)
{
    auto a = Split(line);
    if (a.empty())
        throw Error{"empty command"};
    const std::string& c = a[0];
    std::ostringstream out;
    if (c == "tap") {
        // Down and up at the same point with no pause between them.
        POINT p = Point(a, 1);
        input::PenDown(p);
        input::PenUp(p);
    } else if (c == "hold") {
        POINT p = Point(a, 1);
        uint64_t before = input::GestureCount();
        input::PenDown(p, true);
        // Keep the pen down until the window has looked at the tap (and
        // perhaps opened a context menu), so that lifting it is part of the stroke.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // The pen is lifted once a new gesture is counted, once 3 s have passed, or once WaitIdle
        // reports the program idle.
        while (input::GestureCount() == before && std::chrono::steady_clock::now() < end && !WaitIdle(50, 10))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        input::PenUp(p);
    } else if (c == "drag") {
        POINT from = Point(a, 1), to = Point(a, 3);
        // 8 steps by default, or from 1 to 1000 when given.
        int steps = a.size() > 5 ? Int(a, 5, 1, 1000) : 8;
        // Moves at a steady pace, as a hand does: a pen resting on its first
        // point would be taken for a tap-and-hold. Moves the window has not
        // taken yet merge into the latest one, as on the device.
        input::PenDown(from);
        for (int i = 1; i <= steps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            // Point i is from + (to - from) * i / steps, with integer division. For 0 to 10 in 3
            // steps that gives 3, 6 and 10, so the last move lands exactly on to. With the
            // coordinate bounds, the product stays below 65535 * 1000.
            input::PenMove({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        }
        input::PenUp(to);
    } else if (c == "key") {
        // An unknown fourth word sends nothing, because neither branch matches, and then reports
        // the error.
        UINT vk = KeyCode(a.size() > 1 ? a[1] : "");
        std::string how = a.size() > 2 ? a[2] : "press";
        if (how == "down" || how == "press")
            input::Key(vk, true);
        if (how == "up" || how == "press")
            input::Key(vk, false);
        if (how != "down" && how != "up" && how != "press")
            throw Error{"key takes down, up or nothing"};
    } else if (c == "text") {
        // Every character after the command word is sent as its own Char, spaces included.
        for (wchar_t ch : Wide(Rest(line, "text")))
            input::Char(ch);
    } else if (c == "softkey") {
        std::string k = a.size() > 1 ? a[1] : "";
        int index = (k == "left" || k == "0") ? 0 : (k == "right" || k == "1") ? 1 : -1;
        if (index < 0)
            throw Error{"softkey takes left or right"};
        if (!input::PressSoftKey(index))
            throw Error{"no soft-key bar"};
    } else if (c == "rotate") {
        Rotate();
    } else if (c == "wait-idle") {
        // 5000 ms by default, and at most 600000.
        WaitIdleOrThrow(a.size() > 1 ? static_cast<DWORD>(Int(a, 1, 0, 600000)) : 5000);
    } else if (c == "screenshot") {
        std::string path = Rest(line, "screenshot");
        if (path.empty())
            throw Error{"screenshot needs a path"};
        if (!SavePng(Snapshot(), path))
            throw Error{"cannot write " + path};
    } else if (c == "pixel") {
        POINT at = Point(a, 1);
        int x = at.x, y = at.y;
        Image img = Snapshot();
        if (x < 0 || y < 0 || x >= img.width || y >= img.height)
            throw Error{"outside the screen"};
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", img.At(x, y));
        out << hex << '\n';
    } else if (c == "tree") {
        if (a.size() > 1 && a[1] == "items")
            out << TreeWithItems();
        else
            out << WindowTree();
    } else if (c == "menu" || c == "pick" || c == "cancel-menu") {
        // Each menu command first checks that a menu is open. It then works on the menu window's
        // thread and fetches the menu again there, since it may have closed in between.
        HWND h = nullptr;
        if (!pl::user::CurrentOpenMenu(&h))
            throw Error{"no menu is open"};
        if (c == "menu") {
            std::vector<pl::user::MenuItemView> items;
            OnThreadOf(h, [&] {
                if (auto* m = pl::user::CurrentOpenMenu(nullptr))
                    items = m->Items();
            });
            for (size_t i = 0; i < items.size(); ++i) {
                const auto& it = items[i];
                out << i << " id=" << it.id << " text=" << Quote(it.text) << " enabled=" << it.enabled
                    << " checked=" << it.checked << " popup=" << it.popup << " separator=" << it.separator
                    << " rect=" << it.rect.left << ',' << it.rect.top << ',' << it.rect.right << ','
                    << it.rect.bottom << '\n';
            }
        } else if (c == "cancel-menu") {
            OnThreadOf(h, [&] {
                if (auto* m = pl::user::CurrentOpenMenu(nullptr))
                    m->Cancel();
            });
        } else {
            std::string what = Rest(line, "pick");
            bool ok = false;
            OnThreadOf(h, [&] {
                auto* m = pl::user::CurrentOpenMenu(nullptr);
                if (!m)
                    return;
                // An index is all digits; anything else is an item's text, quoted
                // or not, matched as shown (with or without its mnemonic '&').
                int index = -1;
                // At most nine digits, so stoi cannot go out of range.
                const bool number = !what.empty() && what.size() <= 9 &&
                                    what.find_first_not_of("0123456789") == std::string::npos;
                if (number) {
                    index = std::stoi(what);
                } else if (!what.empty()) {
                    std::string text = what;
                    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
                        text = text.substr(1, text.size() - 2);
                    const std::wstring want = Wide(text);
                    // Drops each '&' that is followed by another character. So "&Open" gives
                    // "Open" and "&&" gives "&".
                    auto shown = [](std::wstring t) {
                        std::wstring out;
                        for (size_t i = 0; i < t.size(); ++i) {
                            if (t[i] == L'&' && i + 1 < t.size())
                                ++i;
                            out += t[i];
                        }
                        return out;
                    };
                    auto items = m->Items();
                    // The first item matching either form wins.
                    for (size_t i = 0; i < items.size() && index < 0; ++i)
                        if (items[i].text == want || shown(items[i].text) == want)
                            index = static_cast<int>(i);
                }
                // Fails when nothing matched or Pick refuses the item.
                ok = index >= 0 && m->Pick(index);
            });
            if (!ok)
                throw Error{"no such item, or it is disabled: " + what};
        }
    } else if (c == "msgbox" || c == "answer") {
        HWND h = nullptr;
        if (!pl::user::CurrentMessageBox(&h))
            throw Error{"no message box is open"};
        if (c == "msgbox") {
            pl::user::MessageBoxView v;
            OnThreadOf(h, [&] {
                if (auto* b = pl::user::CurrentMessageBox(nullptr))
                    v = b->View();
            });
            // Three lines: the quoted caption, the quoted text and the button list separated by
            // commas.
            out << "caption=" << Quote(v.caption) << '\n' << "text=" << Quote(v.text) << '\n' << "buttons=";
            for (size_t i = 0; i < v.buttons.size(); ++i)
                out << (i ? "," : "") << v.buttons[i];
            out << '\n';
        } else {
            int id = ButtonId(a.size() > 1 ? a[1] : "");
            bool ok = false;
            OnThreadOf(h, [&] {
                if (auto* b = pl::user::CurrentMessageBox(nullptr))
                    ok = b->Answer(id);
            });
            if (!ok)
                throw Error{"the message box has no such button"};
        }
    } else if (c == "mode") {
        ScreenMode m = CurrentMode();
        // Printed as width x height @ dpi, e.g. 240x320@96.
        out << m.width << 'x' << m.height << '@' << m.dpi << '\n';
    } else if (c == "textsize") {
        int points = Int(a, 1, 4, 72);
        pl::user::SetUITextPoints(points);
    } else if (c == "sip") {
        auto r = pl::user::LastSipRequest();
        out << "requests=" << r.count << " state=" << static_cast<int>(r.state) << '\n';
    } else if (c == "cursor") {
        out << (pl::user::WaitCursorShown() ? "wait" : "arrow") << '\n';
    } else {
        throw Error{"unknown command: " + c};
    }
    return out.str();
}

// ---------------------------------------------------------------------------
// The socket

struct Server {
    // Guards active and is the lock Start and Stop hold while they change the listening state.
    std::mutex m;
    std::condition_variable allDone;
    int listenFd = -1;
    // Stop writes one byte to the write end and nothing reads it. Every poll on the read end, in
    // the listener and in every connection, keeps seeing it until the pipe is closed.
    int stopPipe[2] = {-1, -1};
    std::string path;
    std::thread listener;
    // Changed only under m. The connection slot is reserved before the thread starts and released
    // when it ends.
    int active = 0;  // connection threads running
    std::atomic<bool> stopping{false};
    // Atomic so that connections read them without m while SetTimeouts swaps them.
    std::atomic<int> firstCommandMs{10000};
    std::atomic<int> idleMs{300000};
};

Server& S()
{
    // Allocated once and never freed, so it is not destroyed during static destruction.
    static auto* s = new Server;
    return *s;
}

// False at the end of the connection, on a stop, or after timeoutMs without a
// whole line.
bool ReadLine(int fd, std::string& buf, std::string& line, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // One read may bring several lines. Each call returns one line, without its CR, and keeps
        // the rest in buf for the next call.
        size_t nl = buf.find('\n');
        if (nl != std::string::npos) {
            line = buf.substr(0, nl);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            buf.erase(0, nl + 1);
            return true;
        }
        // More than 64 KiB without a newline ends the connection.
        if (buf.size() > 65536)
            return false;  // a line this long is not a command
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // The connection and the stop pipe are polled together, so Stop ends a read that is
        // waiting.
        pollfd p[2] = {{fd, POLLIN, 0}, {S().stopPipe[0], POLLIN, 0}};
        int rc = poll(p, 2, int(left.count()));
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // False on a timeout or when the stop pipe is readable.
        if (rc == 0 || p[1].revents)
            return false;
        char chunk[4096];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buf.append(chunk, size_t(n));
    }
}

bool WriteAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
        ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The peer check comes before anything is read. The first command must arrive within
// firstCommandMs and each later one within idleMs. Empty lines get no reply and do not count as
// the first command. Both limits are reread before every line.
void Serve(int fd)
{
    if (!pl::user::remote::PeerIsSameUser(fd)) {
        close(fd);
        return;
    }
    std::string buf, line;
    bool first = true;
    while (!S().stopping && ReadLine(fd, buf, line, first ? S().firstCommandMs.load() : S().idleMs.load())) {
        if (line.empty())
            continue;
        first = false;
        if (!WriteAll(fd, Execute(line)))
            break;
    }
    close(fd);
}

void ServeAndCount(int fd)
{
    // The count drops and the wait is signalled under m, so Stop's wait sees the change.
    Serve(fd);
    std::lock_guard l(S().m);
    --S().active;
    S().allDone.notify_all();
}

// A refusal is a courtesy: the socket is non-blocking for it, so a client that
// reads nothing cannot hold the listener.
void Refuse(int fd, const char* why)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] ssize_t n = send(fd, why, std::strlen(why), MSG_NOSIGNAL);
    close(fd);
}

// The accept loop ends when poll fails with anything other than EINTR, or when the stop pipe is
// readable or stopping is set. A connection that comes past the cap, or whose thread cannot be
// created, gets a one-line refusal and the slot is released.
void Listen()
{
    for (;;) {
        pollfd p[2] = {{S().listenFd, POLLIN, 0}, {S().stopPipe[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents || S().stopping)
            return;
        int fd = accept4(S().listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard l(S().m);
            if (S().active >= kMaxConnections) {
                Refuse(fd, "error: too many connections (at most 32 at once)\n");
                continue;
            }
            ++S().active;
        }
        try {
            std::thread(ServeAndCount, fd).detach();
        } catch (const std::system_error&) {
            {
                std::lock_guard l(S().m);
                --S().active;
                S().allDone.notify_all();
            }
            Refuse(fd, "error: the program cannot serve another connection now\n");
        }
    }
}

}  // namespace

// Swaps in both limits and returns the previous pair. Connections use them for their next line.
Timeouts SetTimeouts(Timeouts t)
{
    Timeouts old{S().firstCommandMs.exchange(t.firstCommandMs), S().idleMs.exchange(t.idleMs)};
    return old;
}

int ActiveConnections()
{
    std::lock_guard l(S().m);
    return S().active;
}

// A command's output is followed by "ok". A failure becomes one "error: ..." line instead, e.g.
// "pixel 5000 0" on a small screen gives "error: outside the screen". No exception leaves this
// function.
std::string Execute(const std::string& line)
{
    try {
        std::string out = Run(line);
        return out + "ok\n";
    } catch (const Error& e) {
        return "error: " + e.why + "\n";
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what() + "\n";
    }
}

bool Start(const std::string& path, std::string* error)
{
    Server& s = S();
    std::lock_guard l(s.m);
    if (s.listenFd >= 0) {
        *error = "the automation channel is already open";
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its terminating zero must fit in sun_path.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        *error = "socket path empty or too long: " + path;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Only an existing socket is removed. Any other file at the path stays, and the bind then
    // fails.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path.c_str());  // a stale socket of an earlier run
    // The umask is cleared only around bind: 0777 & ~0177 = 0600.
    mode_t old = umask(0177);  // the socket is born 0600
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (rc != 0 || listen(fd, 8) != 0) {
        *error = "cannot listen at " + path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    if (pipe2(s.stopPipe, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        close(fd);
        unlink(path.c_str());
        return false;
    }
    s.listenFd = fd;
    s.path = path;
    s.stopping = false;
    // The listener starts only after every descriptor and the path are recorded.
    s.listener = std::thread(Listen);
    return true;
}

// Does nothing when the channel is not open. Otherwise it marks the stop and wakes everyone
// through the pipe, joins the listener and waits until no connection is left. Only then does it
// close the descriptors and remove the socket file. Start clears stopping again.
void Stop()
{
    Server& s = S();
    {
        std::lock_guard l(s.m);
        if (s.listenFd < 0)
            return;
        s.stopping = true;
        char b = 1;
        [[maybe_unused]] ssize_t n = write(s.stopPipe[1], &b, 1);
    }
    if (s.listener.joinable())
        s.listener.join();
    std::unique_lock l(s.m);
    // The connections see the stop pipe and end.
    s.allDone.wait(l, [&] { return s.active == 0; });
    // Closed only after every connection has ended, so no thread still polls these descriptors.
    close(s.listenFd);
    close(s.stopPipe[0]);
    close(s.stopPipe[1]);
    s.listenFd = s.stopPipe[0] = s.stopPipe[1] = -1;
    unlink(s.path.c_str());
}

}  // namespace pl::host::automation
