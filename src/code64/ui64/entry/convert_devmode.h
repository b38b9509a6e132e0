// The export DrvConvertDevMode and its conversion core: the size protocol, a
// copy into the caller's layout or the Windows NT 3.51 layout, and the
// request for the driver's default DEVMODE.
#pragma once
#include <cstdint>

#include "platform/spooler/devmode.h"

// The Windows NT 3.51 layout: its header and its whole size.
inline constexpr WORD kDm351SpecVersion = 0x320;
inline constexpr WORD kDm351Size = 188;
inline constexpr WORD kDm351DriverVersion = 0x350;
inline constexpr std::uint32_t kDm351TotalSize = 188 + 1016;  // 1204

// Answers of UiConvertDevModeCore.
enum UiConvertResult : int {
  UiConvertFailed = 0,         // with the error set
  UiConvertDone = 1,           // the copy is in pdmOut
  UiConvertDriverDefault = 2,  // the driver default is wanted (also every unknown mode)
};

// pcbNeeded holds the size of pdmOut on entry and the output's size on
// success (the needed size when it was too small). pdmIn is read only within
// its own dmSize + dmDriverExtra, pdmOut written only within *pcbNeeded.
int UiConvertDevModeCore(const WCHAR* printerName, const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                         DWORD fMode);

// The export: modes CDM_CONVERT, CDM_CONVERT351 and CDM_DRIVER_DEFAULT; any
// other mode is FALSE with no error set. pdmOut is written only once the
// size at pcbNeeded was accepted, and never past the driver's whole DEVMODE.
KVDL_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                   DWORD fMode);
