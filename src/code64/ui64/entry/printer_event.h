// The spooler's printer events and driver upgrade: a new printer is
// installed at PRINTER_EVENT_INITIALIZE; a printer of a replaced driver gets
// the driver's file names again.
#pragma once
#include "platform/spooler/driver_upgrade.h"

// The spooler's own identity for the calling thread; the token to return
// with (null when the thread was not impersonating).
HANDLE UiRevertToPrinterSelf();
// Back to the client's identity: ImpersonatePrinterClient's answer, 0 for a
// null token.
BOOL UiImpersonateClient(HANDLE token);

// The printer initialisation of PRINTER_EVENT_INITIALIZE: nothing for a
// printer whose batch installation is done or whose KVDL.ini section waits
// with batch keys (a later conversion installs it); else a first
// installation and its stamps. FALSE when the printer cannot be opened or a
// step fails.
BOOL UiInitializePrinter(const WCHAR* printerName);

// Event 3 initialises the printer; the other events answer TRUE.
KVDL_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
// Level 1 with a DRIVER_UPGRADE_INFO_1: the driver's file names written
// again as printer data. FALSE with ERROR_INVALID_PARAMETER for another
// level, no record or a printer that cannot be opened.
KVDL_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);
