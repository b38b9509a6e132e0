// Client of the print-notification DLL of the driver package (QMPNInf.dll in
// the system directory): whether the printer offers job-complete and
// job-error notification, and what the user chose, mirrored into four items.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

inline constexpr const WCHAR* kPrintNotifyDll = u"QMPNInf.dll";
inline constexpr const char* kPrintNotifyCapabilityExport = "QMGetPrintNotificationCapability";
inline constexpr const char* kPrintNotifyValueExport = "QMGetPrintNotificationValue";
// The printer name goes out as ANSI text of at most this many bytes.
inline constexpr int kPrintNotifyNameBytes = 260;

using PrintNotifyCapabilityProc = std::uint32_t (*)(const char* printerName, std::uint32_t* flags);
using PrintNotifyValueProc = std::uint32_t (*)(std::uint32_t* flags);

// Bits of both flag words.
enum PrintNotifyBit : std::uint32_t {
  PrintNotifyJobComplete = 0x1,
  PrintNotifyJobError = 0x2,
};
// Flags of CtxLoadPrintNotifyFlags.
inline constexpr std::uint32_t kPrintNotifyAvailabilityOnly = 0x1;

// Items 562 and 563 := the availability (0 when the DLL cannot tell);
// unless flags bit 0, items 530 and 531 := the user's choice when the DLL
// answers it.
void CtxLoadPrintNotifyFlags(SettingsContext* ctx, std::uint32_t flags);

// Stores a value the device-query client got into an item.
void BidiStoreItemValue(std::uint32_t entryKind, std::uint16_t itemId, std::uint64_t value, SettingsContext* ctx);
