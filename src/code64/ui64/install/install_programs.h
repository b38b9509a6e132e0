// The programs a driver package runs at every installation: listed in the
// "Expand File" section of the driver-directory ini, first those that work
// in the system directory ("SystemDirfiles", "SystemDir1".."SystemDirN"),
// then those that work in the driver directory ("DriverDirfiles",
// "DriverDir1".."DriverDirN"). Each is a file of the driver directory,
// started hidden and waited for before the next.
#pragma once
#include "code64/settings/context/settings_context.h"

// How long one program may run before it is ended and the next one starts:
// installation holds the spooler's thread and the driver's lock meanwhile.
inline constexpr DWORD kExpandProgramTimeoutMs = 5 * 60 * 1000;

// Runs the listed programs one after another. A value is taken only as a
// bare file name (no separator, "..", drive or reserved character) naming a
// plain file of the driver directory (not a link); it is started by its full
// path with an empty command line, never through a shell. Entries that are
// empty, refused or cannot be started are passed over; exit codes are not
// examined.
void InstRunExpandPrograms(SettingsContext* ctx);
