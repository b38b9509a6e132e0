// The terminal-server modes the settings API answers for.
#include "api_terminal_server.h"

#include "code64/settings/context/derived_items.h"

int ApiIsTerminalServer(SettingsContext* ctx) { return CtxGetTSE(ctx) != 0 ? 1 : 0; }

int ApiIsRestrictedTerminalUser(SettingsContext* ctx) {
  return ApiIsTerminalServer(ctx) != 0 && CtxGetAdmin(ctx) == 0 ? 1 : 0;
}
