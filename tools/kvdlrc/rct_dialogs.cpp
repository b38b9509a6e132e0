// DIALOG and DIALOGEX blocks, compiled to the Windows binary dialog
// templates DLGTEMPLATE (with DLGITEMTEMPLATE items) and DLGTEMPLATEEX
// (version 1, signature 0xFFFF, with extended items).
//
//   DIALOG|DIALOGEX <id-or-NAME> x y cx cy [helpid]   (help id: DIALOGEX only)
//   STYLE <flags>            default WS_POPUP|WS_BORDER|WS_SYSMENU
//   EXSTYLE <flags>
//   CAPTION "text"
//   CLASS "name"
//   MENU <id-or-NAME>
//   FONT size "face" [weight italic charset]   (the last three: DIALOGEX only);
//                            FONT adds DS_SETFONT to the style
//   BEGIN
//     CONTROL "title"|ordinal id class <flags> x y cx cy [<exflags> [helpid]]
//   END
// Flags are numbers and style names joined by "|" without blanks
// (WS_CHILD|WS_VISIBLE|0x3); a control's style is written as given. Class
// is BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR or COMBOBOX (the predefined
// ordinals) or a quoted class name. A control id of -1 is the usual
// "no id" (0xFFFF, or 0xFFFFFFFF in DIALOGEX). Controls carry no creation
// data. Units are dialog units.
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "rct_lex.h"

namespace kvdlrc {
namespace {

// Turns the tokens of a dialog block into template bytes in two stages. ParseDialog walks the
// lines from the head to END, passing those before BEGIN to ParseHeadLine and CONTROL lines to
// ParseControl, which fill a Dialog. Only when the block is complete and its head was good does
// Compile lay that Dialog out, and the bytes are handed to AddBinary as a resource. Errors go
// through the Reader, whose line number ParseDialog keeps in step with the line being read.
struct StyleName {
  // Must be upper case, because ParseFlags upper-cases the input before it compares.
  std::string_view name;
  // May be zero or hold several bits, so a match is tracked by a separate flag and not by testing
  // the value.
  std::uint32_t value;
};
// Window, dialog and predefined-control style names with their Windows
// values.
constexpr std::array kStyleNames{
    StyleName{"WS_OVERLAPPED", 0x00000000}, StyleName{"WS_POPUP", 0x80000000}, StyleName{"WS_CHILD", 0x40000000},
    StyleName{"WS_MINIMIZE", 0x20000000},   StyleName{"WS_VISIBLE", 0x10000000},
    StyleName{"WS_DISABLED", 0x08000000},   StyleName{"WS_CLIPSIBLINGS", 0x04000000},
    StyleName{"WS_CLIPCHILDREN", 0x02000000}, StyleName{"WS_MAXIMIZE", 0x01000000},
    StyleName{"WS_CAPTION", 0x00C00000},    StyleName{"WS_BORDER", 0x00800000}, StyleName{"WS_DLGFRAME", 0x00400000},
    StyleName{"WS_VSCROLL", 0x00200000},    StyleName{"WS_HSCROLL", 0x00100000}, StyleName{"WS_SYSMENU", 0x00080000},
    StyleName{"WS_THICKFRAME", 0x00040000}, StyleName{"WS_GROUP", 0x00020000}, StyleName{"WS_TABSTOP", 0x00010000},
    StyleName{"WS_EX_DLGMODALFRAME", 0x1},  StyleName{"WS_EX_NOPARENTNOTIFY", 0x4},
    StyleName{"WS_EX_TOPMOST", 0x8},        StyleName{"WS_EX_TRANSPARENT", 0x20},
    StyleName{"WS_EX_TOOLWINDOW", 0x80},    StyleName{"WS_EX_WINDOWEDGE", 0x100},
    StyleName{"WS_EX_CLIENTEDGE", 0x200},   StyleName{"WS_EX_CONTEXTHELP", 0x400},
    StyleName{"WS_EX_CONTROLPARENT", 0x10000}, StyleName{"WS_EX_STATICEDGE", 0x20000},
    StyleName{"DS_3DLOOK", 0x4},            StyleName{"DS_FIXEDSYS", 0x8}, StyleName{"DS_NOFAILCREATE", 0x10},
    StyleName{"DS_SETFONT", 0x40},          StyleName{"DS_MODALFRAME", 0x80}, StyleName{"DS_SETFOREGROUND", 0x200},
    StyleName{"DS_CONTROL", 0x400},         StyleName{"DS_CENTER", 0x800}, StyleName{"DS_CONTEXTHELP", 0x2000},
    StyleName{"DS_SHELLFONT", 0x48},
    StyleName{"BS_PUSHBUTTON", 0x0},        StyleName{"BS_DEFPUSHBUTTON", 0x1}, StyleName{"BS_CHECKBOX", 0x2},
    StyleName{"BS_AUTOCHECKBOX", 0x3},      StyleName{"BS_RADIOBUTTON", 0x4}, StyleName{"BS_3STATE", 0x5},
    StyleName{"BS_AUTO3STATE", 0x6},        StyleName{"BS_GROUPBOX", 0x7}, StyleName{"BS_AUTORADIOBUTTON", 0x9},
    StyleName{"BS_OWNERDRAW", 0xB},         StyleName{"BS_LEFTTEXT", 0x20}, StyleName{"BS_ICON", 0x40},
    StyleName{"BS_BITMAP", 0x80},           StyleName{"BS_MULTILINE", 0x2000},
    StyleName{"ES_LEFT", 0x0},              StyleName{"ES_CENTER", 0x1}, StyleName{"ES_RIGHT", 0x2},
    StyleName{"ES_MULTILINE", 0x4},         StyleName{"ES_UPPERCASE", 0x8}, StyleName{"ES_LOWERCASE", 0x10},
    StyleName{"ES_PASSWORD", 0x20},         StyleName{"ES_AUTOVSCROLL", 0x40}, StyleName{"ES_AUTOHSCROLL", 0x80},
    StyleName{"ES_NOHIDESEL", 0x100},       StyleName{"ES_READONLY", 0x800}, StyleName{"ES_WANTRETURN", 0x1000},
    StyleName{"ES_NUMBER", 0x2000},
    StyleName{"SS_LEFT", 0x0},              StyleName{"SS_CENTER", 0x1}, StyleName{"SS_RIGHT", 0x2},
    StyleName{"SS_ICON", 0x3},              StyleName{"SS_BLACKRECT", 0x4}, StyleName{"SS_ETCHEDHORZ", 0x10},
    StyleName{"SS_BITMAP", 0xE},            StyleName{"SS_OWNERDRAW", 0xD}, StyleName{"SS_NOTIFY", 0x100},
    StyleName{"SS_CENTERIMAGE", 0x200},     StyleName{"SS_SUNKEN", 0x1000},
    StyleName{"LBS_NOTIFY", 0x1},           StyleName{"LBS_SORT", 0x2}, StyleName{"LBS_OWNERDRAWFIXED", 0x10},
    StyleName{"LBS_HASSTRINGS", 0x40},      StyleName{"LBS_NOINTEGRALHEIGHT", 0x100},
    StyleName{"LBS_EXTENDEDSEL", 0x800},
    StyleName{"CBS_SIMPLE", 0x1},           StyleName{"CBS_DROPDOWN", 0x2}, StyleName{"CBS_DROPDOWNLIST", 0x3},
    StyleName{"CBS_OWNERDRAWFIXED", 0x10},  StyleName{"CBS_AUTOHSCROLL", 0x40}, StyleName{"CBS_SORT", 0x100},
    StyleName{"CBS_HASSTRINGS", 0x200},
    StyleName{"SBS_HORZ", 0x0},             StyleName{"SBS_VERT", 0x1},
    StyleName{"LVS_REPORT", 0x1},           StyleName{"LVS_SINGLESEL", 0x4}, StyleName{"LVS_SHOWSELALWAYS", 0x8},
    StyleName{"LVS_OWNERDRAWFIXED", 0x400},
};

struct ClassName {
  std::string_view name;
  // Must not be 0, which ParseControl takes to mean that no class matched.
  std::uint16_t ordinal;
};
constexpr std::array kClassOrdinals{
    ClassName{"BUTTON", 0x80},    ClassName{"EDIT", 0x81},      ClassName{"STATIC", 0x82},
    ClassName{"LISTBOX", 0x83},   ClassName{"SCROLLBAR", 0x84}, ClassName{"COMBOBOX", 0x85},
};

// Parses the digits after an optional minus sign against the limit for that sign, so min must not
// be positive. With -32768..32767, "-32768" is checked as 32768 against 32768 and passes, while
// "32768" fails against 32767. v is written only on success.
bool ParseSigned(Reader& r, const Token& t, long min, long max, long& v, const char* what) {
  if (!t.quoted && !t.word.empty()) {
    const std::string& w = t.word;
    bool neg = w[0] == '-';
    unsigned long u;
    if (ParseNumber(neg ? w.substr(1) : w, static_cast<unsigned long>(neg ? -min : max), u)) {
      v = neg ? -static_cast<long>(u) : static_cast<long>(u);
      return true;
    }
  }
  return r.Error(std::string("bad ") + what + " '" + t.word + "'");
}

// Numbers and style names joined by "|".
bool ParseFlags(Reader& r, const Token& t, std::uint32_t& out) {
  if (t.quoted || t.word.empty()) return r.Error("style flags are names and numbers joined by |");
  // The flags replace whatever out held, so a STYLE line drops the default style instead of adding
  // to it.
  out = 0;
  std::size_t start = 0;
  // The comparison includes the end of the word, so a trailing bar yields one last empty part that
  // goes through the same lookup instead of being dropped. WS_CHILD|WS_VISIBLE|0x3 gives
  // 0x50000003.
  while (start <= t.word.size()) {
    std::size_t bar = t.word.find('|', start);
    std::string part = Upper(t.word.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    unsigned long v = 0;
    // A part is tried as a number first; the names are searched only when that fails.
    bool found = ParseNumber(part, 0xFFFFFFFFul, v);
    for (const StyleName& n : kStyleNames)
      if (!found && n.name == part) {
        v = n.value;
        found = true;
      }
    if (!found) return r.Error("unknown style '" + part + "'");
    out |= static_cast<std::uint32_t>(v);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return true;
}

// x, y, cx and cy in template order.
struct Rect {
  std::int16_t v[4] = {0, 0, 0, 0};
};
// The caller must have checked that four tokens start at from: ParseDialog passes 2 with at least
// 6 tokens, ParseControl 5 with at least 9.
bool ParseRect(Reader& r, const std::vector<Token>& t, std::size_t from, Rect& out) {
  for (std::size_t k = 0; k < 4; ++k) {
    long v;
    if (!ParseSigned(r, t[from + k], -32768, 32767, v, "coordinate")) return false;
    out.v[k] = static_cast<std::int16_t>(v);
  }
  return true;
}

// A name or an ordinal as the template arrays hold them.
void PutNameOrOrdinal(std::vector<std::uint8_t>& out, const ResName& n, bool present) {
  if (!present) {
    // A single zero word stands for "none".
    Put16(out, 0);
  } else if (n.name.empty()) {
    // The word 0xFFFF tells a reader that an ordinal follows instead of text, so the BUTTON class
    // is written as 0xFFFF, 0x0080.
    Put16(out, 0xFFFF);
    Put16(out, n.id);
  } else {
    PutText0(out, n.name);
  }
}

// One parsed CONTROL line. Its values are kept at full width, and Compile narrows the id for the
// plain template.
struct Control {
  ResName cls;  // id: predefined ordinal
  ResName title;
  // Chooses between titleText and the ordinal in title; only the chosen one is written.
  bool titleIsText = true;
  std::u16string titleText;
  std::uint32_t id = 0, style = 0, exStyle = 0, helpId = 0;
  Rect rect;
};

// The parsed block, with the defaults that hold for statements the description leaves out.
// extended is set before any line is read, since it decides which arguments are allowed as well as
// the layout.
struct Dialog {
  bool extended = false;
  std::uint32_t style = 0x80000000u | 0x00800000u | 0x00080000u;  // WS_POPUP | WS_BORDER | WS_SYSMENU
  std::uint32_t exStyle = 0, helpId = 0;
  Rect rect;
  // These record that the statement was given; the values alone cannot tell, as a menu id or a
  // point size may be 0.
  bool hasMenu = false, hasFont = false;
  ResName menu;
  std::u16string cls, caption, font;
  std::uint16_t pointSize = 0, weight = 0;
  std::uint8_t italic = 0, charset = 0;
  std::vector<Control> controls;
};

// Writes the header, the menu, class and caption, the optional font, then the controls. The two
// formats differ in field order and widths, so each branch on extended must keep its own sequence.
// It checks nothing itself and relies on the parsers for ranges.
std::vector<std::uint8_t> Compile(const Dialog& d) {
  std::vector<std::uint8_t> out;
  // This bit tells a reader that font data follows the caption, so it is set under the same flag
  // that writes the data below.
  std::uint32_t style = d.style | (d.hasFont ? 0x40u : 0u);  // DS_SETFONT
  if (d.extended) {
    // Version 1 and signature 0xFFFF come first. A reader tells the formats apart by them, since a
    // plain template has its style in this place.
    Put16(out, 1);
    Put16(out, 0xFFFF);
    Put32(out, d.helpId);
    Put32(out, d.exStyle);
    Put32(out, style);
  } else {
    // The plain header puts the style before the extended style, the reverse of the order above,
    // and has no help id.
    Put32(out, style);
    Put32(out, d.exStyle);
  }
  // The count field has 16 bits; ParseDialog has already refused more controls than it can hold.
  Put16(out, static_cast<std::uint32_t>(d.controls.size()));
  for (std::int16_t v : d.rect.v) Put16(out, static_cast<std::uint16_t>(v));
  PutNameOrOrdinal(out, d.menu, d.hasMenu);
  // A zero word selects the standard dialog class.
  if (d.cls.empty())
    Put16(out, 0);
  else
    PutText0(out, d.cls);
  PutText0(out, d.caption);
  // The extended format puts weight, italic and charset between size and face. They stay 0 when
  // FONT gives only size and face.
  if (d.hasFont) {
    Put16(out, d.pointSize);
    if (d.extended) {
      Put16(out, d.weight);
      out.push_back(d.italic);
      out.push_back(d.charset);
    }
    PutText0(out, d.font);
  }
  // Each item must start on a 4-byte boundary counted from the start of the template. Padding goes
  // before an item, so none follows the last one.
  for (const Control& c : d.controls) {
    while (out.size() % 4) out.push_back(0);
    if (d.extended) {
      Put32(out, c.helpId);
      Put32(out, c.exStyle);
      Put32(out, c.style);
    } else {
      Put32(out, c.style);
      Put32(out, c.exStyle);
    }
    for (std::int16_t v : c.rect.v) Put16(out, static_cast<std::uint16_t>(v));
    // The id takes 32 bits in the extended item and 16 in the plain one, so the fields after it
    // sit at different offsets.
    if (d.extended)
      Put32(out, c.id);
    else
      Put16(out, c.id & 0xFFFF);
    PutNameOrOrdinal(out, c.cls, true);
    // An ordinal title, such as the resource id of a static control's icon, takes the same 0xFFFF
    // form as a class ordinal.
    if (c.titleIsText)
      PutText0(out, c.titleText);
    else
      PutNameOrOrdinal(out, c.title, true);
    Put16(out, 0);  // no creation data
  }
  return out;
}

// Works on a local Control and appends it only at the end, so a line with an error adds nothing to
// the dialog.
bool ParseControl(Reader& r, const std::vector<Token>& t, Dialog& d) {
  // The keyword counts as a token: 9 without the optional parts, 10 with an extended style, 11
  // with a help id too.
  if (t.size() < 9 || t.size() > 11)
    return r.Error("CONTROL takes title, id, class, style, x, y, cx, cy [, exstyle [, helpid]]");
  Control c;
  if (t[1].quoted) {
    c.titleText = t[1].text;
  } else {
    unsigned long v;
    if (!ParseNumber(t[1].word, 0xFFFF, v)) return r.Error("a control title is a quoted text or an ordinal");
    c.titleIsText = false;
    c.title.id = static_cast<std::uint16_t>(v);
  }
  long id;
  if (!ParseSigned(r, t[2], -1, d.extended ? 0xFFFFFFFFl : 0xFFFFl, id, "control id")) return false;
  // -1 becomes all ones in the width of the format: 0xFFFF in DIALOG, 0xFFFFFFFF in DIALOGEX.
  c.id = id < 0 ? (d.extended ? 0xFFFFFFFFu : 0xFFFFu) : static_cast<std::uint32_t>(id);
  // A quoted class is kept as a name and not looked up, so "BUTTON" in quotes is written as text
  // while the bare word becomes ordinal 0x80.
  if (t[3].quoted) {
    if (t[3].text.empty()) return r.Error("a control class name cannot be empty");
    c.cls.name = t[3].text;
  } else {
    std::string cls = Upper(t[3].word);
    for (const ClassName& n : kClassOrdinals)
      if (n.name == cls) c.cls.id = n.ordinal;
    if (!c.cls.id) return r.Error("unknown control class " + t[3].word + " (quote a class name)");
  }
  if (!ParseFlags(r, t[4], c.style) || !ParseRect(r, t, 5, c.rect)) return false;
  if (t.size() > 9 && !ParseFlags(r, t[9], c.exStyle)) return false;
  // The help id comes last, so a control that has one must also give an extended style, if only 0.
  if (t.size() > 10) {
    unsigned long v;
    if (!d.extended) return r.Error("a control help id needs DIALOGEX");
    if (t[10].quoted || !ParseNumber(t[10].word, 0xFFFFFFFFul, v)) return r.Error("bad help id");
    c.helpId = static_cast<std::uint32_t>(v);
  }
  d.controls.push_back(std::move(c));
  return true;
}

// One line of the dialog's head, before BEGIN.
bool ParseHeadLine(Reader& r, const std::vector<Token>& t, const std::string& kw, Dialog& d) {
  // n includes the keyword, so need(2) asks for one argument and the message says n - 1.
  auto need = [&](std::size_t n) { return t.size() == n || r.Error(kw + " takes " + std::to_string(n - 1) + " argument(s)"); };
  if (kw == "STYLE") return need(2) && ParseFlags(r, t[1], d.style);
  if (kw == "EXSTYLE") return need(2) && ParseFlags(r, t[1], d.exStyle);
  if (kw == "CAPTION" || kw == "CLASS") {
    if (!need(2)) return false;
    if (!t[1].quoted) return r.Error(kw + ": the text must be quoted");
    (kw == "CAPTION" ? d.caption : d.cls) = t[1].text;
    return true;
  }
  if (kw == "MENU") {
    d.hasMenu = true;
    return need(2) && ParseResName(r, t[1], d.menu);
  }
  if (kw == "FONT") {
    // The three extra values come together or not at all: 3 tokens in either format, or 6 in
    // DIALOGEX.
    if (t.size() != 3 && !(d.extended && t.size() == 6))
      return r.Error(d.extended ? "FONT takes size, face [, weight, italic, charset]" : "FONT takes size, face");
    unsigned long v;
    if (t[1].quoted || !ParseNumber(t[1].word, 0xFFFF, v)) return r.Error("bad font size");
    d.pointSize = static_cast<std::uint16_t>(v);
    if (!t[2].quoted) return r.Error("FONT: the face must be quoted");
    d.font = t[2].text;
    if (t.size() == 6) {
      unsigned long w, i, c;
      if (t[3].quoted || t[4].quoted || t[5].quoted || !ParseNumber(t[3].word, 1000, w) ||
          !ParseNumber(t[4].word, 1, i) || !ParseNumber(t[5].word, 255, c))
        return r.Error("FONT: weight 0..1000, italic 0 or 1, charset 0..255");
      d.weight = static_cast<std::uint16_t>(w);
      d.italic = static_cast<std::uint8_t>(i);
      d.charset = static_cast<std::uint8_t>(c);
    }
    // Set only once the whole line has parsed. After a bad FONT line Compile would write no font
    // data, even if the size was already stored.
    d.hasFont = true;
    return true;
  }
  return r.Error("unknown dialog statement " + t[0].word);
}

}  // namespace

// On entry at is the head line. Once the block is read it stands on the END line, or at
// lines.size() when END is missing. t stays bound to the head line while at moves on.
bool ParseDialog(Reader& r, const std::vector<Line>& lines, std::size_t& at, ResourceSet& set, std::uint16_t lang) {
  const std::vector<Token>& t = lines[at].tokens;
  Dialog d;
  d.extended = Upper(t[0].word) == "DIALOGEX";
  BinaryResource res;
  res.type = 5;  // RT_DIALOG
  res.language = lang;
  // Keyword, name and four coordinates make 6 tokens; the help id is a seventh.
  if (t.size() != 6 && !(d.extended && t.size() == 7))
    return r.Error(t[0].word + " takes a name, x, y, cx, cy" + (d.extended ? " [, helpid]" : ""));
  // A bad head still reads the block, so its lines are not taken for
  // statements of their own.
  bool headOk = ParseResName(r, t[1], res.name) && ParseRect(r, t, 2, d.rect);
  if (headOk && t.size() == 7) {
    unsigned long v = 0;
    headOk = (!t[6].quoted && ParseNumber(t[6].word, 0xFFFFFFFFul, v)) || r.Error("bad help id");
    d.helpId = static_cast<std::uint32_t>(v);
  }
  int start = lines[at].number;
  bool inBody = false, ended = false;
  while (!ended && ++at < lines.size()) {
    // Errors from the line parsers carry this number, so it has to be set before they are called.
    r.line = lines[at].number;
    const std::vector<Token>& l = lines[at].tokens;
    // A quoted first token gives an empty keyword, so a text that happens to spell BEGIN or END is
    // not taken for one.
    std::string kw = l[0].quoted ? std::string() : Upper(l[0].word);
    if (!inBody) {
      // BEGIN with anything after it is not the start of the body; it goes to ParseHeadLine, which
      // reports it as unknown.
      if (kw == "BEGIN" && l.size() == 1)
        inBody = true;
      else
        ParseHeadLine(r, l, kw, d);
    } else if (kw == "END" && l.size() == 1) {
      ended = true;
    } else if (kw == "CONTROL") {
      // The result is not used: after an error the loop goes on, so later lines are checked too
      // and the block is read to its END.
      ParseControl(r, l, d);
    } else {
      r.Error("a dialog's body holds CONTROL lines and ends with END");
    }
  }
  if (!ended) {
    // Points the error at the dialog's first line instead of the last line read.
    r.line = start;
    return r.Error("the dialog has no BEGIN ... END block");
  }
  // The head's error was reported when it was found; by now the block's lines have been consumed.
  if (!headOk) return false;
  if (d.controls.size() > 0xFFFF) return r.Error("a dialog holds at most 65535 controls");
  res.data = Compile(d);
  return AddBinary(r, set, std::move(res), "dialog " + t[1].word);
}

}  // namespace kvdlrc
