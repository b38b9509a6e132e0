// The controls of the window system: the predefined classes (Button,
// Static, Edit, ListBox, ComboBox, ScrollBar) and the common controls
// (trackbar, tab control, list view, tree view), with the messages,
// notifications and records their callers use. Controls keep their state in
// their window; drawing is a request to the parent (colour and owner-draw
// messages) whose answers the control keeps for reads.
//
// Rules every control follows, as on Windows: a change made from code
// (BM_SETCHECK, LB_SETCURSEL, CB_SETCURSEL, TBM_SETPOS, TCM_SETCURSEL, ...)
// notifies no one, except that WM_SETTEXT on an edit sends EN_UPDATE then
// EN_CHANGE and a list-view state change sends LVN_ITEMCHANGING and
// LVN_ITEMCHANGED; a scroll bar reports what the user did (WM_HSCROLL /
// WM_VSCROLL) and moves only when its owner sets the position; statics
// without SS_NOTIFY and group boxes are transparent to the mouse; a message a
// control does not know answers 0.
#pragma once
#include "platform/gdi/dc.h"
#include "platform/ui/user.h"

// Class names.
inline constexpr const char16_t* WC_BUTTONW = u"Button";
inline constexpr const char16_t* WC_STATICW = u"Static";
inline constexpr const char16_t* WC_EDITW = u"Edit";
inline constexpr const char16_t* WC_LISTBOXW = u"ListBox";
inline constexpr const char16_t* WC_COMBOBOXW = u"ComboBox";
inline constexpr const char16_t* WC_SCROLLBARW = u"ScrollBar";
inline constexpr const char16_t* TRACKBAR_CLASSW = u"msctls_trackbar32";
inline constexpr const char16_t* WC_TABCONTROLW = u"SysTabControl32";
inline constexpr const char16_t* WC_LISTVIEWW = u"SysListView32";
inline constexpr const char16_t* WC_TREEVIEWW = u"SysTreeView32";

// Owner drawing.
inline constexpr UINT ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5,
                      ODT_LISTVIEW = 102;
inline constexpr UINT ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4;
inline constexpr UINT ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_CHECKED = 0x0008,
                      ODS_FOCUS = 0x0010, ODS_COMBOBOXEDIT = 0x1000;
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};

// Notification header of WM_NOTIFY.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

enum : UINT {
  WM_CTLCOLOR_FIRST = WM_CTLCOLORMSGBOX,
  // Buttons.
  BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3, BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5, BM_GETIMAGE = 0x00F6,
  BM_SETIMAGE = 0x00F7,
  // Statics.
  STM_SETIMAGE = 0x0172, STM_GETIMAGE = 0x0173,
  // Edits.
  EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9, EM_GETLINECOUNT = 0x00BA,
  EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5, EM_SETREADONLY = 0x00CF, EM_SETPASSWORDCHAR = 0x00CC,
  EM_GETPASSWORDCHAR = 0x00D2, EM_GETLIMITTEXT = 0x00D5, EM_SETLIMITTEXT = EM_LIMITTEXT,
  // List boxes.
  LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182, LB_RESETCONTENT = 0x0184,
  LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187, LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189,
  LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B, LB_GETTOPINDEX = 0x018E, LB_FINDSTRING = 0x018F,
  LB_GETSELCOUNT = 0x0190, LB_SETTOPINDEX = 0x0197, LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199,
  LB_SETITEMDATA = 0x019A, LB_SETCOLUMNWIDTH = 0x0195, LB_SETITEMHEIGHT = 0x01A0, LB_GETITEMHEIGHT = 0x01A1,
  LB_FINDSTRINGEXACT = 0x01A2,
  // Combo boxes.
  CB_GETEDITSEL = 0x0140, CB_LIMITTEXT = 0x0141, CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144,
  CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149,
  CB_INSERTSTRING = 0x014A, CB_RESETCONTENT = 0x014B, CB_FINDSTRING = 0x014C, CB_SETCURSEL = 0x014E,
  CB_SHOWDROPDOWN = 0x014F, CB_GETITEMDATA = 0x0150, CB_SETITEMDATA = 0x0151, CB_GETDROPPEDCONTROLRECT = 0x0152,
  CB_SETITEMHEIGHT = 0x0153, CB_GETITEMHEIGHT = 0x0154, CB_GETDROPPEDSTATE = 0x0157, CB_FINDSTRINGEXACT = 0x0158,
  CB_GETTOPINDEX = 0x015B, CB_SETTOPINDEX = 0x015C,
  // Scroll bars.
  SBM_SETPOS = 0x00E0, SBM_GETPOS = 0x00E1, SBM_SETRANGE = 0x00E2, SBM_GETRANGE = 0x00E3,
  SBM_ENABLE_ARROWS = 0x00E4, SBM_SETRANGEREDRAW = 0x00E6, SBM_SETSCROLLINFO = 0x00E9, SBM_GETSCROLLINFO = 0x00EA,
  // Trackbars.
  TBM_GETPOS = WM_USER, TBM_GETRANGEMIN = WM_USER + 1, TBM_GETRANGEMAX = WM_USER + 2, TBM_SETPOS = WM_USER + 5,
  TBM_SETRANGE = WM_USER + 6, TBM_SETRANGEMIN = WM_USER + 7, TBM_SETRANGEMAX = WM_USER + 8,
  TBM_SETPAGESIZE = WM_USER + 21, TBM_GETPAGESIZE = WM_USER + 22, TBM_SETLINESIZE = WM_USER + 23,
  TBM_GETLINESIZE = WM_USER + 24,
  // Tab controls.
  TCM_FIRST = 0x1300, TCM_GETITEMCOUNT = TCM_FIRST + 4, TCM_DELETEITEM = TCM_FIRST + 8,
  TCM_DELETEALLITEMS = TCM_FIRST + 9, TCM_GETCURSEL = TCM_FIRST + 11, TCM_SETCURSEL = TCM_FIRST + 12,
  TCM_ADJUSTRECT = TCM_FIRST + 40, TCM_GETROWCOUNT = TCM_FIRST + 44, TCM_GETITEMW = TCM_FIRST + 60,
  TCM_SETITEMW = TCM_FIRST + 61, TCM_INSERTITEMW = TCM_FIRST + 62,
  // List views.
  LVM_FIRST = 0x1000, LVM_GETITEMCOUNT = LVM_FIRST + 4, LVM_DELETEITEM = LVM_FIRST + 8,
  LVM_DELETEALLITEMS = LVM_FIRST + 9, LVM_GETNEXTITEM = LVM_FIRST + 12, LVM_GETCOLUMNWIDTH = LVM_FIRST + 29,
  LVM_SETCOLUMNWIDTH = LVM_FIRST + 30, LVM_SETITEMSTATE = LVM_FIRST + 43, LVM_GETITEMSTATE = LVM_FIRST + 44,
  LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54, LVM_GETITEMW = LVM_FIRST + 75, LVM_SETITEMW = LVM_FIRST + 76,
  LVM_INSERTITEMW = LVM_FIRST + 77, LVM_INSERTCOLUMNW = LVM_FIRST + 97, LVM_GETITEMTEXTW = LVM_FIRST + 115,
  // Tree views.
  TV_FIRST = 0x1100, TVM_DELETEITEM = TV_FIRST + 1, TVM_EXPAND = TV_FIRST + 2, TVM_GETCOUNT = TV_FIRST + 5,
  TVM_GETNEXTITEM = TV_FIRST + 10, TVM_SELECTITEM = TV_FIRST + 11, TVM_INSERTITEMW = TV_FIRST + 50,
  TVM_GETITEMW = TV_FIRST + 62, TVM_SETITEMW = TV_FIRST + 63,
};

// Notification codes: WM_COMMAND (high word of wParam) and WM_NOTIFY.
inline constexpr WORD BN_DOUBLECLICKED = 5;
inline constexpr WORD STN_CLICKED = 0;
inline constexpr WORD EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
                      EN_MAXTEXT = 0x0501;
inline constexpr WORD LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;
inline constexpr WORD CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_DROPDOWN = 7,
                      CBN_CLOSEUP = 8, CBN_SELENDOK = 9;
inline constexpr UINT TCN_FIRST = 0u - 550u, TCN_SELCHANGE = TCN_FIRST - 1, TCN_SELCHANGING = TCN_FIRST - 2;
inline constexpr UINT LVN_FIRST = 0u - 100u, LVN_ITEMCHANGING = LVN_FIRST - 0, LVN_ITEMCHANGED = LVN_FIRST - 1;
inline constexpr UINT TVN_FIRST = 0u - 400u, TVN_SELCHANGINGW = TVN_FIRST - 50, TVN_SELCHANGEDW = TVN_FIRST - 51,
                      TVN_DELETEITEMW = TVN_FIRST - 58;
inline constexpr UINT NM_CLICK = 0u - 2u, NM_DBLCLK = 0u - 3u;

// Styles (plain constants, so they combine with the window styles).
inline constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF, BS_BITMAP = 0x80, BS_NOTIFY = 0x4000;
inline constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_OWNERDRAW = 0xD, SS_BITMAP = 0xE;
inline constexpr DWORD SS_BLACKRECT = 0x4, SS_GRAYRECT = 0x5, SS_WHITERECT = 0x6, SS_BLACKFRAME = 0x7, SS_GRAYFRAME = 0x8;
inline constexpr DWORD SS_WHITEFRAME = 0x9, SS_SIMPLE = 0xB, SS_LEFTNOWORDWRAP = 0xC, SS_ETCHEDHORZ = 0x10, SS_ETCHEDVERT = 0x11;
inline constexpr DWORD SS_ETCHEDFRAME = 0x12, SS_NOPREFIX = 0x80;
inline constexpr DWORD SS_TYPEMASK = 0x1F, SS_NOTIFY = 0x100;
inline constexpr DWORD ES_MULTILINE = 0x0004, ES_UPPERCASE = 0x0008, ES_LOWERCASE = 0x0010, ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080, ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
inline constexpr DWORD LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_MULTIPLESEL = 0x0008, LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020, LBS_HASSTRINGS = 0x0040, LBS_MULTICOLUMN = 0x0200, LBS_EXTENDEDSEL = 0x0800,
                       LBS_DISABLENOSCROLL = 0x1000;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100, LBS_NOSEL = 0x4000;
inline constexpr DWORD CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_OWNERDRAWFIXED = 0x10;
inline constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x20, CBS_SORT = 0x100, CBS_HASSTRINGS = 0x200;
inline constexpr DWORD SBS_HORZ = 0x0, SBS_VERT = 0x1;
inline constexpr DWORD TBS_VERT = 0x2;
inline constexpr DWORD TCS_MULTILINE = 0x0200;
inline constexpr DWORD LVS_REPORT = 0x1, LVS_SINGLESEL = 0x4, LVS_OWNERDRAWFIXED = 0x400;

// Button states (BM_GETSTATE).
inline constexpr UINT BST_PUSHED = 0x0004, BST_FOCUS = 0x0008;
// Image kinds (BM_SETIMAGE, STM_SETIMAGE).
inline constexpr UINT IMAGE_BITMAP = 0, IMAGE_ICON = 1;
// List and combo answers.
inline constexpr LRESULT LB_OKAY = 0, LB_ERR = -1, LB_ERRSPACE = -2, CB_OKAY = 0, CB_ERR = -1, CB_ERRSPACE = -2;

// Scroll codes of WM_HSCROLL / WM_VSCROLL, and the scroll-bar records.
inline constexpr WORD SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
                      SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
                      SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;
inline constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
inline constexpr UINT SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8,
                      SIF_TRACKPOS = 0x10, SIF_ALL = 0x17;
inline constexpr UINT ESB_ENABLE_BOTH = 0, ESB_DISABLE_LTUP = 1, ESB_DISABLE_RTDN = 2, ESB_DISABLE_BOTH = 3;
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
// A window's own scroll bars (SB_HORZ, SB_VERT) or a scroll-bar control
// (SB_CTL). Setting a range the page covers hides the window's bar (shown
// disabled with SIF_DISABLENOSCROLL); a range it does not cover shows it.
// The bar sends WM_VSCROLL / WM_HSCROLL (lParam null) to its window.
extern "C" {
KVDL_WINDOW_CALL int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
KVDL_WINDOW_CALL BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
KVDL_WINDOW_CALL BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
}

// Trackbar codes (sent as WM_HSCROLL / WM_VSCROLL).
inline constexpr WORD TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
                      TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

// Tab items.
inline constexpr UINT TCIF_TEXT = 0x1, TCIF_IMAGE = 0x2, TCIF_PARAM = 0x8;
struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

// List-view items and columns.
inline constexpr UINT LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8;
inline constexpr UINT LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2;
inline constexpr UINT LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2;
inline constexpr UINT LVCF_FMT = 0x1, LVCF_WIDTH = 0x2, LVCF_TEXT = 0x4;
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  UINT* puColumns;
  int* piColFmt;
  int iGroup;
};
struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
};
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

// Tree-view items.
struct TreeItemTag;
using HTREEITEM = TreeItemTag*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE));
inline constexpr UINT TVIF_TEXT = 0x1, TVIF_IMAGE = 0x2, TVIF_PARAM = 0x4, TVIF_STATE = 0x8, TVIF_HANDLE = 0x10,
                      TVIF_CHILDREN = 0x40;
inline constexpr UINT TVIS_SELECTED = 0x2, TVIS_EXPANDED = 0x20;
inline constexpr UINT TVGN_ROOT = 0x0, TVGN_NEXT = 0x1, TVGN_PREVIOUS = 0x2, TVGN_PARENT = 0x3, TVGN_CHILD = 0x4,
                      TVGN_CARET = 0x9;
inline constexpr UINT TVE_COLLAPSE = 0x1, TVE_EXPAND = 0x2, TVE_TOGGLE = 0x3;
inline constexpr UINT TVC_UNKNOWN = 0x0, TVC_BYMOUSE = 0x1;
struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEMW item;
};
struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};

namespace plat::ui {
// Registers the control classes; the window system calls it before the
// first window is made, so dialogs find them by name or ordinal.
void RegisterControlClasses();
// The brush the control last painted its background with: the answer of
// its parent to the colour message, or the system colour brush
// (COLOR_BTNFACE + 1 / COLOR_WINDOW + 1) when the parent answered 0.
HBRUSH ControlBackground(HWND control);
// Paints the control now: colour message, then owner-draw messages.
void PaintControl(HWND control);
// Whether a combo box's list is dropped down.
bool ComboDropped(HWND combo);
}  // namespace plat::ui

