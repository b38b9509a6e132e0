// The shared steps of the set handlers: tests, gates, texts and the plan
// that writes a request only once all of it has passed.
#include "api_set_kit.h"

#include "api_action_item.h"
#include "api_caps_dispatch.h"
#include "api_choices.h"
#include "api_status_get.h"
#include "api_text.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "platform/win32.h"

// Tests against the settings as they stand at the time of the call, so a handler that needs
// another setting in place must write that one first.
bool ApiSetValueOk(SettingsContext* ctx, std::uint16_t setting, std::uint32_t value) {
  return CtxTestItemValue(static_cast<std::int16_t>(setting), value, ctx) == CtxCheckValid;
}

bool ApiSetCapabilityOpen(SettingsContext* ctx, std::uint32_t capabilityId) {
  const std::int32_t answer = CapsAsk(ctx, capabilityId, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
  return answer != -1 && answer != 0;
}

// Both failures give null, so a handler that wants a different code for each has to make the two
// checks itself.
const char* ApiSetRecordText(const void* record, std::size_t offset, std::size_t size) {
  const char* text = ApiRecordText(record, offset, size);
  return text != nullptr && ApiIsStorableText(text) == 1 ? text : nullptr;
}

// Returns -1 in every case, so a handler can record the code and leave in one return statement.
std::int32_t ApiSetRefuse(SettingsContext* ctx, std::int32_t code) {
  ApiStatusFail(ctx, code);
  return -1;
}

int ApiStoreAtOnce(SettingsContext* ctx, std::uint16_t setting, ApiStoredKind kind) {
  const WCHAR* ini = CtxGetSettingsIniPath(ctx);
  switch (kind) {
    case ApiStoredKind::ActionWord:
      return ApiWriteActionItem(ctx->printer, ctx, setting, ini) == 1 ? 1 : 0;
    case ApiStoredKind::SyncItem: {
      // A setting that the context does not hold counts as a failed write, whereas kind None
      // counts as done.
      SettingsItem* item = CtxFindItem(ctx, setting);
      return item != nullptr && SyncWriteItem(ctx->printer, ctx, item, ini) != 0 ? 1 : 0;
    }
    case ApiStoredKind::None:
      break;
  }
  return 1;
}

void ApiSetDmFields(SettingsContext* ctx, std::uint32_t bits) {
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx->block);
  // Bits are only added; those already set stay.
  dm->dmFields |= bits;
}

bool ApiSetPlan::Queue(const Step& step) {
  if (failed_) return false;
  // A seventeenth step fails the whole plan instead of being dropped, so a request is not stored
  // in part.
  if (count_ == kMaxSteps) return Refuse();
  steps_[count_++] = step;
  return true;
}

// The test runs now, but the write waits for Commit. A later Test therefore does not see values
// queued earlier, and handlers whose checks depend on each other write to the context directly.
bool ApiSetPlan::Test(std::uint16_t setting, std::uint32_t value) {
  if (failed_) return false;
  if (!ApiSetValueOk(ctx_, setting, value)) return Refuse();
  return Queue({Op::Value, setting, value, nullptr});
}

bool ApiSetPlan::TestAdjusted(std::uint16_t base, std::uint32_t value) {
  if (failed_) return false;
  if (!ApiSetValueOk(ctx_, base, value)) return Refuse();
  // The model is asked about the base setting, while the step names the setting that
  // ApiAdjustedItem picks at this moment, not at Commit.
  return Queue({Op::Value, ApiAdjustedItem(ctx_, base), value, nullptr});
}

bool ApiSetPlan::Put(std::uint16_t setting, std::uint64_t value) { return Queue({Op::Value, setting, value, nullptr}); }

bool ApiSetPlan::PutText(std::uint16_t setting, const char* text) {
  if (failed_) return false;
  // The length limit matches the buffer in Commit, which has room for kMaxPathChars characters and
  // the NUL.
  if (text == nullptr || ApiIsStorableText(text) != 1 || std::strlen(text) > static_cast<std::size_t>(kMaxPathChars))
    return Refuse();
  return Queue({Op::Text, setting, 0, text});
}

bool ApiSetPlan::PutDmFields(std::uint32_t bits) { return Queue({Op::DmFields, 0, bits, nullptr}); }

bool ApiSetPlan::PutStored(std::uint16_t setting, ApiStoredKind kind) {
  return Queue({Op::Stored, setting, static_cast<std::uint64_t>(kind), nullptr});
}

std::int32_t ApiSetPlan::Commit() {
  if (failed_) return -1;
  // Three passes keep the order fixed however the handler queued its steps. A failure inside a
  // pass returns -1 with the earlier writes already made.
  for (int i = 0; i < count_; ++i) {
    const Step& s = steps_[i];
    if (s.op == Op::Value) {
      CtxSetItemValue(ctx_, s.setting, s.value);
    } else if (s.op == Op::Text) {
      // An ANSI text of n bytes makes at most n UTF-16 characters; PutText
      // kept n within a path's length.
      WCHAR wide[kMaxPathChars + 1] = {};
      // The length of -1 makes the call convert the NUL too, so an empty text yields 1 and only a
      // real failure yields 0.
      if (MultiByteToWideChar(CP_ACP, 0, s.text, -1, wide, kMaxPathChars + 1) == 0) return -1;
      SettingsItem* item = CtxFindItem(ctx_, s.setting);
      if (item == nullptr || CtxSetItemText(ctx_, item, wide) == nullptr) return -1;
    }
  }
  for (int i = 0; i < count_; ++i)
    if (steps_[i].op == Op::DmFields) ApiSetDmFields(ctx_, static_cast<std::uint32_t>(steps_[i].value));
  for (int i = 0; i < count_; ++i) {
    const Step& s = steps_[i];
    if (s.op == Op::Stored && ApiStoreAtOnce(ctx_, s.setting, static_cast<ApiStoredKind>(s.value)) != 1) return -1;
  }
  return 1;
}
