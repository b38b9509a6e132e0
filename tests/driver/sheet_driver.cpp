// The property-sheet test driver: an interface DLL with two pages, "Paper"
// (template 101: paper size list 2007, width edit 2220) and "Finishing"
// (template 102: collate box 2010, copies edit 2230), shown through the
// common property-sheet UI. The document sheet shows both and writes the
// DEVMODE; the device sheet shows "Finishing" and keeps its values in the
// printer data "TestCollate" and "TestCopies" (its controls disabled for a
// user without permission to change the printer). A width outside 10.0 to
// 500.0 mm is refused with message 7004 and the page stays.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32.h"

namespace {

HINSTANCE g_module = nullptr;

// Ties a dmPaperSize value to the string resource holding its name in the list.
struct PaperRow {
  SHORT paper;
  UINT name;
};
// Row order matters: PaperPage fills the list in this order and reads the selection back as an
// index here, so the list must not sort itself. Choosing the third entry gives index 2 and stores
// paper 5.
constexpr PaperRow kPapers[] = {{9, 7010}, {1, 7011}, {5, 7012}, {11, 7013}};

// One sheet's state: the DEVMODE being edited, and the printer for the
// device sheet.
struct Sheet {
  // Both pages edit this one copy, so a cancelled sheet leaves the caller's DEVMODE untouched.
  DEVMODEW dm{};
  // Borrowed from the device sheet's header and not closed here; stays null for a document sheet.
  HANDLE printer = nullptr;
  bool device = false;
  bool readOnly = false;  // a device sheet without permission to change the printer
};

// The buffer starts zeroed, so an id without a string gives an empty text; a longer string is cut
// to 255 characters.
std::u16string Text(UINT id) {
  WCHAR buffer[256] = {};
  LoadStringW(g_module, id, buffer, 256);
  return buffer;
}

DEVMODEW Defaults(LPCWSTR device) {
  DEVMODEW dm{};
  // Stops one short of the array, so the last element keeps its zero and ends a cut name. A null
  // device leaves the name empty.
  for (int i = 0; device && device[i] && i < CCHDEVICENAME - 1; ++i) dm.dmDeviceName[i] = device[i];
  dm.dmSpecVersion = 0x0401;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_COPIES | DM_COLLATE;
  dm.dmPaperSize = 9;
  // Tenths of a millimetre, so 2100 is 210.0 mm.
  dm.dmPaperWidth = 2100;
  dm.dmCopies = 1;
  dm.dmCollate = 0;
  return dm;
}

// Valid only once the page's WM_INITDIALOG has stored the pointer.
Sheet* SheetOf(HWND page) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(page, DWLP_USER)); }

// A dialog procedure's own return value only says that the message was handled; the sheet reads
// the reply to a notification from DWLP_MSGRESULT. Callers therefore set it and then return TRUE.
void Answer(HWND page, LONG_PTR result) { SetWindowLongPtrW(page, DWLP_MSGRESULT, result); }

// A change on a page lets the sheet's Apply button work.
void TellChanged(HWND page, UINT msg, WPARAM wp) {
  WORD code = HIWORD(wp);
  // The message is checked too because BN_CLICKED is 0, which the high word of many other
  // messages' wParam would match.
  if (msg == WM_COMMAND && (code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELCHANGE))
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

INT_PTR CALLBACK PaperPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  TellChanged(page, msg, wp);
  if (msg == WM_INITDIALOG) {
    auto* sheet = reinterpret_cast<Sheet*>(reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
    // The page's lParam arrives only with WM_INITDIALOG, so the pointer is kept in the window for
    // the later PSN_APPLY.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet));
    for (const PaperRow& row : kPapers) {
      std::u16string name = Text(row.name);
      LRESULT at = SendDlgItemMessageW(page, 2007, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      if (row.paper == sheet->dm.dmPaperSize) SendDlgItemMessageW(page, 2007, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    char width[16];
    // Integer arithmetic shows one decimal: 2155 becomes 215 and 5, "215.5".
    std::snprintf(width, sizeof width, "%d.%d", sheet->dm.dmPaperWidth / 10, sheet->dm.dmPaperWidth % 10);
    SetDlgItemTextW(page, 2220, plat::FromUtf8(width).c_str());
    return TRUE;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    Sheet* sheet = SheetOf(page);
    WCHAR text[32] = {};
    GetDlgItemTextW(page, 2220, text, 32);
    std::string narrow = plat::ToUtf8(text);
    char* end = nullptr;
    double width = std::strtod(narrow.c_str(), &end);
    // A non-zero *end means characters left after the number, as in "210mm". The range test is
    // negated rather than reversed so that "nan", which strtod accepts, is refused as well.
    if (narrow.empty() || *end || !(width >= 10.0 && width <= 500.0)) {
      MessageBoxW(page, Text(7004).c_str(), Text(7001).c_str(), MB_OK | MB_ICONWARNING);
      Answer(page, PSNRET_INVALID_NOCHANGEPAGE);
      return TRUE;
    }
    LRESULT chosen = SendDlgItemMessageW(page, 2007, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers a negative value when nothing is selected; the paper size then stays as
    // it was.
    if (chosen >= 0 && chosen < static_cast<LRESULT>(std::size(kPapers)))
      sheet->dm.dmPaperSize = kPapers[chosen].paper;
    // Adding 0.5 rounds to the nearest tenth: 210.27 gives 2103.2, stored as 2103. The range check
    // above caps the result at 5000, which fits a SHORT.
    sheet->dm.dmPaperWidth = static_cast<SHORT>(width * 10 + 0.5);
    Answer(page, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK FinishingPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  TellChanged(page, msg, wp);
  if (msg == WM_INITDIALOG) {
    auto* sheet = reinterpret_cast<Sheet*>(reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet));
    CheckDlgButton(page, 2010, sheet->dm.dmCollate ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(page, 2230, static_cast<UINT>(sheet->dm.dmCopies), FALSE);
    for (int id : {2010, 2230})
      if (sheet->readOnly) EnableWindow(GetDlgItem(page, id), FALSE);
    return TRUE;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    Sheet* sheet = SheetOf(page);
    BOOL ok = FALSE;
    UINT copies = GetDlgItemInt(page, 2230, &ok, FALSE);
    sheet->dm.dmCollate = IsDlgButtonChecked(page, 2010) == BST_CHECKED ? 1 : 0;
    // An empty, non-numeric or out-of-range entry keeps the previous count, and the page is still
    // accepted.
    if (ok && copies >= 1 && copies <= 999) sheet->dm.dmCopies = static_cast<SHORT>(copies);
    if (sheet->device) {
      // The DEVMODE fields are 16 bits wide, while a REG_DWORD value needs four bytes to point at.
      DWORD collate = static_cast<DWORD>(sheet->dm.dmCollate), count = static_cast<DWORD>(sheet->dm.dmCopies);
      // SetPrinterDataW takes a non-const name, hence strings with writable data instead of
      // literals.
      std::u16string a = u"TestCollate", b = u"TestCopies";
      SetPrinterDataW(sheet->printer, a.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&collate), sizeof collate);
      SetPrinterDataW(sheet->printer, b.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&count), sizeof count);
    }
    Answer(page, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

// The Sheet travels in the page's lParam, which the page procedure picks up at WM_INITDIALOG. It
// must outlive the pages, so it is deleted only at the destroy reason.
void AddPage(PROPSHEETUI_INFO* info, WORD templateId, UINT title, DLGPROC proc, Sheet* sheet) {
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof p;
  p.dwFlags = PSP_USETITLE;
  p.hInstance = g_module;
  p.pszTemplate = MAKEINTRESOURCE(templateId);
  p.pszTitle = MAKEINTRESOURCE(title);
  p.pfnDlgProc = proc;
  p.lParam = reinterpret_cast<LPARAM>(sheet);
  info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&p), 0);
}

// The common part of both sheets' callbacks; init adds the pages and
// destroy hands the result back.
LONG SheetCallback(PROPSHEETUI_INFO* info, LPARAM lParam, bool device) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto* sheet = new Sheet;
      sheet->device = device;
      if (device) {
        auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
        sheet->printer = header->hPrinter;
        sheet->readOnly = (header->Flags & DPS_NOPERMISSION) != 0;
        sheet->dm = Defaults(header->pszPrinterName);
        AddPage(info, 102, 7002, FinishingPage, sheet);
      } else {
        auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
        // The whole structure is copied, so an input of any other dmSize is replaced by the
        // defaults, as is a null one.
        sheet->dm = header->pdmIn && header->pdmIn->dmSize == sizeof(DEVMODEW) ? *header->pdmIn
                                                                                : Defaults(header->pszPrinterName);
        AddPage(info, 101, 7001, PaperPage, sheet);
        AddPage(info, 102, 7002, FinishingPage, sheet);
      }
      info->UserData = reinterpret_cast<ULONG_PTR>(sheet);
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      // Static because the caller reads pTitle after this function has returned.
      static std::u16string title;
      title = Text(7003);
      reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam)->pTitle = title.data();
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: {
      auto* sheet = reinterpret_cast<Sheet*>(info->UserData);
      // A non-zero lParam counts as OK. The device sheet is left out because its lParamInit is a
      // DEVICEPROPERTYHEADER, without an output DEVMODE; its values were already written by
      // FinishingPage.
      if (sheet && lParam && !device) {
        auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
        if (header->pdmOut) *header->pdmOut = sheet->dm;
      }
      // The result goes up to whoever runs the sheet.
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, lParam ? CPSUI_OK : CPSUI_CANCEL);
      // Comes after the DEVMODE has been copied out. Clearing UserData then makes a repeated
      // destroy find null instead of a freed sheet.
      delete sheet;
      info->UserData = 0;
      return 1;
    }
    // Receives what a sheet below passed up with CPSFUNC_SET_RESULT and keeps it as this level's
    // result.
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
      return 1;
    default: return 1;
  }
}

}  // namespace

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  // Text and AddPage look up strings and dialog templates in this module.
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

// Without a PROPSHEETUI_INFO, the spooler's road without a sheet: the size
// of the DEVMODE, or the DEVMODE itself (the input one, else defaults).
KVDL_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info) return SheetCallback(info, lParam, false);
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
  if (!header) return -1;
  // A size query, answered both in cbOut and as the return value.
  if (header->fMode == 0 || !header->pdmOut) {
    header->cbOut = sizeof(DEVMODEW);
    return sizeof(DEVMODEW);
  }
  // Used only if fMode has DM_IN_BUFFER and dmSize matches; the road with a sheet does not look at
  // that flag.
  const DEVMODEW* in = header->pdmIn;
  *header->pdmOut = in && (header->fMode & DM_IN_BUFFER) && in->dmSize == sizeof(DEVMODEW)
                        ? *in
                        : Defaults(header->pszPrinterName);
  return 1;
}

KVDL_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info) return -1;
  return SheetCallback(info, lParam, true);
}

KVDL_EXPORT LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                       DEVMODEW* pdmInput, DWORD fMode) {
  if (fMode == 0 || !pdmOutput) return sizeof(DEVMODEW);
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, hPrinter, pDeviceName, pdmInput, pdmOutput, sizeof(DEVMODEW), fMode};
  // Without a prompt, the null info selects the road without a sheet, whose positive answer
  // becomes IDOK.
  if (!(fMode & DM_IN_PROMPT)) return DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)) > 0 ? IDOK : -1;
  HMODULE compstui = LoadLibraryW(u"compstui.dll");
  auto run = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(compstui, "CommonPropertySheetUIW"));
  if (!run) return -1;
  DWORD result = 0;
  // The header reaches SheetCallback as lParamInit, so an accepted sheet writes straight into
  // pdmOutput. The result is the value set at the destroy reason.
  LONG rc = run(hWnd, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result);
  FreeLibrary(compstui);
  if (rc < 0) return rc;
  return result == static_cast<DWORD>(CPSUI_OK) ? IDOK : IDCANCEL;
}
