// What the list and combo kinds share: the walk over the values an item's
// node offers, an entry's text read into a bounded buffer, the refusal of
// greyed values, and the drawing of an entry's text beside a picture.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "platform/win32.h"

// Calls take(value id) for each option of the control's node in model order,
// up to the first value id 0, leaving out the values the rules disable (a
// value without a rule entry is never disabled, so only entries are tested).
template <typename Take>
void CtlForEachOfferedValue(SettingsContext* ctx, const ControlEntry* control, Take take) {
  const auto* node = static_cast<const ItemNode*>(control->node);
  if (node == nullptr) return;
  for (const void* choice = MdlNodeData(node); choice != nullptr;
       choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
    const ValueRule* entry = nullptr;
    const std::uint16_t value = UiResolveOptionValue(node, choice, &entry);
    if (value == 0) break;
    if (entry != nullptr && RuleIsDisabled(node, value, ctx) != 0) continue;
    take(value);
  }
}

// An entry's text of a list box (or combo box) cut to the buffer: the
// length is asked first, so a long entry never writes past it. Answers the
// characters kept; an empty text for a missing entry.
int CtlReadEntryText(HWND window, bool combo, int index, WCHAR* buffer, int capacity);

// The control's refusal block (kind 4 read as RefusalInfo), or null.
const RefusalInfo* CtlRefusalOf(const ControlEntry* control);
// Whether the rules grey the value and the block shows it greyed (with the
// icon when asked for: the refuse flag and an icon, else the refuse flag).
bool CtlIsGreyedValue(SettingsContext* ctx, const ControlEntry* control, std::uint16_t value, bool withIcon);
// Whether choosing the value is refused: greyed, a refuse flag and a note.
bool CtlRefusesValue(SettingsContext* ctx, const ControlEntry* control, std::uint16_t value);
// The note in a box captioned "Information" over the control.
void CtlShowRefusal(SettingsContext* ctx, const ControlEntry* control);
// Whether the control is greyed (state bits 2-3).
bool CtlIsGreyed(const ControlEntry* control);

// An entry's text drawn opaque and clipped, vertically centred, starting
// indent pixels right of the entry's left edge, in the system colour; the
// picture, when given, placed over the square at the entry's left through
// the paint DC. The DC's text and background colours are put back.
void CtlDrawEntryText(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item,
                      const WCHAR* text, int indent, int textColour, std::uint16_t pictureId);
