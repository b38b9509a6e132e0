// The remote-configuration client of the terminal-server configuration
// transfer, as installation and the driver-default DEVMODE road call it.
// Without a client every call answers as a missing client does: nothing
// done (0), no DEVMODE delivered.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// A printer installed for the first time is set up with the client.
int InstSetupRemoteStatus(HANDLE printer, SettingsContext* ctx);
// A connection's saved server information is cleared.
int RcfgClearSavedInformation(HANDLE printer, SettingsContext* ctx);
// The server's DEVMODE of the printer into out (kDmTotalSize bytes) and the
// server's type into *serverType: 1 when delivered.
int RcfgFetchDevMode(HANDLE printer, SettingsContext* ctx, DEVMODEW* out, std::uint32_t* serverType);
