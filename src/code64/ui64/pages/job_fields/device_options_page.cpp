// Row 9 on the device options page: the version and option buttons ask the
// device, the user-code button asks the job-control library, a print-area
// change shows its notice, the A4-fit check box names the paper family in
// use, and the tray labels paint themselves.
#include "code64/settings/context/device_query.h"
#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/pages/job_fields/job_field_kit.h"
#include "code64/ui64/pages/job_fields/job_field_pages.h"
#include "code64/ui64/pages/job_owner/job_owner_data.h"
#include "code64/ui64/pages/job_owner/job_owner_session.h"
#include "code64/ui64/sheet/device_query_flags.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/tray_labels.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

constexpr std::uint16_t kVersionButton = 2112, kOptionButton = 2160, kPrintArea = 2152, kUserCodeButton = 2570,
                        kA4FitCheck = 2877, kOptionGroup = 2159;
// The tray labels the option group hands its messages to, in this order.
constexpr std::uint16_t kTrayLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};
// Model code 140 places the inserter's label where the bypass tray's is.
constexpr std::uint16_t kMovedLabel = 2411, kMovedLabelPlace = 2540;
constexpr std::uint64_t kModelCodeMovedLabel = 140;

constexpr std::uint16_t kTextPrintAreaChanged = 10056;
constexpr std::uint16_t kTextFitA4 = 10100, kTextFitLetter = 10101;
constexpr int kCaptionChars = 128;

// The option button: a device that does not answer is shown as queried
// bidirectionally with the query's error.
std::uint32_t OptionQuery(SettingsContext* ctx, PageDescriptor* page) {
  if (BidiQueryDeviceInto(ctx, nullptr) != 0) return 0;
  CtxSetBiDirect(ctx, 1);
  UiShowQueryError(ctx, page->hwnd);
  return 1;
}

// A print area other than the one in use shows its notice; the change then
// goes on as usual.
void PrintAreaChange(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (control->hwnd == nullptr) return;
  const LRESULT index = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return;
  const auto value = static_cast<std::uint64_t>(SendMessageW(control->hwnd, CB_GETITEMDATA, index, 0));
  if (value != UiGetControlValue(ctx, control)) DlgWarn(ctx, page->hwnd, kTextPrintAreaChanged);
}

void UserCodeRequest(SettingsContext* ctx) {
  JobOwnerOpenSession(ctx);
  JobOwnerRequestIfOn(ctx);
  JobOwnerCloseSession(ctx);
}

// The check box names the paper family the driver fits A4 pages to.
void FitCaption(SettingsContext* ctx, ControlEntry* control) {
  if (control->hwnd == nullptr || IsWindowVisible(control->hwnd) == FALSE) return;
  WCHAR caption[kCaptionChars] = {};
  ResLoadString(ctx, CtxUsesLetterPapers(ctx) != 0 ? kTextFitLetter : kTextFitA4, caption, kCaptionChars, 0);
  SetWindowTextW(control->hwnd, caption);
}

void MoveLabelForModel(SettingsContext* ctx, PageDescriptor* page) {
  if (page->hwnd == nullptr || CtxGetConstNumber(ctx, DrvConstMachineId) != kModelCodeMovedLabel) return;
  HWND moved = GetDlgItem(page->hwnd, kMovedLabel);
  HWND place = GetDlgItem(page->hwnd, kMovedLabelPlace);
  if (moved == nullptr || place == nullptr) return;
  RECT r{};
  GetWindowRect(place, &r);
  MapWindowPoints(nullptr, page->hwnd, reinterpret_cast<POINT*>(&r), 2);
  MoveWindow(moved, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

std::uint32_t OptionGroup(SettingsContext* ctx, PageDescriptor* page, std::uint32_t message) {
  for (const std::uint16_t id : kTrayLabels) {
    ControlEntry* label = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id));
    if (label != nullptr) CtlPaintFirstTrayLabel(ctx, page, label, message);
  }
  return 0;
}

}  // namespace

std::uint32_t JobDeviceOptionsPage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                   std::uint32_t message, std::uint64_t wParam, std::int64_t) {
  if (control == nullptr) {
    if (message == WM_INITDIALOG) MoveLabelForModel(ctx, page);
    return 0;
  }
  const bool command = JobIsCommandOf(control, message, wParam);
  switch (control->controlId) {
    case kVersionButton:
      if (command) JobQueryDevice(ctx, page->hwnd);
      return 0;
    case kOptionButton:
      return command ? OptionQuery(ctx, page) : 0;
    case kPrintArea:
      if (command && HIWORD(wParam) == CBN_SELCHANGE) PrintAreaChange(ctx, page, control);
      return 0;
    case kUserCodeButton:
      if (command) UserCodeRequest(ctx);
      return 0;
    case kA4FitCheck:
      if (message == kHookRefreshControl) FitCaption(ctx, control);
      return 0;
    case kOptionGroup:
      return OptionGroup(ctx, page, message);
    default:
      return static_cast<std::uint32_t>(CtlPaintFirstTrayLabel(ctx, page, control, message));
  }
}
