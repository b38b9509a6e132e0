// The verify handlers of the status items. A record field equal to a
// setting: the unsigned 32-bit field equals the stored value as
// CtxGetItemValue gives it; a 16-bit field: the signed field equals the
// value's low 16 bits taken as signed; a text: the record's terminated text
// equals the stored text byte for byte.
#include "api_verify.h"

#include <cstring>

#include "api_caps_dispatch.h"
#include "api_choices.h"
#include "api_levels.h"
#include "api_rules.h"
#include "api_settings_ops.h"
#include "api_tables.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/units.h"
#include "code64/settings/model/model_caps.h"

namespace {

// Each handler reads the application's record at fixed offsets, compares the fields with the
// settings now stored, and answers with one of these two values. Zero is kept free for
// SwitchedHead, whose callers test it as "no answer yet", so neither constant may become 0.
constexpr std::int32_t kOk = 1;
constexpr std::int32_t kMismatch = -1;
// Byte offset of the on/off field in the records of switched functions. Handlers whose record
// carries the request elsewhere, such as ApiVerifyCopyProtect and ApiVerifyFolding, read offset 4
// instead.
constexpr std::uint32_t kSwitchField = 28;
constexpr std::uint32_t kOfferedFlags = kApiTestDisabled | kApiTestHidden;

// A borrowed view of the application's record that knows no length and tests nothing. The caller
// must pass a non-null record that reaches past every offset its handler reads, and later fields
// are read only after Version() or a mode field has been looked at. The memcpy reads work at any
// alignment.
struct Record {
  const BYTE* p;
  std::uint32_t U32(std::uint32_t offset) const {
    std::uint32_t v = 0;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
  }
  // The same four bytes taken as signed, so 0xFFFFFFFF reads as -1.
  std::int32_t S32(std::uint32_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
  std::int16_t S16(std::uint32_t offset) const {
    std::int16_t v = 0;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
  }
  // Versions are tested before the fields that go with them, so that a shorter record of an older
  // version is not read past its end.
  std::uint32_t Version() const { return U32(0); }
};

std::uint64_t Value(SettingsContext* ctx, std::uint16_t id) { return CtxGetItemValue(ctx, id); }
bool On(SettingsContext* ctx, std::uint16_t id) { return Value(ctx, id) != 0; }

// The field is widened without sign before comparing: a field of 0xFFFFFFFF equals only the stored
// value 4294967295, never a 64-bit -1.
bool Eq(SettingsContext* ctx, const Record& r, std::uint32_t offset, std::uint16_t setting) {
  return std::uint64_t{r.U32(offset)} == Value(ctx, setting);
}
// Only the low 16 bits of the setting count: a field of 5 matches a stored 5 and also a stored
// 65541 (0x10005), and a field of -1 matches a stored 65535.
bool Eq16(SettingsContext* ctx, const Record& r, std::uint32_t offset, std::uint16_t setting) {
  return r.S16(offset) == static_cast<std::int16_t>(Value(ctx, setting) & 0xFFFF);
}

// The stored text of a narrow or wide text setting, as narrow bytes (a wide
// character above 0xFF never equals a record byte).
bool TextEq(SettingsContext* ctx, const Record& r, std::uint32_t offset, std::size_t max, std::uint16_t setting) {
  SettingsItem* item = CtxFindItem(ctx, setting);
  const BYTE* stored = item != nullptr ? CtxGetItemAddress(ctx, item) : nullptr;
  if (stored == nullptr) return false;
  const ValueKind kind = ItemTypeKind(item->type);
  const std::size_t unit = IsWideTextKind(kind) ? sizeof(WCHAR) : 1;
  // The type's size is in bytes; dividing by the unit gives characters, so 64 bytes of wide text
  // are 32 characters.
  const std::size_t storedChars = ItemTypeSize(item->type) / unit;
  const auto* text = reinterpret_cast<const char*>(r.p + offset);
  for (std::size_t i = 0;; ++i) {
    const unsigned char a = i < max ? static_cast<unsigned char>(text[i]) : 0;
    std::uint32_t b = 0;
    if (i < storedChars) {
      if (unit == 1) b = stored[i];
      else {
        WCHAR w = 0;
        std::memcpy(&w, stored + i * unit, sizeof w);
        b = w;
      }
    }
    // The difference is tested first, so a zero in the next test means that both texts end at the
    // same index.
    if (a != b) return false;
    if (a == 0) return true;
  }
}

// A setting that is not found or has no storage counts as empty here, whereas TextEq answers false
// for it.
bool TextEmpty(SettingsContext* ctx, std::uint16_t setting) {
  SettingsItem* item = CtxFindItem(ctx, setting);
  const BYTE* stored = item != nullptr ? CtxGetItemAddress(ctx, item) : nullptr;
  if (stored == nullptr || ItemTypeSize(item->type) == 0) return true;
  // Both bytes of the first wide character must be zero, since a character such as U+0100 has a
  // zero low byte without ending the text.
  if (IsWideTextKind(ItemTypeKind(item->type))) return stored[0] == 0 && stored[1] == 0;
  return stored[0] == 0;
}

std::int32_t Result(bool ok) { return ok ? kOk : kMismatch; }

// Steps 1 to 3 of the switched functions: kMismatch or kOk to answer with,
// 0 to go on comparing.
std::int32_t SwitchedHead(SettingsContext* ctx, std::uint32_t statusId, const Record& r) {
  const FunctionSwitchRow* row = nullptr;
  const auto w = static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId, &row));
  if (row == nullptr) return kMismatch;
  // A record that does not ask for the function verifies before the setting is looked at, even if
  // that setting is still on.
  if (r.U32(kSwitchField) == 0) return kOk;
  return On(ctx, w) ? 0 : kMismatch;
}

// A capability asked on the same context under the dispatch's rules counts
// when it answers neither 0 nor -1.
bool CapsYes(SettingsContext* ctx, std::uint32_t id, CapsAskRules rules) {
  const std::int32_t answer = CapsAsk(ctx, id, nullptr, kCapsRoomUnknown, rules);
  return answer != 0 && answer != -1;
}

// ---- The plain comparisons ----
enum class Width : std::uint8_t {
  Field32,     // unsigned 32-bit field
  Adjusted16,  // signed 16-bit field against the per-object adjusted setting
};
// One field of one status. A status with several fields has several rows, and all of them must
// match.
struct PlainRow {
  std::uint32_t statusId;
  std::uint32_t offset;
  std::uint16_t setting;
  Width width;
};
// Status 35 has four rows and status 43 three; the others have one. The row {43, 10, 142,
// Adjusted16}, for example, compares the signed 16-bit field at offset 10 with the setting that
// ApiAdjustedItem gives for 142. A status routed to ApiVerifyPlain needs a row here, because
// without one it verifies unconditionally.
constexpr PlainRow kPlainRows[] = {
    {2, 4, 13, Width::Field32},    {3, 4, 54, Width::Field32},    {4, 4, 53, Width::Field32},
    {5, 4, 15, Width::Field32},    {6, 4, 7, Width::Field32},     {9, 4, 12, Width::Field32},
    {10, 4, 209, Width::Field32},  {22, 4, 183, Width::Field32},  {23, 4, 184, Width::Field32},
    {24, 4, 187, Width::Field32},  {25, 4, 201, Width::Field32},  {27, 4, 173, Width::Field32},
    {29, 4, 215, Width::Field32},  {30, 4, 212, Width::Field32},  {31, 4, 211, Width::Field32},
    {32, 4, 213, Width::Field32},  {33, 4, 217, Width::Field32},  {35, 4, 144, Width::Field32},
    {35, 8, 145, Width::Field32},  {35, 12, 146, Width::Field32}, {35, 16, 147, Width::Field32},
    {38, 4, 128, Width::Field32},  {39, 8, 134, Width::Adjusted16}, {40, 8, 138, Width::Adjusted16},
    {41, 8, 139, Width::Adjusted16}, {42, 8, 140, Width::Adjusted16}, {43, 8, 141, Width::Adjusted16},
    {43, 10, 142, Width::Adjusted16}, {43, 12, 143, Width::Adjusted16}, {45, 4, 383, Width::Field32},
    {46, 8, 163, Width::Adjusted16}, {48, 4, 193, Width::Field32}, {49, 4, 174, Width::Field32},
    {52, 4, 530, Width::Field32},  {53, 4, 531, Width::Field32},  {57, 4, 601, Width::Field32},
    {69, 4, 80, Width::Field32},   {72, 4, 393, Width::Field32},  {73, 4, 539, Width::Field32},
    {74, 4, 394, Width::Field32},  {76, 4, 218, Width::Field32},  {77, 4, 219, Width::Field32},
    {78, 4, 220, Width::Field32},  {257, 4, 129, Width::Field32}, {263, 4, 154, Width::Field32},
    {265, 4, 130, Width::Field32}, {266, 4, 131, Width::Field32}, {267, 8, 132, Width::Adjusted16},
    {268, 4, 196, Width::Field32}, {269, 8, 133, Width::Adjusted16},
};

// Statuses 60 and 62: a mode at offset 4 asks for two settings on or off.
struct ModePairRow {
  std::uint32_t statusId;
  std::uint16_t a;
  std::uint16_t b;
};
// For status 60, mode 0 wants 10354 and 10355 both off, mode 1 only 10354 on, and mode 2 both on.
// No mode stands for b on with a off, so the order of the pair matters.
constexpr ModePairRow kModePairs[] = {{60, 10354, 10355}, {62, 197, 195}};

}  // namespace

// Neither the context nor the record is touched, so this holds for any arguments.
std::int32_t ApiVerifyAlways(SettingsContext*, std::uint32_t, void*, void*, std::int32_t) { return kOk; }

// The test runs one way: a zero field always verifies, a non-zero one needs the setting to be on.
// The values themselves are not compared, so a field of 5 passes with a stored 1;
// ApiVerifyTonerSave is the stricter form.
std::int32_t ApiVerifySwitch(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const FunctionSwitchRow* row = nullptr;
  const auto w = static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId, &row));
  if (row == nullptr) return kMismatch;
  if (r.U32(kSwitchField) == 0) return kOk;
  return Result(On(ctx, w));
}

std::int32_t ApiVerifyPlain(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  // The scan goes through the whole table instead of stopping at the first hit, since a status may
  // own several rows.
  for (const PlainRow& row : kPlainRows) {
    if (row.statusId != statusId) continue;
    // Only the 16-bit rows go through ApiAdjustedItem; the 32-bit rows use the setting number as
    // it stands in the table.
    const bool ok = row.width == Width::Field32 ? Eq(ctx, r, row.offset, row.setting)
                                                : Eq16(ctx, r, row.offset, ApiAdjustedItem(ctx, row.setting));
    if (!ok) return kMismatch;
  }
  return kOk;
}

std::int32_t ApiVerifyPaper(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (!Eq(ctx, r, 4, 8)) return kMismatch;
  // 256 is the custom paper size; for other sizes the matching size value is enough and the
  // dimensions are ignored.
  if (r.U32(4) != 256) return kOk;
  // The custom size in 1200-dpi dots, converted without storing.
  const std::int32_t w = CtxDisplayUnitsToItem(ctx, 0, r.S32(8));
  const std::int32_t l = CtxDisplayUnitsToItem(ctx, 0, r.S32(12));
  // The unconverted fields are compared crosswise, offset 8 with setting 10 and offset 12 with
  // setting 9, and only while setting 85 is off. The converted sizes below are compared in either
  // case.
  if (!On(ctx, 85) && !(Eq(ctx, r, 8, 10) && Eq(ctx, r, 12, 9))) return kMismatch;
  if (w != static_cast<std::int32_t>(Value(ctx, item::kdmPaperFreeSizeWidth)) ||
      l != static_cast<std::int32_t>(Value(ctx, item::kdmPaperFreeSizeLength)))
    return kMismatch;
  // Offset 16 belongs to records from version 2 on; a version 1 record is done after its two
  // dimensions.
  return Result(r.Version() < 2 || Eq(ctx, r, 16, 343));
}

std::int32_t ApiVerifyOutPaper(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (!Eq(ctx, r, 4, 46)) return kMismatch;
  // Only the size value 448 carries dimensions, and only from version 2 on; anything else is
  // settled by the comparison above.
  if (r.U32(4) != 448 || r.Version() < 2) return kOk;
  // Here the stored sizes are converted to display units and compared with the record, the
  // opposite direction to ApiVerifyPaper.
  const auto display = [&](std::uint16_t id) {
    return CtxItemToDisplayUnits(ctx, 0, static_cast<std::int32_t>(CtxGetItemValueId(ctx, id)));
  };
  if (r.S32(8) != display(344) || r.S32(12) != display(345)) return kMismatch;
  return Result(r.Version() < 3 || Eq(ctx, r, 16, 347));
}

std::int32_t ApiVerifyScale(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  if (!Eq(ctx, r, 4, 87)) return kMismatch;
  const std::uint32_t type = r.U32(4);
  // Type 1 uses offset 8 alone and type 3 offsets 8 and 12. Other types have no further fields to
  // compare, so the matching type suffices, even in a version 2 record.
  if (type != 1 && type != 3) return kOk;
  if (!Eq(ctx, r, 8, 89) || (type == 3 && !Eq(ctx, r, 12, 90))) return kMismatch;
  return Result(r.Version() < 2 || Eq(ctx, r, 16, 88));
}

std::int32_t ApiVerifyCover(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  return Result(Eq(ctx, r, 4, 124) && Eq(ctx, r, 8, 125));
}

std::int32_t ApiVerifyMark(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  return Result(Eq(ctx, r, 4, 122) && Eq(ctx, r, 8, 123));
}

std::int32_t ApiVerifyNup(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  // Offset 4 is not compared with a setting; it only decides whether offset 8 is. A version 1
  // record, or a value above 32768, verifies once the switch is on.
  if (r.Version() < 2 || r.U32(4) > 32768) return kOk;
  return Result(Eq(ctx, r, 8, 93));
}

std::int32_t ApiVerifySort(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  // Setting 388 counts only when capability 76 is answered with a yes; the version test comes
  // first and spares that question for older records.
  if (r.Version() < 2 || !CapsYes(ctx, 76, CapsAskRules::Dispatch)) return kOk;
  return Result(Eq(ctx, r, 8, 388));
}

std::int32_t ApiVerifyRotation(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  // The version decides which fields count. In version 2 offset 4 matters only when offset 8 is 2;
  // version 3 adds offsets 12 and 16. Versions outside 1 to 3 verify without a comparison.
  switch (r.Version()) {
    case 1: return Result(Eq(ctx, r, 4, 194));
    case 2:
      if (r.U32(8) == 2 && !Eq(ctx, r, 4, 194)) return kMismatch;
      return Result(Eq(ctx, r, 8, 602));
    case 3:
      // With 2 at offset 8 the layout fields at 12 and 16 are not looked at; with any other value
      // offset 4 is not.
      if (r.U32(8) == 2) return Result(Eq(ctx, r, 4, 194) && Eq(ctx, r, 8, 602));
      if (!Eq(ctx, r, 8, 602)) return kMismatch;
      // A layout the model does not offer is skipped, so its field cannot cause a mismatch. The
      // two layouts are asked separately.
      if (ApiIsItemOffered(ctx, item::kdmNupLayout, 0, kOfferedFlags) != 0 && !Eq(ctx, r, 12, 679)) return kMismatch;
      if (ApiIsItemOffered(ctx, item::kdmBookLayout, 0, kOfferedFlags) != 0 && !Eq(ctx, r, 16, 680)) return kMismatch;
      return kOk;
    default: return kOk;
  }
}

// Accepts always, except while the administrator's resolution lock is on:
// the lock's merge may put the resolution back, so the setting the set
// handler wrote is compared with the value written.
std::int32_t ApiVerifyResolution(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  if (CtxIsResolutionLocked(ctx) == 0) return kOk;
  const Record r{static_cast<const BYTE*>(record)};
  switch (ApiGetResolutionForm(ctx)) {
    case 0: {
      // The code is the low half of the field taken as signed: 0x8001 becomes negative, finds no
      // row and ends as a mismatch.
      const auto code = static_cast<std::int16_t>(r.U32(4) & 0xFFFF);
      const ResolutionRow* row = code > 0 ? MdlFindResolutionByCode(static_cast<std::uint32_t>(code)) : nullptr;
      // Only the horizontal resolution of the row found is compared.
      return Result(row != nullptr && Value(ctx, item::kdmDstResolutionW) == row->xDpi);
    }
    case 1: return Result(Eq(ctx, r, 4, 152));
    default: return kOk;
  }
}

std::int32_t ApiVerifyHeaderFooter(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const std::uint32_t flags = r.U32(4);
  // Each element: its switch bit and setting, then its position and form.
  struct Element {
    std::uint32_t bit;
    std::uint16_t on, position, form;
    std::uint32_t at;
  };
  // The form of each element lies four bytes after its position: bit 0x4 has its position at
  // offset 60 and its form at 64.
  constexpr Element kElements[] = {{0x1, 100, 108, 109, 44}, {0x2, 101, 110, 111, 52}, {0x4, 102, 112, 113, 60}};
  for (const Element& p : kElements) {
    const bool set = (flags & p.bit) != 0;
    // This holds in both directions: a clear bit needs the setting at 0, a set bit needs it at
    // exactly 1.
    if (std::uint64_t{set ? 1u : 0u} != Value(ctx, p.on)) return kMismatch;
    if (!set) continue;
    if (!Eq(ctx, r, p.at, p.position) || !Eq(ctx, r, p.at + 4, p.form)) return kMismatch;
    // Only the third element has a text of its own, 36 bytes from offset 68, and it counts only
    // when the form at 64 is 2.
    if (p.on == 102 && r.U32(64) == 2 && !TextEq(ctx, r, 68, 104 - 68, 114)) return kMismatch;
  }
  // The text at offset 8 and the field at 40 are shared by the elements, so they are compared only
  // if at least one of the three is on.
  if ((flags & 0x7) == 0) return kOk;
  if (!TextEq(ctx, r, 8, 40 - 8, 115) || !Eq(ctx, r, 40, 116)) return kMismatch;
  if (r.Version() >= 2 && CapsYes(ctx, 79, CapsAskRules::Dispatch) && !Eq(ctx, r, 104, 103)) return kMismatch;
  return kOk;
}

std::int32_t ApiVerifyUserCode(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  // Offset 24 is compared only for the value 254 at an API level of 12 or more; everything else
  // verifies.
  if (r.U32(4) != 254 || ApiGetCurrentLevel() < 12) return kOk;
  return Result(Eq(ctx, r, 24, 704));
}

std::int32_t ApiVerifyCopyProtect(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const FunctionSwitchRow* row = nullptr;
  const auto w = static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId, &row));
  if (row == nullptr) return kMismatch;
  // Mode 0 verifies whatever is stored. Mode 1 needs 515 on and the text 524 empty, mode 3 needs
  // 515 on and that text filled, and the remaining modes need the text filled and compare more
  // fields.
  const std::uint32_t mode = r.U32(4);
  if (mode == 0) return kOk;
  if (!On(ctx, w)) return kMismatch;
  const bool patternEmpty = TextEmpty(ctx, 524);
  if (mode == 1) return Result(On(ctx, 515) && patternEmpty);
  if (patternEmpty || (mode == 3 && !On(ctx, 515))) return kMismatch;
  // Mode 3 leaves out offsets 8 to 20 and the outline value 255, but shares the position, outline
  // and text tests that follow.
  if (mode != 3) {
    if (!Eq(ctx, r, 8, 512) || !Eq(ctx, r, 12, 513)) return kMismatch;
    // A zero at offset 16 means setting 516 must be off; a non-zero value is compared with 522 and
    // 516 is not asked.
    if (r.U32(16) == 0 ? On(ctx, 516) : !Eq(ctx, r, 16, 522)) return kMismatch;
    if (!Eq(ctx, r, 20, 514)) return kMismatch;
    if (r.U32(148) == 255 && !On(ctx, 518)) return kMismatch;
  }
  const std::uint32_t position = r.U32(136);
  // Position 64 is not compared with setting 523: it shows as 519 being on, with 520 following
  // whether offset 144 is non-zero and 529 holding offset 140.
  if (position == 64) {
    if (!On(ctx, 519) || On(ctx, 520) != (r.U32(144) != 0) || !Eq(ctx, r, 140, 529)) return kMismatch;
  } else if (!Eq(ctx, r, 136, 523)) {
    return kMismatch;
  }
  // Offset 132 counts for the positions 64 and 0 only.
  if ((position == 64 || position == 0) && !Eq(ctx, r, 132, 528)) return kMismatch;
  const std::uint32_t outline = r.U32(148);
  // Outline 3 is stored as 517 on with 518 off, and outline 0 as both off. Values other than 0, 3
  // and 255 put no demand on the two switches.
  if (outline == 3 && (On(ctx, 518) || !On(ctx, 517))) return kMismatch;
  if (outline == 0 && (On(ctx, 518) || On(ctx, 517))) return kMismatch;
  // The texts lie side by side: 65 bytes from offset 24 end at 89, and 35 more end at 124, where
  // the next number begins.
  return Result(TextEq(ctx, r, 24, 65, 524) && TextEq(ctx, r, 89, 124 - 89, 525) && Eq(ctx, r, 124, 527) &&
                Eq(ctx, r, 128, 526));
}

std::int32_t ApiVerifyPreset(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  // The record counts from 1 and the setting from 0, so a field of 3 matches a stored 2. The
  // subtraction is done in 32 bits: a field of 0 wraps to 4294967295.
  return Result(std::uint64_t{r.U32(816) - 1u} == Value(ctx, item::kdmPresetNo));
}

std::int32_t ApiVerifyManualTray(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (!Eq(ctx, r, 4, 386)) return kMismatch;
  // Offset 8 matters only when offset 4 is non-zero.
  return Result(r.U32(4) == 0 || Eq(ctx, r, 8, 403));
}

std::int32_t ApiVerifyModePair(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  for (const ModePairRow& p : kModePairs) {
    if (p.statusId != statusId) continue;
    const bool a = On(ctx, p.a), b = On(ctx, p.b);
    switch (r.U32(4)) {
      case 0: return Result(!a && !b);
      case 1: return Result(a && !b);
      case 2: return Result(a && b);
      default: return kOk;
    }
  }
  // A status missing from the table is a mismatch here, unlike in ApiVerifyPlain, while an unknown
  // mode of a listed status verifies.
  return kMismatch;
}

// The offered rows of the API value are alternatives: one of them holding
// the stored value verifies; a value no offered row carries verifies too.
std::int32_t ApiVerifyLoadShare(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const ApiTables* t = ApiTablesInUse();
  bool seen = false;
  for (int i = 0; i < t->loadShareCount; ++i) {
    const LoadShareValueRow& row = t->loadShare[i];
    // Rows that are not offered are passed over before seen is set, so a value found only in such
    // rows still verifies.
    if (row.offered.load() == 0 || row.apiValue != r.S32(4)) continue;
    seen = true;
    if (static_cast<std::int64_t>(row.storedValue) == static_cast<std::int64_t>(Value(ctx, item::kdmLoadShare)))
      return kOk;
  }
  return Result(!seen);
}

std::int32_t ApiVerifyBackCover(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const std::uint32_t kind = r.U32(4);
  if (kind == 0) return Result(!On(ctx, 66));
  constexpr std::uint64_t kBackTypes[] = {0, 2, 3};  // of kinds 1, 2 and 3
  // Kind 1 expects the stored type 0, kind 2 expects 2 and kind 3 expects 3. The range test also
  // guards the array index; kinds above 3 skip the type but not the fields below.
  if (kind >= 1 && kind <= 3 && Value(ctx, item::kdmBackCoverType) != kBackTypes[kind - 1]) return kMismatch;
  if (!Eq(ctx, r, 8, 127)) return kMismatch;
  return Result(ApiIsItemOffered(ctx, item::kdmExtOutput2ReverseCoverOutside, 0, kOfferedFlags) == 0 ||
                Eq(ctx, r, 12, 387));
}

std::int32_t ApiVerifyReverseCover(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const std::uint32_t kind = r.U32(4);
  if (kind == 0) return Result(!On(ctx, 70));
  // The kind is itself the stored type here, so no table is needed as in ApiVerifyBackCover.
  if ((kind == 1 || kind == 2) && Value(ctx, item::kdmReverseCoverType) != kind) return kMismatch;
  if (!Eq(ctx, r, 8, 408)) return kMismatch;
  return Result(ApiIsItemOffered(ctx, item::kdmExtOutput2ReverseCoverOutside, 0, kOfferedFlags) == 0 ||
                Eq(ctx, r, 12, 387));
}

std::int32_t ApiVerifyChapters(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  // The value at offset 8 selects what is expected of this chapter count and of setting 69.
  const std::uint64_t n = Value(ctx, item::wdmChapterNum);
  switch (r.U32(8)) {
    // Without chapters setting 69 must be off, whatever offset 4 says; with chapters it must equal
    // offset 4.
    case 0: return Result(n == 0 ? !On(ctx, 69) : Eq(ctx, r, 4, 69));
    case 1: {
      if (n == 0 || !Eq(ctx, r, 4, 69) || !Eq(ctx, r, 24, 1002)) return kMismatch;
      // The page text read as a decimal number, as atoi reads it.
      WCHAR page[32] = {};
      CtxGetItemText(ctx, CtxFindItem(ctx, item::wdmChapterPage), page, 32);
      const WCHAR* p = page;
      while (*p == u' ' || *p == u'\t') ++p;
      const bool negative = *p == u'-';
      if (*p == u'-' || *p == u'+') ++p;
      std::int64_t number = 0;
      // Stopping once the number reaches 0x100000000 keeps a long digit string from overflowing
      // the 64-bit value. The text " -12" gives 12 here and is compared as -12 with the signed
      // field at offset 20.
      for (; *p >= u'0' && *p <= u'9' && number < 0x100000000LL; ++p) number = number * 10 + (*p - u'0');
      if (static_cast<std::int32_t>(negative ? -number : number) != r.S32(20)) return kMismatch;
      const std::uint32_t kind = r.U32(24);
      // Kind 0 uses offsets 28 and 32, kind 3 only 28; for other kinds the comparisons above are
      // enough.
      if (kind == 0) return Result(Eq(ctx, r, 28, 1003) && Eq(ctx, r, 32, 1004));
      if (kind == 3) return Result(Eq(ctx, r, 28, 1003));
      return kOk;
    }
    // While chapters remain this verifies at once, and only an empty list requires setting 69 to
    // be off. The next case demands both, no chapters and 69 off.
    case 2: return Result(n != 0 || !On(ctx, 69));
    case 3: return Result(n == 0 && !On(ctx, 69));
    default: return kOk;
  }
}

std::int32_t ApiVerifyEdgeCorner(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (r.U32(kSwitchField) == 0) return kOk;
  // The switch setting is fixed at 537 here, not looked up through ApiFindSwitchSetting.
  return Result(On(ctx, 537) && Eq(ctx, r, 4, 690));
}

std::int32_t ApiVerifyCrops(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (!Eq(ctx, r, 4, 81)) return kMismatch;
  // Offset 8 is compared with setting 82 only for the value 1.
  return Result(r.U32(4) != 1 || Eq(ctx, r, 8, 82));
}

// The creep margins in tenths of a millimetre at 1200 dpi.
std::int32_t ApiVerifyCreep(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  // The stored dots are converted, not the record's tenths: 1200 dots are one inch, or 254 tenths.
  // A tenth spans almost five dots, so comparing in dots would reject values that merely lost
  // precision.
  const auto tenths = [&](std::uint16_t id) {
    return static_cast<std::int32_t>(UnitDotsToDisplay(static_cast<int>(DisplayUnit::Mm10),
                                                       static_cast<std::uint32_t>(Value(ctx, id)), 1200));
  };
  return Result(r.S32(4) == tenths(691) && r.S32(8) == tenths(692));
}

std::int32_t ApiVerifyFolding(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const FunctionSwitchRow* row = nullptr;
  const auto w = static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId, &row));
  if (row == nullptr) return kMismatch;
  // This record says "off" with 255 at offset 4. A 0 there is a real request and needs the setting
  // on.
  if (r.U32(4) == 255) return kOk;
  return Result(On(ctx, w));
}

// 266 and 268 are asked of their handlers alone.
std::int32_t ApiVerifyUserMacro(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const std::uint32_t use = r.U32(kSwitchField);
  // When a macro is asked for, the non-zero field must equal setting 176 itself, and offsets 4 and
  // 8 are ignored.
  if (use != 0) return Result(Eq(ctx, r, 12, 179) && Eq(ctx, r, kSwitchField, 176));
  if (CapsYes(ctx, 266, CapsAskRules::HandlerOnly) && !Eq(ctx, r, 4, 177)) return kMismatch;
  if (CapsYes(ctx, 268, CapsAskRules::HandlerOnly) && !Eq(ctx, r, 8, 178)) return kMismatch;
  // A 32 at offset 8 verifies without asking whether setting 176 is off.
  if (r.U32(8) == 32) return kOk;
  return Result(!On(ctx, 176));
}

std::int32_t ApiVerifyTonerSave(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const FunctionSwitchRow* row = nullptr;
  const auto w = static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId, &row));
  if (row == nullptr) return kMismatch;
  if (r.U32(kSwitchField) == 0) return kOk;
  // The switch value must match exactly, not merely be on: a field of 2 needs a stored 2.
  return Result(Eq(ctx, r, kSwitchField, w) && Eq(ctx, r, 4, 200));
}
