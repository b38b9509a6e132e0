// The pages of row 9 beyond the print type dialog: the device options page,
// the authentication page and dialogs, the hidden functions with the disk
// limit, the user-code input and the version dialogs. JobFieldControlHook
// hands each its page's messages; every function answers as the hook does
// (1 handled or refused, else 0).
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// Change flag: the network-key edit of the advanced page was entered since
// the page's last apply or reset.
inline constexpr std::uint32_t kChangeNetworkKey = 0x400000;

// The device query over the window, then the user code read from the
// job-control library (command 250 and the version button).
void JobQueryDevice(SettingsContext* ctx, HWND window);

// Page 1010: version, option and user-code buttons, the print area's
// notice, the A4-fit caption, the tray labels and the label move of model
// code 140.
std::uint32_t JobDeviceOptionsPage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                   std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// Page 4019: the network key's entered mark, its confirmation at apply, and
// the command steps of the other controls.
std::uint32_t JobAdvancedPage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// Page 4022: OK confirms the password and writes the login to the
// job-control library.
std::uint32_t JobAuthenticationDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                      std::uint32_t message, std::uint64_t wParam);
// After an answered alert of 4022 (wParam the message id): the field the
// alert names takes the focus.
void JobAuthenticationAfterAlert(SettingsContext* ctx, PageDescriptor* page, std::uint64_t messageId);
// Pages 1065 and 4029: OK stores the hidden switches and the disk limit as
// printer data.
std::uint32_t JobHiddenFunctionsDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                       std::uint32_t message, std::uint64_t wParam);
std::uint32_t JobDiskLimitDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                 std::uint32_t message, std::uint64_t wParam);
// Page 1027: OK asks for the code again in 1028; No keeps the input open.
std::uint32_t JobUserCodeInputDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                     std::uint32_t message, std::uint64_t wParam);
// Pages 1025 and 4027: the dummy driver version while the dialog is up, and
// the summary pane.
std::uint32_t JobVersionDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam);
// Row 9's event 14: the hidden-functions dialog from a version picture.
// Always answers 1.
std::uint32_t JobHiddenFunctionsEvent(SettingsContext* ctx, void* payload);
