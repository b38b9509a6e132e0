// The preset list of the settings ini, preset snapshots and the default
// section.
#include "code64/settings/jobsettings/presets.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/undo_stack.h"

namespace {

constexpr const char16_t* kPresetPrefix = u"PresetList";
constexpr const WCHAR* kCountKey = u"Count";
constexpr const WCHAR* kKindSuffix[] = {u"", u"Name", u"Comment"};
constexpr const WCHAR* kDefaultSectionSuffix = u".DefaultSection";

// The device-item ranges the default section holds besides the printer
// section's items.
struct ItemRange {
  std::uint16_t first, last;
};
constexpr ItemRange kDefaultDeviceRanges[] = {{10001, 10434}, {1453, 1543}};

// The slot of a key ("PresetList0" to "PresetList15", compared exactly), or -1.
int SlotOfKey(const WCHAR* key) {
  if (key == nullptr) return -1;
  for (int i = 0; i < kPresetSnapshotSlots; ++i) {
    WCHAR slotKey[kStoredKeyChars] = {};
    PrsFormatPresetKey(slotKey, i, 0);
    if (std::u16string_view(key) == slotKey) return i;
  }
  return -1;
}

// The snapshot's items in table order: each gets its address and size.
template <typename Visit>
void ForEachSnapshotItem(SettingsContext* ctx, Visit&& visit) {
  if (ctx->items == nullptr || ctx->items->rows == nullptr) return;
  for (std::int16_t i = 0; i < ctx->items->count; ++i) {
    SettingsItem& item = ctx->items->rows[i];
    if ((item.flags & kPresetSnapshotItemFlags) == 0) continue;
    BYTE* addr = CtxGetItemAddress(ctx, &item);
    const std::uint32_t size = ItemTypeSize(item.type);
    if (addr != nullptr && size != 0 && !visit(item, addr, size)) return;
  }
}

std::uint32_t SnapshotSize(SettingsContext* ctx) {
  std::uint32_t size = 0;
  ForEachSnapshotItem(ctx, [&](SettingsItem&, BYTE*, std::uint32_t n) {
    size += n;
    return true;
  });
  return size;
}

void Capture(SettingsContext* ctx, PresetSnapshot& slot) {
  // The item set can grow after the first capture (stamp marks): the block
  // is sized anew whenever it no longer fits.
  const std::uint32_t size = SnapshotSize(ctx);
  if (slot.block == nullptr || slot.size != size) {
    MemFree(slot.block);
    slot.block = static_cast<BYTE*>(MemAllocZero(size != 0 ? size : 1));
    slot.size = slot.block != nullptr ? size : 0;
    if (slot.block == nullptr) return;
  }
  std::uint32_t at = 0;
  ForEachSnapshotItem(ctx, [&](SettingsItem&, BYTE* addr, std::uint32_t n) {
    std::memcpy(slot.block + at, addr, n);
    at += n;
    return true;
  });
}

void Apply(SettingsContext* ctx, const PresetSnapshot& slot) {
  std::uint32_t at = 0;
  ForEachSnapshotItem(ctx, [&](SettingsItem& item, BYTE* addr, std::uint32_t n) {
    if (at + n > slot.size) return false;
    const ValueKind kind = ItemTypeKind(item.type);
    if (IsBitKind(kind)) {
      // Only the item's own bit of the shared unit.
      const unsigned bit = static_cast<unsigned>(kind) - static_cast<unsigned>(ValueKind::FirstBit);
      const unsigned byte = bit / 8;
      if (byte < n) {
        const BYTE mask = static_cast<BYTE>(1u << (bit % 8));
        addr[byte] = static_cast<BYTE>((addr[byte] & ~mask) | (slot.block[at + byte] & mask));
      }
    } else {
      std::memcpy(addr, slot.block + at, n);
    }
    at += n;
    return true;
  });
}

void FreeSlots(JobSide* side) {
  for (PresetSnapshot& slot : side->presets) {
    MemFree(slot.block);
    slot = PresetSnapshot{};
  }
}

}  // namespace

void PrsRecheckWatermark(SettingsContext* ctx, std::int32_t stampLimit) {
  const std::uint64_t on = CtxGetItemValueId(ctx, item::kdmFuncSelectWaterMark);
  const auto index = static_cast<std::int32_t>(CtxGetItemValueId(ctx, item::kdmWmID));
  if (on != 0 && index < std::min(PrsGetStampCount(ctx), stampLimit)) {
    const std::uint64_t kind = CtxGetItemValueId(ctx, item::kdmWmKind);
    if (kind >= 1 && kind <= 3) {
      PrsLoadStamp(ctx, index);
      CtxSetItemValueId(ctx, item::kdmWmID, static_cast<std::uint64_t>(index));
    }
    return;
  }
  CtxSetItemValueId(ctx, item::kdmFuncSelectWaterMark, 0);
  CtxSetItemValueId(ctx, item::kdmWmID, 0);
}

std::int32_t PrsGetPresetCount(SettingsContext* ctx) { return PrsReadCount(ctx, CtxGetPrinterName(ctx), kCountKey); }

void PrsFormatPresetKey(WCHAR* buffer, std::int32_t index, int kind) {
  PrsFormatKey(buffer, kPresetPrefix, index, kind == 1 || kind == 2 ? kKindSuffix[kind] : kKindSuffix[0]);
}

int PrsAppendPreset(SettingsContext* ctx, const WCHAR* path, const WCHAR* name, const WCHAR* comment) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  const WCHAR* section = CtxGetPrinterName(ctx);
  const std::u16string ini = CtxGetSettingsIniPath(ctx);
  // The count is read and raised under the named mutex, so two processes
  // appending at once take two places instead of one.
  EnvDriverMutexScope lock(ctx);
  const std::int32_t n = PrsGetPresetCount(ctx);
  const WCHAR* values[] = {path, name, comment};
  // The count is raised only over a whole entry: a failed write leaves the
  // list as it was and answers 0.
  for (int kind = 0; kind < 3; ++kind) {
    WCHAR key[kStoredKeyChars] = {};
    PrsFormatPresetKey(key, n, kind);
    if (!IniWriteString(section, key, values[kind] != nullptr ? values[kind] : u"", ini.c_str())) return 0;
  }
  const int written = PrsWriteCount(ctx, section, kCountKey, n + 1);
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
  return written;
}

void PrsClearPresets(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  PrsWriteCount(ctx, CtxGetPrinterName(ctx), kCountKey, 0);
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
}

std::int32_t PrsPresetSnapshot(SettingsContext* ctx, const WCHAR* key, PresetSnapshotMode mode) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr) return 0;
  switch (mode) {
    case PresetSnapshotMode::Reset:
      for (PresetSnapshot& slot : side->presets) slot = PresetSnapshot{};
      return 0;
    case PresetSnapshotMode::Free:
      FreeSlots(side);
      return 0;
    case PresetSnapshotMode::Capture:
    case PresetSnapshotMode::Apply:
      break;
  }
  const int i = SlotOfKey(key);
  if (i < 0) return 0;
  PresetSnapshot& slot = side->presets[i];
  if (mode == PresetSnapshotMode::Capture) {
    Capture(ctx, slot);
    return 0;
  }
  if (slot.block == nullptr) return 0;
  Apply(ctx, slot);
  return 1;
}

int PrsApplyPreset(SettingsContext* ctx, const WCHAR* key) {
  if (ctx == nullptr || ctx->work == nullptr || key == nullptr) return 0;
  const bool ui = CtxGetLibraryHost() == CtxLibraryHost::Ui;
  // The property sheets apply a preset they have applied before from its
  // snapshot.
  if (ui && PrsPresetSnapshot(ctx, key, PresetSnapshotMode::Apply) != 0) {
    LockEnforceLockedValues(ctx->printer, ctx);
    return 1;
  }
  WCHAR first[kStoredKeyChars] = {};
  PrsFormatPresetKey(first, 0, 0);
  std::u16string path = PrsReadPrinterValue(ctx, key);
  CtxSetLastIniError(ctx, 0);
  if (path.empty()) path = PrsReadPrinterValue(ctx, first);
  // Whether the file is there is asked before the load, which may leave a
  // file behind when it writes what it could not read.
  const bool gone = ui && EnvIsPathGone(path.c_str()) != 0;
  QstLoadSettings(ctx->printer, path.c_str(), QstFlagPreset | QstFlagQuiet, ctx);
  // There preset 0 stands in for a preset whose file does not load (the
  // sheet tells the user; the status stays set). Only a file that is gone
  // takes its entry with it: one that is there but cannot be read now (held
  // by another program, on a share that is away) keeps the user's preset.
  if (ui && CtxGetLastIniError(ctx) != 0) {
    if (gone) {
      IniWriteString(CtxGetPrinterName(ctx), key, nullptr, CtxGetSettingsIniPath(ctx));
    }
    const std::u16string fallback = PrsReadPrinterValue(ctx, first);
    const std::uint32_t status = CtxGetLastIniError(ctx);
    QstLoadSettings(ctx->printer, fallback.c_str(), QstFlagPreset, ctx);
    CtxSetLastIniError(ctx, status);
  }
  if (ui) PrsLoadPresetTexts(ctx, key, PresetTextGap::Keep);
  PrsRecheckWatermark(ctx, kStoredListMaxCount);
  // A preset asks for settings, the administrator's locks decide them.
  LockEnforceLockedValues(ctx->printer, ctx);
  PrsPresetSnapshot(ctx, key, PresetSnapshotMode::Capture);
  SeamSendEvent(ctx, UcfEvSettingsApplied, nullptr);
  return 1;
}

void PrsLoadPresetTexts(SettingsContext* ctx, const WCHAR* key, PresetTextGap gap) {
  if (ctx == nullptr || key == nullptr) return;
  for (std::uint16_t id : {item::wdmPresetName, item::wdmPresetComment}) {
    const WCHAR* suffix = kKindSuffix[id == item::wdmPresetName ? 1 : 2];
    WCHAR text[kScratchTextChars] = {};
    IniGetString(CtxGetPrinterName(ctx), (std::u16string(key) + suffix).c_str(), u"", text, kScratchTextChars,
                 CtxGetSettingsIniPath(ctx));
    if (text[0] == 0 && gap == PresetTextGap::Keep) continue;
    if (SettingsItem* item = CtxFindItem(ctx, id)) CtxSetItemText(ctx, item, text);
  }
}

int PrsApplyPresetIndex(SettingsContext* ctx, std::int32_t index) {
  if (index < 0 || index >= kPresetSnapshotSlots) return 0;
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, index, 0);
  return PrsApplyPreset(ctx, key);
}

namespace {

std::u16string DefaultSectionName(SettingsContext* ctx) {
  return std::u16string(CtxGetPrinterName(ctx)) + kDefaultSectionSuffix;
}

int TransferDefaultSection(SettingsContext* ctx, const std::u16string& section, std::uint32_t direction) {
  if (section.size() >= static_cast<std::size_t>(kIniSectionChars)) return 0;
  const std::u16string ini = CtxGetSettingsIniPath(ctx);
  PrsTransferSection(ctx, section.c_str(), direction);
  WCHAR keyBuffer[kStoredKeyChars] = {};
  for (const ItemRange& r : kDefaultDeviceRanges) {
    QstTransferItemRange(ini.c_str(), QstFlagDevice | direction, ctx, section.c_str(), keyBuffer, r.first, r.last);
  }
  return 1;
}

}  // namespace

int PrsLoadDefaultSection(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->items == nullptr) return 0;
  const std::u16string section = DefaultSectionName(ctx);
  const WCHAR* machineKey = CtxGetItemName(ctx, item::kdmMachineID);
  if (machineKey == nullptr) return 0;
  WCHAR machine[kStoredValueChars] = {};
  IniGetString(section.c_str(), machineKey, u"", machine, kStoredValueChars, CtxGetSettingsIniPath(ctx));
  if (machine[0] == 0) return 0;
  return TransferDefaultSection(ctx, section, QstFlagRead);
}

int PrsSaveDefaultSection(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  return TransferDefaultSection(ctx, DefaultSectionName(ctx), QstFlagWrite);
}

namespace {

void PopUndoSeam(SettingsContext* ctx, int restore) { PrsPopUndo(ctx, restore); }
void PresetSnapshotsSeam(SettingsContext* ctx, int mode) {
  PrsPresetSnapshot(ctx, nullptr, mode == kPresetSnapshotsFree ? PresetSnapshotMode::Free : PresetSnapshotMode::Reset);
}

}  // namespace

void PrsInstallSeams() {
  SettingsSeams& seams = CtxSeams();
  seams.appendPreset = PrsAppendPreset;
  seams.pushUndo = PrsPushUndo;
  seams.popUndo = PopUndoSeam;
  seams.prsPresetSnapshots = PresetSnapshotsSeam;
  seams.prsCurrentQualityIndex = PrsCurrentQualityIndex;
  seams.prsSaveQualityIndex = [](SettingsContext* ctx, int index) {
    PrsSaveQualityIndex(ctx, index);
    return 1;
  };
  seams.prsPeekQualitySet = PrsPeekQualitySet;
  PrsInstallFreeSizeSeams();
}
