// Message maps: static tables that route window messages, commands and
// notifications to member functions. Included by afxwin.h.
//
//     class CMyWnd : public CWnd {
//     protected:
//         afx_msg void OnPaint();
//         afx_msg LRESULT OnRefresh(WPARAM, LPARAM);
//         DECLARE_MESSAGE_MAP()
//     };
//     BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//         ON_WM_PAINT()
//         ON_MESSAGE(WM_APP + 1, &CMyWnd::OnRefresh)
//         ON_COMMAND_RANGE(100, 110, &CMyWnd::OnPick)
//     END_MESSAGE_MAP()
//
// Each entry holds a small typed thunk that calls the handler; the thunk is
// made from the handler's member pointer, and a handler whose signature is not
// the one its macro requires stops the build with a message naming the
// signature. A map is searched first, then its base class's map, and so on.
#pragma once

#include "atltypes.h"
#include "wintypes.h"

#include <type_traits>

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CMenu;
class CScrollBar;
struct NMHDR;
struct HELPINFO;
struct COPYDATASTRUCT;
struct WINDOWPOS;
struct CREATESTRUCTW;

#define afx_msg

// The generic thunk type kept in a map entry; each signature casts it back to
// its own function type before calling.
typedef void (*AFX_PMSG)();

// How an entry's thunk is called (the handler's signature).
enum AfxSig : UINT_PTR {
    AfxSig_end = 0,
    // Commands and notifications (CCmdTarget::OnCmdMsg)
    AfxSigCmd_v,       // void ()
    AfxSigCmd_EX,      // BOOL (UINT)
    AfxSigCmd_RANGE,   // void (UINT)
    AfxSigCmdUI,       // void (CCmdUI*)
    AfxSigNotify_v,    // void (NMHDR*, LRESULT*)
    AfxSigNotify_b,    // BOOL (NMHDR*, LRESULT*)
    AfxSigNotify_RANGE,  // void (UINT, NMHDR*, LRESULT*)
    // Window messages (CWnd::OnWndMsg)
    AfxSig_is,      // int (LPCREATESTRUCT)           WM_CREATE
    AfxSig_bs,      // BOOL (LPCREATESTRUCT)          WM_NCCREATE
    AfxSig_vv,      // void ()
    AfxSig_bD,      // BOOL (CDC*)                    WM_ERASEBKGND
    AfxSig_vwii,    // void (UINT, int, int)          WM_SIZE
    AfxSig_vii,     // void (int, int)                WM_MOVE
    AfxSig_vW,      // void (CWnd*)                   WM_SETFOCUS, WM_KILLFOCUS, WM_CAPTURECHANGED
    AfxSig_vwWb,    // void (UINT, CWnd*, BOOL)       WM_ACTIVATE
    AfxSig_vt,      // void (UINT_PTR)                WM_TIMER
    AfxSig_vwp,     // void (UINT, CPoint)            pen messages
    AfxSig_vwww,    // void (UINT, UINT, UINT)        key messages
    AfxSig_vwwx,    // void (UINT, UINT, CScrollBar*) WM_VSCROLL, WM_HSCROLL
    AfxSig_vMwb,    // void (CMenu*, UINT, BOOL)      WM_INITMENUPOPUP
    AfxSig_vM,      // void (CMenu*)                  WM_INITMENU
    AfxSig_vws,     // void (UINT, LPCTSTR)           WM_SETTINGCHANGE
    AfxSig_bWCDS,   // BOOL (CWnd*, COPYDATASTRUCT*)  WM_COPYDATA
    AfxSig_bHELPINFO,  // BOOL (HELPINFO*)            WM_HELP
    AfxSig_vbw,     // void (BOOL, UINT)              WM_SHOWWINDOW
    AfxSig_vb,      // void (BOOL)                    WM_ENABLE, WM_ENTERMENULOOP, WM_EXITMENULOOP
    AfxSig_hDWw,    // HBRUSH (CDC*, CWnd*, UINT)     WM_CTLCOLOR*
    AfxSig_wv,      // UINT ()                        WM_GETDLGCODE
    AfxSig_vWp,     // void (CWnd*, CPoint)           WM_CONTEXTMENU
    AfxSig_vPOS,    // void (WINDOWPOS*)              WM_WINDOWPOSCHANGING / CHANGED
    AfxSig_iWww,    // int (CWnd*, UINT, UINT)        WM_MOUSEACTIVATE
    AfxSig_vwl,     // void (UINT, LPARAM)            WM_SYSCOMMAND
    AfxSig_lwl,     // LRESULT (WPARAM, LPARAM)       ON_MESSAGE, ON_REGISTERED_MESSAGE
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message; for commands WM_COMMAND / WM_NOTIFY (+ WM_REFLECT_BASE)
    UINT nCode;     // control notification code, or the WM_CTLCOLOR type
    UINT nID;       // first command / control id
    UINT nLastID;   // last id of a range
    UINT_PTR nSig;  // an AfxSig
    AFX_PMSG pfn;   // the thunk
    const UINT* pnRegisteredMsg;  // ON_REGISTERED_MESSAGE: where the message number is kept
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The record WM_NOTIFY handlers reach through OnCmdMsg's pExtra.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Set by OnCmdMsg when a handler is only looked for (pHandlerInfo != NULL).
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

// Command codes of OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
// Reflected messages: the parent hands a control's notification back to the
// control's own map under WM_REFLECT_BASE + message.
#define WM_REFLECT_BASE 0xBC00

// ---------------------------------------------------------------------------
// The thunks. AfxMsgThunk<C, &C::Handler>::sig calls the handler on a C;
// each one checks the handler's signature.

template <class T>
struct AfxPmfTraits {
    using Fn = void;
};
template <class C, class R, class... A>
struct AfxPmfTraits<R (C::*)(A...)> {
    using Fn = R(A...);
};

template <auto Pmf, class Expected>
constexpr bool AfxHandlerIs = std::is_same_v<typename AfxPmfTraits<decltype(Pmf)>::Fn, Expected>;

template <class F>
inline AFX_PMSG AfxThunkPtr(F f)
{
    return reinterpret_cast<AFX_PMSG>(f);
}

#define QVX_AFX_THUNK(name, R, sig, params, args, text)                                               \
    static R name params                                                                             \
    {                                                                                                \
        static_assert(AfxHandlerIs<Pmf, sig>, "the handler must be " text);                          \
        return (static_cast<C*>(t)->*Pmf) args;                                                      \
    }

template <class C, auto Pmf>
struct AfxMsgThunk {
    QVX_AFX_THUNK(cmd_v, void, void(), (CCmdTarget * t), (), "void ()")
    QVX_AFX_THUNK(cmd_ex, BOOL, BOOL(UINT), (CCmdTarget * t, UINT id), (id), "BOOL (UINT)")
    QVX_AFX_THUNK(cmd_range, void, void(UINT), (CCmdTarget * t, UINT id), (id), "void (UINT)")
    QVX_AFX_THUNK(cmd_ui, void, void(CCmdUI*), (CCmdTarget * t, CCmdUI* ui), (ui), "void (CCmdUI*)")
    QVX_AFX_THUNK(notify_v, void, void(NMHDR*, LRESULT*), (CCmdTarget * t, NMHDR* h, LRESULT* r), (h, r),
                  "void (NMHDR*, LRESULT*)")
    QVX_AFX_THUNK(notify_b, BOOL, BOOL(NMHDR*, LRESULT*), (CCmdTarget * t, NMHDR* h, LRESULT* r), (h, r),
                  "BOOL (NMHDR*, LRESULT*)")
    QVX_AFX_THUNK(notify_range, void, void(UINT, NMHDR*, LRESULT*), (CCmdTarget * t, UINT id, NMHDR* h, LRESULT* r),
                  (id, h, r), "void (UINT, NMHDR*, LRESULT*)")
    QVX_AFX_THUNK(is, int, int(CREATESTRUCTW*), (CCmdTarget * t, CREATESTRUCTW* cs), (cs), "int (LPCREATESTRUCT)")
    QVX_AFX_THUNK(bs, BOOL, BOOL(CREATESTRUCTW*), (CCmdTarget * t, CREATESTRUCTW* cs), (cs), "BOOL (LPCREATESTRUCT)")
    QVX_AFX_THUNK(vv, void, void(), (CCmdTarget * t), (), "void ()")
    QVX_AFX_THUNK(bD, BOOL, BOOL(CDC*), (CCmdTarget * t, CDC* dc), (dc), "BOOL (CDC*)")
    QVX_AFX_THUNK(vwii, void, void(UINT, int, int), (CCmdTarget * t, UINT a, int b, int c), (a, b, c),
                  "void (UINT, int, int)")
    QVX_AFX_THUNK(vii, void, void(int, int), (CCmdTarget * t, int a, int b), (a, b), "void (int, int)")
    QVX_AFX_THUNK(vW, void, void(CWnd*), (CCmdTarget * t, CWnd* w), (w), "void (CWnd*)")
    QVX_AFX_THUNK(vwWb, void, void(UINT, CWnd*, BOOL), (CCmdTarget * t, UINT a, CWnd* w, BOOL b), (a, w, b),
                  "void (UINT, CWnd*, BOOL)")
    QVX_AFX_THUNK(vt, void, void(UINT_PTR), (CCmdTarget * t, UINT_PTR id), (id), "void (UINT_PTR)")
    QVX_AFX_THUNK(vwp, void, void(UINT, CPoint), (CCmdTarget * t, UINT a, CPoint p), (a, p), "void (UINT, CPoint)")
    QVX_AFX_THUNK(vwww, void, void(UINT, UINT, UINT), (CCmdTarget * t, UINT a, UINT b, UINT c), (a, b, c),
                  "void (UINT, UINT, UINT)")
    QVX_AFX_THUNK(vwwx, void, void(UINT, UINT, CScrollBar*), (CCmdTarget * t, UINT a, UINT b, CScrollBar* s),
                  (a, b, s), "void (UINT, UINT, CScrollBar*)")
    QVX_AFX_THUNK(vMwb, void, void(CMenu*, UINT, BOOL), (CCmdTarget * t, CMenu* m, UINT a, BOOL b), (m, a, b),
                  "void (CMenu*, UINT, BOOL)")
    QVX_AFX_THUNK(vM, void, void(CMenu*), (CCmdTarget * t, CMenu* m), (m), "void (CMenu*)")
    QVX_AFX_THUNK(vws, void, void(UINT, LPCWSTR), (CCmdTarget * t, UINT a, LPCWSTR s), (a, s), "void (UINT, LPCTSTR)")
    QVX_AFX_THUNK(bWCDS, BOOL, BOOL(CWnd*, COPYDATASTRUCT*), (CCmdTarget * t, CWnd* w, COPYDATASTRUCT* c), (w, c),
                  "BOOL (CWnd*, COPYDATASTRUCT*)")
    QVX_AFX_THUNK(bHELPINFO, BOOL, BOOL(HELPINFO*), (CCmdTarget * t, HELPINFO* h), (h), "BOOL (HELPINFO*)")
    QVX_AFX_THUNK(vbw, void, void(BOOL, UINT), (CCmdTarget * t, BOOL a, UINT b), (a, b), "void (BOOL, UINT)")
    QVX_AFX_THUNK(vb, void, void(BOOL), (CCmdTarget * t, BOOL a), (a), "void (BOOL)")
    QVX_AFX_THUNK(hDWw, HBRUSH, HBRUSH(CDC*, CWnd*, UINT), (CCmdTarget * t, CDC* d, CWnd* w, UINT c), (d, w, c),
                  "HBRUSH (CDC*, CWnd*, UINT)")
    QVX_AFX_THUNK(wv, UINT, UINT(), (CCmdTarget * t), (), "UINT ()")
    QVX_AFX_THUNK(vWp, void, void(CWnd*, CPoint), (CCmdTarget * t, CWnd* w, CPoint p), (w, p), "void (CWnd*, CPoint)")
    QVX_AFX_THUNK(vPOS, void, void(WINDOWPOS*), (CCmdTarget * t, WINDOWPOS* p), (p), "void (WINDOWPOS*)")
    QVX_AFX_THUNK(iWww, int, int(CWnd*, UINT, UINT), (CCmdTarget * t, CWnd* w, UINT a, UINT b), (w, a, b),
                  "int (CWnd*, UINT, UINT)")
    QVX_AFX_THUNK(vwl, void, void(UINT, LPARAM), (CCmdTarget * t, UINT a, LPARAM l), (a, l), "void (UINT, LPARAM)")
    QVX_AFX_THUNK(lwl, LRESULT, LRESULT(WPARAM, LPARAM), (CCmdTarget * t, WPARAM w, LPARAM l), (w, l),
                  "LRESULT (WPARAM, LPARAM)")
};

#undef QVX_AFX_THUNK

// ---------------------------------------------------------------------------
// Declaring and defining maps

#define DECLARE_MESSAGE_MAP()                             \
protected:                                                \
    static const AFX_MSGMAP* GetThisMessageMap();         \
    const AFX_MSGMAP* GetMessageMap() const override;     \
                                                          \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                    \
    {                                                                                  \
        typedef theClass ThisClass [[maybe_unused]];                                   \
        typedef baseClass TheBaseClass;                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                            \
    {0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};                                    \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                              \
    }

#define QVX_AFX_ENTRY(msg, code, id, lastId, sig, thunk, handler) \
    {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(lastId), sig,  \
     AfxThunkPtr(&AfxMsgThunk<ThisClass, handler>::thunk), nullptr},

// ---------------------------------------------------------------------------
// Commands, command updates and notifications

#define ON_COMMAND(id, memberFxn) QVX_AFX_ENTRY(WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSigCmd_v, cmd_v, memberFxn)
#define ON_COMMAND_EX(id, memberFxn) \
    QVX_AFX_ENTRY(WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSigCmd_EX, cmd_ex, memberFxn)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    QVX_AFX_ENTRY(WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(idLast), AfxSigCmd_RANGE, cmd_range, memberFxn)
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
    QVX_AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)(id), (WORD)(id), AfxSigCmdUI, cmd_ui, memberFxn)
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
    QVX_AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)(id), (WORD)(idLast), AfxSigCmdUI, cmd_ui, memberFxn)
// A control's notification (WM_COMMAND with the control's handle).
#define ON_CONTROL(code, id, memberFxn) \
    QVX_AFX_ENTRY(WM_COMMAND, (WORD)(code), (WORD)(id), (WORD)(id), AfxSigCmd_v, cmd_v, memberFxn)
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn) \
    QVX_AFX_ENTRY(WM_COMMAND, (WORD)(code), (WORD)(id), (WORD)(idLast), AfxSigCmd_RANGE, cmd_range, memberFxn)
#define ON_CONTROL_REFLECT(code, memberFxn) \
    QVX_AFX_ENTRY(WM_COMMAND + WM_REFLECT_BASE, (WORD)(code), 0, 0, AfxSigCmd_v, cmd_v, memberFxn)
#define ON_NOTIFY(code, id, memberFxn) \
    QVX_AFX_ENTRY(WM_NOTIFY, (WORD)(int)(code), (WORD)(id), (WORD)(id), AfxSigNotify_v, notify_v, memberFxn)
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                                 \
    QVX_AFX_ENTRY(WM_NOTIFY, (WORD)(int)(code), (WORD)(id), (WORD)(idLast), AfxSigNotify_RANGE, notify_range, \
                  memberFxn)
#define ON_NOTIFY_REFLECT(code, memberFxn) \
    QVX_AFX_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)(code), 0, 0, AfxSigNotify_v, notify_v, memberFxn)
// The handler's TRUE ends the routing; FALSE lets the parent handle it too.
#define ON_NOTIFY_REFLECT_EX(code, memberFxn) \
    QVX_AFX_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)(code), 0, 0, AfxSigNotify_b, notify_b, memberFxn)

// Button, edit and combo-box notifications as the controls send them.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)

// ---------------------------------------------------------------------------
// Window messages and their handlers' fixed names

#define ON_MESSAGE(message, memberFxn) QVX_AFX_ENTRY(message, 0, 0, 0, AfxSig_lwl, lwl, memberFxn)
// `nMessageVariable` is the UINT that holds the number RegisterWindowMessage
// gave; it is read each time a message is looked up.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                      \
    {0xC000, 0, 0, 0, AfxSig_lwl, AfxThunkPtr(&AfxMsgThunk<ThisClass, memberFxn>::lwl), \
     &(nMessageVariable)},

#define QVX_ON_WM(msg, sig, thunk, name) QVX_AFX_ENTRY(msg, 0, 0, 0, sig, thunk, &ThisClass::name)

#define ON_WM_CREATE() QVX_ON_WM(WM_CREATE, AfxSig_is, is, OnCreate)
#define ON_WM_NCCREATE() QVX_ON_WM(WM_NCCREATE, AfxSig_bs, bs, OnNcCreate)
#define ON_WM_DESTROY() QVX_ON_WM(WM_DESTROY, AfxSig_vv, vv, OnDestroy)
#define ON_WM_NCDESTROY() QVX_ON_WM(WM_NCDESTROY, AfxSig_vv, vv, OnNcDestroy)
#define ON_WM_PAINT() QVX_ON_WM(WM_PAINT, AfxSig_vv, vv, OnPaint)
#define ON_WM_ERASEBKGND() QVX_ON_WM(WM_ERASEBKGND, AfxSig_bD, bD, OnEraseBkgnd)
#define ON_WM_SIZE() QVX_ON_WM(WM_SIZE, AfxSig_vwii, vwii, OnSize)
#define ON_WM_MOVE() QVX_ON_WM(WM_MOVE, AfxSig_vii, vii, OnMove)
#define ON_WM_SETFOCUS() QVX_ON_WM(WM_SETFOCUS, AfxSig_vW, vW, OnSetFocus)
#define ON_WM_KILLFOCUS() QVX_ON_WM(WM_KILLFOCUS, AfxSig_vW, vW, OnKillFocus)
#define ON_WM_ACTIVATE() QVX_ON_WM(WM_ACTIVATE, AfxSig_vwWb, vwWb, OnActivate)
#define ON_WM_CLOSE() QVX_ON_WM(WM_CLOSE, AfxSig_vv, vv, OnClose)
#define ON_WM_TIMER() QVX_ON_WM(WM_TIMER, AfxSig_vt, vt, OnTimer)
#define ON_WM_LBUTTONDOWN() QVX_ON_WM(WM_LBUTTONDOWN, AfxSig_vwp, vwp, OnLButtonDown)
#define ON_WM_LBUTTONUP() QVX_ON_WM(WM_LBUTTONUP, AfxSig_vwp, vwp, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() QVX_ON_WM(WM_LBUTTONDBLCLK, AfxSig_vwp, vwp, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() QVX_ON_WM(WM_RBUTTONDOWN, AfxSig_vwp, vwp, OnRButtonDown)
#define ON_WM_RBUTTONUP() QVX_ON_WM(WM_RBUTTONUP, AfxSig_vwp, vwp, OnRButtonUp)
#define ON_WM_MOUSEMOVE() QVX_ON_WM(WM_MOUSEMOVE, AfxSig_vwp, vwp, OnMouseMove)
#define ON_WM_KEYDOWN() QVX_ON_WM(WM_KEYDOWN, AfxSig_vwww, vwww, OnKeyDown)
#define ON_WM_KEYUP() QVX_ON_WM(WM_KEYUP, AfxSig_vwww, vwww, OnKeyUp)
#define ON_WM_CHAR() QVX_ON_WM(WM_CHAR, AfxSig_vwww, vwww, OnChar)
#define ON_WM_SYSKEYDOWN() QVX_ON_WM(WM_SYSKEYDOWN, AfxSig_vwww, vwww, OnSysKeyDown)
#define ON_WM_SYSKEYUP() QVX_ON_WM(WM_SYSKEYUP, AfxSig_vwww, vwww, OnSysKeyUp)
#define ON_WM_VSCROLL() QVX_ON_WM(WM_VSCROLL, AfxSig_vwwx, vwwx, OnVScroll)
#define ON_WM_HSCROLL() QVX_ON_WM(WM_HSCROLL, AfxSig_vwwx, vwwx, OnHScroll)
#define ON_WM_INITMENUPOPUP() QVX_ON_WM(WM_INITMENUPOPUP, AfxSig_vMwb, vMwb, OnInitMenuPopup)
#define ON_WM_INITMENU() QVX_ON_WM(WM_INITMENU, AfxSig_vM, vM, OnInitMenu)
#define ON_WM_SETTINGCHANGE() QVX_ON_WM(WM_SETTINGCHANGE, AfxSig_vws, vws, OnSettingChange)
#define ON_WM_COPYDATA() QVX_ON_WM(WM_COPYDATA, AfxSig_bWCDS, bWCDS, OnCopyData)
#define ON_WM_HELPINFO() QVX_ON_WM(WM_HELP, AfxSig_bHELPINFO, bHELPINFO, OnHelpInfo)
#define ON_WM_SHOWWINDOW() QVX_ON_WM(WM_SHOWWINDOW, AfxSig_vbw, vbw, OnShowWindow)
#define ON_WM_ENABLE() QVX_ON_WM(WM_ENABLE, AfxSig_vb, vb, OnEnable)
#define ON_WM_ENTERMENULOOP() QVX_ON_WM(WM_ENTERMENULOOP, AfxSig_vb, vb, OnEnterMenuLoop)
#define ON_WM_EXITMENULOOP() QVX_ON_WM(WM_EXITMENULOOP, AfxSig_vb, vb, OnExitMenuLoop)
// One entry serves every WM_CTLCOLOR* message; nCtlColor tells which (CTLCOLOR_*).
#define ON_WM_CTLCOLOR() QVX_ON_WM(WM_CTLCOLOR, AfxSig_hDWw, hDWw, OnCtlColor)
#define ON_WM_GETDLGCODE() QVX_ON_WM(WM_GETDLGCODE, AfxSig_wv, wv, OnGetDlgCode)
#define ON_WM_CONTEXTMENU() QVX_ON_WM(WM_CONTEXTMENU, AfxSig_vWp, vWp, OnContextMenu)
#define ON_WM_WINDOWPOSCHANGING() QVX_ON_WM(WM_WINDOWPOSCHANGING, AfxSig_vPOS, vPOS, OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() QVX_ON_WM(WM_WINDOWPOSCHANGED, AfxSig_vPOS, vPOS, OnWindowPosChanged)
#define ON_WM_MOUSEACTIVATE() QVX_ON_WM(WM_MOUSEACTIVATE, AfxSig_iWww, iWww, OnMouseActivate)
#define ON_WM_SYSCOMMAND() QVX_ON_WM(WM_SYSCOMMAND, AfxSig_vwl, vwl, OnSysCommand)
#define ON_WM_CAPTURECHANGED() QVX_ON_WM(WM_CAPTURECHANGED, AfxSig_vW, vW, OnCaptureChanged)
#define ON_WM_CANCELMODE() QVX_ON_WM(WM_CANCELMODE, AfxSig_vv, vv, OnCancelMode)
#define ON_WM_SYSCOLORCHANGE() QVX_ON_WM(WM_SYSCOLORCHANGE, AfxSig_vv, vv, OnSysColorChange)
