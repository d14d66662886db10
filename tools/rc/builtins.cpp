/*
 * Supplies a fixed list of name and value pairs for window, extended window and dialog styles,
 * control styles, dialog and class-library command ids, soft-key bar and menu flags, virtual keys,
 * languages and version-resource fields. `BuiltinDefines` builds the list once and gives every
 * caller the same vector, in the order written here. Values are kept as text in C source spelling
 * rather than as numbers: hex literals, some with an L suffix, negative ids in parentheses, and
 * class names as quoted string literals. Whatever reads them receives exactly that spelling.
 */
#include "builtins.h"

namespace qvrc {

// The vector is a function-local static, so it is built on the first call only (C++ runs that
// initialisation once even with concurrent callers) and lives until the program exits. The
// returned reference and every `const char*` in it stay valid for that whole time. Each pointer
// names a string literal, so callers free nothing.
const std::vector<std::pair<const char*, const char*>>& BuiltinDefines()
{
    // The vector is neither sorted nor deduplicated, so a lookup by name must scan it or build its
    // own index. Several names share a value: WS_GROUP and WS_MINIMIZEBOX are both 0x00020000,
    // VK_F1 and VK_TSOFT1 are both 0x70, and MFS_GRAYED and MFS_DISABLED are both 0x00000003.
    // Turning a value back into a name therefore has more than one answer. Not every value is a
    // number: SHMENUBAR maps to the word RCDATA.
    static const std::vector<std::pair<const char*, const char*>> defines = {
        {"RC_INVOKED", "1"},
        {"SHMENUBAR", "RCDATA"},  // the soft-key bar data is raw data in the platform's headers

        // Window styles.
        {"WS_OVERLAPPED", "0x00000000"}, {"WS_POPUP", "0x80000000"}, {"WS_CHILD", "0x40000000"},
        {"WS_MINIMIZE", "0x20000000"}, {"WS_VISIBLE", "0x10000000"}, {"WS_DISABLED", "0x08000000"},
        {"WS_CLIPSIBLINGS", "0x04000000"}, {"WS_CLIPCHILDREN", "0x02000000"}, {"WS_MAXIMIZE", "0x01000000"},
        {"WS_CAPTION", "0x00C00000"}, {"WS_BORDER", "0x00800000"}, {"WS_DLGFRAME", "0x00400000"},
        {"WS_VSCROLL", "0x00200000"}, {"WS_HSCROLL", "0x00100000"}, {"WS_SYSMENU", "0x00080000"},
        {"WS_THICKFRAME", "0x00040000"}, {"WS_GROUP", "0x00020000"}, {"WS_TABSTOP", "0x00010000"},
        {"WS_MINIMIZEBOX", "0x00020000"}, {"WS_MAXIMIZEBOX", "0x00010000"},
        {"WS_OVERLAPPEDWINDOW", "0x00CF0000"}, {"WS_POPUPWINDOW", "0x80880000"},

        // Extended window styles (the last group are the device's own).
        {"WS_EX_DLGMODALFRAME", "0x00000001"}, {"WS_EX_NOPARENTNOTIFY", "0x00000004"},
        {"WS_EX_TOPMOST", "0x00000008"}, {"WS_EX_ACCEPTFILES", "0x00000010"}, {"WS_EX_TRANSPARENT", "0x00000020"},
        {"WS_EX_TOOLWINDOW", "0x00000080"}, {"WS_EX_WINDOWEDGE", "0x00000100"}, {"WS_EX_CLIENTEDGE", "0x00000200"},
        {"WS_EX_CONTEXTHELP", "0x00000400"}, {"WS_EX_RIGHT", "0x00001000"}, {"WS_EX_STATICEDGE", "0x00020000"},
        {"WS_EX_APPWINDOW", "0x00040000"}, {"WS_EX_OVERLAPPEDWINDOW", "0x00000300"},
        {"WS_EX_NOANIMATION", "0x04000000"}, {"WS_EX_NOACTIVATE", "0x08000000"}, {"WS_EX_INK", "0x10000000"},
        {"WS_EX_ABOVESTARTUP", "0x20000000"}, {"WS_EX_NODRAG", "0x40000000"}, {"WS_EX_CAPTIONOKBTN", "0x80000000"},

        // Dialog styles.
        {"DS_ABSALIGN", "0x0001"}, {"DS_SYSMODAL", "0x0002"}, {"DS_3DLOOK", "0x0004"}, {"DS_FIXEDSYS", "0x0008"},
        {"DS_NOFAILCREATE", "0x0010"}, {"DS_LOCALEDIT", "0x0020"}, {"DS_SETFONT", "0x0040"},
        {"DS_MODALFRAME", "0x0080"}, {"DS_NOIDLEMSG", "0x0100"}, {"DS_SETFOREGROUND", "0x0200"},
        {"DS_CONTROL", "0x0400"}, {"DS_CENTER", "0x0800"}, {"DS_CENTERMOUSE", "0x1000"},
        {"DS_CONTEXTHELP", "0x2000"}, {"DS_SHELLFONT", "0x0048"},

        // Static controls.
        {"SS_LEFT", "0x0000"}, {"SS_CENTER", "0x0001"}, {"SS_RIGHT", "0x0002"}, {"SS_ICON", "0x0003"},
        {"SS_BLACKRECT", "0x0004"}, {"SS_GRAYRECT", "0x0005"}, {"SS_WHITERECT", "0x0006"},
        {"SS_BLACKFRAME", "0x0007"}, {"SS_GRAYFRAME", "0x0008"}, {"SS_WHITEFRAME", "0x0009"},
        {"SS_USERITEM", "0x000A"}, {"SS_SIMPLE", "0x000B"}, {"SS_LEFTNOWORDWRAP", "0x000C"},
        {"SS_OWNERDRAW", "0x000D"}, {"SS_BITMAP", "0x000E"}, {"SS_ENHMETAFILE", "0x000F"},
        {"SS_ETCHEDHORZ", "0x0010"}, {"SS_ETCHEDVERT", "0x0011"}, {"SS_ETCHEDFRAME", "0x0012"},
        {"SS_TYPEMASK", "0x001F"}, {"SS_NOPREFIX", "0x0080"}, {"SS_NOTIFY", "0x0100"},
        {"SS_CENTERIMAGE", "0x0200"}, {"SS_RIGHTJUST", "0x0400"}, {"SS_REALSIZEIMAGE", "0x0800"},
        {"SS_SUNKEN", "0x1000"}, {"SS_ENDELLIPSIS", "0x4000"}, {"SS_PATHELLIPSIS", "0x8000"},
        {"SS_WORDELLIPSIS", "0xC000"},

        // Edit controls.
        {"ES_LEFT", "0x0000"}, {"ES_CENTER", "0x0001"}, {"ES_RIGHT", "0x0002"}, {"ES_MULTILINE", "0x0004"},
        {"ES_UPPERCASE", "0x0008"}, {"ES_LOWERCASE", "0x0010"}, {"ES_PASSWORD", "0x0020"},
        {"ES_AUTOVSCROLL", "0x0040"}, {"ES_AUTOHSCROLL", "0x0080"}, {"ES_NOHIDESEL", "0x0100"},
        {"ES_COMBOBOX", "0x0200"}, {"ES_OEMCONVERT", "0x0400"}, {"ES_READONLY", "0x0800"},
        {"ES_WANTRETURN", "0x1000"}, {"ES_NUMBER", "0x2000"},

        // Buttons.
        {"BS_PUSHBUTTON", "0x0000"}, {"BS_DEFPUSHBUTTON", "0x0001"}, {"BS_CHECKBOX", "0x0002"},
        {"BS_AUTOCHECKBOX", "0x0003"}, {"BS_RADIOBUTTON", "0x0004"}, {"BS_3STATE", "0x0005"},
        {"BS_AUTO3STATE", "0x0006"}, {"BS_GROUPBOX", "0x0007"}, {"BS_USERBUTTON", "0x0008"},
        {"BS_AUTORADIOBUTTON", "0x0009"}, {"BS_PUSHBOX", "0x000A"}, {"BS_OWNERDRAW", "0x000B"},
        {"BS_TYPEMASK", "0x000F"}, {"BS_LEFTTEXT", "0x0020"}, {"BS_RIGHTBUTTON", "0x0020"}, {"BS_TEXT", "0x0000"},
        {"BS_ICON", "0x0040"}, {"BS_BITMAP", "0x0080"}, {"BS_LEFT", "0x0100"}, {"BS_RIGHT", "0x0200"},
        {"BS_CENTER", "0x0300"}, {"BS_TOP", "0x0400"}, {"BS_BOTTOM", "0x0800"}, {"BS_VCENTER", "0x0C00"},
        {"BS_PUSHLIKE", "0x1000"}, {"BS_MULTILINE", "0x2000"}, {"BS_NOTIFY", "0x4000"}, {"BS_FLAT", "0x8000"},

        // Combo boxes, list boxes, scroll bars.
        {"CBS_SIMPLE", "0x0001"}, {"CBS_DROPDOWN", "0x0002"}, {"CBS_DROPDOWNLIST", "0x0003"},
        {"CBS_OWNERDRAWFIXED", "0x0010"}, {"CBS_OWNERDRAWVARIABLE", "0x0020"}, {"CBS_AUTOHSCROLL", "0x0040"},
        {"CBS_OEMCONVERT", "0x0080"}, {"CBS_SORT", "0x0100"}, {"CBS_HASSTRINGS", "0x0200"},
        {"CBS_NOINTEGRALHEIGHT", "0x0400"}, {"CBS_DISABLENOSCROLL", "0x0800"}, {"CBS_UPPERCASE", "0x2000"},
        {"CBS_LOWERCASE", "0x4000"},
        {"LBS_NOTIFY", "0x0001"}, {"LBS_SORT", "0x0002"}, {"LBS_NOREDRAW", "0x0004"}, {"LBS_MULTIPLESEL", "0x0008"},
        {"LBS_OWNERDRAWFIXED", "0x0010"}, {"LBS_OWNERDRAWVARIABLE", "0x0020"}, {"LBS_HASSTRINGS", "0x0040"},
        {"LBS_USETABSTOPS", "0x0080"}, {"LBS_NOINTEGRALHEIGHT", "0x0100"}, {"LBS_MULTICOLUMN", "0x0200"},
        {"LBS_WANTKEYBOARDINPUT", "0x0400"}, {"LBS_EXTENDEDSEL", "0x0800"}, {"LBS_DISABLENOSCROLL", "0x1000"},
        {"LBS_NODATA", "0x2000"}, {"LBS_NOSEL", "0x4000"}, {"LBS_STANDARD", "0x00A00003"},
        {"SBS_HORZ", "0x0000"}, {"SBS_VERT", "0x0001"}, {"SBS_TOPALIGN", "0x0002"}, {"SBS_LEFTALIGN", "0x0002"},
        {"SBS_BOTTOMALIGN", "0x0004"}, {"SBS_RIGHTALIGN", "0x0004"}, {"SBS_SIZEBOX", "0x0008"},
        {"SBS_SIZEGRIP", "0x0010"},

        // Common controls: progress bar, tree view, list view, and their class names.
        {"PBS_SMOOTH", "0x0001"}, {"PBS_VERTICAL", "0x0004"},
        {"TVS_HASBUTTONS", "0x0001"}, {"TVS_HASLINES", "0x0002"}, {"TVS_LINESATROOT", "0x0004"},
        {"TVS_EDITLABELS", "0x0008"}, {"TVS_DISABLEDRAGDROP", "0x0010"}, {"TVS_SHOWSELALWAYS", "0x0020"},
        {"TVS_RTLREADING", "0x0040"}, {"TVS_NOTOOLTIPS", "0x0080"}, {"TVS_CHECKBOXES", "0x0100"},
        {"TVS_TRACKSELECT", "0x0200"}, {"TVS_SINGLEEXPAND", "0x0400"}, {"TVS_INFOTIP", "0x0800"},
        {"TVS_FULLROWSELECT", "0x1000"}, {"TVS_NOSCROLL", "0x2000"}, {"TVS_NONEVENHEIGHT", "0x4000"},
        {"LVS_ICON", "0x0000"}, {"LVS_REPORT", "0x0001"}, {"LVS_SMALLICON", "0x0002"}, {"LVS_LIST", "0x0003"},
        {"LVS_TYPEMASK", "0x0003"}, {"LVS_SINGLESEL", "0x0004"}, {"LVS_SHOWSELALWAYS", "0x0008"},
        {"LVS_SORTASCENDING", "0x0010"}, {"LVS_SORTDESCENDING", "0x0020"}, {"LVS_SHAREIMAGELISTS", "0x0040"},
        {"LVS_NOLABELWRAP", "0x0080"}, {"LVS_AUTOARRANGE", "0x0100"}, {"LVS_EDITLABELS", "0x0200"},
        {"LVS_OWNERDRAWFIXED", "0x0400"}, {"LVS_ALIGNTOP", "0x0000"}, {"LVS_ALIGNLEFT", "0x0800"},
        {"LVS_OWNERDATA", "0x1000"}, {"LVS_NOSCROLL", "0x2000"}, {"LVS_NOCOLUMNHEADER", "0x4000"},
        {"LVS_NOSORTHEADER", "0x8000"},
        {"WC_TREEVIEW", "\"SysTreeView32\""}, {"WC_LISTVIEW", "\"SysListView32\""},
        {"PROGRESS_CLASS", "\"msctls_progress32\""}, {"WC_HEADER", "\"SysHeader32\""},

        // Dialog command ids.
        {"IDOK", "1"}, {"IDCANCEL", "2"}, {"IDABORT", "3"}, {"IDRETRY", "4"}, {"IDIGNORE", "5"},
        {"IDYES", "6"}, {"IDNO", "7"}, {"IDCLOSE", "8"}, {"IDHELP", "9"}, {"IDC_STATIC", "(-1)"},

        // Class-library command ids.
        {"ID_FILE_NEW", "0xE100"}, {"ID_FILE_OPEN", "0xE101"}, {"ID_FILE_CLOSE", "0xE102"},
        {"ID_FILE_SAVE", "0xE103"}, {"ID_EDIT_CLEAR", "0xE120"}, {"ID_EDIT_COPY", "0xE122"},
        {"ID_EDIT_CUT", "0xE123"}, {"ID_EDIT_PASTE", "0xE125"}, {"ID_EDIT_SELECT_ALL", "0xE12A"},
        {"ID_EDIT_UNDO", "0xE12B"}, {"ID_APP_ABOUT", "0xE140"}, {"ID_APP_EXIT", "0xE141"}, {"ID_HELP", "0xE146"},

        // Soft-key bar data.
        {"I_IMAGENONE", "(-2)"}, {"NOMENU", "0xFFFF"}, {"TBSTATE_CHECKED", "0x01"}, {"TBSTATE_PRESSED", "0x02"},
        {"TBSTATE_ENABLED", "0x04"}, {"TBSTATE_HIDDEN", "0x08"}, {"TBSTATE_INDETERMINATE", "0x10"},
        {"TBSTYLE_BUTTON", "0x0000"}, {"TBSTYLE_SEP", "0x0001"}, {"TBSTYLE_CHECK", "0x0002"},
        {"TBSTYLE_GROUP", "0x0004"}, {"TBSTYLE_DROPDOWN", "0x0008"}, {"TBSTYLE_AUTOSIZE", "0x0010"},
        {"TBSTYLE_NOPREFIX", "0x0020"},

        // Extended menu types and states.
        {"MFT_STRING", "0x00000000"}, {"MFT_BITMAP", "0x00000004"}, {"MFT_MENUBARBREAK", "0x00000020"},
        {"MFT_MENUBREAK", "0x00000040"}, {"MFT_OWNERDRAW", "0x00000100"}, {"MFT_RADIOCHECK", "0x00000200"},
        {"MFT_SEPARATOR", "0x00000800"}, {"MFT_RIGHTORDER", "0x00002000"}, {"MFT_RIGHTJUSTIFY", "0x00004000"},
        {"MFS_GRAYED", "0x00000003"}, {"MFS_DISABLED", "0x00000003"}, {"MFS_CHECKED", "0x00000008"},
        {"MFS_HILITE", "0x00000080"}, {"MFS_ENABLED", "0x00000000"}, {"MFS_UNCHECKED", "0x00000000"},
        {"MFS_UNHILITE", "0x00000000"}, {"MFS_DEFAULT", "0x00001000"},

        // Virtual keys.
        {"VK_BACK", "0x08"}, {"VK_TAB", "0x09"}, {"VK_CLEAR", "0x0C"}, {"VK_RETURN", "0x0D"}, {"VK_SHIFT", "0x10"},
        {"VK_CONTROL", "0x11"}, {"VK_MENU", "0x12"}, {"VK_PAUSE", "0x13"}, {"VK_CAPITAL", "0x14"},
        {"VK_ESCAPE", "0x1B"}, {"VK_SPACE", "0x20"}, {"VK_PRIOR", "0x21"}, {"VK_NEXT", "0x22"}, {"VK_END", "0x23"},
        {"VK_HOME", "0x24"}, {"VK_LEFT", "0x25"}, {"VK_UP", "0x26"}, {"VK_RIGHT", "0x27"}, {"VK_DOWN", "0x28"},
        {"VK_SELECT", "0x29"}, {"VK_PRINT", "0x2A"}, {"VK_EXECUTE", "0x2B"}, {"VK_SNAPSHOT", "0x2C"},
        {"VK_INSERT", "0x2D"}, {"VK_DELETE", "0x2E"}, {"VK_HELP", "0x2F"}, {"VK_F1", "0x70"}, {"VK_F2", "0x71"},
        {"VK_F3", "0x72"}, {"VK_F4", "0x73"}, {"VK_F5", "0x74"}, {"VK_F6", "0x75"}, {"VK_F7", "0x76"},
        {"VK_F8", "0x77"}, {"VK_F9", "0x78"}, {"VK_F10", "0x79"}, {"VK_F11", "0x7A"}, {"VK_F12", "0x7B"},
        {"VK_TSOFT1", "0x70"}, {"VK_TSOFT2", "0x71"}, {"VK_TTALK", "0x72"}, {"VK_TEND", "0x73"},

        // Languages.
        {"LANG_NEUTRAL", "0x00"}, {"LANG_ENGLISH", "0x09"}, {"SUBLANG_NEUTRAL", "0x00"},
        {"SUBLANG_DEFAULT", "0x01"}, {"SUBLANG_SYS_DEFAULT", "0x02"}, {"SUBLANG_ENGLISH_US", "0x01"},
        {"SUBLANG_ENGLISH_UK", "0x02"},

        // Version resources.
        {"VS_VERSION_INFO", "1"}, {"VS_FFI_SIGNATURE", "0xFEEF04BDL"}, {"VS_FFI_STRUCVERSION", "0x00010000L"},
        {"VS_FFI_FILEFLAGSMASK", "0x0000003FL"}, {"VS_FF_DEBUG", "0x00000001L"}, {"VS_FF_PRERELEASE", "0x00000002L"},
        {"VS_FF_PATCHED", "0x00000004L"}, {"VS_FF_PRIVATEBUILD", "0x00000008L"},
        {"VS_FF_INFOINFERRED", "0x00000010L"}, {"VS_FF_SPECIALBUILD", "0x00000020L"},
        {"VOS_UNKNOWN", "0x00000000L"}, {"VOS_NT", "0x00040000L"}, {"VOS_WINCE", "0x00050000L"},
        {"VOS__WINDOWS32", "0x00000004L"}, {"VOS_NT_WINDOWS32", "0x00040004L"},
        {"VFT_UNKNOWN", "0x00000000L"}, {"VFT_APP", "0x00000001L"}, {"VFT_DLL", "0x00000002L"},
        {"VFT_DRV", "0x00000003L"}, {"VFT_FONT", "0x00000004L"}, {"VFT_STATIC_LIB", "0x00000007L"},
        {"VFT2_UNKNOWN", "0x00000000L"},
    };
    // Combined styles are written as single literals rather than built from other names, so
    // changing one flag does not change them. WS_OVERLAPPEDWINDOW 0x00CF0000 is the OR of
    // 0x00C00000, 0x00080000, 0x00040000, 0x00020000 and 0x00010000. WS_POPUPWINDOW 0x80880000 is
    // 0x80000000 | 0x00800000 | 0x00080000. DS_SHELLFONT 0x0048 is DS_SETFONT | DS_FIXEDSYS.
    // WS_EX_OVERLAPPEDWINDOW 0x0300 is WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE. The reference is
    // const, so a caller wanting extra or replaced entries must copy the vector first.
    return defines;
}

}  // namespace qvrc
