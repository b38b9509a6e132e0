// The install stamps of a printer's section of a settings ini, kept only in
// terminal-server mode: when the machine's settings were installed (and
// first installed), of which type and driver version, and when a user's own
// copy was made. Comparing them tells the installation check whether a
// user's copy is missing or behind the machine's.
#pragma once
#include <cstdint>

#include "platform/spooler/spooler.h"

// Stamp types ("DrvInstType").
enum InstStampType : int {
  InstStampInstalled = 1,  // an installation
  InstStampRecreated = 2,  // settings re-created without installation
  InstStampBatch = 3,      // a batch installation
};
// Which ini is stamped.
enum InstStampMode : int {
  InstStampMachine = 0,
  InstStampUser = 1,
  InstStampMachineFirst = 2,  // the machine's, with "DrvFirstInstTime"
};
// Results of InstCompareStamps.
enum InstStampCompare : int {
  InstStampsCurrent = 0,
  InstStampsUserMissing = 1,  // the user's copy is missing or older than the first installation
  InstStampsReinstalled = 2,  // the machine was installed again after the user's copy
  InstStampsAdminChanged = 3, // as 2, and the administrator changed settings
};

// The local time as 14 digits into a buffer of at least 15 characters.
void InstFormatStampTime(WCHAR* buffer);
// Writes "DrvInstTime", with mode 2 "DrvFirstInstTime", "DrvInstType" and
// "DrvInstVersion" under the driver mutex. 1 at once outside
// terminal-server mode; 1 when every key was written, else 0.
int InstWriteStamps(HANDLE printer, int type, int mode);
// The user's copy against the machine's stamps (InstStampCompare) into
// *result. A stamp counts by its first 14 characters when they are digits,
// as empty otherwise; the record is fetched when none is given. 1, 0 when a path or
// the printer's name cannot be had.
int InstCompareStamps(HANDLE printer, int* result, const PRINTER_INFO_2W* info);
