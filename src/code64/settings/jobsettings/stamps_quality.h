// Quality sets (named files holding the print-quality items, listed in the
// printer's section of the settings ini as "QualityCount" and
// "QualityList<i>" with its "Name") and stamps (watermark definitions, one
// section "Stamp<i><language>" each, counted by "StampCount" of the language
// section); the stamps module's command handler; the default font face.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The stamp index of a stamp stored without a place in the list.
inline constexpr std::int32_t kUnlistedStampIndex = 256;
// Raw kdmUserPrintMacro values that name quality set (value - 32).
inline constexpr std::uint32_t kUserMacroQualityFirst = 32;
inline constexpr std::uint32_t kUserMacroQualityLast = 39;
// The raw value the UI and graphics DLLs accept too (quality set 128).
inline constexpr std::uint32_t kUserMacroQualityExtra = 160;
// Merge-flag bit that asks the DEVMODE's quality set to bring its name.
inline constexpr std::uint32_t kMergeFlagQualityName = 0x80000;
// Face names hold at most 32 characters with the terminator.
inline constexpr int kFontFaceChars = 32;

// ---- Quality sets ----
std::int32_t PrsGetQualityCount(SettingsContext* ctx);
// "QualityList<index>" into a buffer of kStoredKeyChars characters.
void PrsFormatQualityKey(WCHAR* buffer, std::int32_t index);
// Loads the key's file (quality items), then its name into wdmUserSetName.
void PrsApplyQualitySet(SettingsContext* ctx, const WCHAR* key);
void PrsApplyQualityIndex(SettingsContext* ctx, std::int32_t index);
void PrsLoadQualityName(SettingsContext* ctx, const WCHAR* key);
// Writes the quality items into the key's file (in the UI DLL through its
// save by key, which also writes the set's name).
void PrsSaveQualitySet(SettingsContext* ctx, const WCHAR* key);
void PrsSaveQualityIndex(SettingsContext* ctx, std::int32_t index);
// Loads the ".qsq" file of the same name in the settings directory (its
// language section), then the name.
void PrsImportQualitySet(SettingsContext* ctx, const WCHAR* key);
void PrsImportQualityIndex(SettingsContext* ctx, std::int32_t index);
// The quality set a DEVMODE names (kdmUseUserMacro 1, kdmUserPrintMacro 32
// to 39), loaded into the context at the end of a merge.
void PrsApplyDevmodeQuality(SettingsContext* ctx);
// The value id of kdmUserPrintMacro - 135 while kdmUseUserMacro is 1, else -1.
std::int32_t PrsCurrentQualityIndex(SettingsContext* ctx);
// The values quality set index gives the items, the context left as it was;
// 1 when the set was read.
int PrsPeekQualitySet(SettingsContext* ctx, std::int32_t index, const std::uint16_t* itemIds, std::int32_t count,
                      std::uint32_t* values);

// ---- Stamps ----
std::int32_t PrsGetStampCount(SettingsContext* ctx);
void PrsSetStampCount(SettingsContext* ctx, std::int32_t count);
// "Stamp<index><language code>" into a buffer of kStoredKeyChars characters.
void PrsFormatStampSection(WCHAR* buffer, std::int32_t index, SettingsContext* ctx);
void PrsLoadStampSection(SettingsContext* ctx, const WCHAR* section);
// Loads stamp index and makes it kdmWmID.
void PrsLoadStamp(SettingsContext* ctx, std::int32_t index);
// Writes the stamp items into the section and frees the preset snapshots; 1
// when the section was written.
int PrsSaveStampSection(SettingsContext* ctx, const WCHAR* section);
// Stores the current stamp as stamp index (raising StampCount to index + 1
// when it is not above it, unless index is kUnlistedStampIndex) and makes it
// kdmWmID; 1 when its section was written.
int PrsSaveStamp(SettingsContext* ctx, std::int32_t index);
// Loads the stamp of kdmWmID again while the watermark is on with a kind the
// item allows.
void PrsReloadCurrentStamp(SettingsContext* ctx);
// kdmWmID (raw) while the watermark is on, else -1.
std::int32_t PrsCurrentStampIndex(SettingsContext* ctx);
// The stamps module's command handler: command 327 stores the current stamp
// into its place in the list (when the watermark is on and kdmWmID is a
// listed stamp) and answers 1; every other command answers 0.
std::uint32_t UcfStampsOnCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);

