// The spooler's printer events and driver upgrade: a new printer is
// installed at PRINTER_EVENT_INITIALIZE; a printer of a replaced driver gets
// the driver's file names again.
#pragma once
#include "platform/spooler/driver_upgrade.h"

// The printer of a name (cut to the longest printer name) opened with the
// access asked; null when the name is null or the spooler refuses.
HANDLE UiOpenPrinterByName(const WCHAR* name, ACCESS_MASK access);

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

// A connection added (event 1): installed as the spooler (kind 2), stamped
// and marked installed; in terminal-server mode the client's own copy set
// up as the client. FALSE when the printer cannot be opened or a step fails.
BOOL UiAddConnection(const WCHAR* printerName);
// A connection removed (event 2): the job-owner library told, and the
// machine settings ini's installation marks reset. FALSE only when the
// printer cannot be opened.
BOOL UiDeleteConnection(const WCHAR* printerName);
// A printer removed (event 4): the job-owner library told.
BOOL UiDeletePrinter(const WCHAR* printerName);

// Events 1 and 3 answer their handling's result; 2, 4 and the others TRUE.
KVDL_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
// Level 1 with a DRIVER_UPGRADE_INFO_1: the driver's file names written
// again as printer data. FALSE with ERROR_INVALID_PARAMETER for another
// level, no record or a printer that cannot be opened.
KVDL_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);
