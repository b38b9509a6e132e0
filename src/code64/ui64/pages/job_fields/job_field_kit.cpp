// The steps row 9's pages share.
#include "code64/ui64/pages/job_fields/job_field_kit.h"

#include <string_view>

#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"

namespace {

// The longest secret compared: the authentication password (192
// characters); a longer re-entry is read cut and still differs by its
// length only past this bound, which no item of the row holds.
constexpr std::size_t kConfirmChars = 260;
constexpr std::uint32_t kModalDialog = 4;

}  // namespace

// A null control, which the hook passes for messages of the dialog itself, gives false. The
// notification code in the high word is not looked at, so callers that need EN_CHANGE or
// CBN_SELCHANGE test it themselves.
bool JobIsCommandOf(const ControlEntry* control, std::uint32_t message, std::uint64_t wParam) {
  return control != nullptr && message == WM_COMMAND && control->controlId == LOWORD(wParam);
}

void JobFocus(const PageDescriptor* page, std::uint16_t controlId) {
  if (page->hwnd == nullptr) return;
  if (HWND child = GetDlgItem(page->hwnd, controlId)) SetFocus(child);
}

void JobEmptyAndFocus(SettingsContext* ctx, const PageDescriptor* page, std::uint16_t controlId) {
  // Comes before the window check, so this step runs even when the page has no window.
  UiSetControlText(ctx, static_cast<std::int16_t>(controlId), u"");
  if (page->hwnd == nullptr) return;
  if (HWND child = GetDlgItem(page->hwnd, controlId)) {
    SetWindowTextW(child, u"");
    SetFocus(child);
  }
}

void JobItemText(SettingsContext* ctx, std::uint16_t itemId, WCHAR* buffer, std::size_t chars) {
  // Terminating first is what makes a missing item read as empty; chars must be at least 1.
  buffer[0] = 0;
  if (SettingsItem* item = CtxFindItem(ctx, itemId)) CtxGetItemText(ctx, item, buffer, chars);
}

void JobSetItemText(SettingsContext* ctx, std::uint16_t itemId, const WCHAR* text) {
  if (SettingsItem* item = CtxFindItem(ctx, itemId)) CtxSetItemText(ctx, item, text);
}

JobConfirm JobConfirmSecret(SettingsContext* ctx, const PageDescriptor* page, std::uint16_t dialogId,
                            std::uint16_t confirmItem, const WCHAR* secret) {
  JobSetItemText(ctx, confirmItem, u"");
  const int result = DlgOpenSubDialog(ctx, kModalDialog, dialogId, page->hwnd);
  // Both the IDOK result and the accepted mark are required; otherwise the typed text is not read.
  const bool accepted = result == IDOK && ctx->work->subDialogAccepted != 0;
  WCHAR confirm[kConfirmChars] = {};
  if (accepted) JobItemText(ctx, confirmItem, confirm, kConfirmChars);
  JobSetItemText(ctx, confirmItem, u"");
  // Must run before the wipe, since the view points into confirm. Both texts end at their
  // terminator and compare exactly: "abc" against "abcd" or "ABC" differs.
  const bool same = accepted && std::u16string_view(secret) == std::u16string_view(confirm);
  CtxWipeSecret(confirm, sizeof confirm);
  // Kept apart from Differs so that callers warn only about a real mismatch.
  if (!accepted) return JobConfirm::Cancelled;
  return same ? JobConfirm::Same : JobConfirm::Differs;
}
