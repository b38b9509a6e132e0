// Placeholders of the settings-file transfer: every transfer fails and moves
// nothing until the reader and writer are linked in.
#include "code64/settings/jobsettings/settings_files.h"

int QstLoadSettings(HANDLE, const WCHAR*, std::uint32_t, SettingsContext*) { return 0; }
int QstSaveSettings(HANDLE, const WCHAR*, std::uint32_t, SettingsContext*) { return 0; }
int QstTransferItems(HANDLE, const WCHAR*, std::uint32_t, SettingsContext*) { return 0; }
void QstTransferItemRange(const WCHAR*, std::uint32_t, SettingsContext*, const WCHAR*, WCHAR*, std::uint16_t,
                          std::uint16_t) {}
