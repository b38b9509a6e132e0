// The UI hook chain and the page fix-ups at initialisation.
#include "code64/ui64/sheet/ui_hooks.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_state.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kPageLayout = 1003;
constexpr std::uint16_t kPageOption = 1011;
constexpr std::uint16_t kBookletSwitch = 2407;
constexpr std::uint16_t kBookletLabel = 2088;
constexpr std::uint32_t kBookletLabelText = 563;
constexpr std::uint16_t kFeedLabelA = 2173;
constexpr std::uint16_t kFeedLabelB = 2175;
constexpr std::uint32_t kFeedTextOn = 13724;
constexpr std::uint32_t kFeedTextOff = 13725;

void SetChildText(SettingsContext* ctx, PageDescriptor* page, std::uint16_t controlId, std::uint32_t stringId) {
  WCHAR text[kScratchTextChars] = {};
  ResLoadString(ctx, stringId, text, kScratchTextChars, 0);
  HWND child = GetDlgItem(page->hwnd, controlId);
  if (child != nullptr) SetWindowTextW(child, text);
}

// The first row from `from` on whose UI hook must be asked, -1 for none:
// rows without one are passed by, and so are rows still holding the UI
// table's own hook of that row when passBy has the row's bit (the hook
// leaves the message alone); any other hook in their place is asked. The
// list is read afresh on each call, as a hook may change it; inline, so that
// the scan, which calls nothing, keeps it in registers.
[[gnu::always_inline]] inline std::int32_t NextRowToAsk(const HookList& hooks, std::int32_t from,
                                                        std::uint32_t passBy) {
  const UcfModule* rows = hooks.rows;
  const std::int32_t count = rows != nullptr ? hooks.count : 0;
  const UcfModule* own = UiGetModuleTable();
  std::int32_t i = from;
  // The rows the table has: a hook is passed by only when it is the table's
  // own of that row and the message is one that hook leaves alone.
  for (const std::int32_t tableRows = count < kUcfModuleCount ? count : kUcfModuleCount; i < tableRows; ++i) {
    const UcfUiHandler hook = rows[i].onUi;
    if (hook == own[i].onUi) {
      if (((passBy >> i) & 1) == 0 && hook != nullptr) return i;
    } else if (hook != nullptr) {
      return i;
    }
  }
  for (; i < count; ++i) {
    if (rows[i].onUi != nullptr) return i;
  }
  return -1;
}

}  // namespace

std::int64_t DlgPageInitFixups(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t, std::int64_t) {
  if (ctx == nullptr || page == nullptr || control != nullptr || message != WM_INITDIALOG) return 0;
  if (page->hwnd == nullptr) return 0;
  if (page->pageId == kPageLayout) {
    ControlEntry* booklet = CtxFindControlById(ctx, page, kBookletSwitch);
    if (booklet != nullptr &&
        UiIsValueDisabled(ctx, static_cast<const ItemNode*>(booklet->node), kBookletSwitch) == 0) {
      SetChildText(ctx, page, kBookletLabel, kBookletLabelText);
    }
  } else if (page->pageId == kPageOption) {
    const bool feed = CtxGetItemValue(ctx, item::kdmMachineTypeFeed) != 0;
    SetChildText(ctx, page, kFeedLabelA, feed ? kFeedTextOn : kFeedTextOff);
    SetChildText(ctx, page, kFeedLabelB, feed ? kFeedTextOff : kFeedTextOn);
  }
  return 0;
}

std::int64_t UiRunControlHooks(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  std::int64_t answer = DlgPageInitFixups(ctx, page, control, message, wParam, lParam);
  if (answer != 0) return answer;
  if (ctx == nullptr) {
    // Item sizes are asked before the page is known: the table's hooks see
    // the message without a context or buffers.
    if (message != WM_MEASUREITEM) return 0;
    std::int32_t count = 0;
    const UcfModule* rows = GetUcfModuleTable(&count);
    for (std::int32_t i = 0; rows != nullptr && i < count; ++i) {
      if (rows[i].onUi == nullptr) continue;
      answer = rows[i].onUi(nullptr, page, control, message, wParam, lParam, nullptr);
      if (answer != 0) return answer;
    }
    return 0;
  }
  if (ctx->work == nullptr) return 0;
  const HookList& hooks = ctx->work->hookList;
  const std::uint32_t passBy = control != nullptr ? UiRowsLeavingControlMessage(message) : 0;
  for (std::int32_t i = NextRowToAsk(hooks, 0, passBy); i >= 0; i = NextRowToAsk(hooks, i + 1, passBy)) {
    const UcfModule& row = hooks.rows[i];
    answer = row.onUi(ctx, page, control, message, wParam, lParam, row.buffer);
    if (answer != 0) return answer;
  }
  return 0;
}

std::int64_t UcfSendUiHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                           std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  return UiRunControlHooks(ctx, page, control, message, wParam, lParam);
}
