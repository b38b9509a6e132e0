// The installation steps of DrvConvertDevMode after the conversion core's
// copy: the driver-default road installs a printer never set up, and the
// conversion road upgrades or installs a printer's stored settings when a
// DEVMODE of another version or driver arrives.
#pragma once
#include "code64/ui64/entry/convert_devmode.h"

// Printer access for a client-side connection (PRINTER_READ).
inline constexpr ACCESS_MASK kClientPrinterAccess = 0x20008;

// 1 when the printer opens with PRINTER_READ and its handle is a remote one.
int UiIsClientConnection(const WCHAR* printerName);

// CDM_DRIVER_DEFAULT once the core accepted out's size (kDmTotalSize bytes):
// the printer's default DEVMODE, installing the printer first when it was
// never set up.
BOOL DriverDefaultRoad(const WCHAR* name, DEVMODEW* out);

// CDM_CONVERT after the core's copy of pdmIn into out: the printer's stored
// settings upgraded or installed when pdmIn is of another version or driver.
BOOL ConvertRoad(const WCHAR* name, const DEVMODEW* pdmIn, DEVMODEW* out);
