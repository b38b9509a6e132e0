// The document and device property sheets the spooler's common
// property-sheet UI drives: each sheet is one settings context, made at
// PROPSHEETUI_REASON_INIT, kept in the callback's UserData and committed or
// dropped at PROPSHEETUI_REASON_DESTROY; and PrinterProperties, which runs the
// device sheet for applications and older spoolers.
#pragma once

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/propsheet.h"

// The sheet's icon in the common property-sheet UI's own set.
inline constexpr ULONG_PTR kUiSheetIconId = 64082;
// PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE.
inline constexpr WORD kUiSheetHeaderFlags = 6;

// The display-language defaults of QX44L754.ini: "KvdlInstDone" 1 sets the
// display language from "DispLang", 0 applies the pending defaults.
void UiApplyDisplayLanguageDefaults(SettingsContext* ctx);

// The document sheet's reasons (info is not null; lParamInit is the
// DOCUMENTPROPERTYHEADER).
LONG UiDocumentSheet(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG UiDrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
// The device sheet through the common UI, without permission when printer
// data cannot be written; TRUE when the sheet's result is not 0.
BOOL UiPrinterProperties(HWND hWnd, HANDLE hPrinter);

KVDL_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
KVDL_EXPORT BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);
