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
#include "code64/settings/jobsettings/item_sync.h"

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

// Sections of the device-item file and the UI's preset items, and the
// device-item file of the machine settings folder.
inline constexpr const WCHAR* kQstPrnSection = u"KVDLPrnSection";
inline constexpr const WCHAR* kQstQsdSection = u"KVDLQsdSection";
inline constexpr const WCHAR* kQstDeviceItemFile = u"QX44L759.txt";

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

// The header of a section: QstVersion, and unless versionOnly QstMachine,
// QstLanguage and QstOSKind, into the image when given, else into the file.
// 0 when it could not be written.
int QstWriteHeader(const WCHAR* path, SyncSectionImage* image, SettingsContext* ctx, const WCHAR* section,
                   int versionOnly);
// Checks (reading) or writes (writing) the header of a transfer with these
// flags; reads use sectionText when given, else the file. 1 accepted, 0
// mismatch. A file of an older step of the driver's family is converted up
// to the driver's version: at once, or, when convertFrom is given, by the
// caller after it has read the items (*convertFrom: the file's version, 0
// for no conversion).
int QstCheckHeader(const WCHAR* path, const WCHAR* section, std::uint32_t flags, SettingsContext* ctx,
                   const char* sectionText, SyncSectionImage* image, int sameMajor,
                   std::uint32_t* convertFrom = nullptr);
// 1 when both versions lie in the same hundred.
int QstIsSameMajorVersion(std::uint32_t a, std::uint32_t b);
// 1 when every administrator-locked option of the section (read from
// sectionText when given, else the file) matches the context.
int QstCheckOptionsMatch(SettingsContext* ctx, const WCHAR* path, const WCHAR* section, std::uint32_t flags,
                         const char* sectionText = nullptr);
// What plain and preset saves load into the context before its items are
// written: the custom sizes of the current papers, the current stamp and
// quality set, the chapter settings, and the public DEVMODE fields brought
// up to date.
void QstCompleteForSave(SettingsContext* ctx);
// The custom-media guard of a save (custom media is a feature of other
// builds): while a plain or shared-section save runs, each of the seven media
// items that holds a custom-media code (1025 to 1040) is saved as its value
// id 1 and gets its value back afterwards.
struct QstMediaGuardRow {
  std::uint32_t saved;
  std::uint32_t replaced;
  std::uint16_t item;
  std::uint32_t valueId;
};
inline constexpr int kQstMediaGuardRows = 7;
// 1 when a save of these flags guards the media items.
int QstSaveGuardsMedia(SettingsContext* ctx, std::uint32_t flags);
void QstApplyMediaGuard(SettingsContext* ctx, QstMediaGuardRow (&rows)[kQstMediaGuardRows]);
void QstUndoMediaGuard(SettingsContext* ctx, const QstMediaGuardRow (&rows)[kQstMediaGuardRows]);
// The settings core's seams of this module.
void QstInstallSeams();
