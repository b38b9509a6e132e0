// Small steps the pages of row 9 share: whether a command is a control's
// own, focusing and emptying a page's edits, and the re-typed confirmation
// of a password or key through a sub-dialog.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// The command's own control: a WM_COMMAND whose low word is its id.
bool JobIsCommandOf(const ControlEntry* control, std::uint32_t message, std::uint64_t wParam);
void JobFocus(const PageDescriptor* page, std::uint16_t controlId);
// The control's item and window emptied, and the control focused.
void JobEmptyAndFocus(SettingsContext* ctx, const PageDescriptor* page, std::uint16_t controlId);
// An item's text into buffer (chars characters, cut to fit); empty when the
// item is missing.
void JobItemText(SettingsContext* ctx, std::uint16_t itemId, WCHAR* buffer, std::size_t chars);
void JobSetItemText(SettingsContext* ctx, std::uint16_t itemId, const WCHAR* text);

enum class JobConfirm : std::uint8_t { Same, Cancelled, Differs };
// Opens the confirmation dialog over the page with the confirmation item
// emptied, and compares what was typed into it with secret. The item is
// emptied again right after the comparison whatever the outcome, and the
// local copy wiped, so no second copy of the secret outlives the call.
JobConfirm JobConfirmSecret(SettingsContext* ctx, const PageDescriptor* page, std::uint16_t dialogId,
                            std::uint16_t confirmItem, const WCHAR* secret);
