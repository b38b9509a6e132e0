// The remote-configuration client's calls without a client.
#include "code64/ui64/entry/remote_config.h"

int InstSetupRemoteStatus(HANDLE, SettingsContext*) { return 0; }

int RcfgClearSavedInformation(HANDLE, SettingsContext*) { return 0; }

int RcfgFetchDevMode(HANDLE, SettingsContext*, DEVMODEW*, std::uint32_t* serverType) {
  if (serverType != nullptr) *serverType = 0;
  return 0;
}
