// The installation check's connection and client steps: a connection used
// for the first time, and a client whose connection shares its settings
// folder with the print server ("_KVDLDirectoryClient"), upgraded when the
// driver's settings version changes. InstEnsureInstalled (install_tests.h)
// runs them.
#pragma once
#include "platform/spooler/spooler.h"

// "BatchInstallDone" and "DrvInstVersion" of the machine settings ini's
// printer section: on a connection installed before, a driver of another
// version imports its files again; one never installed is installed (kind
// 7) or, in terminal-server mode, only marked. 1, 0 when a step failed.
int InstConnectionFirstUse(HANDLE printer, const WCHAR* printerName);
// A remote printer whose "_KVDLDirectoryClient" names a usable local folder
// gets its settings there upgraded; 1 also when there is nothing to do, 0
// when the value cannot be resolved or the upgrade fails.
int InstCheckClientVersion(HANDLE printer, const PRINTER_INFO_2W* info);
// The "QstVersion" of the machine settings ini's printer section against
// the driver's: an older step imports the driver files and refreshes the
// lists, the same version only a changed "DrvInstVersion" imports, another
// family (or none) installs the connection again (kind 2). "QstVersion" and
// "DrvInstVersion" are written back unless nothing was done. 1/0.
int InstUpgradeClientSettings(HANDLE printer, const WCHAR* iniPath, const WCHAR* section);
