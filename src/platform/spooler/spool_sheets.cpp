// The property sheets the spooler shows through a printer's interface DLL:
// DocumentPropertiesW calls DrvDocumentPropertySheets, PrinterProperties
// calls DrvDevicePropertySheets. Without a prompt the driver's function is
// called directly with no PROPSHEETUI_INFO; with one, the spooler runs the
// common property-sheet UI (compstui.dll) with a function of its own, which
// adds the driver's function below it (CPSFUNC_ADD_PFNPROPSHEETUI) and takes
// the result the driver passes up with CPSFUNC_SET_RESULT. The older driver
// exports (DrvDocumentProperties, PrinterProperties) are not called here:
// applications and older spoolers call them directly.
#include "platform/modules/modules.h"
#include "platform/spooler/spool_handles.h"
#include "platform/text/text.h"
#include "platform/ui/propsheet.h"

namespace plat::spool {
namespace {

// What the spooler's own sheet function works with.
struct SheetRoad {
  PFNPROPSHEETUI driver = nullptr;  // DrvDocumentPropertySheets or DrvDevicePropertySheets
  LPARAM header = 0;                // its DOCUMENTPROPERTYHEADER or DEVICEPROPERTYHEADER
  std::u16string title;             // the sheet's title, made from the printer's name
  WORD titleFlags = 0;
};

// The spooler's function at the top of the sheet: INIT adds the driver's
// group, GET_INFO_HEADER titles the sheet after the printer ("<printer>
// Printing Preferences", "<printer> Properties"), SET_RESULT keeps
// the result that reached it.
LONG SpoolerSheet(PROPSHEETUI_INFO* info, LPARAM lParam) {
  auto* road = reinterpret_cast<SheetRoad*>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUI,
                                   reinterpret_cast<LPARAM>(road->driver), road->header)
                 ? 1
                 : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      header->pTitle = road->title.data();
      header->Flags = road->titleFlags;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY: return 1;
    default: return -1;
  }
}

// Runs the common property-sheet UI over the driver's function; the result
// the driver passed up (CPSUI_OK when its settings were taken), or -1 when
// the sheet could not run.
LONG RunSheet(HWND owner, SheetRoad& road) {
  HMODULE compstui = LoadLibraryW(u"compstui.dll");
  auto run = compstui ? reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(compstui, "CommonPropertySheetUIW"))
                      : nullptr;
  LONG rc = -1;
  DWORD result = 0;
  if (run) rc = run(owner, SpoolerSheet, reinterpret_cast<LPARAM>(&road), &result);
  DWORD err = GetLastError();
  if (compstui) FreeLibrary(compstui);
  SetLastError(err);
  if (rc < 0) return -1;
  return static_cast<LONG>(result);
}

// The driver's sheet function of a printer, loaded with its DLL; null with
// ERROR_NOT_SUPPORTED when the DLL lacks it.
PFNPROPSHEETUI SheetFunction(const std::u16string& printer, const char* name, HMODULE* module) {
  auto fn = reinterpret_cast<PFNPROPSHEETUI>(ConfigExport(printer, name, module));
  if (!fn && GetLastError() == ERROR_PROC_NOT_FOUND) SetLastError(ERROR_NOT_SUPPORTED);
  return fn;
}

}  // namespace
}  // namespace plat::spool

using namespace plat::spool;

// fMode 0 answers the size of the driver's DEVMODE; DM_IN_PROMPT shows the
// sheet and answers IDOK or IDCANCEL; otherwise IDOK once the driver has
// done what fMode asks. Failures answer a negative value.
extern "C" LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                                    DEVMODEW* pDevModeInput, DWORD fMode) {
  HANDLE own = nullptr;
  std::u16string name;
  if (hPrinter) {
    auto h = PrinterFromHandle(hPrinter);
    if (!h) return -1;
    name = h->name;
  } else {
    if (!pDeviceName || !OpenPrinterW(pDeviceName, &own, nullptr)) {
      if (!pDeviceName) SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    hPrinter = own;
    name = pDeviceName;
  }
  HMODULE m = nullptr;
  PFNPROPSHEETUI fn = SheetFunction(name, "DrvDocumentPropertySheets", &m);
  LONG rc = -1;
  if (fn) {
    // The size first, as the driver answers it with fMode 0 and no output.
    std::u16string device = pDeviceName ? std::u16string(pDeviceName) : name;
    DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, hPrinter, device.data(), nullptr, nullptr, 0, 0};
    rc = fn(nullptr, reinterpret_cast<LPARAM>(&header));
    if (fMode != 0 && rc > 0) {
      header.pdmIn = (fMode & DM_IN_BUFFER) ? pDevModeInput : nullptr;
      header.pdmOut = (fMode & DM_OUT_BUFFER) ? pDevModeOutput : nullptr;
      header.cbOut = static_cast<DWORD>(rc);
      header.fMode = fMode;
      if (fMode & DM_IN_PROMPT) {
        // The document sheet is the printer's printing preferences.
        SheetRoad road{fn, reinterpret_cast<LPARAM>(&header), name + u" Printing Preferences", PSUIHDRF_EXACT_PTITLE};
        LONG result = RunSheet(hWnd, road);
        rc = result < 0 ? -1 : result == CPSUI_OK ? IDOK : IDCANCEL;
      } else {
        rc = fn(nullptr, reinterpret_cast<LPARAM>(&header)) > 0 ? IDOK : -1;
      }
    }
    DWORD err = GetLastError();
    FreeLibrary(m);
    SetLastError(err);
  }
  if (own) {
    DWORD err = GetLastError();
    ClosePrinter(own);
    SetLastError(err);
  }
  return rc;
}

// Shows the device sheet; TRUE when the driver passed up CPSUI_OK. A handle
// without the right to administer the printer shows it without permission.
BOOL plat::SpoolPrinterProperties(HWND hWnd, HANDLE hPrinter) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  HMODULE m = nullptr;
  PFNPROPSHEETUI fn = SheetFunction(h->name, "DrvDevicePropertySheets", &m);
  if (!fn) return FALSE;
  std::u16string name = h->name;
  WORD flags = (h->granted & PRINTER_ACCESS_ADMINISTER) ? 0 : DPS_NOPERMISSION;
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), flags, hPrinter, name.data()};
  SheetRoad road{fn, reinterpret_cast<LPARAM>(&header), name, PSUIHDRF_PROPTITLE};
  LONG result = RunSheet(hWnd, road);
  DWORD err = GetLastError();
  FreeLibrary(m);
  SetLastError(err);
  return result == CPSUI_OK;
}

extern "C" BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) { return plat::SpoolPrinterProperties(hWnd, hPrinter); }
