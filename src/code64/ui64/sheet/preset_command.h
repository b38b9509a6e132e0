// The preset commands of a sheet page: 11111 registers the current settings
// as a new preset (or stores them into the selected one), 22222 stores them
// into the preset the name edit names; a button flagged as a preset button
// acts as 11111. Also the page's own alert test that the commands and the
// sheet's apply run first.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// The private command that presses the sheet's OK button.
inline constexpr WORD kCommandPressOk = 32771;
// Texts of the update's name checks.
inline constexpr std::uint16_t kTextPresetNameMissing = 10031;
inline constexpr std::uint16_t kTextPresetNameRefused = 10024;
inline constexpr std::uint16_t kTextPresetNameOther = 10032;

// The alert of the page's own model node tested without setting anything:
// 1 when it refused (the accept flag left as it was).
int DlgTestPageAlert(SettingsContext* ctx, PageDescriptor* page);
// id is the command's own id (11111, 22222 or a flagged button's). 0.
INT_PTR DlgOnPresetCommand(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, WORD id);
