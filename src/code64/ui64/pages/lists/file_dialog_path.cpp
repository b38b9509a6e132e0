// The settings-file dialogs' last path and file-name offset.
#include "code64/ui64/pages/lists/file_dialog_path.h"

#include "code64/ui64/entry/ui_record.h"

namespace {

// Starts at 0 on each thread, so a read before the first set there gives 0.
thread_local std::int32_t tFileNameOffset = 0;

}  // namespace

WCHAR* PageGetFilePathBuffer(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  // Callers get the record's own buffer, not a copy.
  return record != nullptr ? record->settingsFilePath : nullptr;
}

void PageSetFileNameOffset(std::int32_t offset) { tFileNameOffset = offset; }

std::int32_t PageGetFileNameOffset() { return tFileNameOffset; }
