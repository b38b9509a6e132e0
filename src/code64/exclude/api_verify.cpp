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
#include "api_resolution_form.h"
#include "api_rules.h"
#include "api_tables.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/units.h"
#include "code64/settings/model/model_caps.h"

namespace {

constexpr std::int32_t kOk = 1;
constexpr std::int32_t kMismatch = -1;
constexpr std::uint32_t kSwitchField = 28;
constexpr std::uint32_t kOfferedFlags = kApiTestDisabled | kApiTestHidden;

struct Record {
  const BYTE* p;
  std::uint32_t U32(std::uint32_t offset) const {
    std::uint32_t v = 0;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
  }
  std::int32_t S32(std::uint32_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
  std::int16_t S16(std::uint32_t offset) const {
    std::int16_t v = 0;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
  }
  std::uint32_t Version() const { return U32(0); }
};

std::uint64_t Value(SettingsContext* ctx, std::uint16_t id) { return CtxGetItemValue(ctx, id); }
bool On(SettingsContext* ctx, std::uint16_t id) { return Value(ctx, id) != 0; }

bool Eq(SettingsContext* ctx, const Record& r, std::uint32_t offset, std::uint16_t setting) {
  return std::uint64_t{r.U32(offset)} == Value(ctx, setting);
}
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
    if (a != b) return false;
    if (a == 0) return true;
  }
}

bool TextEmpty(SettingsContext* ctx, std::uint16_t setting) {
  SettingsItem* item = CtxFindItem(ctx, setting);
  const BYTE* stored = item != nullptr ? CtxGetItemAddress(ctx, item) : nullptr;
  if (stored == nullptr || ItemTypeSize(item->type) == 0) return true;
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
struct PlainRow {
  std::uint32_t statusId;
  std::uint32_t offset;
  std::uint16_t setting;
  Width width;
};
constexpr PlainRow kPlainRows[] = {
    {2, 4, item::dmDefaultSource, Width::Field32},
    {3, 4, item::kdmMediaType, Width::Field32},
    {4, 4, item::kdmOutputTrayID, Width::Field32},
    {5, 4, item::dmColor, Width::Field32},
    {6, 4, item::dmOrientation, Width::Field32},
    {9, 4, item::dmCopies, Width::Field32},
    {10, 4, item::kdmPrnMethod, Width::Field32},
    {22, 4, item::kdmExtOutputDirection, Width::Field32},
    {23, 4, item::kdmExtOutputOrderly, Width::Field32},
    {24, 4, item::kdmExtOutputWhitePaper, Width::Field32},
    {25, 4, item::kdmEmulation, Width::Field32},
    {27, 4, item::kdmExtPrintArea, Width::Field32},
    {29, 4, item::kdmActionMarge, Width::Field32},
    {30, 4, item::kdmActionProof, Width::Field32},
    {31, 4, item::kdmActionSecurity, Width::Field32},
    {32, 4, item::kdmActionStored, Width::Field32},
    {33, 4, item::kdmActionOverlay, Width::Field32},
    {35, 4, item::kdmPlaneUseCMYKCyan, Width::Field32},
    {35, 8, item::kdmPlaneUseCMYKMagenta, Width::Field32},
    {35, 12, item::kdmPlaneUseCMYKYellow, Width::Field32},
    {35, 16, item::kdmPlaneUseCMYKBlack, Width::Field32},
    {38, 4, item::kdmAdjustMode, Width::Field32},
    {39, 8, item::kdmColorMode, Width::Adjusted16},
    {40, 8, item::kdmBrightness, Width::Adjusted16},
    {41, 8, item::kdmContrast, Width::Adjusted16},
    {42, 8, item::kdmSaturation, Width::Adjusted16},
    {43, 8, item::kdmColorBalanceR, Width::Adjusted16},
    {43, 10, item::kdmColorBalanceG, Width::Adjusted16},
    {43, 12, item::kdmColorBalanceB, Width::Adjusted16},
    {45, 4, item::kdmExtOutput2A4Fit, Width::Field32},
    {46, 8, item::kdmQualityFuncColorRevision, Width::Adjusted16},
    {48, 4, item::kdmExtOutputEMFSpool, Width::Field32},
    {49, 4, item::kdmImagePrint, Width::Field32},
    {52, 4, item::kdmFunc2SelectJobComplete, Width::Field32},
    {53, 4, item::kdmFunc2SelectJobErr, Width::Field32},
    {57, 4, item::kdmPreviewPrint, Width::Field32},
    {69, 4, item::kdmFuncSelectMarginOverlap, Width::Field32},
    {72, 4, item::kdmExtOutput2PaperFace, Width::Field32},
    {73, 4, item::kdmFunc2SelectPageSeparation, Width::Field32},
    {74, 4, item::kdmExtOutput2NearStandard, Width::Field32},
    {76, 4, item::kdmActionPause, Width::Field32},
    {77, 4, item::kdmActionSave, Width::Field32},
    {78, 4, item::kdmActionPrintAndSave, Width::Field32},
    {257, 4, item::kdmAdjustObject, Width::Field32},
    {263, 4, item::kdmQualityFuncEcoColor, Width::Field32},
    {265, 4, item::kdmColorMatching, Width::Field32},
    {266, 4, item::kdmICMType, Width::Field32},
    {267, 8, item::kdmICMIntent, Width::Adjusted16},
    {268, 4, item::kdmExtOutputprinterSide, Width::Field32},
    {269, 8, item::kdmColorMatchingMode, Width::Adjusted16},
};

// Statuses 60 and 62: a mode at offset 4 asks for two settings on or off.
struct ModePairRow {
  std::uint32_t statusId;
  std::uint16_t a;
  std::uint16_t b;
};
constexpr ModePairRow kModePairs[] = {
    {60, item::kdmPrnFuncAuthenticationMode, item::kdmPrnFuncAuthenticationSecureMode},
    {62, item::kdmExtOutputIndexRotation, item::kdmExtOutputShiftPrint},
};

}  // namespace

std::int32_t ApiVerifyAlways(SettingsContext*, std::uint32_t, void*, void*, std::int32_t) { return kOk; }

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
  for (const PlainRow& row : kPlainRows) {
    if (row.statusId != statusId) continue;
    const bool ok = row.width == Width::Field32 ? Eq(ctx, r, row.offset, row.setting)
                                                : Eq16(ctx, r, row.offset, ApiAdjustedItem(ctx, row.setting));
    if (!ok) return kMismatch;
  }
  return kOk;
}

std::int32_t ApiVerifyPaper(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (!Eq(ctx, r, 4, item::dmPaperSize)) return kMismatch;
  if (r.U32(4) != 256) return kOk;
  // The custom size in 1200-dpi dots, converted without storing.
  const std::int32_t w = CtxDisplayUnitsToItem(ctx, 0, r.S32(8));
  const std::int32_t l = CtxDisplayUnitsToItem(ctx, 0, r.S32(12));
  if (!On(ctx, item::kdmFuncSelectFreeShortOver) &&
      !(Eq(ctx, r, 8, item::dmPaperWidth) && Eq(ctx, r, 12, item::dmPaperLength)))
    return kMismatch;
  if (w != static_cast<std::int32_t>(Value(ctx, item::kdmPaperFreeSizeWidth)) ||
      l != static_cast<std::int32_t>(Value(ctx, item::kdmPaperFreeSizeLength)))
    return kMismatch;
  return Result(r.Version() < 2 || Eq(ctx, r, 16, item::kdmPaperFreeSizeOrient));
}

std::int32_t ApiVerifyOutPaper(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (!Eq(ctx, r, 4, item::kdmOutPaperSize)) return kMismatch;
  if (r.U32(4) != 448 || r.Version() < 2) return kOk;
  const auto display = [&](std::uint16_t id) {
    return CtxItemToDisplayUnits(ctx, 0, static_cast<std::int32_t>(CtxGetItemValueId(ctx, id)));
  };
  if (r.S32(8) != display(item::kdmPrintFreeSizeWidth) || r.S32(12) != display(item::kdmPrintFreeSizeLength))
    return kMismatch;
  return Result(r.Version() < 3 || Eq(ctx, r, 16, item::kdmPrintFreeSizeOrient));
}

std::int32_t ApiVerifyScale(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  if (!Eq(ctx, r, 4, item::kdmScaleType)) return kMismatch;
  const std::uint32_t type = r.U32(4);
  if (type != 1 && type != 3) return kOk;
  if (!Eq(ctx, r, 8, item::kdmScaleH) || (type == 3 && !Eq(ctx, r, 12, item::kdmScaleV))) return kMismatch;
  return Result(r.Version() < 2 || Eq(ctx, r, 16, item::kdmScaleCentering));
}

std::int32_t ApiVerifyCover(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  return Result(Eq(ctx, r, 4, item::kdmCoverType) && Eq(ctx, r, 8, item::kdmCoverInputTray));
}

std::int32_t ApiVerifyMark(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  return Result(Eq(ctx, r, 4, item::kdmMarkPaperType) && Eq(ctx, r, 8, item::kdmMPInputTray));
}

std::int32_t ApiVerifyNup(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  if (r.Version() < 2 || r.U32(4) > 32768) return kOk;
  return Result(Eq(ctx, r, 8, item::kdmNUPLine));
}

std::int32_t ApiVerifySort(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (std::int32_t head = SwitchedHead(ctx, statusId, r)) return head;
  if (r.Version() < 2 || !CapsYes(ctx, 76, CapsAskRules::Dispatch)) return kOk;
  return Result(Eq(ctx, r, 8, item::kdmExtOutput2SeparationSheet));
}

std::int32_t ApiVerifyRotation(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  switch (r.Version()) {
    case 1: return Result(Eq(ctx, r, 4, item::kdmExtOutputPaperRotation));
    case 2:
      if (r.U32(8) == 2 && !Eq(ctx, r, 4, item::kdmExtOutputPaperRotation)) return kMismatch;
      return Result(Eq(ctx, r, 8, item::kdmRotationMode));
    case 3:
      if (r.U32(8) == 2)
        return Result(Eq(ctx, r, 4, item::kdmExtOutputPaperRotation) && Eq(ctx, r, 8, item::kdmRotationMode));
      if (!Eq(ctx, r, 8, item::kdmRotationMode)) return kMismatch;
      if (ApiIsItemOffered(ctx, item::kdmNupLayout, 0, kOfferedFlags) != 0 && !Eq(ctx, r, 12, item::kdmNupLayout))
        return kMismatch;
      if (ApiIsItemOffered(ctx, item::kdmBookLayout, 0, kOfferedFlags) != 0 && !Eq(ctx, r, 16, item::kdmBookLayout))
        return kMismatch;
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
      const auto code = static_cast<std::int16_t>(r.U32(4) & 0xFFFF);
      const ResolutionRow* row = code > 0 ? MdlFindResolutionByCode(static_cast<std::uint32_t>(code)) : nullptr;
      return Result(row != nullptr && Value(ctx, item::kdmDstResolutionW) == row->xDpi);
    }
    case 1: return Result(Eq(ctx, r, 4, item::kdmDstResolutionBoth));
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
  constexpr Element kElements[] = {
      {0x1, item::kdmHFFuncSelectDate, item::kdmHFDatePosi, item::kdmHFDateForm, 44},
      {0x2, item::kdmHFFuncSelectPage, item::kdmHFPagePosi, item::kdmHFPageForm, 52},
      {0x4, item::kdmHFFuncSelectString, item::kdmHFStrPosi, item::kdmHFStrForm, 60},
  };
  for (const Element& p : kElements) {
    const bool set = (flags & p.bit) != 0;
    if (std::uint64_t{set ? 1u : 0u} != Value(ctx, p.on)) return kMismatch;
    if (!set) continue;
    if (!Eq(ctx, r, p.at, p.position) || !Eq(ctx, r, p.at + 4, p.form)) return kMismatch;
    if (p.on == item::kdmHFFuncSelectString && r.U32(64) == 2 && !TextEq(ctx, r, 68, 104 - 68, item::kdmHFString))
      return kMismatch;
  }
  if ((flags & 0x7) == 0) return kOk;
  if (!TextEq(ctx, r, 8, 40 - 8, item::kdmHFFontName) || !Eq(ctx, r, 40, item::kdmHFFontPoint)) return kMismatch;
  if (r.Version() >= 2 && CapsYes(ctx, 79, CapsAskRules::Dispatch) && !Eq(ctx, r, 104, item::kdmHFFuncSelectOrder))
    return kMismatch;
  return kOk;
}

std::int32_t ApiVerifyUserCode(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (r.U32(4) != 254 || ApiGetCurrentLevel() < 12) return kOk;
  return Result(Eq(ctx, r, 24, item::kdmRidIzedir));
}

std::int32_t ApiVerifyCopyProtect(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const FunctionSwitchRow* row = nullptr;
  const auto w = static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId, &row));
  if (row == nullptr) return kMismatch;
  const std::uint32_t mode = r.U32(4);
  if (mode == 0) return kOk;
  if (!On(ctx, w)) return kMismatch;
  const bool patternEmpty = TextEmpty(ctx, item::kdmCopyProtectChar);
  if (mode == 1) return Result(On(ctx, item::kdmCopyProtectFuncSelectCopyGuard) && patternEmpty);
  if (patternEmpty || (mode == 3 && !On(ctx, item::kdmCopyProtectFuncSelectCopyGuard))) return kMismatch;
  if (mode != 3) {
    if (!Eq(ctx, r, 8, item::kdmCopyProtectColor) || !Eq(ctx, r, 12, item::kdmCopyProtectDensity)) return kMismatch;
    if (r.U32(16) == 0 ? On(ctx, item::kdmCopyProtectFuncSelectMaskPattern)
                       : !Eq(ctx, r, 16, item::kdmCopyProtectTileMask))
      return kMismatch;
    if (!Eq(ctx, r, 20, item::kdmCopyProtectFuncSelectSwitchPattern)) return kMismatch;
    if (r.U32(148) == 255 && !On(ctx, item::kdmCopyProtectFuncSelectWhiteBackground)) return kMismatch;
  }
  const std::uint32_t position = r.U32(136);
  if (position == 64) {
    if (!On(ctx, item::kdmCopyProtectFuncSelectRepeat) ||
        On(ctx, item::kdmCopyProtectFuncSelectReverse) != (r.U32(144) != 0) ||
        !Eq(ctx, r, 140, item::kdmCopyProtectLinePitch))
      return kMismatch;
  } else if (!Eq(ctx, r, 136, item::kdmCopyProtectPosi)) {
    return kMismatch;
  }
  if ((position == 64 || position == 0) && !Eq(ctx, r, 132, item::kdmCopyProtectAngle)) return kMismatch;
  const std::uint32_t outline = r.U32(148);
  if (outline == 3 &&
      (On(ctx, item::kdmCopyProtectFuncSelectWhiteBackground) || !On(ctx, item::kdmCopyProtectFuncSelectOutline)))
    return kMismatch;
  if (outline == 0 &&
      (On(ctx, item::kdmCopyProtectFuncSelectWhiteBackground) || On(ctx, item::kdmCopyProtectFuncSelectOutline)))
    return kMismatch;
  return Result(TextEq(ctx, r, 24, 65, item::kdmCopyProtectChar) &&
                TextEq(ctx, r, 89, 124 - 89, item::kdmCopyProtectFontName) &&
                Eq(ctx, r, 124, item::kdmCopyProtectFontPoint) && Eq(ctx, r, 128, item::kdmCopyProtectFontStyle));
}

std::int32_t ApiVerifyPreset(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  return Result(std::uint64_t{r.U32(816) - 1u} == Value(ctx, item::kdmPresetNo));
}

std::int32_t ApiVerifyManualTray(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (!Eq(ctx, r, 4, item::kdmExtOutput2OrientationManualTray)) return kMismatch;
  return Result(r.U32(4) == 0 || Eq(ctx, r, 8, item::kdmOrientationManualTray));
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
  if (kind == 0) return Result(!On(ctx, item::kdmFuncSelectBack));
  constexpr std::uint64_t kBackTypes[] = {0, 2, 3};  // of kinds 1, 2 and 3
  if (kind >= 1 && kind <= 3 && Value(ctx, item::kdmBackCoverType) != kBackTypes[kind - 1]) return kMismatch;
  if (!Eq(ctx, r, 8, item::kdmBackCoverInputTray)) return kMismatch;
  return Result(ApiIsItemOffered(ctx, item::kdmExtOutput2ReverseCoverOutside, 0, kOfferedFlags) == 0 ||
                Eq(ctx, r, 12, item::kdmExtOutput2ReverseCoverOutside));
}

std::int32_t ApiVerifyReverseCover(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const std::uint32_t kind = r.U32(4);
  if (kind == 0) return Result(!On(ctx, item::kdmFuncSelectReverseCover));
  if ((kind == 1 || kind == 2) && Value(ctx, item::kdmReverseCoverType) != kind) return kMismatch;
  if (!Eq(ctx, r, 8, item::kdmReverseCoverInputTray)) return kMismatch;
  return Result(ApiIsItemOffered(ctx, item::kdmExtOutput2ReverseCoverOutside, 0, kOfferedFlags) == 0 ||
                Eq(ctx, r, 12, item::kdmExtOutput2ReverseCoverOutside));
}

std::int32_t ApiVerifyChapters(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const std::uint64_t n = Value(ctx, item::wdmChapterNum);
  switch (r.U32(8)) {
    case 0: return Result(n == 0 ? !On(ctx, item::kdmFuncSelectChapter) : Eq(ctx, r, 4, item::kdmFuncSelectChapter));
    case 1: {
      if (n == 0 || !Eq(ctx, r, 4, item::kdmFuncSelectChapter) || !Eq(ctx, r, 24, item::wdmChapterKind))
        return kMismatch;
      // The page text read as a decimal number, as atoi reads it.
      WCHAR page[32] = {};
      CtxGetItemText(ctx, CtxFindItem(ctx, item::wdmChapterPage), page, 32);
      const WCHAR* p = page;
      while (*p == u' ' || *p == u'\t') ++p;
      const bool negative = *p == u'-';
      if (*p == u'-' || *p == u'+') ++p;
      std::int64_t number = 0;
      for (; *p >= u'0' && *p <= u'9' && number < 0x100000000LL; ++p) number = number * 10 + (*p - u'0');
      if (static_cast<std::int32_t>(negative ? -number : number) != r.S32(20)) return kMismatch;
      const std::uint32_t kind = r.U32(24);
      if (kind == 0) return Result(Eq(ctx, r, 28, item::wdmChapterTray) && Eq(ctx, r, 32, item::wdmChapterPrint));
      if (kind == 3) return Result(Eq(ctx, r, 28, item::wdmChapterTray));
      return kOk;
    }
    case 2: return Result(n != 0 || !On(ctx, item::kdmFuncSelectChapter));
    case 3: return Result(n == 0 && !On(ctx, item::kdmFuncSelectChapter));
    default: return kOk;
  }
}

std::int32_t ApiVerifyEdgeCorner(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (r.U32(kSwitchField) == 0) return kOk;
  return Result(On(ctx, item::kdmFunc2SelectEdgeCorner) && Eq(ctx, r, 4, item::kdmCornerPosi));
}

std::int32_t ApiVerifyCrops(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  if (!Eq(ctx, r, 4, item::kdmFuncSelectCrops)) return kMismatch;
  return Result(r.U32(4) != 1 || Eq(ctx, r, 8, item::kdmFuncSelectCropsFirst));
}

// The creep margins in tenths of a millimetre at 1200 dpi.
std::int32_t ApiVerifyCreep(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const auto tenths = [&](std::uint16_t id) {
    return static_cast<std::int32_t>(UnitDotsToDisplay(static_cast<int>(DisplayUnit::Mm10),
                                                       static_cast<std::uint32_t>(Value(ctx, id)), 1200));
  };
  return Result(r.S32(4) == tenths(item::kdmCreepMarginInside) && r.S32(8) == tenths(item::kdmCreepMarginOutside));
}

std::int32_t ApiVerifyFolding(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const FunctionSwitchRow* row = nullptr;
  const auto w = static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId, &row));
  if (row == nullptr) return kMismatch;
  if (r.U32(4) == 255) return kOk;
  return Result(On(ctx, w));
}

// 266 and 268 are asked of their handlers alone.
std::int32_t ApiVerifyUserMacro(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const std::uint32_t use = r.U32(kSwitchField);
  if (use != 0)
    return Result(Eq(ctx, r, 12, item::kdmUserPrintMacro) && Eq(ctx, r, kSwitchField, item::kdmUseUserMacro));
  if (CapsYes(ctx, 266, CapsAskRules::HandlerOnly) && !Eq(ctx, r, 4, item::kdmPrintMacro)) return kMismatch;
  if (CapsYes(ctx, 268, CapsAskRules::HandlerOnly) && !Eq(ctx, r, 8, item::kdmBalanceMacro)) return kMismatch;
  if (r.U32(8) == 32) return kOk;
  return Result(!On(ctx, item::kdmUseUserMacro));
}

std::int32_t ApiVerifyTonerSave(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const Record r{static_cast<const BYTE*>(record)};
  const FunctionSwitchRow* row = nullptr;
  const auto w = static_cast<std::uint16_t>(ApiFindSwitchSetting(statusId, &row));
  if (row == nullptr) return kMismatch;
  if (r.U32(kSwitchField) == 0) return kOk;
  return Result(Eq(ctx, r, kSwitchField, w) && Eq(ctx, r, 4, item::kdmTonerSave));
}
