// Merging an incoming DEVMODE's public fields and carrying them into items.
#include "code64/settings/jobsettings/public_merge.h"

#include <cstring>
#include <cstddef>
#include <iterator>
#include <span>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"
#include "code64/settings/context/default_handlers.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_validation.h"
#include "code64/settings/jobsettings/page_geometry.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/model/model_paper.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_records.h"

namespace {

// The fields copied by their dmFields bit: offset and width in the DEVMODE.
struct CopiedField {
  std::uint32_t bit;
  std::size_t offset;
  std::size_t size;
};
#define KVDL_FIELD(bit, member) {bit, offsetof(DEVMODEW, member), sizeof(DEVMODEW::member)}
constexpr CopiedField kCopiedFields[] = {
    KVDL_FIELD(DmFieldOrientation, dmOrientation),   KVDL_FIELD(DmFieldPaperSize, dmPaperSize),
    KVDL_FIELD(DmFieldPaperLength, dmPaperLength),   KVDL_FIELD(DmFieldPaperWidth, dmPaperWidth),
    KVDL_FIELD(DmFieldScale, dmScale),               KVDL_FIELD(DmFieldCopies, dmCopies),
    KVDL_FIELD(DmFieldDefaultSource, dmDefaultSource), KVDL_FIELD(DmFieldPrintQuality, dmPrintQuality),
    KVDL_FIELD(DmFieldColor, dmColor),               KVDL_FIELD(DmFieldDuplex, dmDuplex),
    KVDL_FIELD(DmFieldYResolution, dmYResolution),   KVDL_FIELD(DmFieldTTOption, dmTTOption),
    KVDL_FIELD(DmFieldCollate, dmCollate),           KVDL_FIELD(DmFieldIcmMethod, dmICMMethod),
    KVDL_FIELD(DmFieldIcmIntent, dmICMIntent),       KVDL_FIELD(DmFieldMediaType, dmMediaType),
    KVDL_FIELD(DmFieldDitherType, dmDitherType),
};
#undef KVDL_FIELD

// The resolution without a model.
constexpr std::int32_t kFallbackQuality = 600;
// The user paper size of a DEVMODE.
constexpr std::int32_t kUserPaperSize = 256;
// Driver-constant slots of the scale and copy-count ranges.
constexpr int kSlotMinScale = 29, kSlotMaxScale = 30, kSlotMinCopies = 31, kSlotMaxCopies = 32;
// dmDuplex, dmOrientation and dmCollate values.
constexpr SHORT kDuplexVertical = 2, kDuplexHorizontal = 3, kLandscape = 2, kCollateOn = 1, kCollateOff = 0;
// Rows of the allowed-value lists: the two duplex-type lists and the
// pairings that move a type from one list into the other.
constexpr int kDuplexList0 = 0, kDuplexList1 = 1;
struct DuplexPairing {
  int row;
  std::int32_t to;
};
constexpr DuplexPairing kIntoList0[] = {{9, 17}, {10, 20}};
constexpr DuplexPairing kIntoList1[] = {{11, 19}, {12, 22}};
constexpr std::int32_t kList0Fallback = 1, kList1Fallback = 3;
// kdmUserPrintMacro values that name a quality set (value - 32), and the
// merge flags under which the set's resolution is taken.
constexpr std::int32_t kFirstQualityMacro = 32, kLastQualityMacro = 39, kExtraQualityMacro = 160;
constexpr std::uint32_t kQualityMergeFlags = 0x2000000 | 0x4;
// Custom sizes travel in 0.1 mm and are kept in 1200-dpi dots.
constexpr std::uint32_t kDotsPerInch = 1200;
// Feature bit of matching a custom paper printed on its own size to a
// standard paper (off in this build), and what a match prints with: the
// whole page (print area 2), scaled by type 1 at 100 %.
constexpr int kFeatureMatchStandardPaper = 4;
constexpr std::uint32_t kWholePagePrintArea = 2, kScaleTypeBoth = 1, kFullScale = 100;

std::int32_t Value(SettingsContext* ctx, std::uint16_t id) {
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, id));
}
std::int32_t Slot(SettingsContext* ctx, int slot) { return static_cast<std::int32_t>(CtxGetConstNumber(ctx, slot)); }
bool HasNode(SettingsContext* ctx, std::uint16_t id) { return MdlFindItemNode(id, ctx) != nullptr; }

// The item := its model default when the model describes it, else the
// driver constant.
void ResetOrSlot(SettingsContext* ctx, std::uint16_t id, int slot) {
  if (HasNode(ctx, id)) {
    DmResetItemToDefault(ctx, CtxFindItem(ctx, id));
  } else {
    CtxSetItemValue(ctx, id, static_cast<std::uint64_t>(Slot(ctx, slot)));
  }
}

// A Numeric node's range, else the two driver constants.
void RangeOf(SettingsContext* ctx, std::uint16_t id, int minSlot, int maxSlot, std::int32_t* lo, std::int32_t* hi) {
  const ItemNode* node = MdlFindItemNode(id, ctx);
  NumericValueRecord range{};
  if (node != nullptr && KindBase(MdlNodeKind(node)) == KindWord(ModelKind::Numeric) &&
      MdlReadNumericRecord(node, &range)) {
    *lo = range.minimum;
    *hi = range.maximum;
    return;
  }
  *lo = Slot(ctx, minSlot);
  *hi = Slot(ctx, maxSlot);
}

void SetBits(DEVMODEW* dm, std::uint32_t bits, bool on) {
  dm->dmFields = on ? (dm->dmFields | bits) : (dm->dmFields & ~bits);
}

// Width and length of the target's paper from the model.
void SidesFromModel(DEVMODEW* target, SettingsContext* ctx) {
  MdlSize size{};
  if (MdlGetPaperDimensions(ctx, &size, 0) == 0) return;
  target->dmPaperWidth = static_cast<SHORT>(size.width);
  target->dmPaperLength = static_cast<SHORT>(size.length);
}

bool IsValidCustom(const DEVMODEW* dm) {
  return (dm->dmFields & (DmFieldPaperLength | DmFieldPaperWidth)) == (DmFieldPaperLength | DmFieldPaperWidth) &&
         dm->dmPaperLength > 0 && dm->dmPaperWidth > 0 && (dm->dmFields & DmFieldPaperSize) == 0;
}

// A custom size given by its sides: the target takes it, the modules hear
// of it and the custom-size items take it in dots.
void TakeCustomSize(DEVMODEW* target, const DEVMODEW* incoming, SettingsContext* ctx) {
  target->dmPaperSize = incoming->dmPaperSize;
  target->dmPaperLength = incoming->dmPaperLength;
  target->dmPaperWidth = incoming->dmPaperWidth;
  SetBits(target, DmFieldPaperLength | DmFieldPaperWidth, true);
  SetBits(target, DmFieldPaperSize, Value(ctx, item::kdmHidden2Func24) != 0);
  UcfPublicCustomSizeEvent event{target};
  SeamSendEvent(ctx, UcfEvPublicCustomSize, &event);
  const auto mm10 = static_cast<int>(DisplayUnit::Mm10);
  CtxSetItemValue(ctx, item::kdmPaperFreeSizeLength,
                  UnitDisplayToDots(mm10, static_cast<std::uint32_t>(incoming->dmPaperLength), kDotsPerInch));
  CtxSetItemValue(ctx, item::kdmPaperFreeSizeWidth,
                  UnitDisplayToDots(mm10, static_cast<std::uint32_t>(incoming->dmPaperWidth), kDotsPerInch));
}

// A paper code arriving with bit 0x2: a custom-size slot, a paper of the
// model, or neither.
void TakePaperCode(DEVMODEW* target, std::int32_t code, SettingsContext* ctx) {
  const bool shortOver = Value(ctx, item::kdmFuncSelectFreeShortOver) != 0;
  const auto ucode = static_cast<std::uint32_t>(static_cast<std::uint16_t>(code));
  if (DmIsFreeSizeSlotCode(ucode) != 0) {
    target->dmPaperSize = static_cast<SHORT>(code);
    if (shortOver) {
      SetBits(target, DmFieldPaperLength | DmFieldPaperWidth, false);
    } else {
      auto prepare = CtxSeams().prsPrepareFreeSizeSlot;
      const int slot = prepare != nullptr ? prepare(ctx, ucode, 1) : -1;
      if (slot >= 0 && slot < kFreeSizeSlotCount && ctx->work != nullptr) {
        const FreeSizeSlot& s = ctx->work->freeSizeSlots[slot];
        const auto mm10 = static_cast<int>(DisplayUnit::Mm10);
        target->dmPaperLength =
            static_cast<SHORT>(UnitDotsToDisplay(mm10, static_cast<std::uint32_t>(s.length), kDotsPerInch));
        target->dmPaperWidth =
            static_cast<SHORT>(UnitDotsToDisplay(mm10, static_cast<std::uint32_t>(s.width), kDotsPerInch));
      }
      SetBits(target, DmFieldPaperLength | DmFieldPaperWidth, true);
    }
  } else if (DmIsModelPaperSize(ucode, ctx) != 0) {
    target->dmPaperSize = static_cast<SHORT>(code);
    SetBits(target, DmFieldPaperLength | DmFieldPaperWidth, false);
    if (!shortOver) SidesFromModel(target, ctx);
  } else {
    ResetOrSlot(ctx, item::dmPaperSize, DrvConstDefPaperSize);
    SetBits(target, DmFieldPaperLength | DmFieldPaperWidth, false);
  }
  SetBits(target, DmFieldPaperSize, true);
}

void MergeFormName(DEVMODEW* target, const DEVMODEW* incoming) {
  if (incoming->dmFormName[0] == 0) {
    target->dmFormName[0] = 0;
    SetBits(target, DmFieldFormName, false);
  } else if (target->dmFormName[0] != 0) {
    std::memcpy(target->dmFormName, incoming->dmFormName, sizeof target->dmFormName);
    target->dmFormName[std::size(target->dmFormName) - 1] = 0;
    SetBits(target, DmFieldFormName, true);
  } else {
    SetBits(target, DmFieldFormName, false);
  }
}

// A field checked by its validator, else the driver constant; the bit set
// either way (or only when valid).
void CheckField(DEVMODEW* target, SHORT* field, int (*valid)(std::uint32_t, SettingsContext*), int slot,
                std::uint32_t bit, bool bitEitherWay, SettingsContext* ctx) {
  const bool ok = valid(static_cast<std::uint32_t>(static_cast<std::uint16_t>(*field)), ctx) != 0;
  if (!ok) *field = static_cast<SHORT>(Slot(ctx, slot));
  if (ok || bitEitherWay) SetBits(target, bit, true);
}
void CheckField(DEVMODEW* target, DWORD* field, int (*valid)(std::uint32_t, SettingsContext*), int slot,
                std::uint32_t bit, SettingsContext* ctx) {
  if (valid(*field, ctx) != 0) {
    SetBits(target, bit, true);
  } else {
    *field = static_cast<DWORD>(Slot(ctx, slot));
  }
}

// The duplex type moved into the list the page asks for.
std::int32_t FitDuplexType(std::int32_t type, bool list0) {
  if (TblIsValueAllowedAt(list0 ? kDuplexList0 : kDuplexList1, type) != 0) return type;
  for (const DuplexPairing& p : list0 ? std::span<const DuplexPairing>(kIntoList0) : std::span<const DuplexPairing>(kIntoList1)) {
    if (TblIsValueAllowedAt(p.row, type) != 0) return p.to;
  }
  return list0 ? kList0Fallback : kList1Fallback;
}

void ApplyDuplex(const DEVMODEW* target, SettingsContext* ctx) {
  const SHORT duplex = target->dmDuplex;
  if (duplex != kDuplexVertical && duplex != kDuplexHorizontal) {
    if (Value(ctx, item::wdmCustomFunc0) == 0) CtxSetItemValue(ctx, item::kdmFuncSelectDuplex, 0);
    return;
  }
  // List 0 binds on the page's long edge.
  const bool landscape = target->dmOrientation == kLandscape;
  const bool list0 = (duplex == kDuplexVertical) == landscape;
  if (Value(ctx, item::kdmFuncSelectDuplex) != 0) {
    CtxSetItemValue(ctx, item::kdmDuplexType,
                    static_cast<std::uint32_t>(FitDuplexType(Value(ctx, item::kdmDuplexType), list0)));
  } else {
    CtxSetItemValue(ctx, item::kdmFuncSelectDuplex, 1);
    CtxSetItemValue(ctx, item::kdmDuplexType, list0 ? kList0Fallback : kList1Fallback);
  }
}

// A custom paper that prints on its own size goes out on the standard paper
// of that size, unscaled, when the printer asks for it.
void MatchStandardOutputPaper(const DEVMODEW* target, const DEVMODEW* incoming, SettingsContext* ctx) {
  const std::uint32_t flags = ctx->work != nullptr ? ctx->work->workFlags : 0;
  if ((flags & 0x20000) == 0 || Value(ctx, item::kdmHidden2Func15) != 1) return;
  if (static_cast<std::uint32_t>(Value(ctx, item::kdmOutPaperSize)) != kMdlSameSizeOutPaper ||
      Value(ctx, item::kdmFuncSelectNup) != 0) {
    return;
  }
  // A user size brings its sides; a custom-size slot's sides were filled
  // into the target when its code was taken.
  const auto code = static_cast<std::uint32_t>(static_cast<std::uint16_t>(incoming->dmPaperSize));
  const DEVMODEW* sides = nullptr;
  if (incoming->dmPaperSize == kUserPaperSize) {
    sides = incoming;
  } else if (DmIsFreeSizeSlotCode(code) != 0 && target->dmPaperSize == incoming->dmPaperSize) {
    sides = target;
  }
  if (sides == nullptr || sides->dmPaperWidth <= 0 || sides->dmPaperLength <= 0) return;
  const std::uint32_t paper = MdlMatchStandardPaper(ctx, sides->dmPaperWidth, sides->dmPaperLength, 1);
  if (paper == 0) return;
  CtxSetItemValue(ctx, item::kdmOutPaperSize, paper);
  CtxSetItemValue(ctx, item::kdmExtPrintArea, kWholePagePrintArea);
  CtxSetItemValue(ctx, item::kdmFuncSelectScale, 1);
  CtxSetItemValue(ctx, item::kdmScaleType, kScaleTypeBoth);
  CtxSetItemValue(ctx, item::kdmScaleH, kFullScale);
  CtxSetItemValue(ctx, item::kdmScaleV, kFullScale);
}

// Whether the "Other" text reads with no first character. A narrow text
// whose first byte is a plain ASCII character (1 to 127) reads with that
// character first in every ANSI code page, single- or double-byte (such a
// byte is never a lead byte), so only other texts are converted to tell.
bool OtherTextEmpty(SettingsContext* ctx) {
  SettingsItem* item = CtxFindItem(ctx, item::kdmOther);
  if (item != nullptr && IsNarrowTextKind(ItemTypeKind(item->type)) && ItemTypeSize(item->type) > 0) {
    const BYTE* text = CtxGetItemAddress(ctx, item);
    if (text != nullptr && text[0] >= 0x01 && text[0] <= 0x7F) return false;
  }
  WCHAR first[2] = {};
  CtxGetItemText(ctx, item, first, std::size(first));
  return first[0] == 0;
}

}  // namespace

void DmMergePrintQuality(DEVMODEW* target, const DEVMODEW* incoming, SettingsContext* ctx) {
  if (ctx->work != nullptr) ctx->work->qualityNote = 0;
  const std::int32_t asked = incoming->dmPrintQuality;
  SettingsItem* widthItem = CtxFindItem(ctx, item::kdmDstResolutionW);
  // A quality constant asks for the model's resolution.
  if (asked >= kDmQualityConstantLow && asked <= kDmQualityConstantHigh) {
    if (HasNode(ctx, item::dmPrintQuality)) {
      DmResetItemToDefault(ctx, CtxFindItem(ctx, item::dmPrintQuality));
    } else {
      target->dmPrintQuality = kFallbackQuality;
    }
  } else if (DmIsValidPrintQuality(static_cast<std::uint32_t>(static_cast<std::uint16_t>(asked)), ctx) == 0) {
    if (widthItem != nullptr) {
      UcfQualityNotAcceptedEvent event{target, widthItem, static_cast<std::uint32_t>(asked)};
      SeamSendEvent(ctx, UcfEvQualityNotAccepted, &event);
      target->dmPrintQuality = static_cast<SHORT>(event.value);
    } else {
      target->dmPrintQuality = kFallbackQuality;
    }
  }
  // The resolution item the model judges, and the candidate it is asked
  // about.
  std::uint16_t testedId = item::kdmDstResolutionW;
  std::uint32_t candidate = static_cast<std::uint32_t>(static_cast<std::uint16_t>(target->dmPrintQuality));
  const ItemNode* widthNode = MdlFindItemNode(item::kdmDstResolutionW, ctx);
  if (widthNode != nullptr && KindBase(MdlNodeKind(widthNode)) == KindWord(ModelKind::Numeric)) {
    testedId = item::kdmDstResolutionBoth;
    const auto current = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmDstResolutionBoth));
    const ResolutionRow* row = MdlFindResolutionByCode(current);
    const bool userSet =
        Value(ctx, item::kdmUseUserMacro) == 1 && row != nullptr && row->xDpi == target->dmPrintQuality;
    if (userSet) {
      candidate = current;
    } else {
      const std::uint32_t code = DmAllowedResolutionCode(ctx, target->dmPrintQuality);
      if (code != 0) candidate = code;
    }
  }
  SettingsItem* tested = CtxFindItem(ctx, testedId);
  if (tested != nullptr && DmIsValueAllowed(tested, testedId, candidate, ctx) == 0) {
    UcfQualityNotAcceptedEvent event{target, tested, candidate};
    SeamSendEvent(ctx, UcfEvQualityNotAccepted, &event);
    if (testedId == item::kdmDstResolutionBoth) {
      const ResolutionRow* row = MdlFindResolutionByCode(event.value);
      if (row != nullptr) target->dmPrintQuality = static_cast<SHORT>(row->xDpi);
    } else {
      target->dmPrintQuality = static_cast<SHORT>(event.value);
    }
  }
  const std::uint32_t flags = ctx->work != nullptr ? ctx->work->workFlags : 0;
  // A user quality set chosen for the job brings its own resolution.
  const std::int32_t macro = Value(ctx, item::kdmUserPrintMacro);
  const bool macroSet = (macro >= kFirstQualityMacro && macro <= kLastQualityMacro) || macro == kExtraQualityMacro;
  auto peek = CtxSeams().prsPeekQualitySet;
  if (Value(ctx, item::kdmUseUserMacro) == 1 && (flags & kQualityMergeFlags) == kQualityMergeFlags && macroSet &&
      peek != nullptr) {
    const std::uint16_t ids[] = {item::kdmDstResolutionW};
    std::uint32_t width = 0;
    if (peek(ctx, macro - kFirstQualityMacro, ids, 1, &width) != 0 &&
        static_cast<std::int32_t>(width) != target->dmPrintQuality) {
      target->dmPrintQuality = static_cast<SHORT>(width);
    }
  }
  // A page that does not fit at this resolution prints at the one that fits.
  if ((flags & 0x10000000) == 0 && CtxSeams().judgeFitPageResolution != nullptr) {
    const std::uint32_t fit = CtxSeams().judgeFitPageResolution(ctx, 0);
    if (fit != 0) target->dmPrintQuality = static_cast<SHORT>(fit);
  }
  SetBits(target, DmFieldPrintQuality, true);
}

void DmMergePublicFields(DEVMODEW* target, const DEVMODEW* incoming, SettingsContext* ctx) {
  if (target == nullptr || incoming == nullptr || ctx == nullptr || ctx->block == nullptr) return;
  std::uint32_t fields = incoming->dmFields;
  auto* to = reinterpret_cast<BYTE*>(target);
  const auto* from = reinterpret_cast<const BYTE*>(incoming);
  for (const CopiedField& f : kCopiedFields) {
    if ((fields & f.bit) != 0) std::memcpy(to + f.offset, from + f.offset, f.size);
  }
  if ((fields & DmFieldDefaultSource) != 0) {
    if (DmIsValidDefaultSource(static_cast<std::uint16_t>(target->dmDefaultSource), ctx) == 0) {
      ResetOrSlot(ctx, item::dmDefaultSource, DrvConstDefDefaultSource);
    }
    SetBits(target, DmFieldDefaultSource, true);
  }
  if ((fields & DmFieldOrientation) != 0) {
    if (DmIsValidOrientation(static_cast<std::uint16_t>(target->dmOrientation), ctx) == 0) {
      ResetOrSlot(ctx, item::dmOrientation, DrvConstDefOrientation);
    }
    SetBits(target, DmFieldOrientation, true);
  }
  // A user size is a custom size whatever bits came with it.
  constexpr std::uint32_t kSides = DmFieldPaperLength | DmFieldPaperWidth;
  if (incoming->dmPaperSize == kUserPaperSize) fields = (fields & ~DmFieldPaperSize) | kSides;
  if (Value(ctx, item::kdmFuncSelectFreeShortOver) == 1) fields = (fields & ~kSides) | DmFieldPaperSize;
  if ((fields & kSides) == kSides && (fields & DmFieldPaperSize) == 0 && incoming->dmPaperLength > 0 &&
      incoming->dmPaperWidth > 0) {
    TakeCustomSize(target, incoming, ctx);
  } else if ((fields & DmFieldPaperSize) != 0) {
    TakePaperCode(target, incoming->dmPaperSize, ctx);
  } else if ((fields & DmFieldOrientation) != 0) {
    if (!IsValidCustom(target) && (target->dmFields & DmFieldPaperSize) != 0 &&
        DmIsFreeSizeSlotCode(static_cast<std::uint16_t>(target->dmPaperSize)) == 0) {
      SidesFromModel(target, ctx);
    }
  } else if ((fields & DmFieldFormName) != 0) {
    MergeFormName(target, incoming);
  }
  std::int32_t lo = 0, hi = 0;
  if ((fields & DmFieldScale) != 0) {
    RangeOf(ctx, item::dmScale, kSlotMinScale, kSlotMaxScale, &lo, &hi);
    if (target->dmScale < lo || target->dmScale > hi) target->dmScale = static_cast<SHORT>(Slot(ctx, DrvConstDefScale));
  }
  SetBits(target, DmFieldScale, false);
  if ((fields & DmFieldCopies) != 0) {
    RangeOf(ctx, item::dmCopies, kSlotMinCopies, kSlotMaxCopies, &lo, &hi);
    if (target->dmCopies < lo || target->dmCopies > hi) {
      target->dmCopies = static_cast<SHORT>(Slot(ctx, DrvConstDefCopies));
    }
    SetBits(target, DmFieldCopies, true);
  }
  if ((fields & DmFieldMediaType) != 0 && DmIsValidMediaType(target->dmMediaType, ctx) == 0) {
    target->dmMediaType = static_cast<DWORD>(Slot(ctx, DrvConstDefMediaType));
  }
  if ((fields & DmFieldPrintQuality) != 0) DmMergePrintQuality(target, incoming, ctx);
  target->dmYResolution = target->dmPrintQuality;
  SetBits(target, DmFieldYResolution, true);
  if ((fields & DmFieldDuplex) != 0) {
    CheckField(target, &target->dmDuplex, DmIsValidDuplex, DrvConstDefDuplex, DmFieldDuplex, true, ctx);
  }
  if ((fields & DmFieldColor) != 0) {
    CheckField(target, &target->dmColor, DmIsValidColor, DrvConstDefColor, DmFieldColor, true, ctx);
  }
  if ((fields & DmFieldTTOption) != 0) {
    CheckField(target, &target->dmTTOption, DmIsValidTTOption, DrvConstDefTTOption, DmFieldTTOption, false, ctx);
  }
  // Collation only where sorting is offered.
  SetBits(target, DmFieldCollate, false);
  target->dmCollate = 0;
  if (DmCanCollate(ctx) != 0) {
    SetBits(target, DmFieldCollate, true);
    const bool asked =
        (fields & DmFieldCollate) != 0 ? incoming->dmCollate == kCollateOn : Value(ctx, item::kdmFuncSelectSort) != 0;
    target->dmCollate = asked ? kCollateOn : kCollateOff;
  }
  if ((fields & DmFieldIcmMethod) != 0) {
    CheckField(target, &target->dmICMMethod, DmIsValidIcmMethod, DrvConstDefICMMethod, DmFieldIcmMethod, ctx);
  }
  if ((fields & DmFieldIcmIntent) != 0) {
    CheckField(target, &target->dmICMIntent, DmIsValidIcmIntent, DrvConstDefICMIntent, DmFieldIcmIntent, ctx);
  }
  if ((fields & DmFieldDitherType) != 0) {
    CheckField(target, &target->dmDitherType, DmIsValidDitherType, DrvConstDefDitherType, DmFieldDitherType, ctx);
  }
}

void DmApplyPublicToItems(DEVMODEW* target, const DEVMODEW* incoming, SettingsContext* ctx) {
  if (target == nullptr || incoming == nullptr || ctx == nullptr || ctx->block == nullptr) return;
  const std::uint32_t f = incoming->dmFields, t = target->dmFields, both = f & t;
  BYTE* block = ctx->block;
  if ((both & DmFieldDuplex) != 0) ApplyDuplex(target, ctx);
  if ((both & DmFieldMediaType) != 0) CtxSetItemValue(ctx, item::kdmMediaType, target->dmMediaType);
  // The collation the application asked for, where the printer can sort
  // (the merge marks dmCollate only there), is the one the job header sends.
  if ((both & DmFieldCollate) != 0)
    CtxSetItemValue(ctx, item::kdmFuncSelectSort, target->dmCollate == kCollateOn ? 1 : 0);
  // The stored stamp and quality set the job names win over the DEVMODE's
  // copies of their items.
  PrsReloadCurrentStamp(ctx);
  PrsApplyDevmodeQuality(ctx);
  SeamSendEvent(ctx, UcfEvProfilesChanged, nullptr);
  SeamSendEvent(ctx, UcfEvMergeChapters, nullptr);
  UcfSendCommand(ctx, UcfCmdLoadSelectedProfile);
  if (EnvTestFeatureBit(kFeatureMatchStandardPaper) != 0) MatchStandardOutputPaper(target, incoming, ctx);
  const std::uint32_t flags = ctx->work != nullptr ? ctx->work->workFlags : 0;
  if ((flags & 0x10000000) == 0) DmSyncResolutionFromQuality(block, ctx);
  // The source geometry: a custom size by its sides, else the paper code.
  constexpr std::uint32_t kSides = DmFieldPaperLength | DmFieldPaperWidth;
  const bool sidesSet = target->dmPaperLength > 0 && target->dmPaperWidth > 0;
  if ((f & kSides) == kSides && (t & kSides) == kSides && sidesSet && (both & DmFieldPaperSize) == 0) {
    DmSetCustomPaperArea(block, ctx);
  } else if ((both & DmFieldPaperSize) != 0) {
    DmSetSrcPaper(target->dmPaperSize, item::dmPaperSize, ctx, block);
  } else if ((both & DmFieldOrientation) != 0) {
    if ((t & kSides) == kSides && sidesSet && (t & DmFieldPaperSize) == 0) {
      DmSetCustomPaperArea(block, ctx);
    } else if ((t & DmFieldPaperSize) != 0) {
      DmSetSrcPaper(target->dmPaperSize, item::dmPaperSize, ctx, block);
    }
  }
  DmUpdateDstGeometry(block, ctx);
  DmStampPrinterModes(ctx);
  if (OtherTextEmpty(ctx)) CtxBuildOtherText(ctx);
  CtxSetItemValue(ctx, item::wdmUIStart, 0);
  DmValidateItemsByTable(block, ctx, DefModeMerge);
}
