// What the context needs to know of its printer from the spooler: the
// PRINTER_INFO_2 record, the facts the work area keeps of it, and the
// driver directory.
#pragma once
#include "code64/settings/context/settings_context.h"
#include "platform/spooler.h"

// The printer's PRINTER_INFO_2 in one zero-filled block (MemAllocZero) that
// the caller frees with MemFree, or null.
PRINTER_INFO_2W* CtxFetchPrinterInfo2(HANDLE printer);
// Fills the work area's printer facts that are still unknown or empty:
// server kind, printer name, driver name, attributes.
void CtxFillPrinterFacts(SettingsContext* ctx, const PRINTER_INFO_2W* info);
// The folder of the printer driver's file, ending in a backslash; 0 when the
// driver information cannot be had or the folder does not fit cap characters.
int CtxQueryDriverDir(HANDLE printer, WCHAR* buf, int cap);
