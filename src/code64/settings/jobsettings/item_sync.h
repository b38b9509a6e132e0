// Item synchronisation: the stored items of a context load from and save to
// printer data (device items) and the settings ini (job items that outlive a
// DEVMODE), with the packed groups that keep a run of bit items in one
// stored value.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Areas: the parts of the settings block; -1 all of them.
enum SyncArea : int {
  SyncAreaAll = -1,
  SyncAreaDevmode = 1,
  SyncAreaDevice = 2,
  SyncAreaWork = 3,
};

// Load modes and save flags. Mode 2 moves every row no feature module vetoes
// to settings-ini storage under its field name; mode 0x10 reads printer data
// through a device-query import record.
inline constexpr std::uint32_t kSyncModeIni = 0x2;
inline constexpr std::uint32_t kSyncModeImport = 0x10;
inline constexpr std::uint32_t kSyncSaveDeviceOnly = 0x1;
inline constexpr std::uint32_t kSyncSaveCustomFuncs = 0x4;
inline constexpr std::uint32_t kSyncSaveAll = 0x80000000u;  // unchanged items too

// Where a packed group is kept.
enum class SyncStore : int { Ini = 1, PrinterData = 2 };

// An ini section held as text instead of a file (settings files): reads
// search text from readPos; writes append "key=value" lines at length.
struct SyncSectionImage {
  char* text;
  std::uint32_t length;
  std::uint32_t capacity;
  std::uint32_t readPos;
};

// Loads every stored item into the context; 1.
int SyncOpenItems(SettingsContext* ctx);
// Kind -1: every area, then the font lists; 1: areas 3 and 1; 2: area 2,
// then the font lists; other kinds nothing. 1.
int SyncLoadItemsByKind(HANDLE printer, int kind, SettingsContext* ctx);
int SyncLoadArea(HANDLE printer, SettingsContext* ctx, int area, std::uint32_t mode);
// A failed read leaves its item as it was; 1.
int SyncLoadAreaEx(HANDLE printer, SettingsContext* ctx, int area, std::uint32_t mode, void* importRecord);
// 1 when every write succeeded; a failed write does not stop the others.
// Without kSyncSaveAll a full context saving area 2 writes only the items
// that differ from its open-time snapshot.
int SyncSaveArea(HANDLE printer, SettingsContext* ctx, int area, std::uint32_t flags);
int SyncSaveDevmodeAreas(HANDLE printer, SettingsContext* ctx);

// Single items: 1 success (an item without a key, a secret item, a path
// without a drive letter: nothing done, success), 0 failure. The ini read
// throws std::bad_alloc when its buffers cannot be had (an item that could
// not be read must not pass for an absent one).
int SyncReadPrinterItem(HANDLE printer, SettingsContext* ctx, SettingsItem* item, std::uint32_t mode,
                        void* importRecord);
int SyncReadIniItem(SettingsContext* ctx, SettingsItem* item, const WCHAR* iniPath, SyncSectionImage* image);
int SyncWriteItem(HANDLE printer, SettingsContext* ctx, SettingsItem* item, const WCHAR* iniPath);
int SyncWritePrinterItem(HANDLE printer, SettingsContext* ctx, SettingsItem* item);
int SyncWriteIniItem(HANDLE printer, SettingsContext* ctx, SettingsItem* item, const WCHAR* iniPath,
                     SyncSectionImage* image);

// Printer data "HelpFileName" into buf (size in characters, always
// terminated); 0 for a null buffer, size 0 or a failed read.
int SyncReadHelpFileName(WCHAR* buf, int size, SettingsContext* ctx);
// 1 for the text items whose present but empty ini value empties them.
int SyncIsClearableTextItem(std::uint64_t itemId);

// Device items (10001 to 10434 outside allowed-value list 5) and custom-media
// items (1495 to 1543).
int QstIsDeviceItem(const SettingsItem* item);
int QstIsCustomMediaItem(const SettingsItem* item);
// A device item, or a custom-media item while the custom-media feature is
// on: the items that describe the printer rather than a job.
int QstIsPrinterHeldItem(SettingsContext* ctx, const SettingsItem* item);

// Packed groups: the first item of the run, given the packed name and the
// kind of the whole word for the access. A missing packed value is rebuilt
// from the single values and written back. 1.
int LockLoadPackedGroup(HANDLE printer, SettingsContext* ctx, SettingsItem* first, SyncStore store,
                        std::uint32_t kind, const WCHAR* packedName, std::uint16_t firstId, std::uint16_t lastId);
int LockSavePackedGroup(HANDLE printer, SettingsContext* ctx, SettingsItem* first, SyncStore store,
                        std::uint32_t kind, const WCHAR* packedName);

// Custom media (feature bit 12): printer data "CustomMediaDataNum" (u16) and
// "CustomMediaData" (rows of {u32 quotient, u32 charset, 260-byte name}).
void PrsResetCustomMedia(SettingsContext* ctx);
int PrsLoadCustomMedia(HANDLE printer, SettingsContext* ctx);
int PrsSaveCustomMedia(HANDLE printer, SettingsContext* ctx);

// The settings core's seams of this module.
void SyncInstallSeams();
