// The sheets through the common property-sheet UI: the library run from the
// system directory, one page per row of the sheet's kind, and the page
// procedure with the sheet's preset buttons.
#include <string>

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/reinit_lists.h"
#include "code64/ui64/sheet/sheet_engine.h"

namespace {

constexpr const char16_t* kCommonUiDll = u"compstui.dll";
constexpr UINT kSystemDirChars = 260;

// The common UI's library by its full path in the system directory: a bare
// name would be looked for in the application's folders first.
HMODULE LoadCommonUi() {
  WCHAR dir[kSystemDirChars] = {};
  const UINT n = GetSystemDirectoryW(dir, kSystemDirChars);
  if (n == 0 || n >= kSystemDirChars) return nullptr;
  std::u16string path(dir, n);
  path += u"\\";
  path += kCommonUiDll;
  return LoadLibraryW(path.c_str());
}

RECT WindowRectIn(HWND hwnd, HWND parent) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  if (parent != nullptr) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void SetTextFromString(SettingsContext* ctx, HWND hwnd, std::uint32_t stringId) {
  WCHAR text[kUiTextChars] = {};
  ResLoadString(ctx, stringId, text, kUiTextChars, 0);
  SetWindowTextW(hwnd, text);
}

// The preset buttons: OK widened to the left to 4/3 of its width; with both
// bits a new button 11111 (string 372) left of it, mirrored from Cancel, and
// OK made 22222 (string 373); with one bit OK itself becomes that button.
void MakePresetButtons(SettingsContext* ctx, HWND sheet) {
  const std::uint32_t flags = CtxGetChangeFlags(ctx);
  if ((flags & (kChangePresetRegister | kChangePresetUpdate)) == 0 || sheet == nullptr) return;
  HWND ok = GetDlgItem(sheet, IDOK);
  if (ok == nullptr) return;
  RECT r = WindowRectIn(ok, sheet);
  const int height = r.bottom - r.top;
  const int width = (r.right - r.left) * 4 / 3;
  MoveWindow(ok, r.right - width, r.top, width, height, TRUE);
  if ((flags & kChangePresetRegister) != 0 && (flags & kChangePresetUpdate) != 0) {
    RECT okScreen{}, cancelScreen{};
    GetWindowRect(ok, &okScreen);
    HWND cancel = GetDlgItem(sheet, IDCANCEL);
    // Without Cancel the mirror is OK's own width.
    if (cancel == nullptr || !GetWindowRect(cancel, &cancelScreen)) cancelScreen.left = okScreen.right;
    POINT at{2 * okScreen.left - cancelScreen.left, okScreen.top};
    ScreenToClient(sheet, &at);
    WCHAR text[kUiTextChars] = {};
    ResLoadString(ctx, kPresetRegisterText, text, kUiTextChars, 0);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_STYLE)) & ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_EXSTYLE));
    HWND button = CreateWindowExW(exStyle, u"BUTTON", text, style, at.x, at.y, width, height, sheet,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPresetRegisterId)),
                                  reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(ok, GWLP_HINSTANCE)), nullptr);
    if (button != nullptr) {
      SetWindowLongPtrW(button, GWLP_WNDPROC, GetWindowLongPtrW(ok, GWLP_WNDPROC));
      SetWindowLongPtrW(button, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
      SendMessageW(button, WM_SETFONT, static_cast<WPARAM>(SendMessageW(ok, WM_GETFONT, 0, 0)), FALSE);
    }
    CtxClearChangeFlags(ctx, kChangePresetRegister);
  }
  if ((CtxGetChangeFlags(ctx) & kChangePresetRegister) != 0) {
    SetTextFromString(ctx, ok, kPresetRegisterText);
    SetWindowLongPtrW(ok, GWLP_ID, kPresetRegisterId);
    CtxClearChangeFlags(ctx, kChangePresetRegister);
  } else if ((CtxGetChangeFlags(ctx) & kChangePresetUpdate) != 0) {
    SetTextFromString(ctx, ok, kPresetUpdateText);
    SetWindowLongPtrW(ok, GWLP_ID, kPresetUpdateId);
    CtxClearChangeFlags(ctx, kChangePresetUpdate);
  }
  CtxAddChangeFlags(ctx, kChangePresetBeforeOk);
  DlgUndoForeignSubclass(ctx, sheet);
}

}  // namespace

LONG DlgRunCommonSheet(HWND owner, PFNPROPSHEETUI callback, LPARAM header, LPDWORD result) {
  HMODULE library = LoadCommonUi();
  if (library == nullptr) return -1;
  auto run = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(library, "CommonPropertySheetUIW"));
  LONG answer = run != nullptr ? run(owner, callback, header, result) : -1;
  FreeLibrary(library);
  return answer;
}

std::int32_t DlgAddSheetPages(SettingsContext* ctx, std::uint32_t sheetKind) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || record->sheetCallback == nullptr || record->sheetHandle == nullptr ||
      ctx->pages == nullptr) {
    return 0;
  }
  HMODULE language = ResLoadResourceDll(ctx);
  if (language == nullptr) return 0;
  ctx->work->subDialogAccepted = 0;
  auto add = reinterpret_cast<PFNCOMPROPSHEET>(record->sheetCallback);
  std::int32_t count = 0;
  for (std::int16_t i = 0; i < ctx->pages->count; ++i) {
    PageDescriptor& page = ctx->pages->rows[i];
    if ((page.flags & sheetKind) == 0) continue;
    // A page the model disables is left out.
    if (page.symbol != 0 && RuleIsDisabledBySymbol(page.symbol, 0, ctx) == 1) continue;
    PROPSHEETPAGEW psp{};
    psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = language;
    psp.pszTemplate = MAKEINTRESOURCEW(page.pageId);
    psp.pfnDlgProc = DlgSheetPageProc;
    psp.lParam = reinterpret_cast<LPARAM>(ctx);
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&psp);
    if (handle == nullptr) continue;
    if (add(record->sheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0) != 0) {
      ++count;
    } else {
      // A page the common UI refused is not the sheet's: it goes here.
      DestroyPropertySheetPage(handle);
    }
  }
  return count;
}

INT_PTR DlgSheetPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return DlgDialogProc(hwnd, message, wParam, lParam);
  const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  auto* ctx = psp != nullptr ? reinterpret_cast<SettingsContext*>(psp->lParam) : nullptr;
  UiRecord* record = UiRecordOf(ctx);
  if (record != nullptr) {
    record->currentPage = static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate));
    MakePresetButtons(ctx, GetParent(hwnd));
  }
  // The controls show again with the rescale step and the first refresh.
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    ShowWindow(child, SW_HIDE);
  }
  return DlgDialogProc(hwnd, message, wParam, reinterpret_cast<LPARAM>(ctx));
}
