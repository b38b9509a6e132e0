// compstui.dll: the one entry point of the common property-sheet UI the
// driver uses, CommonPropertySheetUIW, and the ComPropSheet function it hands
// its caller. The caller's function is called for INIT (it adds its pages),
// GET_INFO_HEADER (the title and buttons), SET_RESULT (when it reports a
// result) and DESTROY (lParam: whether an apply succeeded).
#include <vector>

#include "platform/lasterror.h"
#include "platform/ui/propsheet.h"

namespace {

// One sheet group: the caller's function, its record and its pages.
struct Group {
  PFNPROPSHEETUI fn = nullptr;
  PROPSHEETUI_INFO info{};
  std::vector<HPROPSHEETPAGE> pages;
  UINT startPage = 0;
};

LONG Call(Group& g, WORD reason, LPARAM lParam) {
  g.info.Reason = reason;
  return g.fn(&g.info, lParam);
}

LONG_PTR ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
  auto* g = static_cast<Group*>(handle);
  if (!g) return -1;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
      if (!page) return 0;
      g->pages.push_back(page);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
      if (!page) return 0;
      g->pages.push_back(page);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_SET_HSTARTPAGE:
      for (std::size_t i = 0; i < g->pages.size(); ++i)
        if (g->pages[i] == reinterpret_cast<HPROPSHEETPAGE>(lParam1)) {
          g->startPage = static_cast<UINT>(i);
          return 1;
        }
      return 0;
    case CPSFUNC_GET_PAGECOUNT: return static_cast<LONG_PTR>(g->pages.size());
    case CPSFUNC_SET_RESULT: {
      // The result goes to the caller's function: one function called.
      SETRESULT_INFO info{sizeof(SETRESULT_INFO), 0, lParam1 ? reinterpret_cast<HANDLE>(lParam1) : handle, lParam2};
      Call(*g, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info));
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI fn,
                                                                             LPARAM lParam, LPDWORD result) {
  if (!fn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  Group g;
  g.fn = fn;
  g.info = PROPSHEETUI_INFO{sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, 0, &g,
                            ComPropSheet, lParam, 0, 0};
  if (Call(g, PROPSHEETUI_REASON_INIT, lParam) <= 0 || g.pages.empty()) {
    // A refused start: the caller still gets its DESTROY call.
    Call(g, PROPSHEETUI_REASON_DESTROY, 0);
    for (HPROPSHEETPAGE p : g.pages) DestroyPropertySheetPage(p);
    return CPSUI_CANCEL;
  }
  WCHAR empty[1] = {0};
  PROPSHEETUI_INFO_HEADER header{sizeof(PROPSHEETUI_INFO_HEADER), 0, empty, owner, nullptr, {nullptr}};
  Call(g, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
  PROPSHEETHEADERW sheet{};
  sheet.dwSize = sizeof sheet;
  sheet.dwFlags = ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                  ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
  sheet.hwndParent = owner;
  sheet.hInstance = header.hInst;
  sheet.pszCaption = header.pTitle;
  sheet.nPages = static_cast<UINT>(g.pages.size());
  sheet.nStartPage = g.startPage;
  sheet.phpage = g.pages.data();
  INT_PTR shown = PropertySheetW(&sheet);
  Call(g, PROPSHEETUI_REASON_DESTROY, shown > 0 ? TRUE : FALSE);
  if (result) *result = static_cast<DWORD>(g.info.Result);
  if (shown < 0) return ERR_CPSUI_GETLASTERROR;
  if (shown == ID_PSRESTARTWINDOWS) return CPSUI_RESTARTWINDOWS;
  if (shown == ID_PSREBOOTSYSTEM) return CPSUI_REBOOTSYSTEM;
  return CPSUI_OK;
}
