// The user's colour-matching profiles as files: the check of a chosen file's
// header, the hook of the file dialog that chooses one, and the selection
// of a profile in the user quality pages' profile selector.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// 1 when the file's header carries the five signatures of an accepted
// profile, else 0 (also for a file that cannot be opened). The path is
// opened as given; a byte past the end of the file reads as 0.
int CmmCheckProfileFile(const WCHAR* path);

// The hook of the profile's file dialog: a wildcard filters the listing, a
// chosen file is checked (refused with message 10077, the dialog staying
// open), a new file type shows its filter.
UINT_PTR CmmProfileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sets the item of the profile selector (control 2256 of page 4010) to
// profile index's value when 0 <= index < CmmCount, else to the selector's
// first entry; nothing without the selector.
void CmmSelectProfileEntry(SettingsContext* ctx, std::int32_t index);

// Fills the profile selector again from the stored profiles when its window
// is open, and loads the profile it now selects into the profile items: an
// added, changed or deleted profile shows in the open dialog at once.
void CmmRefillSelector(SettingsContext* ctx);
