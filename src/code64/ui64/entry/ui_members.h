// Members of the settings library that only the UI DLL has: the private
// DEVMODE flag bytes the entry points stamp, authentication and lock tests,
// paths from a printer handle, operating-system tests, preset saves, the
// custom-size tray lookup, typed item reads and a few constant answers.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"
#include "platform/spooler/spooler.h"

// ---- Private flag bytes of the context's DEVMODE ----
int CtxGetPrintLog(SettingsContext* ctx);
int CtxGetBiDirect(SettingsContext* ctx);
int CtxGetNoPermission(SettingsContext* ctx);
int CtxGetPresentUIMode(SettingsContext* ctx);
int CtxGetUserCodeGet(SettingsContext* ctx);
void CtxSetCallSrcOff(SettingsContext* ctx);
void CtxSetBatchInstOff(SettingsContext* ctx);
void CtxSetPrintLogOn(SettingsContext* ctx);
void CtxSetNoPermissionOn(SettingsContext* ctx);
void CtxSetUserCodeGetOn(SettingsContext* ctx);
void CtxSetPropertyTypeOn(SettingsContext* ctx);
void CtxSetUserCodeDllOn(SettingsContext* ctx);
// The private part of a DEVMODE (byte 220) and its signed dmColor.
BYTE* DmGetPrivatePart(DEVMODEW* dm);
std::int16_t DmGetColor(const DEVMODEW* dm);

// ---- Authentication and locks ----
// Of the wanted bits: 1 user name set, 2 password set, 4 network key set
// (secure mode only); 0 while authentication is off.
std::uint16_t UiGetAuthFieldsMask(SettingsContext* ctx, std::uint16_t wanted);
std::uint64_t UiIsAdminLockOn(SettingsContext* ctx);

// ---- Paths from a printer handle (buffers of size characters) ----
// The printer's name, copied only when shorter than size; 1 when copied.
int UiGetPrinterName(HANDLE printer, WCHAR* buffer, int size);
int UiGetPrinterNameOf(HANDLE printer, WCHAR* buffer, int size, const PRINTER_INFO_2W* info);
// The driver name; the driver constants' fallback name when empty.
int UiGetPrinterDriverName(HANDLE printer, WCHAR* buffer, int size);
// Per-user (mode 1) or machine settings ini path; 0 when unknown.
int UiGetSettingsIniPathOf(WCHAR* buffer, int size, int mode, HANDLE printer, const PRINTER_INFO_2W* info);
// The driver-directory ini: as it is when absolute, else in the driver
// directory; 1 when it fits.
int UiGetDriverIniPath(HANDLE printer, WCHAR* buffer, int size);
// Driver directory + installer ini name, kept in the UI record.
const WCHAR* UiGetInstallerIniPath(SettingsContext* ctx);
// Driver directory + name into a buffer of 260 characters; 1 when it fits.
int UiMakeDriverFilePath(HANDLE printer, WCHAR* buffer, const WCHAR* name);
// The driver directory with a trailing backslash (the system's driver
// folder when the driver information cannot be read); null for a null
// buffer, an empty text when it does not fit.
WCHAR* UiGetDriverDirectory(HANDLE printer, WCHAR* buffer, int size);

// ---- Operating system and process ----
int UiIsWin2000Sp4();
// 1 when the process is explorer.exe of the Windows directory.
int UiIsExplorerProcess();

// ---- Presets and items ----
// Saves the settings into the file under key in the printer's section of
// the settings ini, then frees the preset snapshots.
int UiSaveSettingsToKey(SettingsContext* ctx, const WCHAR* key);
int UiSavePresetIndex(SettingsContext* ctx, std::int32_t index);
// A custom paper code's tray: mode 0 answers it, mode 1 sets dmDefaultSource
// to it and answers 1; other codes and modes answer 0 and change nothing.
std::int32_t UiGetFreeSizeTray(SettingsContext* ctx, std::int32_t paperCode, int mode);
std::uint64_t UiReadItemValue(SettingsContext* ctx, const SettingsItem* item);
// The same read on the lock-default copy of the settings block.
std::uint64_t UiReadLockDefaultItemValue(SettingsContext* ctx, const SettingsItem* item);

// ---- Constant answers ----
int UiUseAltTraySuffix();
int UiIsSlotFlagOn(int index);
int UiDialogMarksChanged(int dialogId);
int UiTestBit(std::uint32_t value, int n);
