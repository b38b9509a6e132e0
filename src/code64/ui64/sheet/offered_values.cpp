// The list and combo kinds' shared steps: entry texts read within their
// buffer, the refusal of greyed values, and an entry's text beside a picture.
#include "code64/ui64/sheet/offered_values.h"

#include <utility>
#include <vector>

#include "code64/settings/context/res_strings.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"

namespace {

constexpr const WCHAR* kRefusalCaption = u"Information";

}  // namespace

int CtlReadEntryText(HWND window, bool combo, int index, WCHAR* buffer, int capacity) {
  if (buffer == nullptr || capacity < 1) return 0;
  buffer[0] = 0;
  if (window == nullptr || index < 0) return 0;
  const UINT lengthMessage = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  const UINT textMessage = combo ? CB_GETLBTEXT : LB_GETTEXT;
  const LRESULT length = SendMessageW(window, lengthMessage, static_cast<WPARAM>(index), 0);
  // Both messages report an error as -1, so a missing entry ends here like an empty one, with the
  // buffer already holding an empty text.
  if (length <= 0) return 0;
  // Strictly less leaves room for the terminator: with a capacity of 10, a text of 9 characters is
  // read in place, while one of 10 is read whole and cut to 9.
  if (length < capacity) {
    const LRESULT got = SendMessageW(window, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    buffer[got > 0 && got < capacity ? got : 0] = 0;
    return got > 0 && got < capacity ? static_cast<int>(got) : 0;
  }
  // The message takes no buffer size: a longer text is read whole into its
  // own room of the length asked, then cut to the buffer.
  std::vector<WCHAR> whole(static_cast<std::size_t>(length) + 1, 0);
  const LRESULT got = SendMessageW(window, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(whole.data()));
  // An answer longer than the length asked counts as a failure, and the buffer keeps the empty
  // text set at the start.
  if (got <= 0 || got > length) return 0;
  const int kept = static_cast<int>(got < capacity ? got : capacity - 1);
  for (int i = 0; i < kept; ++i) buffer[i] = whole[static_cast<std::size_t>(i)];
  buffer[kept] = 0;
  return kept;
}

const RefusalInfo* CtlRefusalOf(const ControlEntry* control) {
  return static_cast<const RefusalInfo*>(CtlGetExtraData(control, ExtraKind::Refusal));
}

bool CtlIsGreyedValue(SettingsContext* ctx, const ControlEntry* control, std::uint16_t value, bool withIcon) {
  const RefusalInfo* refusal = CtlRefusalOf(control);
  // The block is tested before the rules are asked, so a value the rules grey still counts as
  // normal on a control without a refusal block or with a refuse flag of 0.
  if (refusal == nullptr || refusal->refuse == 0 || (withIcon && refusal->iconBitmapId == 0)) return false;
  const auto* node = static_cast<const ItemNode*>(control->node);
  return node != nullptr && RuleIsHidden(node, value, ctx) != 0;
}

bool CtlRefusesValue(SettingsContext* ctx, const ControlEntry* control, std::uint16_t value) {
  // Without a message id CtlShowRefusal would have no note to load, so a greyed value is then not
  // refused.
  return control->infoMessageId != 0 && CtlIsGreyedValue(ctx, control, value, false);
}

void CtlShowRefusal(SettingsContext* ctx, const ControlEntry* control) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  ResLoadString(ctx, control->infoMessageId, record->textBuffer, kUiTextChars, 0);
  MessageBoxW(control->hwnd, record->textBuffer, kRefusalCaption, MB_ICONINFORMATION);
}

// The page refresh sets the grey bits of a hidden control too, so this is also true for a control
// it has hidden.
bool CtlIsGreyed(const ControlEntry* control) { return ((control->state >> kControlStateGreyShift) & 0x3) != 0; }

void CtlDrawEntryText(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT* item,
                      const WCHAR* text, int indent, int textColour, std::uint16_t pictureId) {
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  int length = 0;
  while (text[length] != 0) ++length;
  SIZE size{};
  CtlMeasureText(dc, length > 0 ? text : nullptr, &size);
  const COLORREF oldText = SetTextColor(dc, GetSysColor(textColour));
  const int y = r.top + ((r.bottom - r.top) - size.cy) / 2;
  // ETO_OPAQUE fills the whole entry rectangle, so the text has to be drawn before the picture or
  // it would cover it.
  ExtTextOutW(dc, r.left + indent, y, ETO_CLIPPED | ETO_OPAQUE, &r, text, static_cast<UINT>(length), nullptr);
  SetTextColor(dc, oldText);
  if (pictureId == 0) return;
  // The picture goes onto the entry's DC through the paint DC.
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  // The square is as wide as the entry is high: an entry 20 pixels high gives 20 by 20.
  const RECT square{r.left, r.top, r.left + (r.bottom - r.top), r.bottom};
  // PicPlaceBitmap takes no DC argument, so the record's paint DC is swapped for the call and put
  // back for any paint still using it.
  HDC saved = std::exchange(record->paintDC, dc);
  PicPlaceBitmap(ctx, page, control, nullptr, &square, pictureId, kPicTransparent, 1);
  record->paintDC = saved;
}
