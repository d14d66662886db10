// Dialog templates as the resource compiler stores them (DLGTEMPLATE and
// DLGTEMPLATEEX with their items, texts in UTF-16LE, items aligned to four
// bytes from the template's start), read into one form for the dialog manager.
#pragma once
#include "detail_guard.h"
#include "winuser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pl::user {

// A field that is either absent, a 16-bit ordinal or a text (menu, class,
// title of the templates).
struct SzOrOrd {
    enum class Kind : uint8_t { None, Ordinal, Text } kind = Kind::None;
    WORD ordinal = 0;
    std::wstring text;

    bool IsNone() const { return kind == Kind::None; }
    bool IsOrdinal() const { return kind == Kind::Ordinal; }
    bool IsText() const { return kind == Kind::Text; }
};

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD id = 0;                         // 16 bits in a DLGTEMPLATE, 32 in the extended form
    SzOrOrd cls;                          // 0x80 button ... 0x85 combo box, or a class name
    SzOrOrd text;                         // a text, or a resource ordinal (icons)
    std::vector<BYTE> creationData;       // handed to WM_CREATE
};

struct DialogTemplate {
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    SzOrOrd menu;
    SzOrOrd cls;
    std::wstring caption;
    // Present when the style has DS_SETFONT.
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 0;  // extended form only; 0 = normal
    bool italic = false;
    BYTE charset = 1;
    std::wstring face;
    std::vector<DialogItemTemplate> items;
};

// Reads a template of at most `size` bytes. Null when the bytes end early or
// a field cannot be read; nothing beyond `size` is touched.
std::optional<DialogTemplate> ParseDialogTemplate(const void* data, size_t size);

// The class name a predefined class atom stands for ("BUTTON" for 0x80 ...),
// or empty for another number.
std::wstring PredefinedClassName(WORD atom);

}  // namespace pl::user
