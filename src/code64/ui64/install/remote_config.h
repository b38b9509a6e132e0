// The terminal-server configuration transfer through the remote-configuration
// client (QMBIDISS.dll in the system directory): on a terminal server whose
// printer is set up from a print server, the server's flag file, settings
// ini, preset and quality files, device record and DEVMODE are brought over.
// Installation transfers them, the next document-properties call imports
// them into the user's settings. Each operation loads the client, uses one
// connection at most and unloads it before it returns; without a client
// (or on a server type other than 17, 18 and 19) nothing happens.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// Printer data (4-byte values): QascomIni 1 = transferred, import pending;
// 2 = imported. The transferred settings ini's [qascom] QascomFlg follows.
inline constexpr const WCHAR* kRemoteQascomIni = u"QascomIni";
inline constexpr const WCHAR* kRemoteQascomSection = u"qascom";
inline constexpr const WCHAR* kRemoteQascomFlg = u"QascomFlg";

// Terminal-services mode and the client installed.
int RcfgIsAvailable(SettingsContext* ctx);
int RcfgIsAvailableNoCtx(HANDLE printer);

// A printer installed for the first time is set up with the client
// (RcfgSetupPrinter); 0 without a client.
int InstSetupRemoteStatus(HANDLE printer, SettingsContext* ctx);
// Status mode 0: 0; 1: already set up, 1; 2: the transfer, and on success
// QascomConnection = 1 and QascomIni = 1. The answer is the transfer's.
int RcfgSetupPrinter(SettingsContext* ctx);
// The whole transfer; 1 success (QascomFlg "1" written), 0 failure.
int RcfgTransferAll(SettingsContext* ctx);
// A connection's saved server information is cleared: 1 when the client
// cleared it and the server type was not 19.
int RcfgClearSavedInformation(HANDLE printer, SettingsContext* ctx);
// The server's DEVMODE of the printer into out (kDmTotalSize bytes; only a
// DEVMODE of exactly that size of this driver's model is copied) and the
// server's type into *serverType when given: 1 when delivered.
int RcfgFetchDevMode(HANDLE printer, SettingsContext* ctx, DEVMODEW* out, std::uint32_t* serverType);
// The transferred settings imported into the user's settings ini once: 1
// when the import ran.
int RcfgImportTransferred(SettingsContext* ctx);
// The client's server type for a printer name into *serverType when given:
// 1 when stored.
int RcfgQueryServerType(HANDLE printer, const WCHAR* printerName, BYTE* serverType);
