// Public DEVMODE fields: defaults, checks against the model, and the items
// derived from them and back.
#include "code64/settings/jobsettings/public_fields.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/context/default_handlers.h"
#include "code64/settings/jobsettings/devmode_validation.h"
#include "code64/settings/jobsettings/page_geometry.h"
#include "code64/settings/jobsettings/public_merge.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_paper.h"
#include "code64/settings/model/model_readers.h"
#include "platform/lasterror.h"
#include "platform/spooler/spooler.h"

namespace {

// The paper and tray codes a DEVMODE may carry: the standard codes, then
// the driver's own from 256 on.
constexpr std::int32_t kLastStandardPaper = 118;
constexpr std::int32_t kLastStandardSource = 15;
constexpr std::int32_t kFirstDriverCode = 256;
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
  Put(ctx, item::dmFields, static_cast<std::uint32_t>(Value(ctx, item::dmFields)) | bits);
}
void DropFields(SettingsContext* ctx, std::uint32_t bits) {
  Put(ctx, item::dmFields, static_cast<std::uint32_t>(Value(ctx, item::dmFields)) & ~bits);
}
bool HasFields(SettingsContext* ctx, std::uint32_t bits) {
  return (static_cast<std::uint32_t>(Value(ctx, item::dmFields)) & bits) == bits;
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
bool IsQualityConstant(std::int32_t value) { return value >= kDmQualityConstantLow && value <= kDmQualityConstantHigh; }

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
  const std::int32_t v = Value(ctx, item::dmOrientation);
  return Stands(ctx, IsKind(ctx, item::dmOrientation, ModelKind::PickOne) && (v == 1 || v == 2), DmFieldOrientation);
}
bool CheckPaperSize(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, item::dmPaperSize);
  const bool code = (v >= 1 && v <= kLastStandardPaper) || v >= kFirstDriverCode;
  return Stands(ctx, IsKind(ctx, item::dmPaperSize, ModelKind::PickPage) && code, DmFieldPaperSize);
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
  return CheckPaperSide(ctx, item::dmPaperLength, item::dmPaperWidth, DmFieldPaperLength);
}
bool CheckPaperWidth(SettingsContext* ctx) {
  return CheckPaperSide(ctx, item::dmPaperWidth, item::dmPaperLength, DmFieldPaperWidth);
}
bool CheckScale(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, item::dmScale);
  return (IsKind(ctx, item::dmScale, ModelKind::PickOne) && v > 0) || InNumericRange(ctx, item::dmScale, v);
}
bool CheckCopies(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, item::dmCopies);
  return Stands(ctx, v > 0 && InNumericRange(ctx, item::dmCopies, v), DmFieldCopies);
}
bool CheckDefaultSource(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, item::dmDefaultSource);
  const bool code = (v >= 1 && v <= kLastStandardSource) || v >= kFirstDriverCode;
  return Stands(ctx, IsKind(ctx, item::dmDefaultSource, ModelKind::PickSlot) && code, DmFieldDefaultSource);
}
bool CheckPrintQuality(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, item::dmPrintQuality);
  const bool valid = (IsKind(ctx, item::dmPrintQuality, ModelKind::PickOne) && (v > 0 || IsQualityConstant(v))) ||
                     (IsKind(ctx, item::dmPrintQuality, ModelKind::Numeric) &&
                      (IsQualityConstant(v) || InNumericRange(ctx, item::dmPrintQuality, v)));
  return Stands(ctx, valid, DmFieldPrintQuality);
}
// A PickOne node and a value above 0 (nonZero: any value but 0).
bool CheckPickOne(SettingsContext* ctx, std::uint16_t id, std::uint32_t bit, bool nonZero) {
  const std::int32_t v = Value(ctx, id);
  return Stands(ctx, IsKind(ctx, id, ModelKind::PickOne) && (nonZero ? v != 0 : v > 0), bit);
}
bool CheckColor(SettingsContext* ctx) { return CheckPickOne(ctx, item::dmColor, DmFieldColor, false); }
bool CheckDuplex(SettingsContext* ctx) {
  const bool node = IsKind(ctx, item::dmDuplex, ModelKind::PickOne) || IsKind(ctx, item::dmDuplex, ModelKind::Boolean);
  return Stands(ctx, node && Value(ctx, item::dmDuplex) > 0, DmFieldDuplex);
}
bool CheckYResolution(SettingsContext* ctx) {
  const std::int32_t v = Value(ctx, item::dmYResolution);
  const bool valid =
      (IsKind(ctx, item::dmYResolution, ModelKind::PickOne) && v > 0) || InNumericRange(ctx, item::dmYResolution, v);
  return Stands(ctx, valid, DmFieldYResolution);
}
bool CheckTTOption(SettingsContext* ctx) { return CheckPickOne(ctx, item::dmTTOption, DmFieldTTOption, false); }
bool CheckFormName(SettingsContext* ctx) {
  WCHAR first[2] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, item::dmFormName), first, std::size(first));
  return Stands(ctx, HasNode(ctx, item::dmFormName) && first[0] != 0, DmFieldFormName);
}
bool CheckIcmMethod(SettingsContext* ctx) { return CheckPickOne(ctx, item::dmICMMethod, DmFieldIcmMethod, true); }
bool CheckIcmIntent(SettingsContext* ctx) { return CheckPickOne(ctx, item::dmICMIntent, DmFieldIcmIntent, true); }
bool CheckMediaType(SettingsContext* ctx) { return CheckPickOne(ctx, item::dmMediaType, 0, true); }
bool CheckDitherType(SettingsContext* ctx) { return CheckPickOne(ctx, item::dmDitherType, DmFieldDitherType, true); }

// Collation: offered when sorting allows more than 0; a dmCollate already
// marked stays, otherwise it follows kdmFuncSelectSort. Its check and its
// default are the same rule.
void ApplyCollateRule(SettingsContext* ctx) {
  if (DmCanCollate(ctx) == 0) {
    DropFields(ctx, DmFieldCollate);
    Put(ctx, item::dmCollate, 0);
    return;
  }
  if (HasFields(ctx, DmFieldCollate)) return;
  Put(ctx, item::dmCollate, Value(ctx, item::kdmFuncSelectSort) != 0 ? 1 : 0);
  AddFields(ctx, DmFieldCollate);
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
  if (!HasNode(ctx, item::dmPrintQuality)) return PutConst(ctx, item::dmYResolution, DrvConstDefYResolution);
  if (!CheckPrintQuality(ctx)) {
    PutConst(ctx, item::dmPrintQuality, DrvConstDefPrintQuality);
    AddFields(ctx, DmFieldPrintQuality);
  }
  Put(ctx, item::dmYResolution, Value(ctx, item::dmPrintQuality));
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
  const std::int32_t paper = Value(ctx, item::dmPaperSize);
  MdlSize dims{};
  if (paper <= 0 || paper >= kPaperCustomCode || ctx->printer == nullptr || MdlGetPaperDimensions(ctx, &dims, 0) == 0)
    return false;
  const DWORD lastError = GetLastError();
  // One call lists the forms when the buffer holds them (the 49 built-in
  // forms take about 3 KB, each added one under 200 bytes); a longer list is
  // asked again at the size the first call told.
  // The buffer is left unset: the spooler writes what it lists.
  DWORD needed = 0, count = 0;
  std::unique_ptr<BYTE[]> buffer(new BYTE[kFormListGuessBytes]);
  bool listed = EnumFormsW(ctx->printer, 1, buffer.get(), static_cast<DWORD>(kFormListGuessBytes), &needed, &count) != FALSE;
  if (!listed && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > kFormListGuessBytes) {
    buffer.reset(new BYTE[needed]);
    listed = EnumFormsW(ctx->printer, 1, buffer.get(), needed, &needed, &count) != FALSE;
  }
  SetLastError(lastError);
  if (!listed) return false;
  // Form sizes are in thousandths of a millimetre, the model's in tenths.
  auto near = [](LONG form, std::int32_t mm10) { return std::abs(std::int64_t{form} - std::int64_t{mm10} * 100) <= 1000; };
  for (DWORD i = 0; i < count; ++i) {
    FORM_INFO_1W form{};
    std::memcpy(&form, buffer.get() + i * sizeof form, sizeof form);
    const bool upright = near(form.Size.cx, dims.width) && near(form.Size.cy, dims.length);
    const bool across = near(form.Size.cx, dims.length) && near(form.Size.cy, dims.width);
    if ((upright || across) && form.pName != nullptr && form.pName[0] != 0)
      return CtxSetItemText(ctx, CtxFindItem(ctx, item::dmFormName), form.pName) != nullptr;
  }
  return false;
}

// The paper's form name, else the driver's default (a Letter default named
// "A4" would tell the application another paper).
void DefaultFormName(SettingsContext* ctx) {
  const WCHAR* form = CtxGetConstText(ctx, DrvConstDefFormName);
  if (!PutPaperFormName(ctx) && form != nullptr) CtxSetItemText(ctx, CtxFindItem(ctx, item::dmFormName), form);
  DropFields(ctx, DmFieldFormName);
}
void DefaultCollate(SettingsContext* ctx) { ApplyCollateRule(ctx); }

constexpr PublicFieldRow kPublicFields[] = {
    {item::dmDeviceName, nullptr, nullptr},
    {item::dmSpecVersion, CheckHasNode<item::dmSpecVersion>,
     DefaultFromSlot<item::dmSpecVersion, DrvConstSpecVersion, 0, 0>},
    {item::dmDriverVersion, CheckHasNode<item::dmDriverVersion>,
     DefaultFromSlot<item::dmDriverVersion, DrvConstDriverVersion, 0, 0>},
    {item::dmSize, CheckHasNode<item::dmSize>, DefaultNumber<item::dmSize, kDmPublicSize>},
    {item::dmDriverExtra, CheckHasNode<item::dmDriverExtra>,
     DefaultNumber<item::dmDriverExtra, kDmTotalSize - kDmPublicSize>},
    {item::dmFields, CheckHasNode<item::dmFields>, DefaultFromSlot<item::dmFields, DrvConstFields, 0, 0>},
    {item::dmOrientation, CheckOrientation,
     DefaultFromSlot<item::dmOrientation, DrvConstDefOrientation, DmFieldOrientation, 0>},
    {item::dmPaperSize, CheckPaperSize, DefaultFromSlot<item::dmPaperSize, DrvConstDefPaperSize, DmFieldPaperSize, 0>},
    {item::dmPaperLength, CheckPaperLength,
     DefaultFromSlot<item::dmPaperLength, DrvConstDefPaperLength, 0, DmFieldPaperLength>},
    {item::dmPaperWidth, CheckPaperWidth,
     DefaultFromSlot<item::dmPaperWidth, DrvConstDefPaperWidth, 0, DmFieldPaperWidth>},
    {item::dmScale, CheckScale, DefaultFromSlot<item::dmScale, DrvConstDefScale, 0, 0>},
    {item::dmCopies, CheckCopies, DefaultFromSlot<item::dmCopies, DrvConstDefCopies, DmFieldCopies, 0>},
    {item::dmDefaultSource, CheckDefaultSource,
     DefaultFromSlot<item::dmDefaultSource, DrvConstDefDefaultSource, DmFieldDefaultSource, 0>},
    {item::dmPrintQuality, CheckPrintQuality,
     DefaultFromSlot<item::dmPrintQuality, DrvConstDefPrintQuality, DmFieldPrintQuality, 0>},
    {item::dmColor, CheckColor, DefaultFromSlot<item::dmColor, DrvConstDefColor, 0, 0>},
    {item::dmDuplex, CheckDuplex, DefaultFromSlot<item::dmDuplex, DrvConstDefDuplex, DmFieldDuplex, 0>},
    {item::dmYResolution, CheckYResolution, DefaultYResolution},
    {item::dmTTOption, CheckTTOption, DefaultFromSlot<item::dmTTOption, DrvConstDefTTOption, DmFieldTTOption, 0>},
    {item::dmCollate, CheckCollate, DefaultCollate},
    {item::dmFormName, CheckFormName, DefaultFormName},
    {item::dmLogPixels, nullptr, DefaultNumber<item::dmLogPixels, 0>},
    {item::dmBitsPerPel, nullptr, DefaultNumber<item::dmBitsPerPel, 0>},
    {item::dmPelsWidth, nullptr, DefaultNumber<item::dmPelsWidth, 0>},
    {item::dmPelsHeight, nullptr, DefaultNumber<item::dmPelsHeight, 0>},
    {item::dmDisplayFlags, nullptr, DefaultNumber<item::dmDisplayFlags, 0>},
    {item::dmDisplayFrequency, nullptr, DefaultNumber<item::dmDisplayFrequency, 0>},
    {item::dmICMMethod, CheckIcmMethod, DefaultFromSlot<item::dmICMMethod, DrvConstDefICMMethod, 0, 0>},
    {item::dmICMIntent, CheckIcmIntent, DefaultFromSlot<item::dmICMIntent, DrvConstDefICMIntent, 0, 0>},
    {item::dmMediaType, CheckMediaType, DefaultFromSlot<item::dmMediaType, DrvConstDefMediaType, 0, 0>},
    {item::dmDitherType, CheckDitherType, DefaultFromSlot<item::dmDitherType, DrvConstDefDitherType, 0, 0>},
    {item::dmICCManufacturer, nullptr, nullptr},
    {item::dmICCModel, nullptr, nullptr},
    {item::dmPanningWidth, nullptr, DefaultNumber<item::dmPanningWidth, 0>},
    {item::dmPanningHeight, nullptr, DefaultNumber<item::dmPanningHeight, 0>},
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
      {item::kdmIniFileName, DrvConstSettingsIniName},
      {item::kdmiCDCVerStr, DrvConstVersionText1},
      {item::kdmiQPJLVerStr, DrvConstVersionText2},
  };
  for (const auto& t : texts) {
    const WCHAR* text = CtxGetConstText(ctx, t.slot);
    CtxSetItemText(ctx, CtxFindItem(ctx, t.itemId), text != nullptr ? text : u"");
  }
  // The exchange block with applications: the UI DLL's mark, or empty.
  const bool ui = CtxGetLibraryHost() == CtxLibraryHost::Ui;
  CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmQvexMark), ui ? u"QCOMMON" : u"");
  Put(ctx, item::kdmQvexVersion, ui ? kUiQvexVersion : 0);
  CtxWriteItemValue(ctx, CtxFindItem(ctx, item::kdmQvexMember), 0);
  CtxWriteItemValue(ctx, CtxFindItem(ctx, item::kdmQvexCaps), 0);
}

void DmUpdateSrcGeometry(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  DmSetSrcPaper(Value(ctx, item::dmPaperSize), item::dmPaperSize, ctx, ctx->block);
}

void DmUpdateDstGeometry(BYTE* block, SettingsContext* ctx) {
  if (ctx == nullptr) return;
  DmSetDstPaper(Value(ctx, item::kdmOutPaperSize), item::kdmOutPaperSize, ctx, block != nullptr ? block : ctx->block);
}

void DmSyncDerivedItems(BYTE* block, SettingsContext* ctx, int mode) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  DmSyncResolutionFromDst(block, ctx);
  DmSetSrcPaper(Value(ctx, item::dmPaperSize), item::dmPaperSize, ctx, block);
  DmUpdateDstGeometry(block, ctx);
  DmStampPrinterModes(ctx);
  if (mode == kDeriveAfterDefaults || mode == 3 || mode == 4) CtxBuildOtherText(ctx);
  Put(ctx, item::wdmUIStart, 0);
  SeamSendEvent(ctx, UcfEvDefaultBuilt, nullptr);
  Put(ctx, item::kdmExtOutputEMFSpool, 1);
}

void DmSetPublicDuplex(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  if (Value(ctx, item::kdmFuncSelectDuplex) == 0) return Put(ctx, item::dmDuplex, 1);
  const std::int32_t duplex = Value(ctx, item::dmDuplex);
  if (Value(ctx, item::wdmCustomFunc0) != 0 && duplex != 2 && duplex != 3) return;
  const std::int32_t type = Value(ctx, item::kdmDuplexType);
  const bool landscape = Value(ctx, item::dmOrientation) == 2;
  // A type of list 0 gives 3 in portrait and 2 in landscape, any other
  // type the reverse.
  const bool firstList = TblIsValueAllowedAt(kDuplexTypeList0, type) != 0;
  std::int32_t value = 1;
  if (type != 0) value = firstList == landscape ? 2 : 3;
  Put(ctx, item::dmDuplex, value);
}

void DmSetPublicMediaType(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  Put(ctx, item::dmMediaType, static_cast<std::uint32_t>(Value(ctx, item::kdmMediaType)));
}

void DmSetPublicFormName(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  PutPaperFormName(ctx);
}

void DmSetPublicCollate(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return;
  Put(ctx, item::dmCollate, DmCanCollate(ctx) != 0 && Value(ctx, item::kdmFuncSelectSort) != 0 ? 1 : 0);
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
