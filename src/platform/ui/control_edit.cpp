// Edit controls: single and multi-line text, password display, limits,
// selection, typing and pasting. Typing and WM_SETTEXT send EN_UPDATE then
// EN_CHANGE; a multi-line edit sends no EN_CHANGE for WM_SETTEXT.
#include <algorithm>

#include "platform/ui/common_dialogs.h"
#include "platform/ui/control_common.h"
#include "platform/ui/control_draw.h"

namespace plat::ui {
namespace {

// The limits of a new edit: 30,000 characters on one line, 32,767 on many
// (EM_LIMITTEXT 0 lifts them to 0x7FFFFFFE / 0xFFFFFFFF).
constexpr std::size_t kSingleLineLimit = 30000;
constexpr std::size_t kMultiLineLimit = 32767;

// The text itself lives in the window, reached through TextOf and StoreText; this holds only what
// goes with it. The selection is a pair of UTF-16 offsets, and equal offsets are the caret. selEnd
// may be smaller than selStart, so readers must order the two. Typing, Delete, paste and
// EM_REPLACESEL all end in ReplaceSelection, while WM_SETTEXT replaces the text directly.
struct EditState : ControlState {
  std::size_t limit = kSingleLineLimit;
  std::size_t selStart = 0, selEnd = 0;
  // Zero shows the text as it is.
  char16_t passwordChar = 0;
  // Set by ReplaceSelection, cleared by WM_SETTEXT, and set either way by EM_SETMODIFY.
  bool modified = false;
};

bool Multi(HWND h) { return (StyleOf(h) & ES_MULTILINE) != 0; }

// Returns a copy, so callers can edit or draw it without holding the lock.
std::u16string TextOf(HWND h) {
  WindowPtr w = FindQuiet(h);
  if (!w) return {};
  Guard g(Lock());
  return w->text;
}

// Neither repaints nor notifies; a caller that wants this calls Changed afterwards.
void StoreText(HWND h, std::u16string text) {
  WindowPtr w = FindQuiet(h);
  if (!w) return;
  Guard g(Lock());
  w->text = std::move(text);
}

// Call this once the new text is stored: the parent's handlers run inside these calls and may read
// the text.
void Changed(HWND h, bool change) {
  InvalidateRect(h, nullptr, TRUE);
  NotifyCommand(h, EN_UPDATE);
  if (change) NotifyCommand(h, EN_CHANGE);
}

// Replaces the selection with what fits under the limit; EN_MAXTEXT when
// something was cut.
void ReplaceSelection(HWND h, EditState& s, std::u16string in, bool notify) {
  std::u16string text = TextOf(h);
  std::size_t a = std::min({s.selStart, s.selEnd, text.size()});
  std::size_t b = std::min(std::max(s.selStart, s.selEnd), text.size());
  // Room is the limit less the text that stays. With limit 10, 9 characters and 3 of them
  // selected, 6 stay and 4 fit. The comparison comes first because the sizes are unsigned: a text
  // already past the limit must give 0, not a huge number.
  std::size_t room = s.limit > text.size() - (b - a) ? s.limit - (text.size() - (b - a)) : 0;
  bool cut = in.size() > room;
  if (cut) in.resize(room);
  if (cut && notify) NotifyCommand(h, EN_MAXTEXT);
  // Nothing to insert and nothing selected leaves the text, the modified flag and the parent
  // alone, apart from an EN_MAXTEXT already sent.
  if (in.empty() && a == b) return;
  text.replace(a, b - a, in);
  StoreText(h, std::move(text));
  // The caret lands just after the inserted text.
  s.selStart = s.selEnd = a + in.size();
  s.modified = true;
  if (notify) Changed(h, true);
}

// Filters typed characters only; pasted text and EM_REPLACESEL do not pass through here.
bool Accepts(HWND h, char16_t c) {
  DWORD style = StyleOf(h);
  if (style & ES_READONLY) return false;
  if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return false;
  return c >= 0x20 || ((c == u'\r' || c == u'\t') && Multi(h));
}

// Converts ASCII letters only, whose two cases lie 32 apart: 'a' (97) becomes 'A' (65). Other
// letters pass unchanged.
char16_t Cased(HWND h, char16_t c) {
  DWORD style = StyleOf(h);
  if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  return c;
}

void Typed(HWND h, EditState& s, char16_t c) {
  // Backspace is character 8, which Accepts would refuse as a control character, so it is handled
  // first.
  if (c == VK_BACK) {
    if (StyleOf(h) & ES_READONLY) return;
    // With no selection, the character before the caret is selected and then removed: a caret at 3
    // selects 2 to 3 and ends at 2. At 0 nothing happens.
    if (s.selStart == s.selEnd && s.selStart > 0) --s.selStart;
    ReplaceSelection(h, s, u"", true);
    return;
  }
  if (!Accepts(h, c)) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  std::u16string in(1, Cased(h, c));
  // A line break is stored as two characters, and both count towards the limit.
  if (c == u'\r') in = u"\r\n";
  ReplaceSelection(h, s, in, true);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto s = ControlOf<EditState>(h);
  if (!s) return DefWindowProcW(h, msg, wp, lp);
  switch (msg) {
    // The limit and password character are taken from the style at creation; later changes come
    // through their own messages.
    case WM_NCCREATE:
      if (Multi(h)) s->limit = kMultiLineLimit;
      if (StyleOf(h) & ES_PASSWORD) s->passwordChar = u'*';
      return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multi(h) ? DLGC_WANTALLKEYS : 0);
    case WM_SETTEXT: {
      // The default procedure stores the text first, so the caret reset and the notifications
      // below apply to the new text.
      DefWindowProcW(h, msg, wp, lp);
      s->selStart = s->selEnd = 0;
      s->modified = false;
      Changed(h, !Multi(h));
      return TRUE;
    }
    case WM_CHAR: Typed(h, *s, static_cast<char16_t>(wp)); return 0;
    case WM_KEYDOWN:
      // Ctrl+A selects everything; Delete removes the selection or the next
      // character.
      if (wp == 'A' && (GetKeyState(VK_CONTROL) & 0x8000)) {
        s->selStart = 0;
        s->selEnd = TextOf(h).size();
      } else if (wp == VK_DELETE && !(StyleOf(h) & ES_READONLY)) {
        if (s->selStart == s->selEnd) ++s->selEnd;
        ReplaceSelection(h, *s, u"", true);
      } else if (wp == VK_HOME || wp == VK_END) {
        s->selStart = s->selEnd = wp == VK_HOME ? 0 : TextOf(h).size();
      }
      return 0;
    case WM_PASTE: {
      if (StyleOf(h) & ES_READONLY) return 0;
      std::u16string text = ClipboardText();
      // A single-line edit takes the text up to the first line break: "one\r\ntwo" pastes "one".
      // Without a break the whole text is kept.
      if (!Multi(h)) text = text.substr(0, text.find_first_of(u"\r\n"));
      ReplaceSelection(h, *s, text, true);
      return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(h); return 0;
    case WM_SETFOCUS: NotifyCommand(h, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyCommand(h, EN_KILLFOCUS); return 0;
    case EM_GETSEL: {
      auto a = static_cast<DWORD>(std::min(s->selStart, s->selEnd));
      auto b = static_cast<DWORD>(std::max(s->selStart, s->selEnd));
      if (wp) *reinterpret_cast<DWORD*>(wp) = a;
      if (lp) *reinterpret_cast<DWORD*>(lp) = b;
      // Each half of the result stops at 0xFFFF: an offset of 70000 returns as 65535, while the
      // optional pointers receive the full value.
      return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
      // (0, -1) selects everything; (-1, x) removes the selection.
      std::size_t n = TextOf(h).size();
      // Going through int turns a 32-bit -1 that arrived without sign extension back into a
      // negative number.
      auto start = static_cast<LONG_PTR>(static_cast<int>(wp));
      auto end = static_cast<LONG_PTR>(static_cast<int>(lp));
      if (start < 0) {
        s->selStart = s->selEnd = std::min(s->selEnd, n);
      } else {
        // Offsets past the end are clamped: (2, 100) on five characters selects 2 to 5.
        s->selStart = std::min(static_cast<std::size_t>(start), n);
        s->selEnd = end < 0 ? n : std::min(static_cast<std::size_t>(end), n);
      }
      return 0;
    }
    case EM_REPLACESEL: {
      auto* in = reinterpret_cast<LPCWSTR>(lp);
      // A null pointer counts as empty text and so deletes the selection.
      ReplaceSelection(h, *s, in ? std::u16string(in) : std::u16string(), true);
      return 0;
    }
    case EM_LIMITTEXT:
      // The new limit applies to later insertions; text already stored is not shortened.
      s->limit = wp ? static_cast<std::size_t>(wp) : (Multi(h) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETPASSWORDCHAR: s->passwordChar = static_cast<char16_t>(wp); return 0;
    case EM_GETPASSWORDCHAR: return s->passwordChar;
    case EM_GETMODIFY: return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY: s->modified = wp != 0; return 0;
    case EM_SETREADONLY:
      // The style bit is the only record of the read-only state; typing, Delete, paste and
      // painting each read it afresh.
      SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(wp ? StyleOf(h) | ES_READONLY : StyleOf(h) & ~ES_READONLY));
      return TRUE;
    case EM_GETLINECOUNT: {
      std::u16string text = TextOf(h);
      // Counts line feeds, so an empty text has one line and "a\r\nb" has two.
      return 1 + static_cast<LRESULT>(std::count(text.begin(), text.end(), u'\n'));
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_PAINT: {
      // A read-only or disabled edit paints as a static.
      bool asStatic = (StyleOf(h) & ES_READONLY) || !IsWindowEnabled(h);
      Painting(h, [&](HDC dc) {
        HBRUSH bg =
            AskBackground(h, asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, asStatic ? COLOR_BTNFACE : COLOR_WINDOW);
        RECT r{};
        GetClientRect(h, &r);
        FillRect(dc, &r, bg);
        // The text from a 1-pixel margin; a password shows its character.
        std::u16string text = TextOf(h);
        auto s = ControlOf<EditState>(h);
        // Only the local copy is masked, one mark per character; the stored text is unchanged.
        if (s && s->passwordChar) text.assign(text.size(), s->passwordChar);
        RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        UINT format = DT_NOPREFIX | (Multi(h) ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
        DrawLabel(dc, h, text, inner, format, !IsWindowEnabled(h), GetSysColor(COLOR_WINDOWTEXT));
      });
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

}  // namespace plat::ui
