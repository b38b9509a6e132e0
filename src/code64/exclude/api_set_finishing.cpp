// The finishing and margin handlers: shift margin, header and footer, back
// and reverse covers, the margin functions (edge corner, overlap, crop
// marks, creep margins) and the chapters.
#include <cstdio>
#include <cstring>

#include "api_levels.h"
#include "api_rules.h"
#include "api_set_layout.h"
#include "api_snapshots.h"
#include "api_text.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/ucf_api_operation.h"
#include "code64/settings/model/rule_evaluator.h"
#include "kvdlexc.h"

namespace {

constexpr std::uint32_t kOfferedFlags = kApiTestDisabled | kApiTestHidden;
constexpr std::uint32_t kCapsHeaderFooterOrder = 79;

std::uint32_t U32(const void* record, std::size_t offset) { return SetRecU32(record, offset); }
std::uint64_t Value(SettingsContext* ctx, std::uint16_t id) { return CtxGetItemValue(ctx, id); }
void Set(SettingsContext* ctx, std::uint16_t id, std::uint64_t v) { CtxSetItemValue(ctx, id, v); }

// The margin function's switch has a node the rules do not hide.
bool MarginFunctionShown(SettingsContext* ctx) {
  // With no node this answers false and MarginFunctionHidden answers false too, so on such a model
  // statuses 68 to 71 are refused while the header and footer handler goes on.
  const ItemNode* node = ApiGetEffectiveNode(item::kdmFuncSelectMargin, ctx);
  return node != nullptr && RuleIsHidden(node, 0, ctx) != 1;
}
// The margin function's switch is hidden by the rules (a model without its
// node hides nothing).
bool MarginFunctionHidden(SettingsContext* ctx) {
  const ItemNode* node = ApiGetEffectiveNode(item::kdmFuncSelectMargin, ctx);
  return node != nullptr && RuleIsHidden(node, 0, ctx) == 1;
}

// A text field of the record for a job-header line: null and the handler's
// code when the field is not terminated inside its size (7) or holds a
// control byte (11).
const char* HeaderText(SettingsContext* ctx, const void* record, std::size_t offset, std::size_t size,
                       std::int32_t* refused) {
  // The two checks run one after the other, rather than through ApiSetRecordText, because that
  // helper returns null for both failures and the codes would be lost. refused is written only
  // when null is returned.
  const char* text = ApiRecordText(record, offset, size);
  if (text == nullptr) {
    *refused = -1;
    return nullptr;
  }
  if (ApiIsStorableText(text) != 1) {
    *refused = ApiSetRefuse(ctx, KvdlErrBadCharacters);
    return nullptr;
  }
  return text;
}

// One inserted cover: its switch, type and tray settings, the record kinds
// it takes (1 to lastKind) and the type each stands for.
struct CoverItem {
  std::uint16_t on;
  std::uint16_t type;
  std::uint16_t tray;
  std::uint32_t lastKind;
  std::uint32_t types[4];  // by kind
  std::uint32_t duplexKind;  // the kind that prints on both sides (0: none)
};
// Kinds 1, 2 and 3 stand for types 0, 2 and 3, and only kind 3 needs duplex. The entry for kind 0
// is a filler, since SetCover returns before it reads the table for that kind.
constexpr CoverItem kBackCover{66, 126, 127, 3, {0, 0, 2, 3}, 3};
constexpr CoverItem kReverseCover{70, 410, 408, 2, {0, 1, 2, 0}, 0};

// Statuses 64 and 65: the kind at offset 4, the tray at 8, the outside
// printing at 12 when the model offers it. The checks run on the settings
// with the cover switched on; a copy of the block puts them back.
std::int32_t SetCover(SettingsContext* ctx, const CoverItem& c, const void* record) {
  const std::uint32_t kind = U32(record, 4);
  // Switching the cover off leaves its type and tray settings as they were, and the other record
  // fields are not looked at.
  if (kind == 0) {
    Set(ctx, c.on, 0);
    return 1;
  }
  // This bound also keeps the index into types inside its four entries.
  if (kind > c.lastKind) return -1;
  const bool bothSides = c.duplexKind != 0 && kind == c.duplexKind;
  if (bothSides && Value(ctx, item::kdmFuncSelectDuplex) == 0) return ApiSetRefuse(ctx, KvdlErrConflict);
  const std::uint32_t tray = U32(record, 8);
  const std::uint32_t outside = U32(record, 12);
  if (!ApiSetValueOk(ctx, c.tray, tray)) return -1;
  const std::uint32_t type = c.types[kind];
  // Every return between here and the restore below has to put the block back first, or the trial
  // values would stay in the settings.
  BYTE* copy = ApiSnapshotBlock(ctx);
  if (copy == nullptr) return ApiSetRefuse(ctx, KvdlErrGeneral);
  // The switch and the tray go in before the type is checked, so the rules judge the type against
  // the cover as requested.
  Set(ctx, c.on, 1);
  Set(ctx, c.tray, tray);
  // Only a hidden verdict refuses the type, and only for the kind that prints on both sides; other
  // kinds are written without this check.
  if (bothSides && ApiSetStrictCheck(ctx, c.type, type) == DmVerdictHidden) {
    ApiRestoreBlock(ctx, copy, 1);
    return ApiSetRefuse(ctx, KvdlErrConflict);
  }
  Set(ctx, c.type, type);
  // Both answers are taken while the trial cover is still switched on and are kept in locals,
  // because the restore removes the state they depend on.
  const bool offered = ApiIsItemOffered(ctx, item::kdmExtOutput2ReverseCoverOutside, 0, kOfferedFlags) != 0;
  const bool ok = !offered || ApiSetValueOk(ctx, item::kdmExtOutput2ReverseCoverOutside, outside);
  // The block is put back on success as well, so the trial leaves nothing behind and the accepted
  // values are written once more onto the original settings.
  ApiRestoreBlock(ctx, copy, 1);
  if (!ok) return -1;
  Set(ctx, c.on, 1);
  Set(ctx, c.type, type);
  Set(ctx, c.tray, tray);
  if (offered) Set(ctx, item::kdmExtOutput2ReverseCoverOutside, outside);
  return 1;
}

// ---- Chapters ----
constexpr std::uint32_t kChapterLastPage = 30000;
constexpr std::int32_t kLevelChapterRanges = 15;
enum ChapterOp : std::uint32_t { kChapterSwitch = 0, kChapterAdd = 1, kChapterDelete = 2, kChapterDeleteAll = 3 };
enum ChapterKind : std::uint32_t { kChapterTrayKind = 0, kChapterRange = 3 };

// Pages 1 and 30000 pass; 0 and 30001 do not.
bool InPages(std::uint32_t page) { return page >= 1 && page <= kChapterLastPage; }

}  // namespace

// Both distances must convert before a plan exists. The results of the Test calls can be ignored,
// because one refusal marks the plan as failed and Commit then returns -1 without writing.
std::int32_t ApiSetShiftMargin(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  std::uint32_t x = 0, y = 0;
  if (!ApiSetMarginDots(U32(record, 8), &x) || !ApiSetMarginDots(U32(record, 12), &y)) return -1;
  ApiSetPlan plan(ctx);
  plan.Test(item::kdmShiftDir, U32(record, 4));
  plan.Test(item::kdmShiftMarginX, x);
  plan.Test(item::kdmShiftMarginY, y);
  plan.Put(item::kdmFuncSelectMargin, 1);
  return plan.Commit();
}

std::int32_t ApiSetHeaderFooter(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  constexpr std::size_t kFontNameAt = 8, kFontNameBytes = 32, kTextAt = 68, kTextBytes = 36;
  constexpr std::uint32_t kTextForm = 2;
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0 || MarginFunctionHidden(ctx)) return -1;
  // Only the three element bits count; the caller's record keeps them alone.
  const std::uint32_t flags = U32(record, 4) & 0x7;
  // The masked value goes back into the record before the remaining checks, so flags of 0x0F read
  // 0x07 afterwards even if the request is refused.
  std::memcpy(static_cast<BYTE*>(record) + 4, &flags, sizeof flags);
  // Each element: its bit, switch, position and form settings and offset.
  struct Element {
    std::uint32_t bit;
    std::uint16_t on, position, form;
    std::size_t at;
  };
  // The form field follows the position by four bytes. For the third element that is 60 + 4 = 64,
  // the offset read again below to decide whether a text is needed.
  constexpr Element kElements[] = {{0x1, 100, 108, 109, 44}, {0x2, 101, 110, 111, 52}, {0x4, 102, 112, 113, 60}};
  ApiSetPlan plan(ctx);
  std::int32_t refused = -1;
  const char* text = nullptr;
  for (const Element& e : kElements) {
    const bool set = (flags & e.bit) != 0;
    // An element whose bit is clear is queued as off, so the request replaces all three switches
    // together. Its position and form keep their stored values.
    plan.Put(e.on, set ? 1 : 0);
    if (!set) continue;
    plan.Test(e.position, U32(record, e.at));
    plan.Test(e.form, U32(record, e.at + 4));
  }
  // Leaving here lets a refused position or form answer with the plain -1 before a text or font
  // problem can set a code of its own.
  if (!plan.ok()) return -1;
  if ((flags & 0x4) != 0 && U32(record, 64) == kTextForm) {
    text = HeaderText(ctx, record, kTextAt, kTextBytes, &refused);
    if (text == nullptr) return refused;
    if (text[0] == 0) return -1;
    // The plan holds a pointer into the record, not a copy, so the record must not change before
    // Commit.
    plan.PutText(item::kdmHFString, text);
  }
  // With no element set, just the three switches are written as off; the font fields are not read
  // and the margin function keeps its state.
  if (flags == 0) return plan.Commit();
  const char* font = HeaderText(ctx, record, kFontNameAt, kFontNameBytes, &refused);
  if (font == nullptr) return refused;
  if (font[0] == 0) return -1;
  if (ApiIsFontInstalled(ctx, font) != 1) return ApiSetRefuse(ctx, KvdlErrFontMissing);
  plan.Test(item::kdmHFFontPoint, U32(record, 40));
  // Offset 104 is read only for a record of version 2 or later and with the capability open;
  // otherwise the stored order stays.
  const bool order = version >= 2 && ApiSetCapabilityOpen(ctx, kCapsHeaderFooterOrder);
  if (order) plan.Test(item::kdmHFFuncSelectOrder, U32(record, 104));
  // The longest request queues 14 steps: three switches, three positions, three forms, the text,
  // the point size, the order, this switch and the font name. That fits the plan's 16, which
  // matters when adding a field.
  plan.Put(item::kdmFuncSelectMargin, 1);
  plan.PutText(item::kdmHFFontName, font);
  return plan.Commit();
}

std::int32_t ApiSetBackCover(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  return SetCover(ctx, kBackCover, record);
}

std::int32_t ApiSetReverseCover(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  return SetCover(ctx, kReverseCover, record);
}

std::int32_t ApiSetMarginFunction(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  if (!MarginFunctionShown(ctx)) return -1;
  ApiSetPlan plan(ctx);
  switch (statusId) {
    case 68:
      // A zero at offset 28 switches the edge corner off directly. The corner position is not
      // tested and the margin function stays as it is.
      if (U32(record, 28) == 0) {
        Set(ctx, item::kdmFunc2SelectEdgeCorner, 0);
        return 1;
      }
      plan.Test(item::kdmCornerPosi, U32(record, 4));
      plan.Put(item::kdmFunc2SelectEdgeCorner, U32(record, 28));
      break;
    case 69: plan.Test(item::kdmFuncSelectMarginOverlap, U32(record, 4)); break;
    case 70:
      plan.Test(item::kdmFuncSelectCrops, U32(record, 4));
      // The second field counts only when the first is 1; for other values its setting keeps what
      // it held.
      if (U32(record, 4) == 1) plan.Test(item::kdmFuncSelectCropsFirst, U32(record, 8));
      break;
    case 71: {
      std::uint32_t inside = 0, outside = 0;
      if (!ApiSetMarginDots(U32(record, 4), &inside) || !ApiSetMarginDots(U32(record, 8), &outside)) return -1;
      plan.Test(item::kdmCreepMarginInside, inside);
      plan.Test(item::kdmCreepMarginOutside, outside);
      break;
    }
    default: return -1;
  }
  // Each case that breaks out of the switch also turns the margin function on. After a failed test
  // this changes nothing, as Commit refuses the whole plan.
  plan.Put(item::kdmFuncSelectMargin, 1);
  return plan.Commit();
}

std::int32_t ApiSetChapters(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0) return -1;
  const std::uint32_t on = U32(record, 4);
  if (on > 1) return -1;
  // The chapter settings are read again from their stored place.
  if (JobSide* side = JobSideOf(ctx)) side->chaptersLoaded = 0;
  CtxLoadChapterSettings(ctx);
  // Read after the reload, so it is the stored chapter count. It bounds the number to delete and
  // later tells whether a delete removed the last chapter.
  const std::uint64_t n = Value(ctx, item::wdmChapterNum);
  const std::uint32_t op = U32(record, 8);
  if (op == kChapterSwitch) {
    // Chapters cannot be switched on while there are none: on = 1 with n = 0 stores 0, on = 1 with
    // n = 3 stores 1.
    Set(ctx, item::kdmFuncSelectChapter, on == 1 && n == 0 ? 0 : on);
    return 1;
  }
  // The switch is on while the tray and print side are tested below; the requested state replaces
  // it once the checks have passed.
  Set(ctx, item::kdmFuncSelectChapter, 1);
  if (op != kChapterAdd && op != kChapterDelete && op != kChapterDeleteAll) return -1;
  const std::uint32_t number = U32(record, 16);
  const std::uint32_t first = U32(record, 20);
  const std::uint32_t kind = U32(record, 24);
  const std::uint32_t tray = U32(record, 28);
  const std::uint32_t printSide = U32(record, 32);
  // An older record has no last page. It stays 0, the range check below is skipped and the insert
  // request carries that 0.
  const std::uint32_t last = version >= 2 ? U32(record, 36) : 0;
  if (op == kChapterDelete && (number < 1 || number > n)) return -1;
  if (op == kChapterAdd) {
    if (!InPages(first)) return -1;
    // Kind 1 needs nothing but a valid first page; kind 2 is refused.
    if (kind != kChapterTrayKind && kind != 1 && kind != kChapterRange) return -1;
    if (kind == kChapterRange && ApiGetCurrentLevel() < kLevelChapterRanges) return -1;
    if (kind == kChapterTrayKind) {
      if (!ApiSetValueOk(ctx, item::wdmChapterTray, tray) || printSide > 2) return -1;
      if (printSide == 2 && Value(ctx, item::kdmFuncSelectDuplex) == 0) return ApiSetRefuse(ctx, KvdlErrConflict);
      // Written before the strict check so that the print side is judged together with the
      // requested tray.
      Set(ctx, item::wdmChapterTray, tray);
      if (ApiSetStrictCheck(ctx, item::wdmChapterPrint, printSide) == DmVerdictDisabled)
        return ApiSetRefuse(ctx, KvdlErrConflict);
    }
    if (kind == kChapterRange) {
      if (!ApiSetValueOk(ctx, item::wdmChapterTray, tray)) return -1;
      // A range of one page is allowed: first 5 with last 5 passes, first 5 with last 4 does not.
      if (version >= 2 && (!InPages(last) || last < first)) return -1;
    }
  }
  // For an add the caller's switch stands as given, so a chapter can be added while chapters stay
  // switched off.
  Set(ctx, item::kdmFuncSelectChapter, on);
  if (op == kChapterAdd) {
    // "30000" and its terminator at most.
    char page[8] = {};
    std::snprintf(page, sizeof page, "%u", first);
    // Kind, page, tray and print side are put into the settings before the insert runs; the
    // request itself carries only the first and last page and receives the result.
    Set(ctx, item::wdmChapterKind, kind);
    ApiSetPlan text(ctx);
    text.PutText(item::wdmChapterPage, page);
    if (text.Commit() != 1) return ApiSetRefuse(ctx, KvdlErrGeneral);
    if (kind == kChapterTrayKind || kind == kChapterRange) Set(ctx, item::wdmChapterTray, tray);
    if (kind == kChapterTrayKind) Set(ctx, item::wdmChapterPrint, printSide);
    UcfApiInsertRequest insert{{first, 0}, last, 0};
    UcfApiOperation(ctx, UcfApiChapterInsert, &insert);
    return insert.result == 0 ? 1 : ApiSetRefuse(ctx, KvdlErrConflict);
  }
  if (op == kChapterDelete) {
    // The record counts chapters from 1 and the request from 0, so number 1 becomes index 0. The
    // check above has ruled out number 0, which would wrap here.
    UcfApiIndexRequest remove{static_cast<std::int32_t>(number - 1), 0};
    UcfApiOperation(ctx, UcfApiChapterDelete, &remove);
    if (remove.result != 0) return ApiSetRefuse(ctx, KvdlErrGeneral);
    // n was counted before the delete, so 1 means the list is now empty and the switch goes off
    // whatever the record asked for.
    if (n == 1) Set(ctx, item::kdmFuncSelectChapter, 0);
    return 1;
  }
  UcfApiResultRequest clear{0};
  UcfApiOperation(ctx, UcfApiChapterClear, &clear);
  if (clear.result != 0) return ApiSetRefuse(ctx, KvdlErrGeneral);
  Set(ctx, item::kdmFuncSelectChapter, 0);
  return 1;
}
