// The settings summary: a pane's line list turned into label and value
// lines under the display conditions, within the text budget.
#include "code64/ui64/pages/summary/settings_summary.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/item_display_text.h"
#include "code64/ui64/pages/summary/summary_conditions.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/edit_controls.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/text/text.h"

namespace {

constexpr std::uint16_t kPageStatus = 1020, kControlStatusList = 2248;
// The value id of a switch that is on: the line shows its value item.
constexpr std::uint64_t kSwitchOn = 1;
// Ends a text cut short for want of budget: five KATAKANA MIDDLE DOTs, "etc".
constexpr std::u16string_view kMoreMark = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";

// The list's lines before line i that have its label: the line's occurrence.
int OccurrenceOf(const SummaryList* list, int i) {
  int n = 0;
  for (int j = 0; j < i; ++j) n += list->lines[j].labelStringId == list->lines[i].labelStringId ? 1 : 0;
  return n;
}

bool Holds(SettingsContext* ctx, const SummaryTest& test) {
  const auto value = static_cast<std::int64_t>(CtxGetItemValue(ctx, test.item));
  for (std::uint8_t k = 0; k < test.valueCount; ++k) {
    if (value == test.values[k]) return true;
  }
  return false;
}

// Whether a condition speaks of the line: its label, its occurrence, its
// value symbol (a symbol name no row has matches no line).
bool Names(const SummaryCondition& c, const SummaryLine& line, int occurrence) {
  if (c.label != line.labelStringId) return false;
  if (c.occurrence != kSummaryEveryOccurrence && c.occurrence != occurrence) return false;
  if (c.valueSymbol == nullptr) return true;
  const SymbolRow* symbol = CtxFindSymbolByName(c.valueSymbol);
  return symbol != nullptr && symbol->number == line.valueSymbol;
}

// The text grows at buffer + length and never reaches capacity: each append
// is cut to the room left before the terminator.
struct TextBudget {
  WCHAR* buffer;
  std::size_t capacity;
  std::size_t length = 0;

  std::size_t Room() const { return capacity - length; }
  void Append(std::u16string_view text) {
    const std::size_t n = text.size() < Room() ? text.size() : Room() - 1;
    text.copy(buffer + length, n);
    length += n;
    buffer[length] = 0;
  }
  // After a writer that terminates what it put at the end.
  void Grew() { length += plat::WLenMax(buffer + length, Room() - 1); }
};

}  // namespace

int SummaryLineApplies(SettingsContext* ctx, const SummaryList* list, int i) {
  if (list == nullptr || i < 0 || i >= list->count) return 0;
  const SummaryLine& line = list->lines[i];
  const int occurrence = OccurrenceOf(list, i);
  for (const SummaryCondition& c : SummaryConditions()) {
    if (!Names(c, line, occurrence)) continue;
    for (const SummaryTest& test : c.tests) {
      if (test.item != 0 && !Holds(ctx, test)) return 0;
    }
  }
  return 1;
}

std::size_t SummaryBuildText(SettingsContext* ctx, const SummaryList* list, WCHAR* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  buffer[0] = 0;
  if (list == nullptr || list->lines == nullptr) return 0;
  TextBudget text{buffer, capacity < kSummaryChars ? capacity : kSummaryChars};
  bool written = false;
  for (int i = 0; i < list->count; ++i) {
    if (SummaryLineApplies(ctx, list, i) == 0) continue;
    // A line break parts the written lines, so the last one has none; when
    // the room left after it is short the text ends with the mark instead of
    // this line.
    if (written) {
      text.Append(u"\r\n");
      if (text.Room() < kSummaryReserveChars) {
        text.Append(kMoreMark);
        break;
      }
    }
    written = true;
    const SummaryLine& line = list->lines[i];
    ResLoadString(ctx, line.labelStringId, text.buffer + text.length, static_cast<int>(text.Room()), 1);
    text.Grew();
    // The value item's text while the switch is on (a line without a switch
    // is on), else the switch's own text; neither for a label-only line.
    const std::uint64_t on = line.switchSymbol != 0 ? UiGetItemOption(ctx, line.switchSymbol, nullptr) : kSwitchOn;
    const std::uint16_t shown = on == kSwitchOn && line.valueSymbol != 0 ? line.valueSymbol : line.switchSymbol;
    if (shown != 0) {
      UiFormatItemValue(ctx, shown, text.buffer + text.length, text.Room());
      text.Grew();
    }
  }
  return text.length;
}

void BuildSettingsSummary(SettingsContext* ctx, PageDescriptor*, ControlEntry* pane) {
  if (ctx == nullptr || pane == nullptr || pane->hwnd == nullptr) return;
  const auto* list = static_cast<const SummaryList*>(CtlGetExtraData(pane, ExtraKind::Refusal));
  if (list == nullptr) {
    CtlShowPaneText(pane->hwnd, CtlPaneOwnText(ctx, pane));
    return;
  }
  // Without the text buffer the pane keeps what it shows.
  std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[kSummaryChars]);
  if (text == nullptr) return;
  const std::size_t length = SummaryBuildText(ctx, list, text.get(), kSummaryChars);
  CtlShowPaneText(pane->hwnd, std::u16string(text.get(), length));
}

std::uint32_t SummaryRefreshStatusList(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                       std::uint32_t code, std::uint64_t) {
  if (control != nullptr && control->controlId == kControlStatusList && code == kHookRefreshControl) {
    BuildSettingsSummary(ctx, page, control);
  }
  return 0;
}

std::uint32_t SummaryControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam, std::int64_t, void*) {
  if (page != nullptr && page->pageId == kPageStatus) SummaryRefreshStatusList(ctx, page, control, message, wParam);
  return 0;
}
