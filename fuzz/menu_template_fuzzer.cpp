// MENU / MENUEX templates: any bytes either fail or give a menu whose items'
// texts came from inside the buffer; the menu and its submenus go again.
#include "user/detail/menu.h"

#include <cstddef>
#include <cstdint>

static void Check(HMENU m, size_t size, int depth)
{
    for (const auto& item : pl::user::menu::Snapshot(m)) {
        if (item.text.size() > size || depth > 64)
            __builtin_trap();
        if (item.submenu)
            Check(item.submenu, size, depth + 1);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (HMENU m = pl::user::menu::LoadTemplate(data, size)) {
        Check(m, size, 0);
        DestroyMenu(m);
    }
    return 0;
}
