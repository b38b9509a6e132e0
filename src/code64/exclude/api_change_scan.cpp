// What follows a set: the model's consequences re-applied, the public
// DEVMODE re-derived, the settings re-validated, and the change scan that
// fills the changed-items bitmap against the open-time and constraint
// snapshots taken just before the set.
#include <cstring>

#include "api_caps_dispatch.h"
#include "api_choices.h"
#include "api_devmode.h"
#include "api_levels.h"
#include "api_paper_commands.h"
#include "api_resolution_form.h"
#include "api_rules.h"
#include "api_set_status.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "kvdlexc.h"
#include "platform/win32.h"

namespace {

// The dmPaperSize value that stands for a user-defined size; the measures then come from
// dmPaperWidth and dmPaperLength.
constexpr std::uint32_t kPaperUser = 256;
constexpr int kPublicSyncMode = 3;
// From this level on the changed-items bitmap has 64 bytes instead of 32. Below it, a set of
// status 35 also switches kdmUseUserMacro on.
constexpr std::int32_t kLevelLargeBitmap = 6;
constexpr std::int32_t kLevelSeparationSheets = 10;
constexpr std::int32_t kLevelRotationBit = 14;
constexpr std::uint32_t kCapsSeparationSheets = 76;

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The record
// must reach at least offset + 4 bytes, as nothing is checked here.
std::uint32_t ReadU32(const void* record, std::uint32_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, static_cast<const BYTE*>(record) + offset, sizeof v);
  return v;
}

std::uint64_t Value(SettingsContext* ctx, std::uint16_t id) { return CtxGetItemValue(ctx, id); }

// Applies the Transact rows of every model node of the setting, in the
// model's order.
void Reapply(SettingsContext* ctx, std::uint16_t setting) {
  for (const ItemNode* n = MdlFirstNode(ctx); n != nullptr; n = MdlNodeNext(n))
    if (MdlNodeItemId(n) == setting) RuleApply(n, ctx);
}

// Re-applies each setting in turn with helper set to 1 around them (0: none).
void ReapplyWith(SettingsContext* ctx, std::uint16_t helper, std::initializer_list<std::uint16_t> settings) {
  // The helper is raised while the rules run and then set to 0, not to its former value.
  if (helper != 0) CtxSetItemValue(ctx, helper, 1);
  for (std::uint16_t s : settings) Reapply(ctx, s);
  if (helper != 0) CtxSetItemValue(ctx, helper, 0);
}

// Status 10: the texts of the print method (offset 4) that its flags
// (offset 8) name.
struct MethodText {
  std::uint32_t method;
  std::uint16_t setting;
  std::uint32_t flags;
};
// A row applies when the method is equal and at least one bit of its mask is set. Method 3 with
// flags 0x11 re-applies kdmUserID (0x1) and kdmDocumentName (0x10); a mask such as 0x82 is met by
// either of its bits.
constexpr MethodText kMethodTexts[] = {
    {0, item::kdmUserID, 0x1},
    {1, item::kdmUserID, 0x1},
    {1, item::kdmJOBPassword, 0x82},
    {2, item::kdmUserID, 0x1},
    {3, item::kdmUserID, 0x1},
    {3, item::kdmStoredPassword, 0x104},
    {3, item::kdmOwnerName, 0x8},
    {3, item::kdmDocumentName, 0x10},
    {5, item::kdmMergeFileName, 0x20},
    {7, item::wdmOvlPath, 0x40},
    {8, item::kdmUserID, 0x1},
    {8, item::kdmDocumentName, 0x200},
    {9, item::kdmUserID, 0x1},
    {9, item::kdmDocumentName, 0x400},
    {9, item::kdmStoredPassword, 0x800},
    {9, item::kdmSharedPrnData, 0x4000},
    {10, item::kdmUserID, 0x1},
    {10, item::kdmDocumentName, 0x1000},
    {10, item::kdmStoredPassword, 0x2000},
    {10, item::kdmSharedPrnData, 0x4000},
};

// Status 79: the folding settings, whose nodes are applied in one walk.
constexpr std::uint16_t kFoldingSettings[] = {
    item::kdmFunc2SelectFoldingPunch, item::kdmFunc2SelectFoldingCorner, item::kdmFoldingType,
    item::kdmFoldingLongFanType,      item::kdmFoldingCustomType,        item::kdmFoldingProgramType};

// Runs after the main setting of the row has been re-applied and adds the settings that depend on
// it. Status ids without a case need nothing more.
void ReapplyExtra(SettingsContext* ctx, std::uint32_t statusId, const void* record) {
  switch (statusId) {
    case 3: ReapplyWith(ctx, item::wdmUIStart, {item::kdmMediaType}); break;
    case 10: {
      const std::uint32_t method = ReadU32(record, 4), flags = ReadU32(record, 8);
      for (const MethodText& m : kMethodTexts)
        if (m.method == method && (flags & m.flags) != 0) Reapply(ctx, m.setting);
      break;
    }
    case 11: {
      Reapply(ctx, item::kdmScaleType);
      // Read after the re-apply, since the rules may have changed the type. Type 3 then re-applies
      // both scales, type 1 the horizontal one, and other types neither.
      const std::uint64_t type = Value(ctx, item::kdmScaleType);
      if (type == 3) ReapplyWith(ctx, 0, {item::kdmScaleV, item::kdmScaleH});
      else if (type == 1) Reapply(ctx, item::kdmScaleH);
      break;
    }
    case 14: ReapplyWith(ctx, 0, {item::kdmNUPPOSTKind, item::kdmNUPType}); break;
    case 15: Reapply(ctx, item::kdmDuplexType); break;
    case 19: Reapply(ctx, item::kdmSortType); break;
    case 20: Reapply(ctx, item::kdmStapleType); break;
    case 21: Reapply(ctx, item::kdmPunchType); break;
    case 35:
      ReapplyWith(ctx, 0, {item::kdmPlaneUseCMYKMagenta, item::kdmPlaneUseCMYKYellow, item::kdmPlaneUseCMYKBlack});
      break;
    case 51: Reapply(ctx, item::kdmFoldType); break;
    case 79:
      // One walk applies the matching nodes in the model's order. A call of Reapply for each
      // setting would apply them in the order of the array instead.
      for (const ItemNode* n = MdlFirstNode(ctx); n != nullptr; n = MdlNodeNext(n)) {
        const std::uint16_t id = MdlNodeItemId(n);
        for (std::uint16_t s : kFoldingSettings)
          if (id == s) RuleApply(n, ctx);
      }
      break;
    case 262:
      // wdmCtrlWorkPrompt is 1 while these four settings are re-applied and 0 afterwards.
      ReapplyWith(ctx, item::wdmCtrlWorkPrompt,
                  {item::kdmUseUserMacro, item::kdmPrintMacro, item::kdmBalanceMacro, item::kdmUserPrintMacro});
      break;
    default: break;
  }
}

// The public DEVMODE from the settings, keeping a user-defined size.
void RederivePublic(SettingsContext* ctx, std::uint32_t statusId, const void* record) {
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx->block);
  // The paper kind and its measures are read before DmSyncPublicFields, which rewrites the public
  // fields and could lose a user-defined size.
  const bool user = Value(ctx, item::dmPaperSize) == kPaperUser;
  const std::uint64_t width = Value(ctx, item::dmPaperWidth), length = Value(ctx, item::dmPaperLength);
  DmSyncPublicFields(ctx->block, ctx, kPublicSyncMode);
  // When the set itself asks for a user-defined paper, the size in the record wins over the one
  // saved above.
  if (statusId == 7 && ReadU32(record, 4) == kPaperUser) {
    ApiSetCustomPaperFromRecord(ctx, static_cast<const BYTE*>(record));
  } else if (user && Value(ctx, item::dmPaperSize) == kPaperUser) {
    dm->dmPaperWidth = static_cast<SHORT>(width);
    dm->dmPaperLength = static_cast<SHORT>(length);
    // Marks the size as given by length and width instead of by a paper number. Fields 0x2
    // (DM_PAPERSIZE) become 0xC (DM_PAPERLENGTH 0x4 and DM_PAPERWIDTH 0x8); other bits stay.
    dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
  }
}

// ---- The change scan ----

// Whether a setting's value differs from the open-time snapshot; texts and
// buffers compare by content (their values are the fields' addresses).
bool Differs(SettingsContext* ctx, std::uint16_t id) {
  SettingsItem* item = CtxFindItem(ctx, id);
  // A setting the context does not hold counts as unchanged.
  if (item == nullptr) return false;
  const ValueKind kind = ItemTypeKind(item->type);
  if (!IsTextKind(kind) && !IsBufferKind(kind))
    return CtxReadItemValue(ctx, item) != CtxReadSnapshotItemValue(ctx, item);
  const BYTE* now = CtxGetItemAddress(ctx, item);
  const BYTE* then = CtxGetSnapshotItemAddress(ctx, item);
  // Two missing addresses count as equal, one missing address as a change. This also keeps null
  // out of the comparisons below.
  if (now == nullptr || then == nullptr) return now != then;
  const std::size_t size = ItemTypeSize(item->type);
  if (IsBufferKind(kind)) return std::memcmp(now, then, size) != 0;
  // Texts compare up to their terminator, never beyond the field.
  const std::size_t unit = IsWideTextKind(kind) ? sizeof(WCHAR) : 1;
  // Steps by whole characters, two bytes for wide texts. The first unequal character is a change,
  // and a shared terminator ends the walk, so different leftovers behind the terminator do not
  // count.
  for (std::size_t i = 0; i + unit <= size; i += unit) {
    if (std::memcmp(now + i, then + i, unit) != 0) return true;
    bool end = true;
    for (std::size_t b = 0; b < unit; ++b) end = end && now[i + b] == 0;
    if (end) return false;
  }
  return false;
}

bool NodeDisabled(SettingsContext* ctx, const ItemNode* node) { return RuleIsDisabled(node, 0, ctx) != 0; }
bool NodeHidden(SettingsContext* ctx, const ItemNode* node) { return RuleIsHidden(node, 0, ctx) != 0; }

// One constraint-snapshot entry.
struct SnapshotEntry {
  std::int32_t disabled;
  std::int32_t hidden;
};
// The snapshot is a plain byte block, and EntriesOf steps through it by kApiSnapshotBytesPerId. A
// new field in SnapshotEntry needs that constant changed too.
static_assert(sizeof(SnapshotEntry) * kApiLinkedSettings == kApiSnapshotBytesPerId);

// The entries of status id i, or null beyond the snapshot's capacity.
SnapshotEntry* EntriesOf(SettingsContext* ctx, std::uint32_t id) {
  if (ctx->work == nullptr || ctx->work->apiState == nullptr) return nullptr;
  ApiState* s = ctx->work->apiState;
  // Ids start at 1, so id 0 has no entries. Callers must accept null, which also stands for an id
  // above snapshotIds.
  if (s->constraintSnapshot == nullptr || id == 0 || id > static_cast<std::uint32_t>(s->snapshotIds)) return nullptr;
  // Id 1 starts at byte 0 and id 3 at twice kApiSnapshotBytesPerId. Entry j belongs to linked[j]
  // of the row.
  return reinterpret_cast<SnapshotEntry*>(s->constraintSnapshot + (id - 1) * kApiSnapshotBytesPerId);
}

// A bounded view of the caller's bitmap; it does not own the bytes.
class Bitmap {
 public:
  Bitmap(std::uint8_t* bits, std::int32_t bytes) : bits_(bits), bytes_(bytes) {}
  void Set(std::uint32_t id) {
    // Ids outside the bitmap are dropped silently: 32 bytes take ids 1 to 256, 64 bytes take 1 to
    // 512.
    if (id >= 1 && id <= 8u * static_cast<std::uint32_t>(bytes_)) bits_[KvdlBitmapByte(id)] |= KvdlBitmapMask(id);
  }

 private:
  std::uint8_t* bits_;
  std::int32_t bytes_;
};

// The own bit of the row being set.
bool OwnBit(SettingsContext* ctx, std::uint32_t id, const void* record, std::int32_t level, Bitmap& bits) {
  struct Pair {
    std::uint32_t now, asked;
  };
  // True when the setting's present value and the value asked for form one of the listed pairs,
  // meaning the settings ended on a particular value other than the requested one.
  auto inPairs = [](std::uint64_t now, std::uint32_t asked, std::initializer_list<Pair> pairs) {
    for (const Pair& p : pairs)
      if (p.now == now && p.asked == asked) return true;
    return false;
  };
  const std::uint32_t r4 = ReadU32(record, 4);
  switch (id) {
    case 14:
      // Asking for 3 while kdmNUPType now holds 1 matches {1, 3} and sets the bit. A request that
      // was kept, such as 3 and 3, matches no pair.
      return inPairs(Value(ctx, item::kdmNUPType), r4,
                     {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}});
    case 15:
      return inPairs(Value(ctx, item::kdmDuplexType), r4, {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}});
    case 19: {
      const std::int32_t cycle = CapsAsk(ctx, kCapsSeparationSheets, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
      // The bit needs a cycle answer other than -1 and 0, separation sheets switched on, and a
      // cycle unlike the one at offset 12 of the record.
      return cycle != -1 && cycle != 0 && Value(ctx, item::kdmExtOutput2SeparationSheet) != 0 &&
             Value(ctx, item::kdmSeparationSheetCycle) != ReadU32(record, 12);
    }
    case 67: return Value(ctx, item::kdmFuncSelectChapter) != r4;
    case 28:
      // A changed rotation counts from level 14 on, and then only together with a changed N-up or
      // booklet layout.
      return level >= kLevelRotationBit && Differs(ctx, item::kdmRotationMode) &&
             (Differs(ctx, item::kdmNupLayout) || Differs(ctx, item::kdmBookLayout));
    case 66:
      // A set of row 66 reports on its neighbours: bit 64 if the back function is offered,
      // otherwise bit 65 if the reverse cover is. It answers false because its own bit is not set
      // here.
      if (Differs(ctx, item::kdmExtOutput2ReverseCoverOutside)) {
        if (ApiIsItemOffered(ctx, item::kdmFuncSelectBack, 0, kApiTestDisabled | kApiTestHidden) != 0) bits.Set(64);
        else if (ApiIsItemOffered(ctx, item::kdmFuncSelectReverseCover, 0, kApiTestDisabled | kApiTestHidden) != 0)
          bits.Set(65);
      }
      return false;
    default: return false;
  }
}

// The rows whose linked colour settings are examined for every object too.
constexpr std::uint32_t kObjectRows[] = {39, 40, 41, 42, 43, 46, 267, 269};
// Texts whose change always sets the bit.
constexpr std::uint16_t kAlwaysTexts[] = {item::kdmUserID,       item::kdmOwnerName,   item::kdmMergeFileName,
                                          item::kdmDocumentName, item::kdmJOBPassword, item::kdmStoredPassword,
                                          item::wdmOvlPath};

template <typename T, std::size_t N>
bool In(const T (&list)[N], T v) {
  for (T x : list)
    if (x == v) return true;
  return false;
}

// Next leaves the setting without a bit, Set marks the row, and StopRow skips the rest of the row.
// A bit set earlier in the row stays set.
enum class Verdict { Next, Set, StopRow };

// Steps 1 to 9 for one examined setting s of row i with its snapshot entry.
Verdict Examine(SettingsContext* ctx, std::uint32_t i, std::uint16_t s, const SnapshotEntry* entry,
                std::int32_t level, int resolutionForm) {
  // Below level 10 a change of the separation-sheet settings is not reported.
  if ((s == item::kdmExtOutput2SeparationSheet || s == item::kdmSeparationSheetCycle) && level < kLevelSeparationSheets)
    return Verdict::Next;
  if (i == 7 && (s == item::dmPaperLength || s == item::dmPaperWidth)) {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(ctx->block);
    // The measures count only if both are nonzero and both field bits are set in the public
    // DEVMODE, so RederivePublic must have run before the scan.
    const bool custom = dm->dmPaperLength != 0 && dm->dmPaperWidth != 0 && (dm->dmFields & DM_PAPERLENGTH) != 0 &&
                        (dm->dmFields & DM_PAPERWIDTH) != 0;
    return custom && Differs(ctx, s) ? Verdict::Set : Verdict::Next;
  }
  if (i == 11) {
    const std::uint64_t type = Value(ctx, item::kdmScaleType);
    // For types 0 to 2 the vertical scale is ignored. For type 2 the horizontal scale is decided
    // by its difference alone, without the switch and rule tests below.
    if (type <= 2 && s == item::kdmScaleV) return Verdict::Next;
    if (s == item::kdmScaleH && type == 2) return Differs(ctx, s) ? Verdict::Set : Verdict::Next;
  }
  if (i == 34) {
    // A negative form ends the row. Form 1 leaves out kdmDstResolutionW and form 0 leaves out
    // kdmDstResolutionBoth; with other forms both are examined.
    if (resolutionForm < 0) return Verdict::StopRow;
    if (resolutionForm == 1 && s == item::kdmDstResolutionW) return Verdict::Next;
    if (resolutionForm == 0 && s == item::kdmDstResolutionBoth) return Verdict::Next;
  }
  if (i == 18) {
    // The margin switch itself sets no bit, but it must have changed for the row's other settings
    // to count. This test comes first so that the switch is passed over instead of ending the row.
    if (s == item::kdmFuncSelectMargin) return Verdict::Next;
    if (!Differs(ctx, item::kdmFuncSelectMargin)) return Verdict::StopRow;
  }
  // For these two rows a difference is enough; switches and rules are not consulted.
  if (i == 265 || i == 268) return Differs(ctx, s) ? Verdict::Set : Verdict::Next;
  // From here on the setting is known to have changed. The remaining tests decide whether the
  // change is worth reporting.
  if (!Differs(ctx, s)) return Verdict::Next;
  if (In(kAlwaysTexts, s)) {
    SettingsItem* item = CtxFindItem(ctx, s);
    if (item != nullptr && IsTextKind(ItemTypeKind(item->type))) return Verdict::Set;
  }
  const FunctionSwitchRow* sw = nullptr;
  const auto w = static_cast<std::uint16_t>(ApiFindSwitchSetting(i, &sw));
  // The tests below apply to settings governed by a switch, not to the switch itself. A row
  // without a switch leaves sw null and skips them.
  if (sw != nullptr && s != w) {
    // Flag bit 0 silences the governed settings while the switch is disabled or hidden. Flag bit 1
    // silences the cover type and the mark paper type while the switch is 0.
    if ((sw->flags & 1) != 0) {
      const ItemNode* wn = ApiGetEffectiveNode(w, ctx);
      if (wn != nullptr && (NodeDisabled(ctx, wn) || NodeHidden(ctx, wn))) return Verdict::Next;
    }
    if ((sw->flags & 2) != 0 && Value(ctx, w) == 0 && (s == item::kdmCoverType || s == item::kdmMarkPaperType))
      return Verdict::Next;
  }
  const ItemNode* node = ApiGetEffectiveNode(s, ctx);
  if (node != nullptr && entry != nullptr) {
    if (NodeDisabled(ctx, node)) return Verdict::Next;
    // A hidden setting is passed over only if it was hidden before the set as well. One that the
    // set has just hidden is still reported, which is why the snapshot must be taken beforehand.
    if (NodeHidden(ctx, node) && entry->hidden != 0) return Verdict::Next;
  }
  return Verdict::Set;
}

void ScanRow(SettingsContext* ctx, const StatusItemRow* row, std::int32_t level, int resolutionForm, Bitmap& bits) {
  const SnapshotEntry* entries = EntriesOf(ctx, row->id);
  // Object rows take four passes: the linked setting itself, then its counterparts for objects 0,
  // 1 and 2.
  const int passes = In(kObjectRows, row->id) ? 4 : 1;
  for (int j = 0; j < kApiLinkedSettings && row->linked[j] != 0; ++j) {
    // The object passes share the entry of the linked setting, as the snapshot keeps one entry for
    // each linked setting and none for its objects.
    const SnapshotEntry* entry = entries != nullptr ? &entries[j] : nullptr;
    for (int pass = 0; pass < passes; ++pass) {
      const std::uint16_t s = pass == 0 ? row->linked[j] : ApiObjectItem(ctx, row->linked[j], pass - 1);
      const Verdict v = Examine(ctx, row->id, s, entry, level, resolutionForm);
      if (v == Verdict::StopRow) return;
      if (v == Verdict::Set) bits.Set(row->id);
    }
  }
}

// The chapter list with its current entries, over the full capacity so
// that the comparison never reads past the copy.
MemBlock<ChapterEntry> CopyChapters(SettingsContext* ctx) {
  JobSide* side = JobSideOf(ctx);
  const std::int32_t capacity = UcfChapterCapacity(ctx);
  // Holds one entry more than the capacity, and unused entries stay zero. With capacity 10 and 3
  // chapters in use, entries 0 to 3 are copied into a block of 11.
  MemBlock<ChapterEntry> copy(
      static_cast<ChapterEntry*>(MemAllocZero(static_cast<std::size_t>(capacity + 1) * sizeof(ChapterEntry))));
  if (copy == nullptr) return nullptr;
  if (side != nullptr && side->chapters != nullptr) {
    auto inUse = static_cast<std::int32_t>(Value(ctx, item::wdmChapterNum));
    // A chapter number out of range falls back to the full capacity, which keeps the copy below
    // within the block.
    if (inUse < 0 || inUse > capacity) inUse = capacity;
    std::memcpy(copy.get(), side->chapters, static_cast<std::size_t>(inUse + 1) * sizeof(ChapterEntry));
  }
  return copy;
}

// Compares the copy made before the re-apply with the list as it stands now.
bool ChaptersDiffer(SettingsContext* ctx, const ChapterEntry* copy) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr || side->chapters == nullptr) return false;  // no list, nothing to change
  return UcfCompareChapterLists(ctx, copy, side->chapters) != 0;
}

void ChangeScan(SettingsContext* ctx, const StatusItemRow* set, const void* record, std::uint8_t* bitmap,
                std::int32_t level, const ChapterEntry* chapters) {
  const std::int32_t bytes = ApiChangedBitmapBytes(level);
  // Clears the bitmap for the given level, so the caller's buffer must hold 32 or 64 bytes
  // accordingly. Bits of an earlier set do not survive.
  std::memset(bitmap, 0, static_cast<std::size_t>(bytes));
  Bitmap bits(bitmap, bytes);
  const int resolutionForm = ApiGetResolutionForm(ctx);
  ApiWalkStatusIds(level, [&](std::uint32_t i) {
    const StatusItemRow* row = ApiFindStatusRowAt(level, i);
    if (row == nullptr || row->enabled == 0) return true;
    // Rows other than the one being set go through their linked settings. The row being set gets
    // its bit from OwnBit, because its own settings are expected to change.
    if (row->id != set->id) {
      ScanRow(ctx, row, level, resolutionForm, bits);
      return true;
    }
    if (OwnBit(ctx, i, record, level, bits)) bits.Set(i);
    const bool differ = ChaptersDiffer(ctx, chapters);
    // Row 67 is marked when the chapters changed, whichever row was set. The work items are then
    // saved, and also after a set of row 67 that left the chapters alone.
    if (differ) bits.Set(67);
    if (i == 67 || differ) CtxSaveWorkItemsToIni(ctx);
    return true;
  });
}

}  // namespace

std::int32_t ApiChangedBitmapBytes(std::int32_t level) { return level < kLevelLargeBitmap ? 32 : 64; }

void ApiTakeConstraintSnapshot(SettingsContext* ctx, std::int32_t level) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->apiState == nullptr) return;
  ApiState* s = ctx->work->apiState;
  if (s->constraintSnapshot == nullptr) return;
  const std::int32_t high = ApiBoundsOfLevel(level).status.high;
  // The highest id of the level may exceed the snapshot's capacity, so the smaller of the two
  // limits what is cleared.
  const std::int32_t ids = high < s->snapshotIds ? high : s->snapshotIds;
  // Zero means neither disabled nor hidden. The walk below only writes ones, so without this step
  // marks of an earlier snapshot would remain.
  if (ids > 0) std::memset(s->constraintSnapshot, 0, static_cast<std::size_t>(ids) * kApiSnapshotBytesPerId);
  ApiWalkStatusIds(level, [&](std::uint32_t i) {
    SnapshotEntry* entries = EntriesOf(ctx, i);
    if (entries == nullptr) return true;
    const StatusItemRow* row = ApiFindStatusRowAt(level, i);
    if (row == nullptr || row->enabled == 0) return true;
    for (int j = 0; j < kApiLinkedSettings && row->linked[j] != 0; ++j) {
      const ItemNode* node = ApiGetEffectiveNode(row->linked[j], ctx);
      // A setting without an effective node keeps its zero entry.
      if (node == nullptr) continue;
      if (RuleIsDisabled(node, 0, ctx) == 1) entries[j].disabled = 1;
      if (RuleIsHidden(node, 0, ctx) == 1) entries[j].hidden = 1;
    }
    return true;
  });
}

void ApiPrepareChangeScan(SettingsContext* ctx, std::int32_t level) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->openSnapshot == nullptr) return;
  // The lists are freed before the new snapshot is taken; in the other order the call would act on
  // the snapshot just made.
  CtxFreeSnapshotLists(ctx);
  CtxTakeOpenSnapshot(ctx);
  ApiTakeConstraintSnapshot(ctx, level);
}

// Carries a set through to its consequences: main setting, extra settings, public DEVMODE,
// validation, then the scan. ApiPrepareChangeScan must have run before the set, or the comparison
// is made against older values.
void ResolveAndDiffItems(SettingsContext* ctx, const StatusItemRow* row, const void* record, std::uint8_t* bitmap,
                         std::int32_t level) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->openSnapshot == nullptr || ctx->block == nullptr) return;
  const bool uiModeChange = Value(ctx, item::kdmUIModeChange) == 1;
  // Held at 0 while the rules and the scan run, and put back to 1 at the end if it was 1 before.
  if (uiModeChange) CtxSetItemValue(ctx, item::kdmUIModeChange, 0);
  // The copy is freed however the reapply ends, memory running out included.
  const MemBlock<ChapterEntry> chapters = CopyChapters(ctx);
  // Without the chapter copy the whole re-apply is skipped, and the caller's bitmap is not
  // written.
  if (chapters != nullptr) {
    if (row->mainSetting != 0) Reapply(ctx, static_cast<std::uint16_t>(row->mainSetting));
    ReapplyExtra(ctx, row->id, record);
    // The print method is written through to the settings ini after a set of any status id, as
    // long as the context holds the setting.
    if (SettingsItem* method = CtxFindItem(ctx, item::kdmPrnMethod))
      SyncWriteItem(ctx->printer, ctx, method, CtxGetSettingsIniPath(ctx));
    RederivePublic(ctx, row->id, record);
    if (level < kLevelLargeBitmap && row->id == 35) CtxSetItemValue(ctx, item::kdmUseUserMacro, 1);
    // Validation may still change values, so it comes before the scan, which then compares the
    // settled settings with the snapshot.
    ApiRevalidateSettings(ctx, nullptr);
    UcfNotifySettingsChanged(ctx);
    // A null bitmap skips the scan, and with it the saving of the work items that ChangeScan does.
    if (bitmap != nullptr) ChangeScan(ctx, row, record, bitmap, level, chapters.get());
  }
  if (uiModeChange) CtxSetItemValue(ctx, item::kdmUIModeChange, 1);
}
