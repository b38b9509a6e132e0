// Public DEVMODE fields: defaults, checks against the model, and the items
// derived from them and back.
#include "code64/settings/jobsettings/public_fields.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/context/default_handlers.h"
#include "code64/settings/jobsettings/devmode_validation.h"
#include "code64/settings/jobsettings/page_geometry.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_paper.h"
#include "code64/settings/model/model_readers.h"
#include "platform/lasterror.h"
#include "platform/spooler/spooler.h"

namespace {

enum : std::uint16_t {
  kItemDeviceName = 1,
  kItemSpecVersion = 2,
  kItemDriverVersion = 3,
  kItemSize = 4,
  kItemDriverExtra = 5,
  kItemFields = 6,
  kItemPaperSize = 8,
  kItemPaperLength = 9,
  kItemPaperWidth = 10,
  kItemScale = 11,
  kItemCopies = 12,
  kItemDefaultSource = 13,
  kItemPrintQuality = 14,
  kItemColor = 15,
  kItemDuplex = 16,
  kItemYResolution = 17,
  kItemTTOption = 18,
  kItemCollate = 19,
  kItemFormName = 20,
  kItemLogPixels = 21,
  kItemBitsPerPel = 22,
  kItemPelsWidth = 23,
  kItemPelsHeight = 24,
  kItemDisplayFlags = 25,
  kItemDisplayFrequency = 26,
  kItemIcmMethod = 27,
  kItemIcmIntent = 28,
  kItemMediaType = 29,
  kItemDitherType = 30,
  kItemReserved1 = 31,
  kItemReserved2 = 32,
  kItemPanningWidth = 33,
  kItemPanningHeight = 34,
  kItemOutPaperSize = 46,
  kItemPrivMediaType = 54,
  kItemFuncSelectDuplex = 58,
  kItemFuncSelectSort = 61,
  kItemExtOutputEmfSpool = 193,
  kItemIniFileName = 697,
  kItemCdcVersion = 698,
  kItemQpjlVersion = 699,
  kItemQvexMark = 700,
  kItemQvexVersion = 701,
  kItemQvexMember = 702,
  kItemQvexCaps = 703,
  kItemUIStart = 989,
  kItemCustomFunc0 = 1462,
};

// dmFields bits.
enum : std::uint32_t {
  kFieldOrientation = 0x1,
  kFieldPaperSize = 0x2,
  kFieldPaperLength = 0x4,
  kFieldPaperWidth = 0x8,
  kFieldCopies = 0x100,
  kFieldDefaultSource = 0x200,
  kFieldPrintQuality = 0x400,
  kFieldColor = 0x800,
  kFieldDuplex = 0x1000,
  kFieldYResolution = 0x2000,
  kFieldTTOption = 0x4000,
  kFieldCollate = 0x8000,
  kFieldFormName = 0x10000,
  kFieldIcmMethod = 0x800000,
  kFieldIcmIntent = 0x1000000,
  kFieldDitherType = 0x4000000,
};

// The paper and tray codes a DEVMODE may carry: the standard codes, then
// the driver's own from 256 on.
constexpr std::int32_t kLastStandardPaper = 118;
constexpr std::int32_t kLastStandardSource = 15;
constexpr std::int32_t kFirstDriverCode = 256;
// dmPrintQuality's device-independent constants (draft to high).
constexpr std::int32_t kQualityConstantLow = -4, kQualityConstantHigh = -1;
// The UI DLL marks the exchange block as its own.
constexpr std::uint32_t kUiQvexVersion = 5;
// The allowed-value list of the duplex types bound on a portrait page's
// long edge (1, 17, 20).
constexpr int kDuplexTypeList0 = 0;

std::int32_t Value(SettingsContext* ctx, std::uint16_t id) {
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, id));
}
void Put(SettingsContext* ctx, std::uint16_t id, std::int64_t value) {
  CtxSetItemValue(ctx, id, static_cast<std::uint64_t>(value));
}
void PutConst(SettingsContext* ctx, std::uint16_t id, int slot) {
  CtxSetItemValue(ctx, id, CtxGetConstNumber(ctx, slot));
}
void AddFields(SettingsContext* ctx, std::uint32_t bits) {
  Put(ctx, kItemFields, static_cast<std::uint32_t>(Value(ctx, kItemFields)) | bits);
}
void DropFields(SettingsContext* ctx, std::uint32_t bits) {
  Put(ctx, kItemFields, static_cast<std::uint32_t>(Value(ctx, kItemFields)) & ~bits);
}
bool HasFields(SettingsContext* ctx, std::uint32_t bits) {
  return (static_cast<std::uint32_t>(Value(ctx, kItemFields)) & bits) == bits;
}

// The base kind of the field's model node; 0 without one (a node of unknown
// type counts as none).
std::uint16_t NodeKind(SettingsContext* ctx, std::uint16_t id) {
  const ItemNode* node = MdlFindItemNode(id, ctx);
  if (node == nullptr) return 0;
  const std::uint16_t kind = MdlNodeKind(node);
  if ((kind & KindWord(ModelKind::TypeUnknown)) != 0) return 0;
  return KindBase(kind);
}
bool IsKind(SettingsContext* ctx, std::uint16_t id, ModelKind kind) { return NodeKind(ctx, id) == KindWord(kind); }
bool HasNode(SettingsContext* ctx, std::uint16_t id) { return NodeKind(ctx, id) != 0; }
// A Numeric node whose range holds the value.
bool InNumericRange(SettingsContext* ctx, std::uint16_t id, std::int32_t value) {
  const ItemNode* node = MdlFindItemNode(id, ctx);
  NumericValueRecord range{};
  return IsKind(ctx, id, ModelKind::Numeric) && MdlReadNumericRecord(node, &range) && value >= range.minimum &&
         value <= range.maximum;
}
bool IsQualityConstant(std::int32_t value) { return value >= kQualityConstantLow && value <= kQualityConstantHigh; }

// A check that, when the field stands, sets bit (0: none).
bool Stands(SettingsContext* ctx, bool valid, std::uint32_t bit) {
  if (valid && bit != 0) AddFields(ctx, bit);
  return valid;
}

// ---- Checks ----
template <std::uint16_t Id>
bool CheckHasNode(SettingsContext* ctx) {
  return HasNode(ctx, Id);
}
bool CheckOrientation(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, kItemOrientation);
  return Stands(ctx, IsKind(ctx, kItemOrientation, ModelKind::PickOne) && (v == 1 || v == 2), kFieldOrientation);
}
bool CheckPaperSize(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, kItemPaperSize);
  const bool code = (v >= 1 && v <= kLastStandardPaper) || v >= kFirstDriverCode;
  return Stands(ctx, IsKind(ctx, kItemPaperSize, ModelKind::PickPage) && code, kFieldPaperSize);
}
// A side above 0 marks the user size only while the other side is above 0
// too; a side of 0 stands and leaves the bit alone.
bool CheckPaperSide(SettingsContext* ctx, std::uint16_t id, std::uint16_t otherId, std::uint32_t bit) {
  if (!IsKind(ctx, id, ModelKind::Numeric)) return false;
  const std::int32_t v = Value(ctx, id);
  if (v < 0) return false;
  if (v > 0) {
    if (Value(ctx, otherId) > 0) {
      AddFields(ctx, bit);
    } else {
      DropFields(ctx, bit);
    }
  }
  return true;
}
bool CheckPaperLength(SettingsContext* ctx) {
  return CheckPaperSide(ctx, kItemPaperLength, kItemPaperWidth, kFieldPaperLength);
}
bool CheckPaperWidth(SettingsContext* ctx) {
  return CheckPaperSide(ctx, kItemPaperWidth, kItemPaperLength, kFieldPaperWidth);
}
bool CheckScale(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, kItemScale);
  return (IsKind(ctx, kItemScale, ModelKind::PickOne) && v > 0) || InNumericRange(ctx, kItemScale, v);
}
bool CheckCopies(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, kItemCopies);
  return Stands(ctx, v > 0 && InNumericRange(ctx, kItemCopies, v), kFieldCopies);
}
bool CheckDefaultSource(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, kItemDefaultSource);
  const bool code = (v >= 1 && v <= kLastStandardSource) || v >= kFirstDriverCode;
  return Stands(ctx, IsKind(ctx, kItemDefaultSource, ModelKind::PickSlot) && code, kFieldDefaultSource);
}
bool CheckPrintQuality(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, kItemPrintQuality);
  const bool valid = (IsKind(ctx, kItemPrintQuality, ModelKind::PickOne) && (v > 0 || IsQualityConstant(v))) ||
                     (IsKind(ctx, kItemPrintQuality, ModelKind::Numeric) &&
                      (IsQualityConstant(v) || InNumericRange(ctx, kItemPrintQuality, v)));
  return Stands(ctx, valid, kFieldPrintQuality);
}
// A PickOne node and a value above 0 (nonZero: any value but 0).
bool CheckPickOne(SettingsContext* ctx, std::uint16_t id, std::uint32_t bit, bool nonZero) {
  const std::int32_t v = Value(ctx, id);
  return Stands(ctx, IsKind(ctx, id, ModelKind::PickOne) && (nonZero ? v != 0 : v > 0), bit);
}
bool CheckColor(SettingsContext* ctx) { return CheckPickOne(ctx, kItemColor, kFieldColor, false); }
bool CheckDuplex(SettingsContext* ctx) {
  const bool node = IsKind(ctx, kItemDuplex, ModelKind::PickOne) || IsKind(ctx, kItemDuplex, ModelKind::Boolean);
  return Stands(ctx, node && Value(ctx, kItemDuplex) > 0, kFieldDuplex);
}
bool CheckYResolution(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, kItemYResolution);
  const bool valid =
      (IsKind(ctx, kItemYResolution, ModelKind::PickOne) && v > 0) || InNumericRange(ctx, kItemYResolution, v);
  return Stands(ctx, valid, kFieldYResolution);
}
bool CheckTTOption(SettingsContext* ctx) { return CheckPickOne(ctx, kItemTTOption, kFieldTTOption, false); }
bool CheckFormName(SettingsContext* ctx) {
  WCHAR first[2] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, kItemFormName), first, std::size(first));
  return Stands(ctx, HasNode(ctx, kItemFormName) && first[0] != 0, kFieldFormName);
}
bool CheckIcmMethod(SettingsContext* ctx) { return CheckPickOne(ctx, kItemIcmMethod, kFieldIcmMethod, true); }
bool CheckIcmIntent(SettingsContext* ctx) { return CheckPickOne(ctx, kItemIcmIntent, kFieldIcmIntent, true); }
bool CheckMediaType(SettingsContext* ctx) { return CheckPickOne(ctx, kItemMediaType, 0, true); }
bool CheckDitherType(SettingsContext* ctx) { return CheckPickOne(ctx, kItemDitherType, kFieldDitherType, true); }

// Collation: offered when sorting allows more than 0; a dmCollate already
// marked stays, otherwise it follows kdmFuncSelectSort. Its check and its
// default are the same rule.
void ApplyCollateRule(SettingsContext* ctx) {
  if (DmCanCollate(ctx) == 0) {
    DropFields(ctx, kFieldCollate);
    Put(ctx, kItemCollate, 0);
    return;
  }
  if (HasFields(ctx, kFieldCollate)) return;
  Put(ctx, kItemCollate, Value(ctx, kItemFuncSelectSort) != 0 ? 1 : 0);
  AddFields(ctx, kFieldCollate);
}
bool CheckCollate(SettingsContext* ctx) {
  ApplyCollateRule(ctx);
  return true;
}

// ---- Defaults ----
template <std::uint16_t Id, int Slot, std::uint32_t Add, std::uint32_t Drop>
void DefaultFromSlot(SettingsContext* ctx) {
  PutConst(ctx, Id, Slot);
  if (Add != 0) AddFields(ctx, Add);
  if (Drop != 0) DropFields(ctx, Drop);
}
template <std::uint16_t Id, std::uint32_t V>
void DefaultNumber(SettingsContext* ctx) {
  Put(ctx, Id, V);
}
void DefaultYResolution(SettingsContext* ctx) {
  // With a print-quality node the y resolution follows the checked quality.
  if (!HasNode(ctx, kItemPrintQuality)) return PutConst(ctx, kItemYResolution, DrvConstDefYResolution);
  if (!CheckPrintQuality(ctx)) {
    PutConst(ctx, kItemPrintQuality, DrvConstDefPrintQuality);
    AddFields(ctx, kFieldPrintQuality);
  }
  Put(ctx, kItemYResolution, Value(ctx, kItemPrintQuality));
}
// The first custom-size code.
constexpr std::int32_t kPaperCustomCode = 256;

// The first buffer for the spooler's form list: room for the built-in
// forms and some 60 added ones.
constexpr std::size_t kFormListGuessBytes = 16 << 10;

// dmFormName := the name of the spooler's form of the model paper
// dmPaperSize holds: the first form of its size within a millimetre (in
// either orientation), as the spooler's form list orders them; false, and
// nothing written, for a custom size, a paper without a form, or a context
// without a printer. The caller's last error is kept.
bool PutPaperFormName(SettingsContext* ctx) {
  const std::int32_t paper = Value(ctx, kItemPaperSize);
  MdlSize dims{};
  if (paper <= 0 || paper >= kPaperCustomCode || ctx->printer == nullptr || MdlGetPaperDimensions(ctx, &dims, 0) == 0)
    return false;
  const DWORD lastError = GetLastError();
  // One call lists the forms when the buffer holds them (the 49 built-in
  // forms take about 3 KB, each added one under 200 bytes); a longer list is
  // asked again at the size the first call told.
  DWORD needed = 0, count = 0;
  std::vector<BYTE> buffer(kFormListGuessBytes);
  bool listed = EnumFormsW(ctx->printer, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count) != FALSE;
  if (!listed && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > buffer.size()) {
    buffer.resize(needed);
    listed = EnumFormsW(ctx->printer, 1, buffer.data(), needed, &needed, &count) != FALSE;
  }
  SetLastError(lastError);
  if (!listed) return false;
  // Form sizes are in thousandths of a millimetre, the model's in tenths.
  auto near = [](LONG form, std::int32_t mm10) { return std::abs(std::int64_t{form} - std::int64_t{mm10} * 100) <= 1000; };
  for (DWORD i = 0; i < count; ++i) {
    FORM_INFO_1W form{};
    std::memcpy(&form, buffer.data() + i * sizeof form, sizeof form);
    const bool upright = near(form.Size.cx, dims.width) && near(form.Size.cy, dims.length);
    const bool across = near(form.Size.cx, dims.length) && near(form.Size.cy, dims.width);
    if ((upright || across) && form.pName != nullptr && form.pName[0] != 0)
      return CtxSetItemText(ctx, CtxFindItem(ctx, kItemFormName), form.pName) != nullptr;
  }
  return false;
}

// The paper's form name, else the driver's default (a Letter default named
// "A4" would tell the application another paper).
void DefaultFormName(SettingsContext* ctx) {
  const WCHAR* form = CtxGetConstText(ctx, DrvConstDefFormName);
  if (!PutPaperFormName(ctx) && form != nullptr) CtxSetItemText(ctx, CtxFindItem(ctx, kItemFormName), form);
  DropFields(ctx, kFieldFormName);
}
void DefaultCollate(SettingsContext* ctx) { ApplyCollateRule(ctx); }

constexpr PublicFieldRow kPublicFields[] = {
    {kItemDeviceName, nullptr, nullptr},
    {kItemSpecVersion, CheckHasNode<kItemSpecVersion>, DefaultFromSlot<kItemSpecVersion, DrvConstSpecVersion, 0, 0>},
    {kItemDriverVersion, CheckHasNode<kItemDriverVersion>,
     DefaultFromSlot<kItemDriverVersion, DrvConstDriverVersion, 0, 0>},
    {kItemSize, CheckHasNode<kItemSize>, DefaultNumber<kItemSize, kDmPublicSize>},
    {kItemDriverExtra, CheckHasNode<kItemDriverExtra>, DefaultNumber<kItemDriverExtra, kDmTotalSize - kDmPublicSize>},
    {kItemFields, CheckHasNode<kItemFields>, DefaultFromSlot<kItemFields, DrvConstFields, 0, 0>},
    {kItemOrientation, CheckOrientation,
     DefaultFromSlot<kItemOrientation, DrvConstDefOrientation, kFieldOrientation, 0>},
    {kItemPaperSize, CheckPaperSize, DefaultFromSlot<kItemPaperSize, DrvConstDefPaperSize, kFieldPaperSize, 0>},
    {kItemPaperLength, CheckPaperLength,
     DefaultFromSlot<kItemPaperLength, DrvConstDefPaperLength, 0, kFieldPaperLength>},
    {kItemPaperWidth, CheckPaperWidth, DefaultFromSlot<kItemPaperWidth, DrvConstDefPaperWidth, 0, kFieldPaperWidth>},
    {kItemScale, CheckScale, DefaultFromSlot<kItemScale, DrvConstDefScale, 0, 0>},
    {kItemCopies, CheckCopies, DefaultFromSlot<kItemCopies, DrvConstDefCopies, kFieldCopies, 0>},
    {kItemDefaultSource, CheckDefaultSource,
     DefaultFromSlot<kItemDefaultSource, DrvConstDefDefaultSource, kFieldDefaultSource, 0>},
    {kItemPrintQuality, CheckPrintQuality,
     DefaultFromSlot<kItemPrintQuality, DrvConstDefPrintQuality, kFieldPrintQuality, 0>},
    {kItemColor, CheckColor, DefaultFromSlot<kItemColor, DrvConstDefColor, 0, 0>},
    {kItemDuplex, CheckDuplex, DefaultFromSlot<kItemDuplex, DrvConstDefDuplex, kFieldDuplex, 0>},
    {kItemYResolution, CheckYResolution, DefaultYResolution},
    {kItemTTOption, CheckTTOption, DefaultFromSlot<kItemTTOption, DrvConstDefTTOption, kFieldTTOption, 0>},
    {kItemCollate, CheckCollate, DefaultCollate},
    {kItemFormName, CheckFormName, DefaultFormName},
    {kItemLogPixels, nullptr, DefaultNumber<kItemLogPixels, 0>},
    {kItemBitsPerPel, nullptr, DefaultNumber<kItemBitsPerPel, 0>},
    {kItemPelsWidth, nullptr, DefaultNumber<kItemPelsWidth, 0>},
    {kItemPelsHeight, nullptr, DefaultNumber<kItemPelsHeight, 0>},
    {kItemDisplayFlags, nullptr, DefaultNumber<kItemDisplayFlags, 0>},
    {kItemDisplayFrequency, nullptr, DefaultNumber<kItemDisplayFrequency, 0>},
    {kItemIcmMethod, CheckIcmMethod, DefaultFromSlot<kItemIcmMethod, DrvConstDefICMMethod, 0, 0>},
    {kItemIcmIntent, CheckIcmIntent, DefaultFromSlot<kItemIcmIntent, DrvConstDefICMIntent, 0, 0>},
    {kItemMediaType, CheckMediaType, DefaultFromSlot<kItemMediaType, DrvConstDefMediaType, 0, 0>},
    {kItemDitherType, CheckDitherType, DefaultFromSlot<kItemDitherType, DrvConstDefDitherType, 0, 0>},
    {kItemReserved1, nullptr, nullptr},
    {kItemReserved2, nullptr, nullptr},
    {kItemPanningWidth, nullptr, DefaultNumber<kItemPanningWidth, 0>},
    {kItemPanningHeight, nullptr, DefaultNumber<kItemPanningHeight, 0>},
};

}  // namespace

const PublicFieldRow* DmGetPublicFieldTable(int* count) {
  if (count != nullptr) *count = static_cast<int>(std::size(kPublicFields));
  return kPublicFields;
}

void DmSetPublicDefaults(BYTE*, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  for (const PublicFieldRow& row : kPublicFields) {
    if (row.setDefault != nullptr) row.setDefault(ctx);
  }
}

void DmValidatePublicFields(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  for (const PublicFieldRow& row : kPublicFields) {
    if (row.check != nullptr && !row.check(ctx) && row.setDefault != nullptr) row.setDefault(ctx);
  }
}

void DmInitPublicFields(BYTE* block, int kind, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  if (kind == kPublicInitFromPrinter) {
    for (std::int16_t i = 0; ctx->items != nullptr && i < ctx->items->count; ++i) {
      DmApplyModelDefault(ctx, &ctx->items->rows[i]);
    }
    DmTakePrinterDevmode(ctx);
  }
  if (kind == kPublicInitValidate || kind == kPublicInitFromPrinter) {
    DmValidatePublicFields(ctx);
  } else {
    DmSetPublicDefaults(block, ctx);
  }
}

void DmInitPrivateTexts(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  const struct {
    std::uint16_t itemId;
    int slot;
  } texts[] = {
      {kItemIniFileName, DrvConstSettingsIniName},
      {kItemCdcVersion, DrvConstVersionText1},
      {kItemQpjlVersion, DrvConstVersionText2},
  };
  for (const auto& t : texts) {
    const WCHAR* text = CtxGetConstText(ctx, t.slot);
    CtxSetItemText(ctx, CtxFindItem(ctx, t.itemId), text != nullptr ? text : u"");
  }
  // The exchange block with applications: the UI DLL's mark, or empty.
  const bool ui = CtxGetLibraryHost() == CtxLibraryHost::Ui;
  CtxSetItemText(ctx, CtxFindItem(ctx, kItemQvexMark), ui ? u"QCOMMON" : u"");
  Put(ctx, kItemQvexVersion, ui ? kUiQvexVersion : 0);
  CtxWriteItemValue(ctx, CtxFindItem(ctx, kItemQvexMember), 0);
  CtxWriteItemValue(ctx, CtxFindItem(ctx, kItemQvexCaps), 0);
}

void DmUpdateSrcGeometry(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  DmSetSrcPaper(Value(ctx, kItemPaperSize), kItemPaperSize, ctx, ctx->block);
}

void DmUpdateDstGeometry(BYTE* block, SettingsContext* ctx) {
  if (ctx == nullptr) return;
  DmSetDstPaper(Value(ctx, kItemOutPaperSize), kItemOutPaperSize, ctx, block != nullptr ? block : ctx->block);
}

void DmSyncDerivedItems(BYTE* block, SettingsContext* ctx, int mode) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  DmSyncResolutionFromDst(block, ctx);
  DmSetSrcPaper(Value(ctx, kItemPaperSize), kItemPaperSize, ctx, block);
  DmUpdateDstGeometry(block, ctx);
  DmStampPrinterModes(ctx);
  if (mode == kDeriveAfterDefaults || mode == 3 || mode == 4) CtxBuildOtherText(ctx);
  Put(ctx, kItemUIStart, 0);
  SeamSendEvent(ctx, UcfEvDefaultBuilt, nullptr);
  Put(ctx, kItemExtOutputEmfSpool, 1);
}

void DmSetPublicDuplex(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  if (Value(ctx, kItemFuncSelectDuplex) == 0) return Put(ctx, kItemDuplex, 1);
  const std::int32_t duplex = Value(ctx, kItemDuplex);
  if (Value(ctx, kItemCustomFunc0) != 0 && duplex != 2 && duplex != 3) return;
  const std::int32_t type = Value(ctx, kItemDuplexType);
  const bool landscape = Value(ctx, kItemOrientation) == 2;
  // A type of list 0 gives 3 in portrait and 2 in landscape, any other
  // type the reverse.
  const bool firstList = TblIsValueAllowedAt(kDuplexTypeList0, type) != 0;
  std::int32_t value = 1;
  if (type != 0) value = firstList == landscape ? 2 : 3;
  Put(ctx, kItemDuplex, value);
}

void DmSetPublicMediaType(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  Put(ctx, kItemMediaType, static_cast<std::uint32_t>(Value(ctx, kItemPrivMediaType)));
}

void DmSetPublicFormName(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  PutPaperFormName(ctx);
}

void DmSetPublicCollate(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  Put(ctx, kItemCollate, DmCanCollate(ctx) != 0 && Value(ctx, kItemFuncSelectSort) != 0 ? 1 : 0);
}

void DmSyncPublicFields(BYTE* block, SettingsContext* ctx, int mode) {
  DmSyncDerivedItems(block, ctx, mode);
  DmSetPublicDuplex(ctx);
  DmSetPublicMediaType(ctx);
  DmSetPublicCollate(ctx);
  DmSetPublicFormName(ctx);
}

void DmFinishDriverDefaults(BYTE* block, SettingsContext* ctx) {
  DmValidateItemsByTable(block, ctx, DefModeDriverDefaults);
  DmSyncDerivedItems(block, ctx, kDeriveAfterDefaults);
  DmInitPrivateTexts(ctx);
  // The public duplex tells what the duplex items (the model's defaults)
  // say, so that a merge of the defaults finds nothing to change.
  DmSetPublicDuplex(ctx);
}

void UcfNotifyFieldsChanged(SettingsContext* ctx) { SeamSendEvent(ctx, UcfEvMergeChapters, nullptr); }
void UcfNotifySettingsChanged(SettingsContext* ctx) { SeamSendEvent(ctx, UcfEvSettingsApplied, nullptr); }

void DmInstallPublicFieldSeams() {
  CtxSeams().dmUpdateSrcGeometry = DmUpdateSrcGeometry;
}
