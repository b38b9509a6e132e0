// The printer data and registry values that installation writes (the names
// of the driver's files and of the printer), and the small readers that go
// with them. Writers answer 1 or 0; a failed write of one value is left to
// the caller.
#pragma once
#include <cstdint>
#include <string_view>

#include "code64/settings/context/settings_context.h"

// Caller buffers of the readers, in characters (the printer name in 522
// bytes, "ClientName" in 520).
inline constexpr int kInstPrinterNameChars = 261;
inline constexpr int kInstClientNameChars = 260;

// "SPLUserModePrinterDriver" and "DriverIniFileName" (each without its
// terminator; a name the driver constants lack counts as written): 1 when
// both were written. "DriverGRFileName" and "DriverEDFileName" follow
// whatever their outcome.
int InstWriteDriverPrinterData(HANDLE printer, SettingsContext* ctx);
int InstWriteGrFileName(SettingsContext* ctx);
// Writes only a plain leaf: a help file whose leaf holds a separator, ".." or
// a reserved character is refused (the value later names a DLL to load).
int InstWriteHelpFileName(SettingsContext* ctx);
int InstWriteEdFileName(SettingsContext* ctx);
// The print-log registry defaults, then, when withFileName is nonzero,
// "LogFileName": the graphics DLL's leaf with its extension replaced by "log"
// (".log" appended to a leaf without a dot).
int InstWriteLogFileName(int withFileName, SettingsContext* ctx);
// The leaf of the driver path and of the help file of DRIVER_INFO_3 into a
// buffer of size characters: 1 when the path has a backslash and the leaf
// fits.
int InstGetDriverFileLeaf(void* unused, WCHAR* buffer, int size, SettingsContext* ctx);
int InstGetHelpFileLeaf(void* unused, WCHAR* buffer, int size, SettingsContext* ctx);
// "KVDLPrinterName" and "DriverName" from PRINTER_INFO_2.
int InstWritePrinterNameData(HANDLE printer);
int InstWriteDriverNameData(HANDLE printer);
// "KVDLPrinterName" into a buffer of kInstPrinterNameChars.
int InstReadPrinterNameData(HANDLE printer, WCHAR* buffer, SettingsContext* ctx);
// The leaf of "HelpFileName" into a buffer of sizeBytes; 0 for a null buffer,
// size 0 or a value that does not fit.
int UiReadHelpFileName(WCHAR* buffer, DWORD sizeBytes, HANDLE printer);
// 1 when "Permission" (REG_DWORD) can be written.
int UiProbeWritePermission(HANDLE printer, const void* data, DWORD sizeBytes);
int InstHasPrinterDevmode(HANDLE printer);
int InstWritePrintLogDefaults(SettingsContext* ctx);
// Creates the key under HKEY_LOCAL_MACHINE when missing and sets the value.
int RegWriteHklmValue(const WCHAR* keyPath, const WCHAR* valueName, const void* data, DWORD sizeBytes, DWORD type);
// A REG_SZ value under the driver's key.
int InstWriteDriverRegValue(const WCHAR* valueName, const WCHAR* text, DWORD sizeBytes);
// 1 when the custom-setup switch "SaveDeviceSetup" reads and begins with the
// 16-bit number 1.
int UiIsSaveDeviceSetupOn(SettingsContext* ctx);

// A printer-data text of at most chars characters with its terminator: 1
// when read; a longer value is unreadable (0). Shared by the readers here.
int InstReadPrinterText(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, int chars);

// A name that may only stand for a file of the driver directory itself: not
// empty, no separator, no "..", no drive colon, no control or reserved
// character.
bool InstIsPlainLeaf(std::u16string_view leaf);
