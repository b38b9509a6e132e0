// Module 3: the custom paper size typed in inches (kdmPaperINCHLength and
// kdmPaperINCHWidth, hundredths of an inch) kept in step with the controls,
// the 1200-dpi items and the public DEVMODE, and the per-model limit tables
// of the custom-size controls.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"

// One limit row: OS kind (1 the 9x family, 2 the NT family, 3 both), tray
// code (0 ends a table), orientation code, then in 1200-dpi dots the minimum
// and maximum length and width for millimetre display, and the same four for
// inch display.
struct FreeSizeLimitRow {
  std::uint16_t osKind;
  std::uint16_t tray;
  std::uint16_t orientation;
  std::int32_t mm[4];
  std::int32_t inch[4];
};
// Models by bit p - 1 of the mask, p the model's position in the model list.
struct FreeSizeLimitSet {
  std::uint32_t modelMask;
  const FreeSizeLimitRow* rows;  // null ends the table
};

// The inch conversions act only while the custom paper is shown in inches
// and the page edits the paper's custom size (wdmInputFreeSizeType 1).
bool UcfIsInchMode(SettingsContext* ctx);
// Clamps the inch size to the length and width edits' ranges.
void UcfClampInchSize(SettingsContext* ctx);
// The first length (lengthFlag 1: 2682 to 2684) or width (2689 to 2691)
// edit of the size input page present on the page; null when none.
ControlEntry* UcfFindSizeControl(SettingsContext* ctx, PageDescriptor* page, int lengthFlag);
// The limits of a custom-size control in dots: 1, or 0 when it has none.
int UcfGetControlSizeLimits(SettingsContext* ctx, const ControlEntry* control, std::int32_t* minimum,
                            std::int32_t* maximum);
// The limits for a tray and orientation from the model's table or the
// default one, moved inward onto the display unit's grid; 1, or 0.
int UcfGetFreeSizeLimits(SettingsContext* ctx, std::int32_t tray, std::int32_t orientation, std::int32_t* minimum,
                         std::int32_t* maximum, int lengthFlag);
// The model's limit table, or null (every table is empty in this build).
const FreeSizeLimitRow* UcfSelectLimitTable(SettingsContext* ctx);
// The model's limit table, or the default one when the model has none.
const FreeSizeLimitRow* UcfLimitTableOrDefault(SettingsContext* ctx);
// The lookup in a given table (the default table when rows is null).
int UcfLimitsFromTable(SettingsContext* ctx, const FreeSizeLimitRow* rows, std::int32_t tray,
                       std::int32_t orientation, std::int32_t* minimum, std::int32_t* maximum, int lengthFlag);
