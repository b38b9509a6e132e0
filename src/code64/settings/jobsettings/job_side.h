// The job settings' per-context record, hung off the work area: made when a
// context is created and freed when it is destroyed.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Stored values up to this size are read through the record's transfer
// buffer; larger ones through a temporary buffer.
inline constexpr std::uint32_t kSyncTransferBytes = 1044;

// The in-memory copies of applied presets: slot i belongs to the preset key
// "PresetList<i>". A block holds the bytes of the preset and stamp items in
// item-table order; size is its length in bytes.
inline constexpr int kPresetSnapshotSlots = 16;
struct PresetSnapshot {
  BYTE* block;
  std::uint32_t size;
};

struct ChapterEntry;
// The chapter items the settings ini keeps with the list: 996 to 1009.
inline constexpr int kChapterStoredItems = 14;
struct SyncItemAnswers;
class IniWriteRoom;
struct JobSide {
  BYTE transfer[kSyncTransferBytes];
  PresetSnapshot presets[kPresetSnapshotSlots];
  // The chapter list: capacity + 1 entries, allocated on first use with the
  // capacity wdmChapterMax had then, which it keeps; null until then.
  ChapterEntry* chapters;
  std::int32_t chapterCapacity;
  std::uint32_t chaptersLoaded;     // 1 once event 12 loaded the chapter settings
  std::uint16_t chapterNumBefore;   // wdmChapterNum before the last delete or clear
  std::int32_t chapterRequestIndex; // the entry the settings API asks to delete
  // The list and its items (wdmChapterNum to wdmChapterUseTray8) as the
  // settings ini held them when this context last read or wrote them there
  // (valid once chaptersStoredKnown is 1): a save writes only what this
  // context changed since, so it never undoes another process's edit made
  // meanwhile (UcfChapterItemAsStored).
  std::uint64_t chaptersStoredDigest;
  std::uint64_t chapterItemsStored[kChapterStoredItems];
  std::uint32_t chaptersStoredKnown;
  // The modules' answers to the ini walks' item question, once the context
  // keeps them (sync_item_answers.h); null until then.
  SyncItemAnswers* itemAnswers;
  // The buffers the saves' settings-ini batches keep from one to the next
  // (ini_write_batch.h); null until the first save.
  IniWriteRoom* iniRoom;
};

// The context's record, or null (a context made without the job settings).
JobSide* JobSideOf(SettingsContext* ctx);
int JobSideCreate(SettingsContext* ctx);
void JobSideFree(SettingsContext* ctx);
