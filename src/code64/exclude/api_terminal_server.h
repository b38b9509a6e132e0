// The terminal-server modes the settings API answers for.
#pragma once

#include "code64/settings/context/settings_context.h"

// 1 when the context runs on a terminal server.
int ApiIsTerminalServer(SettingsContext* ctx);
// 1 for a user without administrator rights on a terminal server.
int ApiIsRestrictedTerminalUser(SettingsContext* ctx);
