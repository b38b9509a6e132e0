// The device-query steps of the sheets. Two flags per printer say whether its
// stored settings came from asking the device (BidiFlag) and whether the
// device's default trays were taken into the job settings (BidiExFlag). A
// local printer keeps them in its section of QX44L757.ini when that section
// has the key; otherwise, and always for a remote printer, they are printer
// data. UiFlagHome decides that once per call for every reader and writer.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// Progress and failure texts of the device query.
inline constexpr std::uint16_t kQueryProgressText = 7001;
inline constexpr std::uint16_t kQueryFailedText = 7002;
// Hook events: run the device query (record {window, answer}) and ask whether
// a query is wanted (24-byte record, answer in the first 32 bits).
inline constexpr std::uint32_t kEventDeviceQuery = 17;
inline constexpr std::uint32_t kEventQueryWanted = 65;

enum class FlagHome : std::uint8_t { PrinterData = 0, Ini = 1 };
// Where the flag named key (BidiFlag or BidiExFlag) of the context's printer
// lives.
FlagHome UiFlagHome(SettingsContext* ctx, const WCHAR* key);

// ---- Printer data and the flag file ----
int PrnReadBidiExFlag(HANDLE printer, std::uint32_t* out);
int PrnWriteBidiExFlag(HANDLE printer, std::uint32_t value);
int PrnIsBidiExFlagOn(HANDLE printer);
int PrnReadBidiFunc(HANDLE printer, BYTE* out);
int BidiIsIniExFlagPresent(SettingsContext* ctx);
int BidiIsIniExFlagOn(SettingsContext* ctx);
// BidiFlag where it lives.
int UiIsDeviceQueryFlagOn(SettingsContext* ctx);

// ---- The steps ----
int UiIsBidiExDone(SettingsContext* ctx);
void UiSetBidiExDone(SettingsContext* ctx);
void UiApplyDeviceDefaultTrays(SettingsContext* ctx);
int UiDeviceQueryAtSheetStart(SettingsContext* ctx, HWND window);
int UiQueryDevice(SettingsContext* ctx, HWND window);
HWND UiShowQueryProgress(SettingsContext* ctx, HWND window);
void UiCloseQueryProgress(HWND window, HWND box);
void UiShowQueryError(SettingsContext* ctx, HWND window);
std::int32_t UiSendDeviceQueryEvent(SettingsContext* ctx, HWND window);
std::int32_t UiAskDeviceQueryWanted(SettingsContext* ctx);
