// The document properties of an application's DEVMODE without a window:
// DrvDocumentProperties, DrvAdvancedDocumentProperties and
// DrvDocumentPropertySheets without a PROPSHEETUI_INFO. The block repair and
// the environment stamps are the steps the property sheets share.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/propsheet.h"

// The driver's whole DEVMODE, the answer of every size request.
inline constexpr LONG kUiDevmodeSize = 1236;
// The mode DrvAdvancedDocumentProperties runs: DM_COPY | DM_PROMPT | DM_ADVANCED.
inline constexpr DWORD kUiAdvancedMode = 0x16;

// Which entry stamps the environment bytes.
enum class UiStampRoad { DocumentSheet, NoWindow, DeviceSheet };

// The bytes the document roads write again after a merge, which may replace
// them: the companion tools' and the user code's.
struct UiStampedBytes {
  BYTE jbInstalled;
  BYTE vlInstalled;
  BYTE userCodeGet;
};

// A freshly opened context's settings block made whole and current: the
// driver defaults when its sizes are not the driver's, the version step when
// it is an older version of the same model.
void UiRepairSettingsBlock(SettingsContext* ctx);
// The private environment bytes of the context's DEVMODE before an incoming
// DEVMODE is merged; the rights bytes come from the live tests. Answers the
// bytes to write again after the merge. The device sheet passes
// DM_NOPERMISSION in fMode when its header has DPS_NOPERMISSION.
UiStampedBytes UiStampEnvironment(SettingsContext* ctx, HANDLE printer, DWORD fMode, UiStampRoad road);
void UiRestoreStampedBytes(SettingsContext* ctx, const UiStampedBytes& bytes);
// The caller's DEVMODE (or none) merged with flags, read within its own sizes
// and never past the driver's whole DEVMODE; 0 when it is no DEVMODE or the
// merge failed.
int UiMergeCallerDevmode(SettingsContext* ctx, const DEVMODEW* in, std::uint32_t flags);

// The road without a window: 1 done, -1 failed (an output that does not fit
// the header's cbOut fails with ERROR_INSUFFICIENT_BUFFER and stays as it
// was), 1236 when there is nothing to do. info is the caller's printer record
// or null; renamed tells that the printer was set up under another name.
LONG UiDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info, int renamed);
// The runner of the older entry points: the header built, with DM_PROMPT the
// document sheet through the common UI (its result: above 0 accepted, 0
// cancelled), else the road without a window; negative when it failed. Each
// entry point maps the answer to its own return values.
LONG UiRunDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR deviceName, DEVMODEW* pdmOutput,
                             DEVMODEW* pdmInput, DWORD fMode);

// The bodies of the exports.
LONG UiDrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG UiDrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR deviceName, DEVMODEW* pdmOutput,
                             DEVMODEW* pdmInput, DWORD fMode);
LONG UiDrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR deviceName, DEVMODEW* pdmOutput,
                                     DEVMODEW* pdmInput);

KVDL_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
KVDL_EXPORT LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                       DEVMODEW* pdmInput, DWORD fMode);
KVDL_EXPORT LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                               DEVMODEW* pdmOutput, DEVMODEW* pdmInput);
