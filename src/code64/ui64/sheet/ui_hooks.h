// The UI hook chain: every window message and control step of the property
// sheets is offered to the page fix-ups and then to the feature modules' UI
// hooks before the engine handles it, and the UI DLL's table of the ten
// feature modules.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "platform/ui/user.h"

// The record of event 3 (a control's greyed state asked of the modules).
using UcfControlStateQuery = UcfControlLockEvent;

// Engine codes offered to the hooks besides window messages: a control's
// init, refresh and command steps reuse the window messages of the same
// meaning; a refused change has a private message of its own (after an
// alert or the save-preset dialog refused a change).
inline constexpr std::uint32_t kHookInitControl = WM_INITDIALOG;
inline constexpr std::uint32_t kHookRefreshControl = WM_PAINT;
inline constexpr std::uint32_t kHookCommand = WM_COMMAND;
inline constexpr std::uint32_t kHookChangeRefused = WM_APP + 7;

// DlgPageInitFixups first; then, with a context that has modules, each
// row's UI hook in row order with the row's buffer until one answers
// non-zero, whose answer is returned (0 when none does). A row that holds
// the hook of the same row of the UI DLL's table is passed by for a
// control's message that hook leaves alone (UiRowsLeavingControlMessage):
// the answer is the same. A null context
// reaches only the fix-ups, except WM_MEASUREITEM (sent before the page is
// known), which the static table's UI hooks see with null buffers.
std::int64_t UiRunControlHooks(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// The same dispatcher under the name the feature modules use.
std::int64_t UcfSendUiHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                           std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

// Page texts set when a page's window is initialised (control null,
// WM_INITDIALOG): the layout page's booklet label and the option page's two
// feed labels. Always 0.
std::int64_t DlgPageInitFixups(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

// The UI DLL's module table (ten rows) and its installation at process
// attach.
const UcfModule* UiGetModuleTable();
// The rows of that table (bit n for row n) whose UI hook leaves this message
// of a control alone: it answers 0 and changes nothing, so the chain passes
// by a row that still holds that hook. The hit test (WM_NCHITTEST, which
// comes with every move of the pointer) and the combo box's read-only
// questions have such rows.
std::uint32_t UiRowsLeavingControlMessage(std::uint32_t message);
void UiInstallModuleTable();
