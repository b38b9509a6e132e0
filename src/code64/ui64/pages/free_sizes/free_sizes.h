// Row 3 of the UI's feature-module table: custom paper and print sizes. The
// custom-size dialog (page 1017) edits the ten stored sizes one slot at a
// time through the work items 915 to 919, the size input dialog (page 1041)
// edits the custom paper or print size, and the unit dialog (page 1013)
// converts the custom paper size when the display unit changes.
//
// The slot being edited is the UI record's customSizeSlot: the list's
// highlight follows it, not the list's selection, and a selection of none
// leaves it as it is.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"

// Commands of the row: dialog 1041 edits the custom paper size (200) or the
// custom print size (201); the edited sizes turned upright (202); the
// default source from the custom paper's slot (203) or the output paper's
// (204); the work items saved into the current slot (205).
enum class FreeSizeCmd : std::uint16_t {
  BindPaper = 200,
  BindPrint = 201,
  Upright = 202,
  TrayOfPaper = 203,
  TrayOfOutputPaper = 204,
  SaveSlot = 205,
};

// One row of a control re-binding list; a list ends with control 0.
struct FreeSizeBindRow {
  std::uint16_t control;
  std::uint16_t item;
};
// The re-binding lists of dialog 1041 (17 rows each) and the (length,
// width) pairs that command 202 turns upright; each ends with a zero row.
const FreeSizeBindRow* FreeSizePaperBindings();
const FreeSizeBindRow* FreeSizePrintBindings();
struct FreeSizeItemPair {
  std::uint16_t length;
  std::uint16_t width;
};
const FreeSizeItemPair* FreeSizeUprightPairs();

// The work items 915-919 saved into the current slot; nothing without one.
void FreeSizeSaveCurrentSlot(SettingsContext* ctx);

// 1 when the code was the row's, else 0.
std::uint32_t FreeSizeCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
// Pages 1017 and 1041 go to their dialog hooks; page 1013's OK converts the
// custom paper size and answers 0; anything else answers 0.
std::uint32_t FreeSizeControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                  std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);
std::uint32_t FreeSizeDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
std::uint32_t FreeSizeInputHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

// The limits (1/1200 inch) of a size control of page 1017 or 1041 from the
// model's custom-size limit table: 1, or 0 when the table has no row for it
// or the control is no size control of the page.
int FreeSizeTableLimits(SettingsContext* ctx, PageDescriptor* page, const ControlEntry* control,
                        std::int32_t* maximum, std::int32_t* minimum);
// The limits of a size control in display units: the table's, else its
// model range's rounded inwards; the outputs are left as they are without
// either.
void FreeSizeDisplayLimits(SettingsContext* ctx, PageDescriptor* page, const ControlEntry* control,
                           std::int32_t* minimum, std::int32_t* maximum);
// 1 when dialog 1041 has a length (lengthFlag 1) or width edit and the value
// (1/1200 inch) is the default of that edit's model range.
int FreeSizeIsRangeDefault(SettingsContext* ctx, std::int32_t value, int lengthFlag);
// The OK of the unit dialog: when kdmDspUnit differs from the unit the
// custom size was last converted for, that unit is remembered and, while
// dialog 1041 edits the paper size, the custom paper size is converted
// between its 1/1200-inch items and its inch items 594 and 595.
void FreeSizeOnUnitChange(SettingsContext* ctx);
