// The installable options of the options dialog: which device items make an
// option fitted, and which other options ticking or clearing it switches on
// or off (a static table; the model is not asked).
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// An item and the value id it is given (or compared with); a list of them
// ends with item 0.
struct OptionItemValue {
  std::uint16_t item;
  std::int32_t valueId;
};
// An option another option's row depends on; a list ends with marker 0.
struct OptionDependent {
  std::uint16_t marker;  // non-zero
  std::uint16_t optionId;
};

// One row: the option is on when item a holds value a (and, with item b,
// item b holds value b). While the grey condition holds the option is shown
// greyed and cannot be toggled. Switching it applies its on or off list;
// the flags ask for the tray list to be rebuilt and the option list
// repainted. The table ends with option id 0.
struct OptionComboRow {
  std::uint16_t optionId;
  std::uint16_t itemA;
  std::int32_t valueA;
  std::uint16_t itemB;  // 0 none
  std::int32_t valueB;
  const OptionItemValue* grey;
  const OptionDependent* dependents;
  const OptionItemValue* onList;
  const OptionItemValue* offList;
  std::uint32_t rebuild;
  std::uint32_t repaint;
};

// What switching rows asks of the dialog (OptionApplyDependents' answer).
enum OptionSwitchFlag : std::uint32_t {
  kOptionRebuildTrays = 1,
  kOptionRepaintOptions = 2,
};

// The shipped table (22 rows and the end row); the model id is not used.
const OptionComboRow* UiGetOptionComboTable(std::uint32_t modelId);
// The row of an option id in the table (the shipped one by default), or
// null for none and for option id 0.
const OptionComboRow* OptionFindRow(std::uint16_t optionId, const OptionComboRow* table = nullptr);

// Whether the row's option is on, and whether its grey condition holds.
bool OptionIsOn(SettingsContext* ctx, const OptionComboRow* row);
bool OptionIsGreyed(SettingsContext* ctx, const OptionComboRow* row);
// Switches the row's option on (items a and b, then the on list) or off
// (item a := 1 - value a for an on/off option, then the off list).
void OptionSwitch(SettingsContext* ctx, const OptionComboRow* row, bool on);
// For every row with dependents whose option is on while none of its
// dependents is: switches on its first dependent, or its second when the
// first is the toggled row (nothing when that one has no row). Answers the
// OptionSwitchFlag bits of the switched rows.
std::uint32_t OptionApplyDependents(SettingsContext* ctx, const OptionComboRow* toggled,
                                    const OptionComboRow* table = nullptr);
