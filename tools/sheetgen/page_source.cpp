// Reading the page sources (format in page_source.h).
#include "page_source.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace sheetsrc {
namespace {

// Reads page descriptions from text and checks them, so that sheetgen can write their values into
// C++ rows and dialog templates. ReadPages collects the page files of a folder and hands each text
// to ParsePage, which splits it line by line into words, checks each word and fills a PageSource.
// The first fault ends the whole read: the function returns false and leaves the reason in the
// error string. The table ties a control type number to its window class and style. Class strings
// go into the CONTROL statement as they stand, so classes without a resource keyword carry their
// own quotes.
constexpr std::array kKinds{
    ControlKind{1, "STATIC", "WS_CHILD|WS_VISIBLE|SS_LEFT"},
    ControlKind{2, "STATIC", "WS_CHILD|WS_VISIBLE|SS_BITMAP|SS_NOTIFY"},
    ControlKind{4, "BUTTON", "WS_CHILD|WS_VISIBLE|BS_GROUPBOX"},
    ControlKind{21, "BUTTON", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_PUSHBUTTON"},
    ControlKind{22, "BUTTON", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX"},
    ControlKind{41, "BUTTON", "WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON"},
    ControlKind{42, "LISTBOX", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|LBS_NOTIFY"},
    ControlKind{43, "COMBOBOX", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST"},
    // The engine draws the entries of these combos and lists (greyed values,
    // value pictures); they keep their texts for it.
    ControlKind{48, "COMBOBOX", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST|CBS_OWNERDRAWFIXED|CBS_HASSTRINGS"},
    ControlKind{47, "LISTBOX", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|LBS_NOTIFY|LBS_OWNERDRAWFIXED|LBS_HASSTRINGS"},
    ControlKind{49, "LISTBOX", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|LBS_NOTIFY|LBS_OWNERDRAWFIXED"},
    // The preset icon lists: an entry's text is its preset's key, which
    // every operation on the entry reads back.
    ControlKind{50, "LISTBOX", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|LBS_NOTIFY|LBS_OWNERDRAWFIXED|LBS_HASSTRINGS"},
    ControlKind{61, "EDIT", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|ES_AUTOHSCROLL"},
    ControlKind{63, "EDIT", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|ES_AUTOHSCROLL"},
    ControlKind{23, "SCROLLBAR", "WS_CHILD|WS_VISIBLE|SBS_VERT"},
    ControlKind{81, "SCROLLBAR", "WS_CHILD|WS_VISIBLE|SBS_VERT"},
    ControlKind{82, "SCROLLBAR", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|SBS_HORZ"},
    ControlKind{84, "SCROLLBAR", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|SBS_HORZ"},
    ControlKind{85, "\"msctls_trackbar32\"", "WS_CHILD|WS_VISIBLE|WS_TABSTOP"},
    ControlKind{104, "\"SysTabControl32\"", "WS_CHILD|WS_VISIBLE|WS_TABSTOP"},
    ControlKind{105, "\"SysListView32\"", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER"},
};

// Splits a line into words; a quoted word keeps its blanks (without the
// quotes). False on an unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted) {
  // The two vectors grow in step, one flag for each word, so a caller can tell a title from a bare
  // word with the same text. An empty title "" still gives a word, which keeps the later words at
  // their fixed places.
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // A quote counts only where a word begins. key="a b" is therefore split into key="a and b",
    // which means an option's value cannot hold blanks.
    if (line[i] == '"') {
      std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return false;
      words.push_back(line.substr(i + 1, end - i - 1));
      quoted.push_back(true);
      i = end + 1;
      continue;
    }
    std::size_t end = line.find_first_of(" \t", i);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(i, end - i));
    quoted.push_back(false);
    i = end;
  }
  return true;
}

// Sets out only on success. The whole word must be a number: "12,5" stops at the comma and is
// refused.
bool ToNumber(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  // strtoll never clears errno, so an old error would make a good number look out of range.
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the prefix into account: "16" and "0x10" both give 16, but "010" is octal and
  // gives 8.
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// At least one character must follow the prefix. The narrow character set matters because sheetgen
// writes these names unescaped into C++ string literals.
bool IsSymbolName(const std::string& s) {
  if (s.size() < 5 || s.compare(0, 4, "KPD_") != 0) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Accepts "-" for no item, "#" with a number from 1 to 32767, or a field name of letters and
// digits. Unlike a symbol name, a field name may not hold an underscore. Whether the name belongs
// to a settings item is decided later, when sheetgen looks it up among the symbol rows.
bool IsItemWord(const std::string& s) {
  if (s == "-") return true;
  long long v = 0;
  if (s.size() > 1 && s[0] == '#') return ToNumber(s.substr(1), 1, 32767, v);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

// The result points into the static table, so it stays valid and must not be freed. Null means an
// unknown type. ParsePage refuses such types, and sheetgen relies on that when it uses the result
// without a test for null.
const ControlKind* FindControlKind(std::uint16_t type) {
  for (const ControlKind& k : kKinds) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

// Gives the names to try in order, the full field name first. dmCopies gives KPD_dmCopies, then
// KPD_Copies. At most one prefix is cut, and a field that is nothing but a prefix keeps only its
// full form, so no bare KPD_ comes out.
std::vector<std::string> ItemSymbolCandidates(const std::string& field) {
  std::vector<std::string> out{"KPD_" + field};
  for (const char* prefix : {"kdm", "wdm", "dm"}) {
    std::string p = prefix;
    if (field.size() > p.size() && field.compare(0, p.size(), p) == 0) {
      out.push_back("KPD_" + field.substr(p.size()));
      break;
    }
  }
  return out;
}

bool ParsePage(const std::string& text, const std::string& file, PageSource& out, std::string& error) {
  // Starts from a fresh page, so nothing from an earlier use of the caller's object remains.
  out = PageSource{};
  out.file = file;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  // Returns false so that a check can report and leave in one statement. It reads lineNo by
  // reference; faults found after the loop therefore carry the number of the last line read.
  auto fail = [&](const std::string& why) {
    error = file + ":" + std::to_string(lineNo) + ": " + why;
    return false;
  };
  bool havePage = false;
  while (std::getline(in, line)) {
    ++lineNo;
    // The files are opened in binary mode, so lines ending in CR LF still hold the CR here. Left
    // in place, it would fail the control character test below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // The cast keeps bytes from 0x80 up, as in UTF-8 titles, from counting as negative and so as
    // control characters where char is signed.
    if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }))
      return fail("a line holds a control character");
    std::vector<std::string> w;
    std::vector<bool> quoted;
    if (!SplitWords(line, w, quoted)) return fail("a title's quote is not closed");
    long long v = 0;
    if (w[0] == "page") {
      if (havePage) return fail("a second page line");
      // The word count is tested first, since the later tests index up to word 3.
      if (w.size() < 4 || !ToNumber(w[1], 1, 65535, v) || !IsSymbolName(w[2]) || !quoted[3])
        return fail("the page line is: page <id> <KPD_ name> \"caption\" flags=... count=... size=cx,cy");
      out.id = static_cast<std::uint16_t>(v);
      out.name = w[2];
      out.caption = w[3];
      if (out.caption.empty()) return fail("the page's caption is empty: a tab or title bar would show nothing");
      bool haveFlags = false, haveCount = false, haveSize = false;
      for (std::size_t i = 4; i < w.size(); ++i) {
        if (quoted[i]) return fail("the page line has one caption");
        std::size_t eq = w[i].find('=');
        // A word without "=" becomes a key with an empty value, which no branch below accepts, so
        // it ends as an unknown key.
        std::string key = w[i].substr(0, eq), val = eq == std::string::npos ? "" : w[i].substr(eq + 1);
        if (key == "flags" && ToNumber(val, 0, 0xFFFFFFFFll, v)) {
          out.flags = static_cast<std::uint32_t>(v);
          haveFlags = true;
        } else if (key == "help" && ToNumber(val, 0, 0xFFFFFFFFll, v)) {
          out.help = static_cast<std::uint32_t>(v);
        } else if (key == "count" && ToNumber(val, 0, 32767, v)) {
          out.count = static_cast<int>(v);
          haveCount = true;
        } else if (key == "size" && val.find(',') != std::string::npos) {
          long long cx = 0, cy = 0;
          if (!ToNumber(val.substr(0, val.find(',')), 1, 32767, cx) ||
              !ToNumber(val.substr(val.find(',') + 1), 1, 32767, cy))
            return fail("page size is size=<cx>,<cy> in dialog units");
          out.cx = static_cast<int>(cx);
          out.cy = static_cast<int>(cy);
          haveSize = true;
        } else {
          // A known key with a bad number also lands here, because the branches above test the key
          // and its value together.
          return fail("unknown or malformed page key " + w[i]);
        }
      }
      // help= is the one key that may be left out.
      if (!haveFlags || !haveCount || !haveSize) return fail("the page line needs flags=, count= and size=");
      havePage = true;
      continue;
    }
    if (!havePage) return fail("controls come after the page line");
    if (w[0] == "-") {
      WindowSource win;
      if (w.size() != 7 || !quoted[6]) return fail("a template-only window is: - type x y cx cy \"title\"");
      if (!ToNumber(w[1], 1, 65535, v) || FindControlKind(static_cast<std::uint16_t>(v)) == nullptr)
        return fail("template-only window: unknown control type " + w[1]);
      win.type = static_cast<std::uint16_t>(v);
      // The pointers stand in the order of the words x, y, cx, cy. Positions may be negative,
      // sizes may not.
      int* rect[] = {&win.x, &win.y, &win.cx, &win.cy};
      for (int i = 0; i < 4; ++i) {
        if (!ToNumber(w[2 + i], i < 2 ? -32768 : 0, 32767, v)) return fail("bad rectangle value " + w[2 + i]);
        *rect[i] = static_cast<int>(v);
      }
      win.title = w[6];
      // The number of controls read so far fixes the window's place. A window after two control
      // lines gets 2 and is written ahead of the third control, or after the last one if no third
      // follows. The values never fall from one window to the next, which the single forward pass
      // in sheetgen needs.
      win.before = out.controls.size();
      out.windows.push_back(win);
      continue;
    }
    ControlSource c;
    c.line = lineNo;
    if (w.size() < 9 || !quoted[8]) return fail("a control line is: id symbol type item x y cx cy \"title\" [key=value...]");
    // 65535 is left out because as a 16-bit value it equals -1, the id that template-only windows
    // are written with.
    if (!ToNumber(w[0], 1, 65534, v)) return fail("bad control id " + w[0]);
    c.id = static_cast<std::uint16_t>(v);
    const std::string where = "control " + w[0] + ": ";
    if (!IsSymbolName(w[1])) return fail(where + "bad symbol name " + w[1]);
    c.symbol = w[1];
    if (!ToNumber(w[2], 1, 65535, v) || FindControlKind(static_cast<std::uint16_t>(v)) == nullptr)
      return fail(where + "unknown control type " + w[2]);
    c.type = static_cast<std::uint16_t>(v);
    if (!IsItemWord(w[3])) return fail(where + "bad item " + w[3] + " (-, a field name or #id)");
    c.item = w[3] == "-" ? "" : w[3];
    int* rect[] = {&c.x, &c.y, &c.cx, &c.cy};
    for (int i = 0; i < 4; ++i) {
      if (!ToNumber(w[4 + i], i < 2 ? -32768 : 0, 32767, v)) return fail(where + "bad rectangle value " + w[4 + i]);
      *rect[i] = static_cast<int>(v);
    }
    c.title = w[8];
    for (std::size_t i = 9; i < w.size(); ++i) {
      std::size_t eq = w[i].find('=');
      if (eq == std::string::npos || quoted[i]) return fail(where + "options are key=value: " + w[i]);
      std::string key = w[i].substr(0, eq), val = w[i].substr(eq + 1);
      // Five options share one range and one conversion, so the key only selects the field to
      // fill. Null sends the word on to the other keys.
      std::uint16_t* word = key == "help" ? &c.help : key == "tip" ? &c.tip : key == "note" ? &c.note
                            : key == "buddy" ? &c.buddy : key == "event" ? &c.event : nullptr;
      if (word != nullptr) {
        if (!ToNumber(val, 0, 65535, v)) return fail(where + "bad number in " + w[i]);
        *word = static_cast<std::uint16_t>(v);
      } else if (key == "flags") {
        if (!ToNumber(val, 0, 0xFFFFFFFFll, v)) return fail(where + "bad number in " + w[i]);
        c.flags = static_cast<std::uint32_t>(v);
      } else if (key == "extra") {
        if (val.empty()) return fail(where + "extra= names a block");
        // sheetgen writes this name into the C++ output as a reference to a block, and checks
        // there that it is an identifier.
        c.extra = val;
      } else if (key == "hide") {
        // Only edits mask what is typed into them.
        if (val != "text" || (c.type != 61 && c.type != 63)) return fail(where + "hide=text is for edits only");
        c.hideText = true;
      } else if (key == "draw") {
        // Push buttons the engine paints itself: a face with the caption
        // it names and the pictures of the control's model node.
        if (val != "owner" || c.type != 21) return fail(where + "draw=owner is for push buttons only");
        c.ownerDrawn = true;
      } else if (key == "view" && val == "lines") {
        // Text panes (static texts and text edits) may show many lines.
        if (c.type != 1 && c.type != 61) return fail(where + "view=lines is for text panes only");
        // Only the template changes: sheetgen writes a read-only multi-line edit, while the
        // control's row keeps the type given on the line.
        c.linesView = true;
      } else if (key == "view") {
        // Only list views show report rows.
        if (val != "report" || c.type != 105) return fail(where + "view=report is for list views only");
        c.reportView = true;
      } else {
        return fail(where + "unknown key " + key);
      }
    }
    // Ids must be unique within a page, even for radio buttons that share one symbol.
    // Template-only windows are kept in their own list and take no part.
    for (const ControlSource& other : out.controls) {
      if (other.id == c.id) return fail(where + "the id is already used on this page");
    }
    out.controls.push_back(c);
  }
  if (!havePage) return fail("no page line");
  // The count is an upper limit, not an exact number: with count=10, eight controls pass and
  // eleven fail. Template-only windows are not counted.
  if (static_cast<int>(out.controls.size()) > out.count)
    return fail("page " + std::to_string(out.id) + " holds more rows than its count " + std::to_string(out.count));
  return true;
}

bool ReadPages(const std::string& folder, std::vector<PageSource>& out, std::string& error) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // The length test skips a file named just ".page".
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".page") == 0) names.push_back(n);
    }
    closedir(d);
  } else {
    error = folder + ": cannot read the folder";
    return false;
  }
  // readdir gives no fixed order, and sheetgen hands out new control numbers in page order, so
  // sorting keeps those numbers the same from run to run. The order is bytewise: "10.page" comes
  // before "2.page".
  std::sort(names.begin(), names.end());
  out.clear();
  for (const std::string& n : names) {
    std::ifstream in(folder + "/" + n, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Catches a file that cannot be opened. An empty file gets past this test and fails in
    // ParsePage for want of a page line.
    if (!in) {
      error = folder + "/" + n + ": cannot read the file";
      return false;
    }
    PageSource page;
    if (!ParsePage(text.str(), n, page, error)) return false;
    for (const PageSource& other : out) {
      // Page ids must be unique over the whole folder, since sheetgen builds array names and
      // dialog ids from them. The message names both files.
      if (other.id == page.id) {
        error = n + ": page " + std::to_string(page.id) + " is also " + other.file;
        return false;
      }
    }
    out.push_back(std::move(page));
  }
  return true;
}

}  // namespace sheetsrc
