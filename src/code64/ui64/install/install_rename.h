// A local printer renamed since its settings were stored: the settings kept
// under the old name are carried to the new one.
#pragma once
#include "code64/settings/context/settings_context.h"

// Longest printer section of the flag file that is carried to a new name; a
// longer one is left behind rather than copied truncated.
inline constexpr int kRenamedFlagSectionChars = 30720;

// Not for a remote printer, one with "ClientName" or one the remote
// configuration reports as a configured server. When "KVDLPrinterName"
// cannot be read or differs from the printer's name: the job-merge keys'
// defaults, the old name's flag-file section under the new name, the driver
// default settings file, the repaired lists and the stored installation
// defaults, all in the machine settings ini; then the stamps and the name
// data. 1 handled, 0 not renamed or not handled.
int InstHandleRenamedPrinter(SettingsContext* ctx);
