// The UI DLL's per-context record.
#include "code64/ui64/entry/ui_record.h"

#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/mem_helpers.h"

// Keeps one record per context on its work area, which must exist before creation and outlive the
// free, since both write the pointer there.
UiRecord* UiRecordOf(SettingsContext* ctx) {
  return ctx != nullptr && ctx->work != nullptr ? ctx->work->uiRecord : nullptr;
}

int UiRecordCreate(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  // A repeated call keeps the existing record and its contents.
  if (ctx->work->uiRecord != nullptr) return 1;
  auto* record = static_cast<UiRecord*>(MemAllocZero(sizeof(UiRecord)));
  if (record == nullptr) return 0;
  // Left zeroed, this would name slot 0 as being edited.
  record->customSizeSlot = -1;
  for (std::int32_t& v : record->colourAdjust) v = 50;
  ctx->work->uiRecord = record;
  return 1;
}

void UiRecordFree(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  // The copies the record owns go with it.
  MemFree(record->savedBlock);
  MemFree(record->pictureCopy);
  MemFree(record->chapterListCopy);
  // A 32-bit buffer reference, not a pointer, so MemFree cannot take it.
  FontBufFree(record->openFontTable);
  MemFree(record->chapterBuffer);
  MemFree(record->presetDeviceValues);
  MemFree(record);
  // With the pointer cleared, a second free returns early and a later create allocates afresh.
  ctx->work->uiRecord = nullptr;
}
