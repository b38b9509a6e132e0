// The export DrvConvertDevMode over the conversion core: besides the copy,
// the driver-default road installs a printer never set up, and the
// conversion road upgrades or installs a printer's stored settings when a
// DEVMODE of another version or driver arrives.
#pragma once
#include "code64/ui64/entry/convert_devmode.h"

// Printer access for a client-side connection (PRINTER_READ).
inline constexpr ACCESS_MASK kClientPrinterAccess = 0x20008;

// 1 when the printer opens with PRINTER_READ and its handle is a remote one.
int UiIsClientConnection(const WCHAR* printerName);

// The export: modes CDM_CONVERT, CDM_CONVERT351 and CDM_DRIVER_DEFAULT; any
// other mode is FALSE with no error set. pdmOut is written only once the
// size at pcbNeeded was accepted, and never past the driver's whole DEVMODE.
KVDL_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                   DWORD fMode);
