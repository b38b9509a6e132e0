// The shared pieces of the list capabilities.
#include "api_caps_list_kit.h"

#include "api_caps_dispatch.h"
#include "api_snapshots.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/settings/model/model_caps.h"
#include "platform/win32.h"


// Lists a setting's model codes, converts names into ANSI slots and lets a query change settings
// for a moment. The codes are counted first and then fetched for no more than the caller's room.
// The guards capture state when they are built and restore it when they are destroyed, so a query
// declares one before its first change and keeps it in scope until its last read.
std::int32_t CapsModelCodes(SettingsContext* ctx, std::uint32_t* out, std::uint16_t setting, std::int32_t room) {
  const std::int32_t count = MdlListAllowedCodes32(ctx, nullptr, 0, setting);
  if (out == nullptr || count < 0) return count;
  // A buffer without room gets nothing.
  const std::int32_t fit = CapsFit(count, room);
  return fit > 0 ? MdlListAllowedCodes32(ctx, out, fit, setting) : 0;
}

bool CapsTextToAnsiSlot(const WCHAR* text, int chars, char* slot, int width) {
  int length = 0;
  while (length < chars && text[length] != 0) ++length;
  slot[0] = 0;
  if (length == 0) return true;
  // One byte is held back for the NUL: a 64-byte slot takes at most 63 bytes of text.
  const int n = WideCharToMultiByte(CP_ACP, 0, text, length, slot, width - 1, nullptr, nullptr);
  if (n <= 0) {
    slot[0] = 0;
    return false;
  }
  slot[n] = 0;
  return true;
}

CapsItemKeep::CapsItemKeep(SettingsContext* ctx, std::uint16_t setting)
    : ctx_(ctx), item_(CtxFindItem(ctx, setting)) {
  undo_ = CtxSaveItemForUndo(ctx, item_);
}

CapsItemKeep::~CapsItemKeep() {
  if (changed_) CtxUndoItemWrite(ctx_, item_, undo_);
}

void CapsItemKeep::Set(std::uint64_t value) {
  if (item_ == nullptr) return;
  changed_ = true;
  CtxWriteItemValue(ctx_, item_, value);
}

CapsAdjustModeOff::CapsAdjustModeOff(SettingsContext* ctx) : keep_(ctx, item::kdmAdjustMode) {
  if (CtxGetItemValue(ctx, item::kdmAdjustMode) == 1) keep_.Set(0);
}

CapsDevmodeKeep::CapsDevmodeKeep(SettingsContext* ctx) : ctx_(ctx), copy_(ApiSnapshotDevmode(ctx)) {
  if (ctx->work != nullptr) {
    modified_ = ctx->work->modified;
    changeFlags_ = ctx->work->changeFlags;
  }
}

CapsDevmodeKeep::~CapsDevmodeKeep() {
  // Runs before the marks below, so they end at their saved values whatever this restore does to
  // them.
  ApiRestoreDevmode(ctx_, copy_, 1);
  for (int i = 0; i < count_; ++i) items_[i]->flags = flags_[i];
  if (ctx_->work != nullptr) {
    ctx_->work->modified = modified_;
    ctx_->work->changeFlags = changeFlags_;
  }
}

void CapsDevmodeKeep::Set(std::uint16_t setting, std::uint64_t value) {
  SettingsItem* item = CtxFindItem(ctx_, setting);
  if (item == nullptr) return;
  bool known = false;
  // Flags are recorded at the first Set of an item only; a second Set must not save flags the
  // first one already changed.
  for (int i = 0; i < count_; ++i) known = known || items_[i] == item;
  // Only settings whose marks go back are changed.
  if (!known) {
    if (count_ == kMaxSettings) return;
    items_[count_] = item;
    flags_[count_++] = item->flags;
  }
  CtxSetItemValue(ctx_, setting, value);
}

