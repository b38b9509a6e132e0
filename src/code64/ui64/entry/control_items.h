// Items reached through the property sheets' controls and symbols, pages and
// controls found by window, and the answers to a rule alert.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_image.h"

// The value id of the item of a symbol (0 without one); out, when given,
// gets the item or null.
std::uint64_t UiGetItemOption(SettingsContext* ctx, std::uint16_t symbol, SettingsItem** out);
// The value id of the control's bound item; 0 without one.
std::uint64_t UiGetControlValue(SettingsContext* ctx, const ControlEntry* control);
void UiSetControlValue(SettingsContext* ctx, ControlEntry* control, std::uint64_t valueId);
// The text of the item bound to the control of that id in any page, copied
// into buffer (capacity in characters, at most capacity - 1 characters and
// a terminator); null when there is no such control, item or room.
WCHAR* UiGetControlText(SettingsContext* ctx, std::int16_t controlId, WCHAR* buffer, std::size_t capacity);
// Stores text into that item; null when there is no such control or item.
BYTE* UiSetControlText(SettingsContext* ctx, std::int16_t controlId, const WCHAR* text);
// The page whose window, or the control (in the page, or in every page
// without one) whose window is hwnd; null for none and for a null window.
// The page lookup is inline: every message a control hears asks it.
inline PageDescriptor* UiFindPageByHwnd(SettingsContext* ctx, HWND hwnd) {
  if (ctx == nullptr || ctx->pages == nullptr || hwnd == nullptr) return nullptr;
  for (std::int16_t i = 0; i < ctx->pages->count; ++i) {
    if (ctx->pages->rows[i].hwnd == hwnd) return &ctx->pages->rows[i];
  }
  return nullptr;
}
ControlEntry* UiFindControlByHwnd(SettingsContext* ctx, PageDescriptor* page, HWND hwnd);
// Whether hwnd is the window of one of the page's controls, as
// UiFindControlByHwnd(ctx, page, hwnd) != null answers, for a walk over the
// page's windows in z-order: the controls' windows are made in array order,
// so the walk expects the window of the control at next (updated) and a
// window found there costs one comparison; any other is looked for in the
// array from `from` on (UiFindPageControlIndex: the index of the first
// control with that window, -1 for none). While every control the walk met
// stood where it was expected, from the array's start, the controls before
// next hold windows the walk has already passed, and a window comes once in
// a walk over a list, so the search starts at next; after a window was found
// elsewhere it covers the whole array. The walk reads the page's array
// once, when it starts, as nothing it calls changes it. The index and count
// are full words, so a step reads the expected control's window without
// widening them.
// Out of line and cold: a walk over a page whose windows are its controls in
// array order never calls it.
[[gnu::cold]] std::int16_t UiFindPageControlIndex(const PageDescriptor* page, HWND hwnd, std::int16_t from = 0);
struct PageControlWalk {
  const PageDescriptor* page;
  const ControlEntry* controls;  // null without a page or an array
  std::ptrdiff_t count;          // 0 without an array or with a negative count
  std::ptrdiff_t next;
  bool inOrder;  // the controls before next hold windows already passed
};
inline PageControlWalk UiStartPageControlWalk(const PageDescriptor* page) {
  const ControlEntry* controls = page != nullptr ? page->controls : nullptr;
  const std::ptrdiff_t count = controls != nullptr && page->controlCount > 0 ? page->controlCount : 0;
  return PageControlWalk{page, controls, count, 0, true};
}
inline bool UiIsPageControlWindow(PageControlWalk* walk, HWND hwnd) {
  // A negative next wraps past every count.
  const auto at = static_cast<std::size_t>(walk->next);
  if (at < static_cast<std::size_t>(walk->count)) [[likely]] {
    if (walk->controls[at].hwnd == hwnd && hwnd != nullptr) [[likely]] {
      walk->next = static_cast<std::ptrdiff_t>(at + 1);
      return true;
    }
  } else if (walk->inOrder) {
    return false;  // past every control in order: the windows left are foreign
  }
  const std::int16_t found =
      UiFindPageControlIndex(walk->page, hwnd, walk->inOrder ? static_cast<std::int16_t>(walk->next) : std::int16_t{0});
  if (found < 0) return false;
  walk->next = found + 1;
  walk->inOrder = false;
  return true;
}

// The page's windows as the hover test of its controls looks at them,
// worked out once and kept for the calling thread while they stand: the
// rectangles of the page's child windows that are none of its controls (in
// z-order, the walk above), each control's window rectangle, and the page's
// client origin. They were worked out from the window system at one window
// generation (plat::ui::WindowChangeCount) and from the page's control
// array, and hold while the generation reads the same and the page still
// has that window, array, count and every control that window; the check
// compares them all on each look, and anything else is worked out afresh.
// Each thread keeps its own (the last page it asked about), so no other
// thread writes it; windows other threads change move the generation too.
struct PageWindows {
  std::uint64_t generation = 0;  // 0: nothing kept (the generation starts at 1)
  const PageDescriptor* page = nullptr;
  HWND pageWindow = nullptr;
  const ControlEntry* controls = nullptr;
  std::ptrdiff_t count = 0;  // as the walk counts: 0 for a negative count
  std::vector<HWND> controlWindows;  // controls[i].hwnd, as worked out from
  std::vector<RECT> foreign;         // the page's windows that are no control
  // controls[i]'s window rectangle, when GetWindowRect gave one.
  std::vector<RECT> controlRects;
  std::vector<std::uint8_t> controlHasRect;
  POINT clientOffset{};  // what ScreenToClient(page window) adds to a point
  bool offsetKnown = false;
};
// The calling thread's kept windows of a page that has a window, brought up
// to date.
const PageWindows& UiPageWindows(const PageDescriptor* page);

// The first alert row (of a chain) whose condition holds, else null.
const AlertRow* UiFirstActiveConflict(const AlertRow* rows, SettingsContext* ctx);
// Applies the alert row's action for the answer (RuleApplyTransacts'
// result) and moves the focus to the action's control when its page is
// open; 0 with nothing applied when the row has no action for the answer.
std::uint16_t UiApplyConflictChoice(const ItemNode* node, const AlertRow* row, std::uint16_t answer,
                                    SettingsContext* ctx);
