// Items by control and symbol, pages and controls by window, alert answers.
#include "code64/ui64/entry/control_items.h"

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/rule_evaluator.h"
#include "platform/ui/user.h"
#include "platform/ui/window_changes.h"

namespace {

// The null page makes the lookup cover every page. Null means either that no control has the id or
// that the control has no item bound.
SettingsItem* ItemOfControl(SettingsContext* ctx, std::int16_t controlId) {
  ControlEntry* control = CtxFindControlById(ctx, nullptr, controlId);
  return control != nullptr ? control->item : nullptr;
}

// A null hwnd would match a control that has no window yet, so the caller must refuse null first.
ControlEntry* ControlInPage(PageDescriptor* page, HWND hwnd) {
  if (page == nullptr || page->controls == nullptr) return nullptr;
  for (std::int16_t i = 0; i < page->controlCount; ++i) {
    if (page->controls[i].hwnd == hwnd) return &page->controls[i];
  }
  return nullptr;
}

// Holds one page per thread: asking about another page overwrites what was kept for the last one.
thread_local PageWindows t_pageWindows;

// Whether the kept windows are those of the page as it stands at this
// generation.
bool StillStands(const PageWindows& kept, const PageDescriptor* page, std::uint64_t generation) {
  const ControlEntry* controls = page->controls;
  if (kept.generation != generation || kept.page != page || kept.pageWindow != page->hwnd ||
      kept.controls != controls) {
    return false;
  }
  // Clamped as UiStartPageControlWalk does, so a negative count compares equal to the 0 kept from
  // the walk.
  const std::ptrdiff_t count = controls != nullptr && page->controlCount > 0 ? page->controlCount : 0;
  if (kept.count != count) return false;
  const HWND* windows = kept.controlWindows.data();
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    // The array can stay in place while a control gets another window, so each handle is compared.
    // The count test above keeps the index inside controlWindows.
    if (controls[i].hwnd != windows[i]) return false;
  }
  return true;
}

// Works the page's windows out afresh, the generation read before any of
// them.
[[gnu::cold]] [[gnu::noinline]] void WorkOutPageWindows(PageWindows& kept, const PageDescriptor* page,
                                                         std::uint64_t generation) {
  // Marks the record as empty while it is being filled. If a vector below throws, the 0 stays,
  // matches no real generation, and the next look starts afresh.
  kept.generation = 0;
  PageControlWalk walk = UiStartPageControlWalk(page);
  kept.foreign.clear();
  // Goes through the children from the top of the z-order down. The walk keeps its position
  // between calls, so each child must be passed to it once and in this order.
  for (HWND child = GetTopWindow(page->hwnd); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    if (!UiIsPageControlWindow(&walk, child) && GetWindowRect(child, &r)) kept.foreign.push_back(r);
  }
  const auto count = static_cast<std::size_t>(walk.count);
  // Refills all three arrays, so no handle or rectangle of the previous page survives. A control
  // without a window, or whose rectangle can't be read, keeps controlHasRect at 0.
  kept.controlWindows.assign(count, nullptr);
  kept.controlRects.assign(count, RECT{});
  kept.controlHasRect.assign(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const HWND window = walk.controls[i].hwnd;
    kept.controlWindows[i] = window;
    RECT r{};
    if (window != nullptr && GetWindowRect(window, &r)) {
      kept.controlRects[i] = r;
      kept.controlHasRect[i] = 1;
    }
  }
  POINT offset{0, 0};
  // Converting the screen point (0, 0) gives the offset itself. On a left-to-right page whose
  // client area starts at screen (300, 200) it is (-300, -200), so screen (310, 225) becomes
  // client (10, 25).
  kept.offsetKnown = ScreenToClient(page->hwnd, &offset) != FALSE;
  kept.clientOffset = offset;
  kept.page = page;
  kept.pageWindow = page->hwnd;
  kept.controls = page->controls;
  kept.count = walk.count;
  // Set last, and to the count read before the work. If a window changed meanwhile, the counter
  // has already moved on and the next look works everything out again.
  kept.generation = generation;
}

}  // namespace

// The page must not be null. The reference points to the thread's single record, so a later call
// on the same thread can change what it shows.
const PageWindows& UiPageWindows(const PageDescriptor* page) {
  PageWindows& kept = t_pageWindows;
  const std::uint64_t generation = plat::ui::WindowChangeCount();
  if (!StillStands(kept, page, generation)) [[unlikely]] WorkOutPageWindows(kept, page, generation);
  return kept;
}

// A result of 0 can be a real value id or a missing item; only out tells the two apart.
std::uint64_t UiGetItemOption(SettingsContext* ctx, std::uint16_t symbol, SettingsItem** out) {
  SettingsItem* item = CtxFindItemBySymbol(ctx, symbol);
  if (out != nullptr) *out = item;
  return item != nullptr ? CtxReadItemValueId(ctx, item) : 0;
}

std::uint64_t UiGetControlValue(SettingsContext* ctx, const ControlEntry* control) {
  return control != nullptr && control->item != nullptr ? CtxReadItemValueId(ctx, control->item) : 0;
}

void UiSetControlValue(SettingsContext* ctx, ControlEntry* control, std::uint64_t valueId) {
  if (control != nullptr && control->item != nullptr) CtxWriteItemValueId(ctx, control->item, valueId);
}

WCHAR* UiGetControlText(SettingsContext* ctx, std::int16_t controlId, WCHAR* buffer, std::size_t capacity) {
  SettingsItem* item = ItemOfControl(ctx, controlId);
  if (item == nullptr || buffer == nullptr || capacity == 0) return nullptr;
  // The library's result serves only as a success test; the caller gets its own buffer back.
  return CtxGetItemText(ctx, item, buffer, capacity) != nullptr ? buffer : nullptr;
}

BYTE* UiSetControlText(SettingsContext* ctx, std::int16_t controlId, const WCHAR* text) {
  SettingsItem* item = ItemOfControl(ctx, controlId);
  return item != nullptr ? CtxSetItemText(ctx, item, text) : nullptr;
}

std::int16_t UiFindPageControlIndex(const PageDescriptor* page, HWND hwnd, std::int16_t from) {
  if (hwnd == nullptr || page == nullptr || page->controls == nullptr) return -1;
  const ControlEntry* controls = page->controls;
  const std::int16_t count = page->controlCount;
  // A negative start counts as 0. Starting at 3 skips controls 0 to 2, even if one of them has the
  // window.
  for (std::int16_t at = from > 0 ? from : std::int16_t{0}; at < count; ++at) {
    if (controls[at].hwnd == hwnd) return at;
  }
  return -1;
}

ControlEntry* UiFindControlByHwnd(SettingsContext* ctx, PageDescriptor* page, HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  // A given page limits the search: a window that belongs to another page gives null.
  if (page != nullptr) return ControlInPage(page, hwnd);
  if (ctx == nullptr || ctx->pages == nullptr) return nullptr;
  for (std::int16_t i = 0; i < ctx->pages->count; ++i) {
    if (ControlEntry* control = ControlInPage(&ctx->pages->rows[i], hwnd)) return control;
  }
  return nullptr;
}

const AlertRow* UiFirstActiveConflict(const AlertRow* rows, SettingsContext* ctx) {
  // Each row holds the link to the next at offset 0, and a null link ends the chain. Rows without
  // a condition are passed over, and the first that holds wins, so the order of the rows is their
  // priority.
  for (const std::uint8_t* row = reinterpret_cast<const std::uint8_t*>(rows); row != nullptr; row = ImgPtr(row, 0)) {
    const auto* condition = reinterpret_cast<const RuleCell*>(ImgPtr(row, offsetof(AlertRow, condition)));
    if (condition != nullptr && RuleEvaluate(condition, ctx) != 0) return reinterpret_cast<const AlertRow*>(row);
  }
  return nullptr;
}

std::uint16_t UiApplyConflictChoice(const ItemNode*, const AlertRow* row, std::uint16_t answer, SettingsContext* ctx) {
  if (row == nullptr) return 0;
  const std::uint8_t* action = ImgPtr(row, offsetof(AlertRow, alertAction));
  // The actions form a chain in the same way; the first one with this answer is taken.
  while (action != nullptr && ImgRead<std::uint16_t>(action, offsetof(AlertActionRow, answer)) != answer) {
    action = ImgPtr(action, 0);
  }
  if (action == nullptr) return 0;
  const auto* transacts = reinterpret_cast<const TransactRow*>(ImgPtr(action, offsetof(AlertActionRow, transact)));
  // The changes are applied before the focus moves, and their result is returned whether or not a
  // control can take the focus.
  const std::uint16_t result = RuleApplyTransacts(transacts, ctx);
  const auto pageId = ImgRead<std::uint16_t>(action, offsetof(AlertActionRow, pageId));
  PageDescriptor* page = pageId != 0 ? CtxFindPage(ctx, static_cast<std::int16_t>(pageId)) : nullptr;
  // A page id of 0, an unknown page or one without a window leaves the focus where it is.
  if (page != nullptr && page->hwnd != nullptr) {
    const auto controlId = ImgRead<std::uint16_t>(action, offsetof(AlertActionRow, controlId));
    ControlEntry* control = CtxFindControlById(ctx, page, static_cast<std::int16_t>(controlId));
    if (control != nullptr && control->hwnd != nullptr) SetFocus(control->hwnd);
  }
  return result;
}
