// compstui.dll: the one entry point of the common property-sheet UI,
// CommonPropertySheetUIW, and the ComPropSheet function it hands the
// functions it calls. Each function owns a group of pages; a function may add
// another function's group below its own (CPSFUNC_ADD_PFNPROPSHEETUI), as the
// spooler adds the driver's. A function is called for INIT (it adds its pages
// or groups), GET_INFO_HEADER (the top function only: the title and
// buttons), SET_RESULT (a result passed up from a group to its parents) and
// DESTROY (lParam: whether an apply succeeded; the groups below a function
// are destroyed before it, the last added first).
#include <memory>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/ui/propsheet.h"

namespace {

struct Sheet;

// One group: the function that owns it, its record, its parent and the
// groups added below it.
struct Group {
  Sheet* sheet = nullptr;
  Group* parent = nullptr;
  PFNPROPSHEETUI fn = nullptr;
  PROPSHEETUI_INFO info{};
  std::vector<std::unique_ptr<Group>> children;
};

// The sheet: its pages in the order they were added, each with the group
// that added it.
struct Sheet {
  struct Page {
    HPROPSHEETPAGE page;
    Group* owner;
  };
  std::vector<Page> pages;
  UINT startPage = 0;
};

LONG_PTR ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2);

void Init(Group& g, Sheet& sheet, Group* parent, PFNPROPSHEETUI fn, LPARAM lParam) {
  g.sheet = &sheet;
  g.parent = parent;
  g.fn = fn;
  g.info = PROPSHEETUI_INFO{sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, 0, &g,
                            ComPropSheet, lParam, 0, 0};
}

LONG Call(Group& g, WORD reason, LPARAM lParam) {
  g.info.Reason = reason;
  return g.fn(&g.info, lParam);
}

// The group a handle names within the tree below g, or null.
Group* Find(Group& g, HANDLE handle) {
  if (&g == handle) return &g;
  for (auto& child : g.children)
    if (Group* found = Find(*child, handle)) return found;
  return nullptr;
}

Group* Top(Group& g) { return g.parent ? Top(*g.parent) : &g; }

// DESTROY to the groups below g, the last added first, then to g.
void Destroy(Group& g, LPARAM lParam) {
  for (auto it = g.children.rbegin(); it != g.children.rend(); ++it) Destroy(**it, lParam);
  Call(g, PROPSHEETUI_REASON_DESTROY, lParam);
}

// Takes out the pages of g and of the groups below it (when a group's INIT
// fails, or the sheet is never shown).
void DropPages(Sheet& sheet, const Group& g) {
  std::erase_if(sheet.pages, [&](const Sheet::Page& p) {
    for (const Group* at = p.owner; at; at = at->parent)
      if (at == &g) {
        DestroyPropertySheetPage(p.page);
        return true;
      }
    return false;
  });
}

LONG_PTR AddPage(Group& g, HPROPSHEETPAGE page) {
  if (!page) return 0;
  g.sheet->pages.push_back(Sheet::Page{page, &g});
  return reinterpret_cast<LONG_PTR>(page);
}

LONG_PTR ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
  auto* g = static_cast<Group*>(handle);
  if (!g) return -1;
  Sheet& sheet = *g->sheet;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: return AddPage(*g, reinterpret_cast<HPROPSHEETPAGE>(lParam1));
    case CPSFUNC_ADD_PROPSHEETPAGEW:
      return AddPage(*g, CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(lParam1)));
    case CPSFUNC_ADD_PFNPROPSHEETUI: {
      // The function adds its own group below this one; a refused INIT
      // takes its pages out again and it still gets its DESTROY call.
      auto fn = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
      if (!fn) return 0;
      auto child = std::make_unique<Group>();
      Init(*child, sheet, g, fn, lParam2);
      Group& added = *child;
      g->children.push_back(std::move(child));
      if (Call(added, PROPSHEETUI_REASON_INIT, lParam2) > 0) return reinterpret_cast<LONG_PTR>(&added);
      Destroy(added, 0);
      DropPages(sheet, added);
      g->children.pop_back();
      return 0;
    }
    case CPSFUNC_SET_HSTARTPAGE:
      for (std::size_t i = 0; i < sheet.pages.size(); ++i)
        if (sheet.pages[i].page == reinterpret_cast<HPROPSHEETPAGE>(lParam1)) {
          sheet.startPage = static_cast<UINT>(i);
          return 1;
        }
      return 0;
    case CPSFUNC_GET_PAGECOUNT: return static_cast<LONG_PTR>(sheet.pages.size());
    case CPSFUNC_SET_RESULT: {
      // The result goes to the named group's function (this one's when
      // lParam1 is null), then up to each parent's, until one answers less
      // than 1; the answer is the number of functions called.
      HANDLE named = lParam1 ? reinterpret_cast<HANDLE>(lParam1) : handle;
      Group* target = Find(*Top(*g), named);
      if (!target) return -1;
      SETRESULT_INFO info{sizeof(SETRESULT_INFO), 0, named, lParam2};
      LONG_PTR called = 0;
      for (Group* at = target; at; at = at->parent) {
        ++called;
        if (Call(*at, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info)) < 1) break;
      }
      return called;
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
  Sheet sheet;
  Group top;
  Init(top, sheet, nullptr, fn, lParam);
  if (Call(top, PROPSHEETUI_REASON_INIT, lParam) <= 0 || sheet.pages.empty()) {
    // A refused start: the functions still get their DESTROY calls.
    Destroy(top, 0);
    DropPages(sheet, top);
    return CPSUI_CANCEL;
  }
  // The header starts with "Properties" asked for; the top function may
  // change the flags and names the title.
  WCHAR empty[1] = {0};
  PROPSHEETUI_INFO_HEADER header{sizeof(PROPSHEETUI_INFO_HEADER), PSUIHDRF_PROPTITLE, empty, owner, nullptr, {nullptr}};
  Call(top, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
  // The title bar: the title as it stands with PSUIHDRF_EXACT_PTITLE, else
  // followed by " Default" (PSUIHDRF_DEFTITLE) and " Properties"
  // (PSUIHDRF_PROPTITLE, which the property sheet adds).
  const bool exact = (header.Flags & PSUIHDRF_EXACT_PTITLE) != 0;
  std::u16string title = header.pTitle ? header.pTitle : u"";
  if (!exact && (header.Flags & PSUIHDRF_DEFTITLE)) title += u" Default";
  std::vector<HPROPSHEETPAGE> pages;
  for (const auto& p : sheet.pages) pages.push_back(p.page);
  PROPSHEETHEADERW ps{};
  ps.dwSize = sizeof ps;
  ps.dwFlags = ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
               (!exact && (header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
  ps.hwndParent = owner;
  ps.hInstance = header.hInst;
  ps.pszCaption = title.c_str();
  ps.nPages = static_cast<UINT>(pages.size());
  ps.nStartPage = sheet.startPage;
  ps.phpage = pages.data();
  INT_PTR shown = PropertySheetW(&ps);
  Destroy(top, shown > 0 ? TRUE : FALSE);
  if (result) *result = static_cast<DWORD>(top.info.Result);
  if (shown < 0) return ERR_CPSUI_GETLASTERROR;
  if (shown == ID_PSRESTARTWINDOWS) return CPSUI_RESTARTWINDOWS;
  if (shown == ID_PSREBOOTSYSTEM) return CPSUI_REBOOTSYSTEM;
  return CPSUI_OK;
}
