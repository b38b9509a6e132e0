// Row 5 of the UI's feature-module table: the options dialog (page 1011),
// where the options fitted to the printer are ticked and each paper tray's
// paper, media, feed and lock are set.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/jobsettings/chapter_list.h"

inline constexpr std::uint16_t kOptionPageId = 1011;

// The row's UI hook: OptionDialogHook on page 1011, else 0.
std::uint32_t OptionControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);
// The option list (2164), the tray list (2166), the selected tray's
// editors (2168, 2170, 2173/2175, 2551) and the Default button (2176). 0
// without a control and for a command or notification of another control.
std::uint32_t OptionDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// The row's event handler: the selected tray's editors are greyed (event 3)
// while that tray has no per-tray items; every other code is another row's.
std::uint32_t OptionStateEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);

// The tray code row of a tray value id, or the end row (value id 0).
const TrayBitRow* TrayRowOfCode(std::uint32_t valueId);
