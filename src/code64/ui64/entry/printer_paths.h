// Names and paths from a printer handle into the caller's buffers (size
// characters): the printer's and driver's names, the settings and driver
// ini paths, files in the driver directory.
#pragma once
#include "code64/settings/context/settings_context.h"
#include "platform/spooler/spooler.h"

// The printer's name, copied only when shorter than size; 1 when copied.
int UiGetPrinterName(HANDLE printer, WCHAR* buffer, int size);
int UiGetPrinterNameOf(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);
// The driver name; the driver constants' fallback name when empty.
int UiGetPrinterDriverName(HANDLE printer, WCHAR* buffer, int size);
// Per-user (mode 1) or machine settings ini path; 0 when unknown.
int UiGetSettingsIniPathOf(WCHAR* buffer, int size, int mode, HANDLE printer, const PRINTER_INFO_2W* info);
// The driver-directory ini: as it is when absolute, else in the driver
// directory; 1 when it fits.
int UiGetDriverIniPath(HANDLE printer, WCHAR* buffer, int size);
// Driver directory + installer ini name, kept in the UI record.
const WCHAR* UiGetInstallerIniPath(SettingsContext* ctx);
// Driver directory + name into a buffer of 260 characters; 1 when it fits.
int UiMakeDriverFilePath(HANDLE printer, WCHAR* buffer, const WCHAR* name);
// The driver directory with a trailing backslash (the system's driver
// folder when the driver information cannot be read); null for a null
// buffer, an empty text when it does not fit.
WCHAR* UiGetDriverDirectory(HANDLE printer, WCHAR* buffer, int size);
