// The driver's exports the spooler calls when it sets a printer's DEVMODE up
// and when it replaces a driver, with their documented signatures, and the
// record DrvUpgradePrinter gets.
#pragma once
#include <cstddef>

#include "platform/spooler/devmode.h"
#include "platform/spooler/spooler.h"

// What the spooler hands DrvUpgradePrinter (level 1) for each printer of a
// replaced driver.
struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == 16 && offsetof(DRIVER_UPGRADE_INFO_1, pOldDriverDirectory) == 8);

using PFN_DrvConvertDevMode = BOOL (*)(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                       DWORD fMode);
using PFN_DrvUpgradePrinter = BOOL (*)(DWORD Level, LPBYTE pDriverUpgradeInfo);
