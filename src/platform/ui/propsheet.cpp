// Property sheets: pages, the frame with its tab control and buttons, page
// switching, apply and cancel rounds, and the sheet messages pages send.
#include <algorithm>
#include <cstring>

#include "platform/lasterror.h"
#include "platform/modules/resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/modal.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/window_internal.h"

// A page: the sheet's copy of the caller's record (with any bytes the caller
// appended to it) and the page's window once made.
struct PropSheetPageRecord {
  std::vector<std::uint64_t> storage;  // the record, 8-byte aligned
  HWND hwnd = nullptr;
  bool changed = false;
  bool refused = false;  // its PSPCB_CREATE callback refused it
  PROPSHEETPAGEW* page() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.data()); }
};

namespace plat::ui {
namespace {

// Layout in pixels: 7-pixel margins, 75 x 23 buttons 6 apart; the largest
// page below the tabs. Records of more than 64 KiB are refused.
constexpr int kMargin = 7, kButtonW = 75, kButtonH = 23, kGap = 6;
constexpr DWORD kMaxRecordSize = 0x10000;

struct Sheet {
  std::vector<HPROPSHEETPAGE> pages;
  int current = -1;
  HWND frame = nullptr;
  HWND tab = nullptr;
  RECT pageArea{};
  bool applied = false;
  int restart = 0;  // ID_PSRESTARTWINDOWS / ID_PSREBOOTSYSTEM asked for
  bool modeless = false;  // the frame's end frees the sheet
  PFNPROPSHEETCALLBACK callback = nullptr;  // PSH_USECALLBACK's, told PSCB_INITIALIZED
};

Sheet* SheetOf(HWND frame) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(frame, DWLP_USER)); }

INT_PTR Answer(HWND dlg, LONG_PTR value) {
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, value);
  return TRUE;
}

LRESULT NotifyPage(HPROPSHEETPAGE p, UINT code, LPARAM lParam, HWND frame) {
  if (!p->hwnd || !IsWindow(p->hwnd)) return 0;
  PSHNOTIFY n{{frame, 0, code}, lParam};
  return SendMessageW(p->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

LPCDLGTEMPLATEW Indirect(const PROPSHEETPAGEW* psp);

std::u16string TitleOf(HPROPSHEETPAGE p) {
  PROPSHEETPAGEW* psp = p->page();
  if ((psp->dwFlags & PSP_USETITLE) && psp->pszTitle) {
    if (IS_INTRESOURCE(psp->pszTitle)) {
      WCHAR text[256] = {};
      LoadStringW(psp->hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psp->pszTitle)), text, 256);
      return text;
    }
    return psp->pszTitle;
  }
  if (p->hwnd) {
    WCHAR text[256] = {};
    GetWindowTextW(p->hwnd, text, 256);
    return text;
  }
  // A page not made yet shows its template's caption, as the sheet reads
  // every page's template when it starts.
  std::u16string caption;
  if (!PageTemplateCaption(psp->hInstance, psp->pszTemplate, Indirect(psp), caption)) return {};
  return caption;
}

LPCDLGTEMPLATEW Indirect(const PROPSHEETPAGEW* psp) {
  return (psp->dwFlags & PSP_DLGINDIRECT) ? psp->pResource : nullptr;
}

// Makes the page's window the first time it is shown; false when it
// cannot be made.
bool EnsurePageWindow(Sheet& s, HPROPSHEETPAGE p) {
  if (p->hwnd && IsWindow(p->hwnd)) return true;
  if (p->refused) return false;
  PROPSHEETPAGEW* psp = p->page();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp)) {
    p->refused = true;
    return false;
  }
  HWND page = CreatePageDialog(psp->hInstance, psp->pszTemplate, Indirect(psp), s.frame, psp->pfnDlgProc,
                               reinterpret_cast<LPARAM>(psp));
  if (!page) return false;
  p->hwnd = page;
  // Above the tab control, so the pointer reaches the page's controls.
  SetWindowPos(page, HWND_TOP, s.pageArea.left, s.pageArea.top, s.pageArea.right - s.pageArea.left,
               s.pageArea.bottom - s.pageArea.top, SWP_NOACTIVATE | SWP_NOREDRAW);
  // The tab shows the template's caption unless the page named a title.
  TCITEMW item{TCIF_TEXT, 0, 0, nullptr, 0, -1, 0};
  std::u16string title = TitleOf(p);
  item.pszText = title.data();
  auto index = std::find(s.pages.begin(), s.pages.end(), p) - s.pages.begin();
  SendMessageW(s.tab, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return true;
}

void UpdateHelpButton(Sheet& s) {
  HWND help = GetDlgItem(s.frame, kPropSheetHelpId);
  if (help && s.current >= 0)
    EnableWindow(help, (s.pages[static_cast<std::size_t>(s.current)]->page()->dwFlags & PSP_HASHELP) != 0);
}

// Shows page index: made if needed, the old one hidden, then the new one
// told with PSN_SETACTIVE and shown. False when the page cannot be made.
bool ShowPage(Sheet& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
  HPROPSHEETPAGE p = s.pages[static_cast<std::size_t>(index)];
  if (!EnsurePageWindow(s, p)) return false;
  int old = s.current;
  s.current = index;
  SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (old >= 0 && old != index && s.pages[static_cast<std::size_t>(old)]->hwnd)
    ShowWindow(s.pages[static_cast<std::size_t>(old)]->hwnd, SW_HIDE);
  NotifyPage(p, PSN_SETACTIVE, 0, s.frame);
  if (!IsWindow(s.frame)) return false;
  ShowWindow(p->hwnd, SW_SHOW);
  UpdateHelpButton(s);
  return true;
}

// Leaving the current page: false when it refuses (PSN_KILLACTIVE TRUE).
bool LeavePage(Sheet& s) {
  if (s.current < 0) return true;
  return NotifyPage(s.pages[static_cast<std::size_t>(s.current)], PSN_KILLACTIVE, 0, s.frame) == 0;
}

void EnableApply(Sheet& s) {
  bool any = std::any_of(s.pages.begin(), s.pages.end(), [](HPROPSHEETPAGE p) { return p->changed; });
  if (HWND apply = GetDlgItem(s.frame, kPropSheetApplyId)) EnableWindow(apply, any);
}

// The apply round: the current page may refuse to be left, then every page
// made so far gets PSN_APPLY in order. True when all accepted.
bool ApplyRound(Sheet& s, bool closing) {
  if (!LeavePage(s)) return false;
  for (std::size_t i = 0; i < s.pages.size(); ++i) {
    HPROPSHEETPAGE p = s.pages[i];
    if (!p->hwnd) continue;
    LRESULT r = NotifyPage(p, PSN_APPLY, closing ? TRUE : FALSE, s.frame);
    if (!IsWindow(s.frame)) return false;
    if (r == PSNRET_INVALID) {
      ShowPage(s, static_cast<int>(i));
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  s.applied = true;
  for (HPROPSHEETPAGE p : s.pages) p->changed = false;
  EnableApply(s);
  return true;
}

INT_PTR SheetResult(const Sheet& s) { return s.restart ? s.restart : (s.applied ? 1 : 0); }

// Cancel, or the close box (closeBox: PSN_RESET then carries TRUE).
void Cancel(Sheet& s, bool closeBox) {
  if (s.current >= 0 && NotifyPage(s.pages[static_cast<std::size_t>(s.current)], PSN_QUERYCANCEL, 0, s.frame)) return;
  for (HPROPSHEETPAGE p : s.pages)
    if (p->hwnd) NotifyPage(p, PSN_RESET, closeBox ? TRUE : FALSE, s.frame);
  if (IsWindow(s.frame)) EndModal(s.frame, SheetResult(s));
}

int ButtonOf(WPARAM psbtn) {
  switch (psbtn) {
    case PSBTN_OK: case PSBTN_FINISH: return IDOK;
    case PSBTN_CANCEL: return IDCANCEL;
    case PSBTN_APPLYNOW: return kPropSheetApplyId;
    case PSBTN_HELP: return kPropSheetHelpId;
    default: return 0;
  }
}

int IndexOfPage(const Sheet& s, HWND page) {
  for (std::size_t i = 0; i < s.pages.size(); ++i)
    if (s.pages[i]->hwnd == page) return static_cast<int>(i);
  return -1;
}

void AddTab(Sheet& s, HPROPSHEETPAGE p) {
  std::u16string title = TitleOf(p);
  TCITEMW item{TCIF_TEXT, 0, 0, title.data(), 0, -1, 0};
  SendMessageW(s.tab, TCM_INSERTITEMW, s.pages.size() - 1, reinterpret_cast<LPARAM>(&item));
}

void ReleasePages(Sheet& s) {
  for (HPROPSHEETPAGE p : s.pages) DestroyPropertySheetPage(p);
  s.pages.clear();
}

INT_PTR CALLBACK FrameProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // The frame is made, its pages not yet.
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    if (auto* sheet = reinterpret_cast<Sheet*>(lp); sheet && sheet->callback)
      sheet->callback(dlg, PSCB_INITIALIZED, 0);
    return FALSE;
  }
  Sheet* s = SheetOf(dlg);
  if (!s) return FALSE;
  switch (msg) {
    case WM_CLOSE: {
      // The close box cancels, unless the Cancel button is disabled.
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel)) Cancel(*s, true);
      return TRUE;
    }
    case WM_NCDESTROY:
      if (s->modeless) {
        SetWindowLongPtrW(dlg, DWLP_USER, 0);
        ReleasePages(*s);
        delete s;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          if (ApplyRound(*s, true) && IsWindow(dlg)) EndModal(dlg, SheetResult(*s));
          return TRUE;
        case IDCANCEL: Cancel(*s, false); return TRUE;
        case kPropSheetApplyId:
          // An applied sheet stays open: its page is made active again.
          if (ApplyRound(*s, false) && s->current >= 0)
            NotifyPage(s->pages[static_cast<std::size_t>(s->current)], PSN_SETACTIVE, 0, dlg);
          return TRUE;
        case kPropSheetHelpId:
          if (s->current >= 0) NotifyPage(s->pages[static_cast<std::size_t>(s->current)], PSN_HELP, 0, dlg);
          return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (!hdr || hdr->hwndFrom != s->tab) return FALSE;
      if (hdr->code == TCN_SELCHANGING) return Answer(dlg, LeavePage(*s) ? FALSE : TRUE);
      if (hdr->code == TCN_SELCHANGE) {
        auto to = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
        if (!ShowPage(*s, to)) SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
      }
      return TRUE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      int i = IndexOfPage(*s, reinterpret_cast<HWND>(wp));
      if (i >= 0) s->pages[static_cast<std::size_t>(i)]->changed = msg == PSM_CHANGED;
      EnableApply(*s);
      return Answer(dlg, 0);
    }
    case PSM_PRESSBUTTON: {
      int id = ButtonOf(wp);
      HWND b = id ? GetDlgItem(dlg, id) : nullptr;
      if (b && IsWindowEnabled(b)) PostMessageW(dlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
      return Answer(dlg, 0);
    }
    case PSM_GETCURRENTPAGEHWND:
      return Answer(dlg, s->current >= 0 ? reinterpret_cast<LONG_PTR>(s->pages[static_cast<std::size_t>(s->current)]->hwnd) : 0);
    case PSM_GETTABCONTROL: return Answer(dlg, reinterpret_cast<LONG_PTR>(s->tab));
    case PSM_SETCURSEL: {
      int to = static_cast<int>(wp);
      if (lp) {
        auto it = std::find(s->pages.begin(), s->pages.end(), reinterpret_cast<HPROPSHEETPAGE>(lp));
        to = it == s->pages.end() ? -1 : static_cast<int>(it - s->pages.begin());
      }
      return Answer(dlg, to >= 0 && LeavePage(*s) && ShowPage(*s, to) ? TRUE : FALSE);
    }
    case PSM_ADDPAGE: {
      auto p = reinterpret_cast<HPROPSHEETPAGE>(lp);
      if (!p) return Answer(dlg, FALSE);
      s->pages.push_back(p);
      AddTab(*s, p);
      return Answer(dlg, TRUE);
    }
    case PSM_QUERYSIBLINGS:
      for (HPROPSHEETPAGE p : s->pages)
        if (p->hwnd)
          if (LRESULT r = SendMessageW(p->hwnd, PSM_QUERYSIBLINGS, wp, lp)) return Answer(dlg, r);
      return Answer(dlg, 0);
    case PSM_APPLY: return Answer(dlg, ApplyRound(*s, false) ? TRUE : FALSE);
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = GetDlgItem(dlg, IDCANCEL)) EnableWindow(cancel, FALSE);
      SetDlgItemTextW(dlg, IDOK, u"Close");
      return Answer(dlg, 0);
    case PSM_RESTARTWINDOWS: s->restart = std::max(s->restart, ID_PSRESTARTWINDOWS); return Answer(dlg, 0);
    case PSM_REBOOTSYSTEM: s->restart = ID_PSREBOOTSYSTEM; return Answer(dlg, 0);
    case PSM_SETTITLEW: {
      auto* title = reinterpret_cast<LPCWSTR>(lp);
      std::u16string text = title ? title : u"";
      if (wp & PSH_PROPTITLE) text = text + u" Properties";
      SetWindowTextW(dlg, text.c_str());
      return Answer(dlg, 0);
    }
    case PSM_ISDIALOGMESSAGE: return Answer(dlg, IsDialogMessageW(dlg, reinterpret_cast<MSG*>(lp)));
    default: return FALSE;
  }
}

}  // namespace
}  // namespace plat::ui

using namespace plat::ui;

extern "C" HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page) {
  if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE || page->dwSize > kMaxRecordSize)
    return plat::FailWith(ERROR_INVALID_PARAMETER, HPROPSHEETPAGE{});
  auto* p = new PropSheetPageRecord;
  p->storage.assign((page->dwSize + 7) / 8 + (sizeof(PROPSHEETPAGEW) + 7) / 8, 0);
  std::memcpy(p->storage.data(), page, page->dwSize);
  if ((page->dwFlags & PSP_USECALLBACK) && page->pfnCallback) page->pfnCallback(nullptr, PSPCB_ADDREF, p->page());
  if ((page->dwFlags & PSP_USEREFPARENT) && page->pcRefParent) ++*page->pcRefParent;
  return p;
}

extern "C" BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return plat::Fail(ERROR_INVALID_PARAMETER);
  PROPSHEETPAGEW* psp = page->page();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback) psp->pfnCallback(nullptr, PSPCB_RELEASE, psp);
  if ((psp->dwFlags & PSP_USEREFPARENT) && psp->pcRefParent) --*psp->pcRefParent;
  if (page->hwnd && IsWindow(page->hwnd)) DestroyWindow(page->hwnd);
  delete page;
  return TRUE;
}

extern "C" INT_PTR PropertySheetW(const PROPSHEETHEADERW* header) {
  if (!header || header->dwSize < PROPSHEETHEADERW_V1_SIZE || header->nPages == 0 ||
      (header->nPages && !header->phpage))
    return plat::FailWith(ERROR_INVALID_PARAMETER, INT_PTR{-1});
  auto s = std::make_unique<Sheet>();
  // The sheet owns its pages: records are made for PSH_PROPSHEETPAGE arrays
  // (each record carries its size), handles are taken as given.
  const BYTE* record = reinterpret_cast<const BYTE*>(header->ppsp);
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE p = nullptr;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(record);
      p = CreatePropertySheetPageW(psp);
      if (p) record += psp->dwSize;
    } else {
      p = header->phpage[i];
    }
    if (!p) {
      ReleasePages(*s);
      return plat::FailWith(ERROR_INVALID_PARAMETER, INT_PTR{-1});
    }
    s->pages.push_back(p);
  }
  // The page area fits the largest template.
  POINT area{0, 0};
  for (HPROPSHEETPAGE p : s->pages) {
    POINT size{};
    PROPSHEETPAGEW* psp = p->page();
    if (PageTemplateSize(psp->hInstance, psp->pszTemplate, Indirect(psp), &size))
      area = POINT{std::max(area.x, size.x), std::max(area.y, size.y)};
  }
  // The tab control's frame around the page area, with as many rows of tabs
  // as the titles need at that width: a sheet whose tabs wrap grows taller,
  // its pages keep their size.
  RECT outer = RECT{0, 0, area.x, area.y};
  {
    HWND probe = CreateWindowExW(0, WC_TABCONTROLW, nullptr, WS_POPUP | TCS_MULTILINE, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
    SendMessageW(probe, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&outer));
    SetWindowPos(probe, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    for (HPROPSHEETPAGE p : s->pages) {
      std::u16string title = TitleOf(p);
      TCITEMW item{TCIF_TEXT, 0, 0, title.data(), 0, -1, 0};
      SendMessageW(probe, TCM_INSERTITEMW, SendMessageW(probe, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
    outer = RECT{0, 0, area.x, area.y};
    SendMessageW(probe, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&outer));
    DestroyWindow(probe);
  }
  RECT tabRect{kMargin, kMargin, kMargin + outer.right - outer.left, kMargin + outer.bottom - outer.top};
  int buttons = 2 + ((header->dwFlags & PSH_NOAPPLYNOW) ? 0 : 1) + ((header->dwFlags & PSH_HASHELP) ? 1 : 0);
  int width = std::max(static_cast<int>(tabRect.right) + kMargin, buttons * (kButtonW + kGap) + kMargin);
  int height = tabRect.bottom + kMargin + kButtonH + kMargin;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  std::u16string caption;
  if (header->pszCaption && IS_INTRESOURCE(header->pszCaption)) {
    WCHAR text[256] = {};
    LoadStringW(header->hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(header->pszCaption)), text, 256);
    caption = text;
  } else if (header->pszCaption) {
    caption = header->pszCaption;
  }
  if (header->dwFlags & PSH_PROPTITLE) caption += u" Properties";
  HWND parent = header->hwndParent && IsWindow(header->hwndParent) ? header->hwndParent : nullptr;
  DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT |
                  ((header->dwFlags & PSH_NOCONTEXTHELP) ? DWORD{0} : DWORD{WS_EX_CONTEXTHELP});
  HWND frame = CreateDialogFrame(parent, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, exStyle, caption,
                                 RECT{x, y, x + width, y + height}, FrameProc, reinterpret_cast<LPARAM>(s.get()));
  if (!frame) {
    ReleasePages(*s);
    return -1;
  }
  s->frame = frame;
  // The pages lie over the tab control's display area, above it in the
  // z-order; clipping its siblings keeps the tab control from painting over
  // the current page.
  s->tab = CreateWindowExW(0, WC_TABCONTROLW, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE,
                           tabRect.left, tabRect.top,
                           tabRect.right - tabRect.left, tabRect.bottom - tabRect.top, frame,
                           reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kPropSheetTabId)), nullptr, nullptr);
  // The buttons, right-aligned: OK, Cancel, Apply (disabled until a page
  // changes), Help.
  struct ButtonRow {
    int id;
    const char16_t* text;
  };
  std::vector<ButtonRow> row{{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
  if (!(header->dwFlags & PSH_NOAPPLYNOW)) row.push_back({kPropSheetApplyId, u"&Apply"});
  if (header->dwFlags & PSH_HASHELP) row.push_back({kPropSheetHelpId, u"Help"});
  int bx = width - kMargin - static_cast<int>(row.size()) * (kButtonW + kGap) + kGap;
  for (const ButtonRow& b : row) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? DWORD{BS_DEFPUSHBUTTON} : DWORD{BS_PUSHBUTTON});
    HWND btn = CreateWindowExW(0, WC_BUTTONW, b.text, style, bx, height - kMargin - kButtonH, kButtonW, kButtonH, frame,
                               reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(b.id)), nullptr, nullptr);
    if (b.id == kPropSheetApplyId) EnableWindow(btn, FALSE);
    bx += kButtonW + kGap;
  }
  for (HPROPSHEETPAGE p : s->pages) {
    std::u16string title = TitleOf(p);
    TCITEMW item{TCIF_TEXT, 0, 0, title.data(), 0, -1, 0};
    SendMessageW(s->tab, TCM_INSERTITEMW, SendMessageW(s->tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  // The page area below the tabs' rows.
  s->pageArea = RECT{0, 0, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top};
  SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&s->pageArea));
  s->pageArea = RECT{s->pageArea.left + tabRect.left, s->pageArea.top + tabRect.top, s->pageArea.right + tabRect.left,
                     s->pageArea.bottom + tabRect.top};
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback) s->callback = header->pfnCallback;
  if (!FinishDialogFrame(frame, reinterpret_cast<LPARAM>(s.get()))) {
    ReleasePages(*s);
    return -1;
  }
  UINT start = header->nStartPage < header->nPages && !(header->dwFlags & PSH_USEPSTARTPAGE) ? header->nStartPage : 0;
  if (!ShowPage(*s, static_cast<int>(start))) {
    // The first page that can be made.
    bool any = false;
    for (int i = 0; i < static_cast<int>(s->pages.size()) && !any && IsWindow(frame); ++i) any = ShowPage(*s, i);
    if (!any) {
      if (IsWindow(frame)) DestroyWindow(frame);
      ReleasePages(*s);
      return -1;
    }
  }
  if (header->dwFlags & PSH_MODELESS) {
    // The caller runs the frame; the sheet lives as long as it does.
    ShowWindow(frame, SW_SHOW);
    s->modeless = true;
    s.release();
    return reinterpret_cast<INT_PTR>(frame);
  }
  INT_PTR result = RunModalLoop(frame, ModalKind::PropertySheet, 0);
  ReleasePages(*s);
  return result;
}
