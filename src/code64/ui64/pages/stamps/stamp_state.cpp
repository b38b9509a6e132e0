// Row 1's UI hook, which hands each page to its part, and its event
// handler: the stamp buttons' enabled state and the stamp previews.
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/pages/stamps/stamp_module.h"
#include "code64/ui64/sheet/pictures.h"
#include "platform/win32.h"

namespace {

constexpr std::uint16_t kPageEdit = 1003, kPageStampChar = 1022, kPageStampImage = 1023, kPageMargin = 1024,
                        kPageOverlay = 1037, kPageCopyProtect = 4017;
constexpr std::uint16_t kStampList = 2089, kDeleteStamp = 2406;
constexpr std::uint16_t kNewStampButtons[] = {2091, 2092, 2407};
// The model offers the margin dialog's optional area with this feature bit.
constexpr int kFeatureMarginOptions = 6;

// A WM_COMMAND is the control's only when it names the control.
bool NamesControl(const ControlEntry* control, std::uint32_t message, std::uint64_t wParam) {
  return message != WM_COMMAND || control->controlId == LOWORD(wParam);
}

bool IsNewStampButton(std::uint16_t id) {
  for (std::uint16_t b : kNewStampButtons) {
    if (b == id) return true;
  }
  return false;
}

// Event 3: the delete button is greyed while a fixed stamp (or none) is
// selected, the new-stamp buttons while the list is full. Without the list
// the rules decide, but the query is still the row's.
std::uint32_t StampButtonState(SettingsContext* ctx, UcfControlLockEvent* query) {
  const std::uint16_t id = query->control->controlId;
  if (id != kDeleteStamp && !IsNewStampButton(id)) return 0;
  const ControlEntry* list = CtxFindControlById(ctx, query->page, static_cast<std::int16_t>(kStampList));
  if (list == nullptr || list->hwnd == nullptr) return 1;
  const bool grey = id == kDeleteStamp ? SendMessageW(list->hwnd, CB_GETCURSEL, 0, 0) < kStampFixedCount
                                       : SendMessageW(list->hwnd, CB_GETCOUNT, 0, 0) >= kStampListMax;
  // A button greyed before is let go again: without a rule of its own the
  // engine keeps the bits it finds.
  query->control->state = static_cast<std::uint16_t>((query->control->state & ~(3u << kControlStateGreyShift)) |
                                                     ((grey ? 1u : 0u) << kControlStateGreyShift));
  if (grey) query->handled = 1;
  return 1;
}

}  // namespace

std::uint32_t StampControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void*) {
  if (ctx == nullptr || page == nullptr) return 0;
  switch (page->pageId) {
    case kPageMargin:
      if (control == nullptr) {
        if (message == WM_INITDIALOG && EnvTestFeatureBit(kFeatureMarginOptions) == 0 && page->hwnd != nullptr) {
          MarginFoldOptionalArea(page->hwnd);
        }
        return 0;
      }
      return NamesControl(control, message, wParam) ? MarginDialogHook(ctx, page, control, message, wParam, lParam)
                                                    : 0;
    case kPageCopyProtect:
      return control != nullptr && NamesControl(control, message, wParam)
                 ? CopyProtectDialogHook(ctx, page, control, message, wParam, lParam)
                 : 0;
    case kPageEdit:
    case kPageStampChar:
    case kPageStampImage:
    case kPageOverlay:
      return StampEditHook(ctx, page, control, message, wParam, lParam);
    default:
      return 0;
  }
}

std::uint32_t StampStateHook(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
  if (ctx == nullptr || payload == nullptr) return 0;
  if (code == UcfEvControlLock) {
    auto* query = static_cast<UcfControlLockEvent*>(payload);
    if (query->control == nullptr || query->page == nullptr) return 0;
    return StampButtonState(ctx, query);
  }
  if (code == UcfEvPaintPicture) {
    StampPaintPreviews(ctx, payload);
    return 1;
  }
  return 0;
}

// The preview painters draw the stamp, then the copy-deterrent pattern, over
// the page preview of the event.
void StampPaintPreviews(SettingsContext* ctx, void* paintEvent) {
  const auto* e = static_cast<const UcfPaintPictureEvent*>(paintEvent);
  PicDrawStampPreview(ctx, e->control, e->frameWidth, e->frameHeight, e->dc, e->rect);
  PicDrawWatermarkPreview(ctx, e->control, e->frameWidth, e->frameHeight, e->dc, e->rect);
}
