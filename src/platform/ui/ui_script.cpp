// The UI script parser: one statement a line into the driving API's steps.
#include "platform/ui/ui_script.h"

#include <array>
#include <string>

#include "platform/text/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/propsheet.h"

namespace plat::ui {
namespace {

// Limits a line may ask for: a scroll's repeat count and a wait.
constexpr long kMaxScrollCount = 1000;
constexpr long kMaxWaitMs = 3600000;

// Keeps the quoting beside the text because it decides the meaning: 5 can be a number, "5" is only
// text, and a quoted word is never taken as a keyword.
struct Word {
  std::string text;
  bool quoted = false;
};

struct NamedValue {
  std::string_view name;
  int value;
};
constexpr std::array kKeys{
    NamedValue{"enter", VK_RETURN}, NamedValue{"escape", VK_ESCAPE}, NamedValue{"tab", VK_TAB},
    NamedValue{"space", VK_SPACE},  NamedValue{"up", VK_UP},         NamedValue{"down", VK_DOWN},
    NamedValue{"left", VK_LEFT},    NamedValue{"right", VK_RIGHT},   NamedValue{"home", VK_HOME},
    NamedValue{"end", VK_END},      NamedValue{"pageup", VK_PRIOR},  NamedValue{"pagedown", VK_NEXT},
    NamedValue{"delete", VK_DELETE}, NamedValue{"backspace", VK_BACK}, NamedValue{"f1", VK_F1},
};
constexpr std::array kScrollCodes{
    NamedValue{"lineup", SB_LINEUP},     NamedValue{"linedown", SB_LINEDOWN}, NamedValue{"pageup", SB_PAGEUP},
    NamedValue{"pagedown", SB_PAGEDOWN}, NamedValue{"top", SB_TOP},           NamedValue{"bottom", SB_BOTTOM},
};
// The values are button ids, so AnswerLine can hand them to Press like any control id.
constexpr std::array kAnswers{
    NamedValue{"ok", IDOK},       NamedValue{"cancel", IDCANCEL}, NamedValue{"yes", IDYES},
    NamedValue{"no", IDNO},       NamedValue{"abort", IDABORT},   NamedValue{"retry", IDRETRY},
    NamedValue{"ignore", IDIGNORE},
};
constexpr std::array kChecks{
    NamedValue{"off", static_cast<int>(BST_UNCHECKED)}, NamedValue{"on", static_cast<int>(BST_CHECKED)},
    NamedValue{"mixed", static_cast<int>(BST_INDETERMINATE)},
};

// Matches bare words exactly, case included, so Enter is not enter. out is left alone when nothing
// matches.
template <std::size_t N>
bool Lookup(const std::array<NamedValue, N>& table, const Word& w, int& out) {
  if (w.quoted) return false;
  for (const NamedValue& row : table)
    if (row.name == w.text) {
      out = row.value;
      return true;
    }
  return false;
}

// Splits a line into words and quoted texts.
bool Split(std::string_view line, std::vector<Word>& out, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    Word w;
    if (c == '"') {
      w.quoted = true;
      bool closed = false;
      // Starts past the opening quote; on the closing quote i moves one further, so the check
      // after the loop sees the character that follows it.
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        if (line[i] == '\\') {
          // The escaped character must exist and be a quote or a backslash; then the backslash is
          // skipped and that character is added as it stands. "a\"b" gives a"b, while "a\n" is an
          // error.
          if (i + 1 >= line.size() || (line[i + 1] != '"' && line[i + 1] != '\\')) {
            error = "only \\\" and \\\\ may follow a backslash";
            return false;
          }
          ++i;
        }
        w.text += line[i];
      }
      if (!closed) {
        error = "missing closing quote";
        return false;
      }
      // "a"b is refused here. The reverse, a"b", is accepted as two words, because a bare word
      // ends at a quote.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
        error = "a blank must follow a closing quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"') w.text += line[i++];
    }
    // Pushed even when the text is empty, so "" counts as an argument and can be given to type or
    // paste. A bare word has at least one character, since blanks and quotes are handled above.
    out.push_back(std::move(w));
  }
  return true;
}

// A whole word as a number from min to max, decimal or 0x hexadecimal.
bool Number(const Word& w, long min, long max, long& out) {
  if (w.quoted || w.text.empty()) return false;
  std::string_view s = w.text;
  bool neg = s[0] == '-';
  if (neg) s.remove_prefix(1);
  int base = 10;
  // Needs a digit after the prefix: a lone 0x stays decimal and fails on the x. The sign is
  // already gone, so -0x10 reads as -16.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Catches a lone minus sign. The limit of ten counts digits after the sign and prefix, leading
  // zeros included, so 00000000001 is refused although its value is 1.
  if (s.empty() || s.size() > 10) return false;
  long v = 0;
  for (char c : s) {
    // Letters count as digits only in base 16; everything else becomes -1 and fails the word.
    int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                            : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * base + d;
  }
  // out is written before the range test, so callers may use it only when the result is true.
  out = neg ? -v : v;
  return out >= min && out <= max;
}

constexpr std::size_t kMaxPictureName = 64;
// Compares against ASCII ranges directly, so the locale has no say, and dots, slashes and bytes of
// non-ASCII UTF-8 characters all fail.
bool PictureName(const std::string& name) {
  if (name.empty() || name.size() > kMaxPictureName) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

// Turns split lines into steps, each pairing an action with the window it waits for. An expect
// line adds no step; it changes expect_, which the following actions copy. That state lasts from
// line to line, so one parser must see the whole script in order.
class Parser {
 public:
  Parser(const ScriptStrings& strings, std::vector<Step>& steps) : strings_(strings), steps_(steps) {}

  // One statement; false with error_ set.
  bool Statement(const std::vector<Word>& w) {
    // Reads the first word unchecked: the caller must not pass an empty list.
    const std::string& kw = w[0].text;
    if (w[0].quoted) return Fail("a statement starts with a keyword");
    if (kw == "expect") return ExpectLine(w);
    if (kw == "answer") return AnswerLine(w);
    if (kw == "ok" || kw == "cancel" || kw == "apply") {
      if (!Count(w, 1)) return false;
      Add(kw == "ok" ? PressOk() : kw == "cancel" ? PressCancel() : PressApply());
      return true;
    }
    // Only a click with more than two words comes here; the plain form, and one without an id, go
    // on to the shared branch for click, hover and press.
    if (kw == "click" && w.size() > 2) {
      int id;
      long x, y;
      if (w.size() != 5 || w[2].quoted || w[2].text != "at") return Fail("click takes ID [at X Y]");
      if (!Control(w[1], id)) return false;
      if (!Number(w[3], 0, 0x7FFF, x) || !Number(w[4], 0, 0x7FFF, y))
        return Fail("a click point runs from 0 to 32767 in the control's client coordinates");
      Add(ClickAt(id, static_cast<int>(x), static_cast<int>(y)));
      return true;
    }
    if (kw == "rclick") {
      int id;
      if (!Count(w, 2) || !Control(w[1], id)) return false;
      Add(RightClick(id));
      return true;
    }
    if (kw == "dblclick" || kw == "rdblclick") {
      int id;
      const std::string usage = kw + " takes ID [ctrl] [shift]";
      if (w.size() < 2 || w.size() > 4) return Fail(usage);
      if (!Control(w[1], id)) return false;
      WPARAM keys = 0;
      for (std::size_t i = 2; i < w.size(); ++i) {
        // Quoted and unknown words become 0, and a key already in the mask is refused as a repeat.
        // Order is free: "ctrl shift" and "shift ctrl" give the same mask.
        const WPARAM key = w[i].quoted ? 0 : w[i].text == "ctrl" ? MK_CONTROL : w[i].text == "shift" ? MK_SHIFT : 0;
        if (key == 0 || (keys & key) != 0) return Fail(usage);
        keys |= key;
      }
      Add(kw == "dblclick" ? DoubleClick(id, keys) : RightDoubleClick(id, keys));
      return true;
    }
    if (kw == "paste") {
      int id;
      if (!Count(w, 3) || !Control(w[1], id)) return false;
      // The quotes are required even for a single word, so paste 5 abc is refused. Script text is
      // UTF-8 and is converted for the step here.
      if (!w[2].quoted) return Fail("paste takes a quoted text");
      Add(Paste(id, FromUtf8(w[2].text)));
      return true;
    }
    if (kw == "click" || kw == "hover" || kw == "press") {
      int id;
      if (!Count(w, 2) || !Control(w[1], id)) return false;
      Add(kw == "click" ? Click(id) : kw == "hover" ? Hover(id) : Press(id));
      return true;
    }
    if (kw == "check") {
      int id, state;
      if (!Count(w, 3) || !Control(w[1], id)) return false;
      if (!Lookup(kChecks, w[2], state)) return Fail("check takes on, off or mixed");
      Add(Check(id, static_cast<UINT>(state)));
      return true;
    }
    if (kw == "select") {
      int id;
      long index;
      if (w.size() != 4 || w[2].quoted || w[2].text != "value") return Fail("select takes ID value N");
      if (!Control(w[1], id)) return false;
      if (!Number(w[3], 0, 0x7FFFFFFF, index)) return Fail("bad value '" + w[3].text + "'");
      Add(Select(id, index));
      return true;
    }
    if (kw == "type") {
      int id;
      if (!Count(w, 3) || !Control(w[1], id)) return false;
      if (!w[2].quoted) return Fail("type takes a quoted text");
      Add(Type(id, FromUtf8(w[2].text)));
      return true;
    }
    if (kw == "tab") {
      long n;
      if (!Count(w, 2)) return false;
      if (!Number(w[1], 1, 0xFFFF, n)) return Fail("tab takes a page number from 1");
      // Pages are numbered from 1 in the script but selected by index from 0, so tab 1 selects
      // index 0 of the sheet's tab control.
      Add(Select(kPropSheetTabId, n - 1));
      return true;
    }
    if (kw == "key") {
      int vk;
      if (!Count(w, 2)) return false;
      if (!Lookup(kKeys, w[1], vk)) return Fail("unknown key '" + w[1].text + "'");
      Add(Key(vk));
      return true;
    }
    if (kw == "scroll") {
      int id, code;
      // Stays 1 when the line gives no count.
      long count = 1;
      if (w.size() != 3 && w.size() != 4) return Fail("scroll takes ID CODE [COUNT]");
      if (!Control(w[1], id)) return false;
      if (!Lookup(kScrollCodes, w[2], code)) return Fail("unknown scroll code '" + w[2].text + "'");
      if (w.size() == 4 && !Number(w[3], 1, kMaxScrollCount, count))
        return Fail("a scroll count runs from 1 to " + std::to_string(kMaxScrollCount));
      Add(Scroll(id, code, static_cast<int>(count)));
      return true;
    }
    if (kw == "wait") {
      long ms;
      if (!Count(w, 2)) return false;
      if (!Number(w[1], 0, kMaxWaitMs, ms)) return Fail("wait takes 0 to " + std::to_string(kMaxWaitMs) + " ms");
      Add(Wait(static_cast<ULONGLONG>(ms)));
      return true;
    }
    if (kw == "menu") {
      // The menu's own loop is the innermost window while it is tracked: the
      // step waits for it without changing what the next steps wait for.
      long id;
      if (!Count(w, 2)) return false;
      if (!Number(w[1], 1, 0xFFFF, id)) return Fail("menu takes a menu item id from 1 to 65535");
      // Bypasses Add, which would pair the choice with expect_ instead of the popup menu.
      steps_.push_back(Step{ModalWindow(ModalKind::PopupMenu), ChooseMenuItem(static_cast<UINT>(id))});
      return true;
    }
    if (kw == "render") {
      // The name becomes a file name inside the host's folder: letters,
      // digits, '-' and '_' only, so it can never leave the folder.
      if (!Count(w, 2)) return false;
      if (w[1].quoted || !PictureName(w[1].text)) return Fail("render takes a name of letters, digits, - and _");
      Add(Render(FromUtf8(w[1].text)));
      return true;
    }
    return Fail("unknown statement '" + kw + "'");
  }

  const std::string& error() const { return error_; }

 private:
  // Returns false so that callers can record the message and leave in one statement.
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  // n includes the keyword, so Count(w, 2) demands one argument and the message reports n - 1.
  bool Count(const std::vector<Word>& w, std::size_t n) {
    if (w.size() == n) return true;
    return Fail(w[0].text + (n == 1 ? " takes no arguments" : " takes " + std::to_string(n - 1) + " argument(s)"));
  }
  bool Control(const Word& w, int& id) {
    long v;
    if (!Number(w, 0, 0xFFFF, v)) return Fail("bad control id '" + w.text + "'");
    id = static_cast<int>(v);
    return true;
  }
  // Copies expect_ into the step, so a later expect line does not alter steps already added.
  void Add(Action a) { steps_.push_back(Step{expect_, std::move(a)}); }

  bool ExpectLine(const std::vector<Word>& w) {
    // A missing or quoted kind leaves this empty, matches no branch and ends in the usage message
    // at the bottom.
    const std::string what = w.size() > 1 && !w[1].quoted ? w[1].text : std::string();
    long id = 0;
    if (what == "any" || what == "sheet" || what == "filedialog") {
      if (!Count(w, 2)) return false;
      Set(what == "any" ? AnyWindow()
                        : ModalWindow(what == "sheet" ? ModalKind::PropertySheet : ModalKind::FileDialog));
      return true;
    }
    if (what == "dialog") {
      if (w.size() != 3 || !Number(w[2], 1, 0xFFFF, id)) return Fail("expect dialog takes a template id");
      Set(ModalWindow(ModalKind::Dialog, static_cast<int>(id)));
      return true;
    }
    if (what == "msgbox") {
      if (w.size() > 3) return Fail("expect msgbox takes at most a string id");
      Expect e = ModalWindow(ModalKind::MessageBox);
      if (w.size() == 3) {
        if (!Number(w[2], 0, 0xFFFF, id)) return Fail("bad string id '" + w[2].text + "'");
        // The id is resolved to its text while parsing, and the step carries the text. The lookup
        // is tested before it is called; a missing string and an empty one are both errors.
        if (!strings_ || !strings_(static_cast<int>(id), e.text) || e.text.empty())
          return Fail("no string " + std::to_string(id) + " in the driver's modules");
      }
      // Saved only on entering a box, so a second expect msgbox does not overwrite it. After
      // expect dialog 100, expect msgbox, expect msgbox 7 and an answer, steps wait for dialog 100
      // again.
      if (!inBox_) before_ = expect_;
      inBox_ = true;
      expect_ = e;
      return true;
    }
    return Fail("expect takes any, sheet, dialog ID, filedialog or msgbox [ID]");
  }
  // Naming another kind of window ends the message box state, so an answer after it is refused
  // until the next expect msgbox.
  void Set(Expect e) {
    expect_ = std::move(e);
    inBox_ = false;
  }

  bool AnswerLine(const std::vector<Word>& w) {
    int id;
    if (!Count(w, 2)) return false;
    if (!Lookup(kAnswers, w[1], id)) return Fail("answer takes ok, cancel, yes, no, abort, retry or ignore");
    if (!inBox_) return Fail("answer needs an 'expect msgbox' before it");
    // Added while expect_ still names the message box, so the press waits for that box; only then
    // does the earlier expectation return.
    Add(Press(id));
    expect_ = before_;
    inBox_ = false;
    return true;
  }

  // Both are references to the caller's objects, which must outlive the parser.
  const ScriptStrings& strings_;
  std::vector<Step>& steps_;
  Expect expect_ = AnyWindow();
  Expect before_ = AnyWindow();  // what the steps waited for before a message box
  bool inBox_ = false;
  std::string error_;
};

}  // namespace

// Runs every line through one parser and stops at the first bad one, whose number, counted from 1,
// goes into error. Blank and comment lines add no steps but are counted.
bool ParseUiScript(std::string_view text, const ScriptStrings& strings, std::vector<Step>& steps,
                   ScriptError& error) {
  steps.clear();
  error = ScriptError{};
  Parser parser(strings, steps);
  int number = 0;
  std::size_t start = 0;
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first keyword.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  // start may equal the size: after a final newline, or for empty text, one last empty line is
  // read and yields no words.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    ++number;
    // Accepts CR LF line ends; without this the CR would stick to the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<Word> words;
    std::string message;
    bool ok = true;
    // A comment is free text: its quotes are not a statement's.
    const std::size_t first = line.find_first_not_of(" \t");
    // Only a # that starts the line makes a comment. In "ok # done" it is an ordinary word, and ok
    // fails for having arguments.
    if (first != std::string_view::npos && line[first] == '#') line = {};
    if (line.find('\0') != std::string_view::npos) {
      message = "a line may not hold a NUL byte";
      ok = false;
    } else if (!Split(line, words, message)) {
      ok = false;
    } else if (!words.empty()) {
      ok = parser.Statement(words);
      if (!ok) message = parser.error();
    }
    if (!ok) {
      // Drops the steps of the earlier lines, so a failed parse never leaves part of a script to
      // run.
      steps.clear();
      error = ScriptError{number, message};
      return false;
    }
    // Must leave before the next line: npos + 1 wraps to 0 and would start the text over.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace plat::ui
