// Helpers of the menu tests: a menu written out as a string, and an owner
// window that logs what the menu code tells it.
#pragma once

#include "winres.h"
#include "winuser.h"

#include <functional>
#include <string>

namespace menutest {

// "text=id" per item, "-" for separators, "text{...}" for submenus, with
// "(checked)", "(radio)" and "(grayed)" marks; items joined by ",".
std::string Dump(HMENU m);

// A top-level window of the calling thread that logs "command(id,code)",
// "initpopup(n,index)" (n: the popup's item count), "enterloop",
// "exitloop", "paint" (with logPaints) and "timer(id)"; `onMessage` sees every message first
// (true: handled).
class Owner {
public:
    Owner();
    ~Owner();
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    std::string Take();
    void Note(const std::string& s);

    HWND hwnd = nullptr;
    std::function<bool(UINT, WPARAM, LPARAM)> onMessage;
    // Paints come whenever a popup closes over the owner; logged only when asked.
    bool logPaints = false;
    std::string log;
};

// Dispatches until `done` holds (within qvx::test::kEventually).
bool PumpUntil(const std::function<bool()>& done);
void Drain();

}  // namespace menutest
