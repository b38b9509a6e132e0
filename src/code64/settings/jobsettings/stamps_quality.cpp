// Quality sets, stamps and the default font face.
#include "code64/settings/jobsettings/stamps_quality.h"

#include <string>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/settings/jobsettings/stored_lists.h"

namespace {

// Moves quality sets and stamps between a settings context and stored settings. A quality set is
// reached in two steps: an index becomes a key, and the printer value under that key holds the
// path of the file to load or save, while the key plus "Name" holds the display name. A stamp has
// no file path of its own here; it is a section whose name carries the index and the language
// code. The index forms of the quality calls only build the key and pass it on. Most of these
// calls return no status, so a caller that needs the outcome of a load reads the work area's
// lastIniError.
constexpr const char16_t* kQualityPrefix = u"QualityList";
constexpr const WCHAR* kQualityCountKey = u"QualityCount";
constexpr const WCHAR* kStampCountKey = u"StampCount";
constexpr const char16_t* kStampPrefix = u"Stamp";
// The offset of kdmUserPrintMacro's first quality-set value id.
constexpr std::int32_t kQualityValueIdBase = 135;

std::u16string QualityKey(std::int32_t index) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatQualityKey(key, index);
  return key;
}

// The load result is dropped here; the status stays in lastIniError.
void LoadQualityFile(SettingsContext* ctx, const WCHAR* key, std::uint32_t flags) {
  const std::u16string path = PrsReadPrinterValue(ctx, key);
  QstLoadSettings(ctx->printer, path.c_str(), flags, ctx);
}

// Guards the entry points that touch the work area; they do nothing, or return 0 or -1, without a
// context or its work area.
bool Valid(SettingsContext* ctx) { return ctx != nullptr && ctx->work != nullptr; }

}  // namespace

// ---- Quality sets ----
std::int32_t PrsGetQualityCount(SettingsContext* ctx) {
  return PrsReadCount(ctx, CtxGetPrinterName(ctx), kQualityCountKey);
}

void PrsFormatQualityKey(WCHAR* buffer, std::int32_t index) { PrsFormatKey(buffer, kQualityPrefix, index, u""); }

// The name sits beside the path as a separate printer value, so loading the file alone leaves
// wdmUserSetName unchanged.
void PrsLoadQualityName(SettingsContext* ctx, const WCHAR* key) {
  if (!Valid(ctx) || key == nullptr) return;
  const std::u16string name = PrsReadPrinterValue(ctx, (std::u16string(key) + u"Name").c_str());
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmUserSetName), name.c_str());
}

void PrsApplyQualitySet(SettingsContext* ctx, const WCHAR* key) {
  if (!Valid(ctx) || key == nullptr) return;
  LoadQualityFile(ctx, key, QstFlagQuality);
  PrsLoadQualityName(ctx, key);
}

void PrsApplyQualityIndex(SettingsContext* ctx, std::int32_t index) { PrsApplyQualitySet(ctx, QualityKey(index).c_str()); }

void PrsSaveQualitySet(SettingsContext* ctx, const WCHAR* key) {
  if (!Valid(ctx) || key == nullptr) return;
  // An installed hook takes over the whole save, including finding the path from the key.
  if (CtxSeams().qualitySaveByKey != nullptr) {
    CtxSeams().qualitySaveByKey(ctx, key);
    return;
  }
  const std::u16string path = PrsReadPrinterValue(ctx, key);
  QstSaveSettings(ctx->printer, path.c_str(), QstFlagQuality, ctx);
}

void PrsSaveQualityIndex(SettingsContext* ctx, std::int32_t index) { PrsSaveQualitySet(ctx, QualityKey(index).c_str()); }

// Unlike PrsApplyQualitySet, this reads the file whose path is derived from the stored one, first
// through QstMakeQsrPath and then by changing the extension, and it adds QstFlagLangSection to the
// load.
void PrsImportQualitySet(SettingsContext* ctx, const WCHAR* key) {
  if (!Valid(ctx) || key == nullptr) return;
  const std::u16string path = PrsReadPrinterValue(ctx, key);
  WCHAR qsr[kMaxPathChars] = {};
  WCHAR qsq[kMaxPathChars] = {};
  if (QstMakeQsrPath(qsr, path.c_str(), kMaxPathChars, ctx) != 0) QstSetQsqExtension(qsq, qsr, kMaxPathChars);
  QstLoadSettings(ctx->printer, qsq, QstFlagLangSection | QstFlagQuality, ctx);
  PrsLoadQualityName(ctx, key);
}

void PrsImportQualityIndex(SettingsContext* ctx, std::int32_t index) {
  PrsImportQualitySet(ctx, QualityKey(index).c_str());
}

// Acts only while kdmUseUserMacro is 1 and kdmUserPrintMacro selects a quality set.
void PrsApplyDevmodeQuality(SettingsContext* ctx) {
  if (!Valid(ctx) || CtxGetItemValue(ctx, item::kdmUseUserMacro) != 1) return;
  const auto macro = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmUserPrintMacro));
  const CtxLibraryHost host = CtxGetLibraryHost();
  // The extra value counts as a quality set except under the Api host; there it must pass the
  // range test like any other value.
  const bool extra = macro == kUserMacroQualityExtra && host != CtxLibraryHost::Api;
  if (!extra && (macro < kUserMacroQualityFirst || macro > kUserMacroQualityLast)) return;
  // The set index is the distance from the first quality macro, so kUserMacroQualityFirst + 2
  // gives index 2.
  const std::u16string key = QualityKey(static_cast<std::int32_t>(macro - kUserMacroQualityFirst));
  LoadQualityFile(ctx, key.c_str(), QstFlagWorkItems | QstFlagQuality);
  if ((ctx->work->workFlags & kMergeFlagQualityName) != 0 && host != CtxLibraryHost::Graphics) {
    PrsLoadQualityName(ctx, key.c_str());
  }
}

// Returns 1 when the set could be read. Values are all 0 after a failed load, but stay untouched
// when the arguments are rejected. A count of 0 only tests whether the set loads.
int PrsPeekQualitySet(SettingsContext* ctx, std::int32_t index, const std::uint16_t* itemIds, std::int32_t count,
                      std::uint32_t* values) {
  if (!Valid(ctx) || itemIds == nullptr || values == nullptr || count < 0) return 0;
  // Import the set on an undo level, read the items, put the context back.
  PrsPushUndo(ctx);
  PrsImportQualityIndex(ctx, index);
  // The import returns nothing, so the status must be taken from lastIniError, before the undo
  // level is popped.
  const bool read = ctx->work->lastIniError == static_cast<std::uint32_t>(QstStatus::Ok);
  for (std::int32_t i = 0; i < count; ++i) {
    values[i] = read ? static_cast<std::uint32_t>(CtxGetItemValue(ctx, itemIds[i])) : 0;
  }
  // Runs after a failed load too, so each push has its pop; the items must be read before this
  // point.
  PrsPopUndo(ctx, 1);
  return read ? 1 : 0;
}

// Works from the value id, not the value: id 135 gives index 0 and id 138 gives 3. Returns -1 when
// no user macro is in use.
std::int32_t PrsCurrentQualityIndex(SettingsContext* ctx) {
  if (!Valid(ctx) || CtxGetItemValue(ctx, item::kdmUseUserMacro) != 1) return -1;
  return static_cast<std::int32_t>(CtxGetItemValueId(ctx, item::kdmUserPrintMacro)) - kQualityValueIdBase;
}

// ---- Stamps ----
std::int32_t PrsGetStampCount(SettingsContext* ctx) {
  return PrsReadCount(ctx, CtxGetLanguageSection(ctx), kStampCountKey);
}

void PrsSetStampCount(SettingsContext* ctx, std::int32_t count) {
  PrsWriteCount(ctx, CtxGetLanguageSection(ctx), kStampCountKey, count);
}

void PrsFormatStampSection(WCHAR* buffer, std::int32_t index, SettingsContext* ctx) {
  PrsFormatKey(buffer, kStampPrefix, index, CtxGetLanguageCode(ctx));
}

void PrsLoadStampSection(SettingsContext* ctx, const WCHAR* section) {
  if (Valid(ctx)) PrsTransferSection(ctx, section, QstFlagStamp | QstFlagRead);
}

void PrsLoadStamp(SettingsContext* ctx, std::int32_t index) {
  if (!Valid(ctx)) return;
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatStampSection(section, index, ctx);
  PrsLoadStampSection(ctx, section);
  // Set after the transfer, so the id names the requested stamp whatever the section held.
  CtxSetItemValueId(ctx, item::kdmWmID, static_cast<std::uint64_t>(index));
}

int PrsSaveStampSection(SettingsContext* ctx, const WCHAR* section) {
  if (!Valid(ctx)) return 0;
  const int written = PrsTransferSection(ctx, section, QstFlagStamp | QstFlagWrite);
  // Runs whether or not the write succeeded; the caller gets the result of the transfer.
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
  return written;
}

int PrsSaveStamp(SettingsContext* ctx, std::int32_t index) {
  if (!Valid(ctx) || index < 0) return 0;
  // The count and the section change together under the named mutex.
  EnvDriverMutexScope lock(ctx);
  // The count only grows: with 3 stamps, saving index 5 makes it 6, while saving index 1 leaves it
  // at 3. The unlisted index is stored without being counted.
  if (index != kUnlistedStampIndex && index >= PrsGetStampCount(ctx)) PrsSetStampCount(ctx, index + 1);
  CtxSetItemValueId(ctx, item::kdmWmID, static_cast<std::uint64_t>(index));
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatStampSection(section, index, ctx);
  return PrsSaveStampSection(ctx, section);
}

// Reloads only when the stamp function is on and the stamp kind is an allowed value; otherwise the
// context keeps its present stamp items.
void PrsReloadCurrentStamp(SettingsContext* ctx) {
  if (!Valid(ctx) || CtxGetItemValueId(ctx, item::kdmFuncSelectWaterMark) == 0) return;
  const auto kind = static_cast<std::int32_t>(CtxGetItemValueId(ctx, item::kdmWmKind));
  if (TblIsValueAllowed(static_cast<std::int16_t>(item::kdmWmKind), kind) == 0) return;
  PrsLoadStamp(ctx, static_cast<std::int32_t>(CtxGetItemValueId(ctx, item::kdmWmID)));
}

std::int32_t PrsCurrentStampIndex(SettingsContext* ctx) {
  if (!Valid(ctx) || CtxGetItemValue(ctx, item::kdmFuncSelectWaterMark) == 0) return -1;
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmWmID));
}

// Returns 0 for other commands and 1 for the store command, even when nothing was saved.
std::uint32_t UcfStampsOnCommand(SettingsContext* ctx, std::uint16_t code, void*) {
  if (code != UcfCmdStoreStamp) return 0;
  if (CtxGetItemValueId(ctx, item::kdmFuncSelectWaterMark) != 0) {
    const auto index = static_cast<std::int32_t>(CtxGetItemValueId(ctx, item::kdmWmID));
    // Only an already counted stamp is rewritten, so this command never adds one: with a count of
    // 3, id 2 is saved and id 3 is ignored.
    if (index < PrsGetStampCount(ctx)) PrsSaveStamp(ctx, index);
  }
  return 1;
}

