// Settings files: one ini section per printer that holds a set of items,
// each under its field name, after a small header naming the driver version,
// machine and display language that wrote it. User settings files, presets,
// quality sets, stamps, custom sizes, the administrator's default section and
// the device-item text file all use this form; these calls move items between
// a context and such a section. The status of the last transfer is kept in
// the work area's lastIniError.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Transfer flags. A plain load holds nothing but QstFlagRead and QstFlagQuiet,
// a plain save nothing but QstFlagWrite and QstFlagQuiet.
inline constexpr std::uint32_t QstFlagRead = 0x1;
inline constexpr std::uint32_t QstFlagWrite = 0x2;
inline constexpr std::uint32_t QstFlagPreset = 0x4;
inline constexpr std::uint32_t QstFlagDevice = 0x8;
inline constexpr std::uint32_t QstFlagQuality = 0x10;
inline constexpr std::uint32_t QstFlagStamp = 0x20;
inline constexpr std::uint32_t QstFlagFreeSize = 0x80;
inline constexpr std::uint32_t QstFlagAllItems = 0x100;
inline constexpr std::uint32_t QstFlagSrcFreeSize = 0x200;
inline constexpr std::uint32_t QstFlagQsdSection = 0x800;
inline constexpr std::uint32_t QstFlagWorkItems = 0x1000;
inline constexpr std::uint32_t QstFlagLangSection = 0x2000;
inline constexpr std::uint32_t QstFlagQuiet = 0x8000;
inline constexpr std::uint32_t QstFlagSharedSection = 0x10000;
inline constexpr std::uint32_t QstFlagPresetWrite = 0x20000;

// Values of lastIniError besides a platform error code of a failed rewrite.
enum class QstStatus : std::uint32_t {
  Ok = 0,
  HeaderMismatch = 1,
  Unreadable = 2,
  OptionsMismatch = 3,
};

// 1 success, 0 failure (status in lastIniError).
int QstLoadSettings(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
int QstSaveSettings(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
int QstTransferItems(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
int QstTransferLockItems(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx, std::uint16_t first,
                         std::uint16_t last);
// Moves items first..last (device flag: as device items) between the context
// and the named section; keyBuffer receives each key in turn (at least 64
// characters).
void QstTransferItemRange(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx, const WCHAR* section,
                          WCHAR* keyBuffer, std::uint16_t first, std::uint16_t last);
// 1, or 0 when its buffers cannot be allocated.
int QstTransferDeviceItems(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
int QstTransferPrnSection(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
