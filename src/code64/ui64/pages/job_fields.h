// Row 9 of the UI's feature-module table: the fields that name and protect a
// job. Its command handler answers the device query (250), the conflict of
// the last command's control (324) and the separation cycle (901); its UI
// hook filters the input of the job-field edits, lets a few controls of the
// main pages refresh what their change touches, and checks the print type
// dialog's passwords and merge-file name at OK.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"

// Change flag: a job-password edit of the print type dialog changed since
// its last OK or Cancel.
inline constexpr std::uint32_t kChangeJobPassword = 0x8000000;

// 1 when the code was the row's, else 0.
std::uint32_t JobFieldCommand(SettingsContext* ctx, std::uint16_t code, void* buffer);
// 1 when the message is handled (a refused character or paste, a check that
// keeps the dialog open), else 0. Every kHookChangeRefused is answered 1.
std::uint32_t JobFieldControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                  std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);

// The password edit of a print type: 1 -> 2245, 3 -> 2533, 9 -> 3060, any
// other -> 3108.
std::uint16_t JobPasswordControl(std::uint64_t printType);
