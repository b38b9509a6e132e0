// Property sheets and the spooler's common property-sheet UI.
//
// PropertySheetW shows a frame (a dialog) with a tab control, the page
// area and the OK, Cancel, Apply and Help buttons. A page's window is made
// from its template, as a child of the frame, when the page is first shown;
// WM_INITDIALOG carries the sheet's copy of its PROPSHEETPAGEW. Leaving a
// page asks it (PSN_KILLACTIVE); showing one tells it (PSN_SETACTIVE). OK and
// Apply send PSN_APPLY to every page made so far, in order; a page answering
// PSNRET_INVALID becomes the current page, PSNRET_INVALID_NOCHANGEPAGE keeps
// the current one, and in both cases the sheet stays. Cancel sends PSN_RESET
// to every page made. A modal sheet answers 1 when an apply succeeded, else 0.
//
// CommonPropertySheetUIW (compstui.dll) calls its caller back with
// PROPSHEETUI_REASON_INIT (the caller adds pages with its ComPropSheet
// function), then _GET_INFO_HEADER, runs the sheet, and ends with
// _DESTROY (lParam: whether an apply succeeded); *pResult receives the
// Result the caller left in its PROPSHEETUI_INFO.
#pragma once
#include "platform/ui/controls.h"

struct PropSheetPageRecord;
using HPROPSHEETPAGE = PropSheetPageRecord*;
struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND hwnd, UINT msg, PROPSHEETPAGEW* ppsp);
using PFNPROPSHEETCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM lParam);

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;
    LPCDLGTEMPLATEW pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
};
// The sizes of the record's versions: without header titles, without the
// activation context, whole.
inline constexpr DWORD PROPSHEETPAGEW_V1_SIZE = 72;
inline constexpr DWORD PROPSHEETPAGEW_V2_SIZE = 88;
inline constexpr DWORD PROPSHEETPAGEW_V3_SIZE = 96;
static_assert(sizeof(PROPSHEETPAGEW) == PROPSHEETPAGEW_V3_SIZE);

struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    const PROPSHEETPAGEW* ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
};
inline constexpr DWORD PROPSHEETHEADERW_V1_SIZE = 72;
static_assert(sizeof(PROPSHEETHEADERW) == PROPSHEETHEADERW_V1_SIZE);

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};

inline constexpr DWORD PSP_DEFAULT = 0x0, PSP_DLGINDIRECT = 0x1, PSP_USEHICON = 0x2, PSP_USEICONID = 0x4,
                       PSP_USETITLE = 0x8, PSP_HASHELP = 0x20, PSP_USEREFPARENT = 0x40, PSP_USECALLBACK = 0x80;
inline constexpr UINT PSPCB_ADDREF = 0, PSPCB_RELEASE = 1, PSPCB_CREATE = 2;
inline constexpr DWORD PSH_DEFAULT = 0x0, PSH_PROPTITLE = 0x1, PSH_USEHICON = 0x2, PSH_USEICONID = 0x4,
                       PSH_PROPSHEETPAGE = 0x8, PSH_WIZARD = 0x20, PSH_USEPSTARTPAGE = 0x40, PSH_NOAPPLYNOW = 0x80,
                       PSH_USECALLBACK = 0x100, PSH_HASHELP = 0x200, PSH_MODELESS = 0x400,
                       PSH_NOCONTEXTHELP = 0x02000000;
inline constexpr UINT PSCB_INITIALIZED = 1, PSCB_PRECREATE = 2;

inline constexpr UINT PSN_FIRST = 0u - 200u, PSN_SETACTIVE = PSN_FIRST - 0, PSN_KILLACTIVE = PSN_FIRST - 1,
                      PSN_APPLY = PSN_FIRST - 2, PSN_RESET = PSN_FIRST - 3, PSN_HELP = PSN_FIRST - 5,
                      PSN_QUERYCANCEL = PSN_FIRST - 9;
inline constexpr LONG_PTR PSNRET_NOERROR = 0, PSNRET_INVALID = 1, PSNRET_INVALID_NOCHANGEPAGE = 2;

enum : UINT {
  PSM_SETCURSEL = WM_USER + 101, PSM_REMOVEPAGE = WM_USER + 102, PSM_ADDPAGE = WM_USER + 103,
  PSM_CHANGED = WM_USER + 104, PSM_RESTARTWINDOWS = WM_USER + 105, PSM_REBOOTSYSTEM = WM_USER + 106,
  PSM_CANCELTOCLOSE = WM_USER + 107, PSM_QUERYSIBLINGS = WM_USER + 108, PSM_UNCHANGED = WM_USER + 109,
  PSM_APPLY = WM_USER + 110, PSM_PRESSBUTTON = WM_USER + 113, PSM_GETTABCONTROL = WM_USER + 116,
  PSM_ISDIALOGMESSAGE = WM_USER + 117, PSM_GETCURRENTPAGEHWND = WM_USER + 118, PSM_SETTITLEW = WM_USER + 120,
};
inline constexpr int PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_APPLYNOW = 4,
                     PSBTN_CANCEL = 5, PSBTN_HELP = 6;
inline constexpr int ID_PSRESTARTWINDOWS = 2, ID_PSREBOOTSYSTEM = 3;
// The frame's own controls.
inline constexpr int kPropSheetTabId = 0x3020;
inline constexpr int kPropSheetApplyId = 0x3021;
inline constexpr int kPropSheetHelpId = IDHELP;

extern "C" {
HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal: 1 when an apply succeeded, 0 otherwise, -1 on failure;
// ID_PSRESTARTWINDOWS / ID_PSREBOOTSYSTEM when a page asked for them.
// Modeless (PSH_MODELESS): the frame window.
INT_PTR PropertySheetW(const PROPSHEETHEADERW* header);
}

// The common property-sheet UI's records and codes.
struct PROPSHEETUI_INFO;
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);
using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lParam);
struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};
struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};
struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};
struct DEVMODEW;
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
};
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24 && sizeof(DOCUMENTPROPERTYHEADER) == 48);

inline constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;
inline constexpr WORD PSUIINFO_UNICODE = 0x0001;
inline constexpr WORD PROPSHEETUI_REASON_INIT = 0, PROPSHEETUI_REASON_GET_INFO_HEADER = 1,
                      PROPSHEETUI_REASON_DESTROY = 2, PROPSHEETUI_REASON_SET_RESULT = 3,
                      PROPSHEETUI_REASON_GET_ICON = 4;
inline constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0002, PSUIHDRF_PROPTITLE = 0x0004, PSUIHDRF_USEHICON = 0x0008,
                      PSUIHDRF_DEFTITLE = 0x0010, PSUIHDRF_EXACT_PTITLE = 0x0020;
inline constexpr WORD DPS_NOPERMISSION = 0x0001;
inline constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0, CPSFUNC_ADD_PROPSHEETPAGEW = 1,
                      CPSFUNC_ADD_PFNPROPSHEETUIW = 5, CPSFUNC_ADD_PFNPROPSHEETUI = CPSFUNC_ADD_PFNPROPSHEETUIW,
                      CPSFUNC_SET_HSTARTPAGE = 7, CPSFUNC_GET_PAGECOUNT = 8, CPSFUNC_SET_RESULT = 9;
inline constexpr LONG CPSUI_CANCEL = 0, CPSUI_OK = 1, CPSUI_RESTARTWINDOWS = 2, CPSUI_REBOOTSYSTEM = 3;
inline constexpr LONG ERR_CPSUI_GETLASTERROR = -1;
using PFN_CommonPropertySheetUIW = LONG (*)(HWND owner, PFNPROPSHEETUI fn, LPARAM lParam, LPDWORD result);
