// Text edits (types 61 and 62): the item's text shown, typing fitted to the
// item's ANSI size and stored, blanks trimmed when the field is left.
#include <cstring>
#include <string>

#include "code64/settings/context/item_types.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/edit_controls.h"

namespace {

// Longest text an edit is read into: the UI's text buffer.
constexpr int kEditChars = kUiTextChars;

// Area bits 30-31 of the type word: 0 means the item is not stored in the
// settings block.
bool InSettingsBlock(const SettingsItem* item) { return item != nullptr && ((item->type >> 30) & 3) != 0; }
// Multi-line edits need their line breaks converted: the item keeps a break as a backslash and an
// n, the window as CR LF. Both are two characters, so the conversion does not change the length.
bool IsMultiLine(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & ES_MULTILINE) != 0; }

// The extra character is for the terminator, which GetWindowTextW counts in its limit. An empty
// window or a failed call gives an empty string.
std::u16string WindowText(HWND hwnd, int chars) {
  std::u16string text(static_cast<std::size_t>(chars) + 1, u'\0');
  const int n = GetWindowTextW(hwnd, text.data(), chars + 1);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// The search goes on behind the inserted text, so a replacement is not itself searched again. The
// text searched for must not be empty, or the loop would not end.
void ReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::u16string ItemText(SettingsContext* ctx, const SettingsItem* item) {
  WCHAR buffer[kEditChars] = {};
  CtxGetItemText(ctx, item, buffer, kEditChars);
  return buffer;
}

}  // namespace

int CtlTextEditInit(SettingsContext*, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return 0;
  CtlTextRecord record{};
  if (CtlReadTextRecord(control, &record)) {
    WPARAM limit = record.maxLength;
    // The cap only lowers the limit: with the flag set, 512 becomes 260 and 200 stays.
    if (limit > 260 && (control->flags & kCtlFlagLimit260) != 0) limit = 260;
    SendMessageW(control->hwnd, EM_LIMITTEXT, limit, 0);
    if (record.textKind == kCtlTextKindPassword && SendMessageW(control->hwnd, EM_GETPASSWORDCHAR, 0, 0) != u'*') {
      SendMessageW(control->hwnd, EM_SETPASSWORDCHAR, u'*', 0);
    }
    return 0;
  }
  const ValueKind kind = ItemTypeKind(control->item->type);
  const std::uint64_t size = control->item->type & 0xFFFF;
  // The low 16 bits of the type are the size in bytes, and one character is kept for the
  // terminator: a size of 64 allows 31 wide characters or 63 narrow ones.
  const std::uint64_t limit = kind == ValueKind::WideText || kind == ValueKind::WideText2 ? size / 2 - 1 : size - 1;
  SendMessageW(control->hwnd, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  return 0;
}

// Asks for the length first, so the text is not cut to the UI's buffer size.
std::u16string CtlWholeWindowText(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  return n > 0 ? WindowText(hwnd, n) : std::u16string();
}

// A stored item supplies the text; for any other the window is the only holder, so its present
// text is returned.
std::u16string CtlPaneOwnText(SettingsContext* ctx, const ControlEntry* control) {
  if (control == nullptr || control->hwnd == nullptr) return {};
  return InSettingsBlock(control->item) ? ItemText(ctx, control->item) : CtlWholeWindowText(control->hwnd);
}

void CtlShowPaneText(HWND hwnd, std::u16string text) {
  if (hwnd == nullptr) return;
  if (IsMultiLine(hwnd)) ReplaceAll(text, u"\\n", u"\r\n");
  // Setting an unchanged text would still move the caret to the start, which would disturb a user
  // who is typing.
  if (text != CtlWholeWindowText(hwnd)) SetWindowTextW(hwnd, text.c_str());
}

void CtlTextEditRefresh(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->item == nullptr || control->hwnd == nullptr) return;
  // A summary pane's text is set by its feature page.
  if (CtlGetExtraData(control, ExtraKind::Refusal) != nullptr) return;
  CtlShowPaneText(control->hwnd, CtlPaneOwnText(ctx, control));
}

// Stores on each change and trims on leaving. Changes return 1 even when the stored text stays the
// same; everything else returns 0.
int CtlTextEditCommand(SettingsContext* ctx, PageDescriptor*, ControlEntry* control, WPARAM wParam, LPARAM) {
  if (control == nullptr || control->hwnd == nullptr || !InSettingsBlock(control->item)) return 0;
  SettingsItem* item = control->item;
  const int size = static_cast<int>(item->type & 0xFFFF);
  switch (HIWORD(wParam)) {
    case EN_KILLFOCUS: {
      std::u16string text = WindowText(control->hwnd, size + 1 < kEditChars ? size + 1 : kEditChars - 1);
      if (IsMultiLine(control->hwnd)) ReplaceAll(text, u"\r\n", u"\\n");
      if ((control->flags & kCtlFlagKeepBlanks) != 0) return 0;
      const std::size_t first = text.find_first_not_of(u' ');
      // Only spaces at the ends go: for two spaces, "ab c" and one space, first is 2 and the last
      // non-blank is 5, giving four characters. A text of blanks alone has no first position and
      // becomes empty.
      const std::u16string trimmed =
          first == std::u16string::npos ? std::u16string() : text.substr(first, text.find_last_not_of(u' ') - first + 1);
      // Trimming can only shorten the text, so equal lengths mean nothing was removed and nothing
      // needs storing.
      if (trimmed.size() != text.size()) {
        CtxSetItemText(ctx, item, trimmed.c_str());
        SetWindowTextW(control->hwnd, trimmed.c_str());
      }
      return 0;
    }
    case EN_CHANGE:
    case EN_UPDATE: {
      std::u16string text = WindowText(control->hwnd, kEditChars - 1);
      if (IsMultiLine(control->hwnd)) ReplaceAll(text, u"\r\n", u"\\n");
      // What the item can hold: the text through the ANSI code page, at most
      // the item's size less one byte.
      std::string narrow(static_cast<std::size_t>(size > 1 ? size : 1), '\0');
      // The size includes the terminator: an item of 8 bytes has room for seven, so four two-byte
      // characters do not fit. The buffer has at least one byte, even for size 0.
      StrWideToAnsi(narrow.data(), text.c_str(), size > 1 ? size : 1);
      WCHAR fitted[kEditChars] = {};
      StrAnsiToWide(fitted, narrow.c_str(), kEditChars);
      // An edit sends EN_UPDATE and then EN_CHANGE for one keystroke; the comparison keeps the
      // second from storing the same text again. The window itself is left as typed.
      if (ItemText(ctx, item) != fitted) CtxSetItemText(ctx, item, fitted);
      return 1;
    }
    default:
      return 0;
  }
}
