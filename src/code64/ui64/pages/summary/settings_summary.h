// Row 7 of the UI's feature-module table: the settings summary. A summary
// pane is a read-only text pane that lists the settings in force, one line
// per setting as its label and current value, from the line list its control
// row carries; a pane without a list shows its own text with "\n" turned into
// line breaks. The presets module, the limitation and the version dialogs
// fill their panes through BuildSettingsSummary; the row's own hook fills the
// status dialog's list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"

// The budget of a summary's text in characters, terminator included, and the
// room below which a line break ends the text with the continuation mark.
inline constexpr std::size_t kSummaryChars = 10240;
inline constexpr std::size_t kSummaryReserveChars = 256;

// Fills the pane's window from its line list (kind-4 extra data) or, without
// one, from its bound text item or its own text; backslash-n becomes CR LF in
// a multi-line edit. The window text is set only when it changes. Nothing for
// a pane without a window, or when the text buffers cannot be had.
void BuildSettingsSummary(SettingsContext* ctx, PageDescriptor* page, ControlEntry* pane);

// The lines of a list that apply to the context's current settings, written
// into buffer (capacity in characters, at most kSummaryChars counts) and
// always terminated; returns the text's length.
std::size_t SummaryBuildText(SettingsContext* ctx, const SummaryList* list, WCHAR* buffer, std::size_t capacity);

// 1 when the line i of the list is written under the current settings: every
// display condition naming its label holds for the line's occurrence of the
// label and, where a condition names one, the line's value symbol.
int SummaryLineApplies(SettingsContext* ctx, const SummaryList* list, int i);

// The row's UI hook: the status dialog's list refreshed (page 1020). Answers
// 0 in every case, so the control type's own refresh runs as well.
std::uint32_t SummaryControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);
// Builds the status list 2248 on code 15; 0 always.
std::uint32_t SummaryRefreshStatusList(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                       std::uint32_t code, std::uint64_t wParam);
