// Predicates about a printer and the operating system that installation, the
// installation check and the entry points ask, and the frame of the
// installation check. Each read that fails counts as a no (0).
#pragma once
#include <cstdint>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_context.h"
#include "platform/spooler/spooler.h"

// 1 when the printer's PRINTER_INFO_2 has no server name.
int PrnIsLocal(HANDLE printer);
// 1 when the record is given and names a server.
int PrnInfoIsRemote(const PRINTER_INFO_2W* info);
// 1 when printer data "ClientName" reads and is not empty.
int InstHasClientName(SettingsContext* ctx);
int InstHasClientName(HANDLE printer);
// 1 when the remote-configuration client reports a configured server for the
// printer; 0 while no client is available.
int InstIsServerConfigured(HANDLE printer, const WCHAR* printerName);
// 1 only for a local printer of this driver set up under another name: the
// record is given without a server name, the printer has no "ClientName", no
// server configuration, and "KVDLPrinterName" cannot be read or differs from
// the record's name without regard to case.
int InstIsRenamedPrinter(HANDLE printer, const PRINTER_INFO_2W* info);
// The printer's PRINTER_INFO_2 (freed by the caller with MemFree), and in
// *renamed whether InstIsRenamedPrinter says it was renamed; the record and
// the values the test reads come from one look at the spooler's store. Null
// (*renamed 0) when the record cannot be fetched.
MemBlock<PRINTER_INFO_2W> InstFetchRenameCheck(HANDLE printer, int* renamed);
// 1 when printer data "AdminChange" (4 bytes) reads and is nonzero; the value
// goes to *value when it reads.
int InstReadAdminChange(HANDLE printer, std::uint32_t* value);
int UiIsOsAfterXp();
int UiIsWin2000BeforeSp4();

// The installation check before an entry point works on a printer: 1 go on,
// 0 fail the entry point. Bit 0 of flags allows a connection's first-use
// step. A record fetched here is freed before the return.
int InstEnsureInstalled(HANDLE printer, std::uint32_t flags, const PRINTER_INFO_2W* info);
int InstCheckInstalled(HANDLE printer);
