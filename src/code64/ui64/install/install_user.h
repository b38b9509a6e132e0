// A terminal-server user's own copy of a printer's settings: made beside the
// machine's, and brought up to date when the machine's are installed again.
// The per-user settings ini is the one of the user's "_kvdl" folder in the
// profile directory; every read-modify-write of a settings ini here runs
// under the driver mutex.
#pragma once
#include "platform/spooler/spooler.h"

// Makes the user's folder and copies into it each preset's ".qsd" file and
// each quality set's ".qsq" file the machine ini's printer section lists,
// under the same leaf name. Only files of the machine settings folder are
// copied; a user's copy that is not older than the machine's file is kept.
// 1, 0 when a path or the folder cannot be had.
int InstCreateUserCopies(HANDLE printer);
// The user's copy set up anew (types 1 and 3) or, for type 2, brought to
// the machine's settings version: the language sections' "QstVersion"
// compared (either absent: nothing). Then the user's default paths and
// stamps. 1/0.
int InstUpgradeUserSettings(HANDLE printer, int type);
// The machine's "DefaultQst" and "BatchInstQst" of the printer's section
// given to the user's. A batch settings file is loaded into the user's
// settings (its settings, custom sizes and stamps), and the machine's
// preset and quality lists are carried into the user's folder: only files
// of the machine settings folder, entries that cannot be carried left out.
// 0 success, 1 when a path or the context cannot be had.
int InstCopyDefaultQstToUser(HANDLE printer, const PRINTER_INFO_2W* info);
// The per-user steps of the installation check: an old LocalAppDataLow copy
// moved, lists still pointing at the machine's files corrected, the stamps
// compared, and the user's copy made or upgraded as they say. 1, 0 when a
// step failed.
int InstCheckUserCopy(HANDLE printer, const PRINTER_INFO_2W* info);
