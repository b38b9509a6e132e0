// The job's settings at the document's start: stored items synchronised,
// the DEVMODE merged again, collation and the automatic output paper
// resolved, the bidirectional state refreshed, and the texts escapes set
// before the start kept through it all.
#include "code64/gr64/doc_settings.h"

#include <cstring>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/page_geometry.h"
#include "code64/settings/jobsettings/ucf_modules.h"

namespace {

// kdmFrontFunc bits of the two fit extensions.
constexpr std::uint64_t kFrontFuncA4Fit = 0x8;
constexpr std::uint64_t kFrontFuncFit = 0x20;
// The automatic output papers.
constexpr std::int32_t kAutoOutPaperFirst = 1024;
constexpr std::int32_t kAutoOutPaperLast = 1028;

// A user code holds at most 8 characters.
constexpr std::size_t kUserCodeChars = 8;

// The texts kept through the merge, each with the longest text kept.
struct KeptText {
  std::uint16_t id;
  std::size_t limit;
};
constexpr KeptText kKeptTexts[] = {
    {item::kdmUserID, 8},      {item::kdmUserCode, kUserCodeChars},
    {item::kdmJOBPassword, 8}, {item::kdmStoredPassword, 8},
    {item::kdmOwnerName, 16},  {item::kdmDocumentName, 16},
    {item::kdmTelNo, 64},
};
constexpr std::size_t kKeptTextMax = 64;

struct SavedTexts {
  char text[std::size(kKeptTexts)][kKeptTextMax + 1];
  std::uint64_t telLine;
};

// The text of a narrow text item when it is at most limit bytes; empty
// otherwise (an unterminated field counts as too long).
void SaveText(SettingsContext* ctx, const KeptText& k, char (&out)[kKeptTextMax + 1]) {
  out[0] = '\0';
  SettingsItem* item = CtxFindItem(ctx, k.id);
  const BYTE* field = item ? CtxGetItemAddress(ctx, item) : nullptr;
  if (!field) return;
  std::size_t size = ItemTypeSize(item->type);
  std::size_t n = strnlen(reinterpret_cast<const char*>(field), size);
  if (n > k.limit || n == size) return;
  std::memcpy(out, field, n);
  out[n] = '\0';
}

std::int32_t OutPaper(SettingsContext* ctx) {
  return static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmOutPaperSize));
}
bool IsAutoOutPaper(SettingsContext* ctx) {
  std::int32_t v = OutPaper(ctx);
  return v >= kAutoOutPaperFirst && v <= kAutoOutPaperLast;
}

void SaveSlot(SettingsContext* ctx, GrOutPaperSlot& slot) {
  slot.outPaperSize = CtxGetItemValue(ctx, item::kdmOutPaperSize);
  slot.selectScale = CtxGetItemValue(ctx, item::kdmFuncSelectScale);
  slot.scaleType = CtxGetItemValue(ctx, item::kdmScaleType);
  slot.inUse = 1;
}

void RestoreSlot(SettingsContext* ctx, GrOutPaperSlot& slot) {
  if (!slot.inUse) return;
  CtxSetItemValue(ctx, item::kdmOutPaperSize, slot.outPaperSize);
  CtxSetItemValue(ctx, item::kdmFuncSelectScale, slot.selectScale);
  CtxSetItemValue(ctx, item::kdmScaleType, slot.scaleType);
}

// The output paper becomes the paper the extension fits to.
void SetFitPaper(SettingsContext* ctx) {
  std::int32_t code = CtxGetFitPaperCode(ctx);
  CtxSetItemValue(ctx, item::kdmOutPaperSize, static_cast<std::uint32_t>(code));
  DmSetDstPaperOriented(code, item::kdmOutPaperSize, ctx, ctx->block);
}

// Duplex is on with a type the fit cannot follow.
bool DuplexBlocksFit(SettingsContext* ctx) {
  std::uint64_t type = CtxGetItemValue(ctx, item::kdmDuplexType);
  return CtxGetItemValue(ctx, item::kdmFuncSelectDuplex) != 0 && (type < 1 || type > 3);
}

// The user code kept on the device sheet stands in for the job's own when
// the job brings none (no escape, no DEVMODE text, nothing from the
// job-control library): the job header then sends it with the model's user
// code command.
void TakeDeviceUserCode(SettingsContext* ctx) {
  if ((CtxGetItemValue(ctx, item::kdmLogCodeUse) & 0xFF) == 0) return;
  char text[kKeptTextMax + 1];
  SaveText(ctx, KeptText{item::kdmUserCode, kUserCodeChars}, text);
  if (text[0] != '\0') return;
  SaveText(ctx, KeptText{item::kdmLogCode, kUserCodeChars}, text);
  SettingsItem* jobCode = CtxFindItem(ctx, item::kdmUserCode);
  if (text[0] != '\0' && jobCode != nullptr) CtxWriteItemValue(ctx, jobCode, reinterpret_cast<std::uintptr_t>(text));
}

}  // namespace

int JobPrepareDocSettings(SettingsContext* ctx, const DEVMODEW* devmode, std::uint32_t mergeFlags, HANDLE printer,
                          DWORD jobId, GrOutPaperSlot* slots) {
  // Texts an escape set before the start survive the merge below; the job
  // and stored passwords among them are wiped when this ends.
  SavedTexts saved{};
  CtxSecretWipe wipeSaved(&saved, sizeof saved);
  for (std::size_t i = 0; i < std::size(kKeptTexts); ++i) SaveText(ctx, kKeptTexts[i], saved.text[i]);
  saved.telLine = CtxGetItemValue(ctx, item::kdmTelLine);

  SyncLoadArea(printer, ctx, SyncAreaAll, 0);
  SyncLoadArea(printer, ctx, SyncAreaWork, kSyncModeIni);
  if (BidiIsIniFlagOn(ctx)) BidiLoadIniSection(ctx);
  DmMergePrivate(ctx, devmode, mergeFlags);
  JobAdjustOutPaper(ctx, slots);
  GrRefreshBidiState(ctx);

  for (std::size_t i = 0; i < std::size(kKeptTexts); ++i) {
    if (saved.text[i][0] == '\0') continue;
    if (SettingsItem* item = CtxFindItem(ctx, kKeptTexts[i].id))
      CtxWriteItemValue(ctx, item, reinterpret_cast<std::uintptr_t>(saved.text[i]));
  }
  CtxSetItemValue(ctx, item::kdmTelLine, saved.telLine);
  JobImportJobControl(ctx, printer, jobId);
  TakeDeviceUserCode(ctx);
  CtxSetItemValue(ctx, item::kdmFunc2SelectPreviewFlag, 1);
  return 1;
}

void JobAdjustOutPaper(SettingsContext* ctx, GrOutPaperSlot* slots) {
  if (!(CtxGetItemValue(ctx, item::dmFields) & DM_COLLATE))
    CtxSetItemValue(ctx, item::kdmFuncSelectSort, 0);
  else if (CtxGetItemValue(ctx, item::dmCollate) == 1)
    CtxSetItemValue(ctx, item::kdmFuncSelectSort, 1);
  std::uint64_t front = CtxGetItemValue(ctx, item::kdmFrontFunc);
  if (front & kFrontFuncA4Fit) JobResolveAutoOutPaper(ctx, slots);
  if (front & kFrontFuncFit) JobResolveAutoOutPaperFit(ctx, slots);
  UcfSendEvent(ctx, UcfEvJobRefreshed, nullptr);
}

void JobResolveAutoOutPaper(SettingsContext* ctx, GrOutPaperSlot* slots) {
  if (!IsAutoOutPaper(ctx)) return;
  GrOutPaperSlot& slot = slots[GrOutPaperA4Fit];
  if (!CtxIsExtA4FitActive(ctx)) {
    slot.inUse = 0;
    return;
  }
  SaveSlot(ctx, slot);
  SetFitPaper(ctx);
  if (CtxGetItemValue(ctx, item::kdmFuncSelectNup) == 0 && !DuplexBlocksFit(ctx)) {
    CtxSetItemValue(ctx, item::kdmFuncSelectScale, 1);
    CtxSetItemValue(ctx, item::kdmScaleType, 2);
  }
}

void JobResolveAutoOutPaperFit(SettingsContext* ctx, GrOutPaperSlot* slots) {
  if (!IsAutoOutPaper(ctx)) return;
  GrOutPaperSlot& slot = slots[GrOutPaperFit];
  if (CtxIsExtA4FitActive(ctx)) {
    slot.inUse = 0;
    return;
  }
  SaveSlot(ctx, slot);
  if (!CtxIsPaperInClassList(ctx, static_cast<std::int32_t>(CtxGetItemValue(ctx, item::dmPaperSize)))) return;
  SetFitPaper(ctx);
  bool scaled = CtxGetItemValue(ctx, item::kdmFuncSelectScale) != 0 && CtxGetItemValue(ctx, item::kdmScaleType) != 2;
  if (CtxGetItemValue(ctx, item::kdmFuncSelectNup) == 0 && !DuplexBlocksFit(ctx) && !scaled) {
    CtxSetItemValue(ctx, item::kdmFuncSelectScale, 1);
    CtxSetItemValue(ctx, item::kdmScaleType, 1);
  }
}

void JobRestoreOutPaper(SettingsContext* ctx, GrOutPaperSlot* slots) { RestoreSlot(ctx, slots[GrOutPaperA4Fit]); }
void JobRestoreOutPaperFit(SettingsContext* ctx, GrOutPaperSlot* slots) { RestoreSlot(ctx, slots[GrOutPaperFit]); }

void GrRefreshBidiState(SettingsContext* ctx) {
  bool on = CtxGetServerClientMode(ctx) == 1 || !BidiIsIniFlagPresent(ctx) ? BidiIsStoredFlagOn(ctx->printer, ctx) != 0
                                                                           : BidiIsIniFlagOn(ctx) != 0;
  CtxSetBiDirect(ctx, on ? 1 : 0);
}
