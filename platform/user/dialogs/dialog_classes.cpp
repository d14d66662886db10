// The predefined window classes of the dialog manager: they exist without
// anybody registering them, as on the device, by being registered the first
// time their name is looked up.
#include "user/detail/dialog.h"
#include "user/detail/user_state.h"
#include "user/controls/controls.h"
#include "commctrl.h"

#include <iterator>

namespace pl::user {
namespace {

// One row per predefined class: its name, window procedure, class style and extra bytes per
// window.
struct SystemClass {
    const wchar_t* name;
    WNDPROC proc;
    UINT style;
    int extra;
};

// Gives the dialog class DefDlgProcW, so each "#32770" window runs the procedure stored in
// DWLP_DLGPROC.
LRESULT CALLBACK DialogClassProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefDlgProcW(h, m, w, l);
}

// Names are matched without regard to case. A row is registered only when its name is first looked
// up.
const SystemClass kClasses[] = {
    {L"#32770", DialogClassProc, CS_SAVEBITS | CS_GLOBALCLASS, DLGWINDOWEXTRA},
    {L"BUTTON", ButtonWndProc, CS_PARENTDC | CS_GLOBALCLASS, kButtonExtra},
    {L"STATIC", StaticWndProc, CS_PARENTDC | CS_GLOBALCLASS, kStaticExtra},
    {L"EDIT", EditWndProc, CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS, kControlExtra},
    {L"COMBOBOX", ComboBoxWndProc, CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS, kControlExtra},
    {PROGRESS_CLASSW, ProgressWndProc, CS_GLOBALCLASS, kControlExtra},
    {WC_HEADERW, HeaderWndProc, CS_DBLCLKS | CS_GLOBALCLASS, kControlExtra},
    {WC_LISTVIEWW, ListViewWndProc, CS_DBLCLKS | CS_GLOBALCLASS, kControlExtra},
    {WC_TREEVIEWW, TreeViewWndProc, CS_DBLCLKS | CS_GLOBALCLASS, kControlExtra},
};

}  // namespace

std::shared_ptr<WindowClass> RegisterSystemClassLocked(LPCWSTR nameOrAtom)
{
    // Only a class name can match; null or an integer atom returns null.
    if (!nameOrAtom || IS_INTRESOURCE(nameOrAtom))
        return nullptr;
    for (const SystemClass& sc : kClasses) {
        if (!EqualNoCase(sc.name, nameOrAtom))
            continue;
        auto c = std::make_shared<WindowClass>();
        c->name = sc.name;
        // If no atom can be made, nothing is added and null is returned.
        c->atom = AddAtomName(c->name);
        if (!c->atom)
            return nullptr;
        c->style = sc.style;
        c->proc = sc.proc;
        c->cbWndExtra = sc.extra;
        // Appended to State().classes, so the next lookup finds the registered class instead of
        // this table. A name matching no row returns null.
        State().classes.push_back(c);
        return c;
    }
    return nullptr;
}

}  // namespace pl::user
