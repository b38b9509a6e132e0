/*
 * Cuts a record's PJL text into lines and reports what is wrong with each. SplitPjlLines finds the
 * line ends and has Classify set each line's kind and, for a SET line, its key and value;
 * CheckPjlLine relies on these when it applies the general grammar and then the fixed form of
 * notification lines and certain SET names. Messages are appended without stopping at the first,
 * so one line can yield several. The lines hold views into the caller's text, which must outlive
 * them.
 */
#include "pjl_text.h"

#include <cctype>

namespace kvdldump {
namespace {

constexpr std::string_view kUel = "\x1B%-12345X";
constexpr std::string_view kSetPrefix = "@PJL SET ";
constexpr std::string_view kCommentPrefix = "@PJL COMMENT";

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  // An empty string is no number; without this test a missing value or index would pass the loop
  // unread.
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A 1-based index appended to a name (no leading zero).
bool IsIndex(std::string_view s) { return AllDigits(s) && s[0] != '0'; }

// The tests run from the narrower prefixes to the widest: SET and COMMENT lines also begin with
// @PJL and would become kCommand if that test came first.
void Classify(PjlLine* l) {
  std::string_view b = l->body;
  if (StartsWith(b, kUel)) {
    l->kind = PjlKind::kUel;
  } else if (StartsWith(b, kSetPrefix)) {
    l->kind = PjlKind::kSet;
    std::string_view rest = b.substr(kSetPrefix.size());
    // The first equals sign divides key from value, so later ones stay in the value. Without one,
    // substr(0, npos) takes the whole rest as the key and the value stays empty.
    std::size_t eq = rest.find('=');
    l->key = TrimBlanks(rest.substr(0, eq));
    if (eq != std::string_view::npos) l->value = TrimBlanks(rest.substr(eq + 1));
  } else if (StartsWith(b, kCommentPrefix)) {
    l->kind = PjlKind::kComment;
  } else if (StartsWith(b, "@PJL")) {
    l->kind = PjlKind::kCommand;
  } else {
    l->kind = PjlKind::kText;
  }
}

// "@PJL SET name = value \r\n" as the driver's set-command builder writes it.
bool IsBuiltSetLine(const PjlLine& l) {
  // The blank before CR LF belongs to the form: a line ending in "A = 1\r\n" fails, one ending in
  // "A = 1 \r\n" passes.
  return StartsWith(l.line, kSetPrefix) && l.line.size() >= 3 && l.line.substr(l.line.size() - 3) == " \r\n" &&
         l.line.find(" = ") != std::string_view::npos;
}

// A quoted list "a+b/c+d" (or the empty form, a lone quote); first parts
// pass `first`, second parts are at most `secondMax` bytes.
template <typename First>
bool IsQuotedPairList(std::string_view v, First first, std::size_t secondMax) {
  if (v == "\"") return true;
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return false;
  v = v.substr(1, v.size() - 2);
  // Each round takes the item up to the next slash: 3+Ab/7+Cd gives 3+Ab, then 7+Cd. A slash at
  // the very end leaves an empty item, which fails for want of a plus.
  while (true) {
    std::size_t slash = v.find('/');
    std::string_view item = v.substr(0, slash);
    std::size_t plus = item.find('+');
    // The first plus divides the item, so the second part may hold another one; it may also be
    // empty, as only its upper length is tested.
    if (plus == std::string_view::npos || !first(item.substr(0, plus)) || item.size() - plus - 1 > secondMax) return false;
    if (item.find('"') != std::string_view::npos) return false;
    if (slash == std::string_view::npos) return true;
    v.remove_prefix(slash + 1);
  }
}

void CheckChapterLine(std::string_view key, std::string_view value, std::vector<std::string>* problems) {
  struct Rule {
    std::string_view prefix;
    bool (*valueOk)(std::string_view);
  };
  static const Rule kRules[] = {
      {"CHAPTERPRINTTRAY", [](std::string_view v) { return !v.empty(); }},
      {"CHAPTERPRINTDUPLEX", [](std::string_view v) { return v == "ON" || v == "OFF"; }},
      {"CHAPTERPAGENUMBER", AllDigits},
      {"CHAPTERPAGESTART", AllDigits},
      {"CHAPTERPAGEEND", AllDigits},
      {"CHAPTERPAGETRAY",
       [](std::string_view v) { return StartsWith(v, "CHAPTERPRINTTRAY") && IsIndex(v.substr(16)); }},
      {"CHAPTERPAGE", [](std::string_view v) { return v == "COPY" || v == "BLANK" || v == "BREAK"; }},
  };
  for (const Rule& r : kRules) {
    // What follows the prefix must be digits alone, so shared beginnings do not clash:
    // CHAPTERPAGESTART2 leaves START2 after CHAPTERPAGE, which is no index, and matches only the
    // CHAPTERPAGESTART rule.
    if (!StartsWith(key, r.prefix) || !IsIndex(key.substr(r.prefix.size()))) continue;
    if (!r.valueOk(value)) problems->push_back(std::string(key) + ": unexpected value \"" + std::string(value) + "\"");
    return;
  }
  problems->push_back("chapter line with an unknown name " + std::string(key));
}

std::string Hex2(unsigned char c) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[c >> 4] + kDigits[c & 15];
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Where "@PJL" stands outside double quotes after the line's start; npos
// when nowhere. Sets *open when a quote is left open at the end.
std::size_t SecondPjl(std::string_view body, bool* open) {
  bool quoted = false;
  std::size_t found = std::string_view::npos;
  // The scan goes on after a hit because the quote state is needed for the whole body.
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '"') quoted = !quoted;
    else if (!quoted && i > 0 && found == std::string_view::npos && body.substr(i, 4) == "@PJL") found = i;
  }
  *open = quoted;
  return found;
}

// "@PJL SET NAME=VALUE" or "@PJL SET NAME = \"TEXT\"": a name, an equals
// sign between optional blanks, and a word without blanks or a quoted text.
void CheckSetGrammar(std::string_view body, std::vector<std::string>* problems) {
  // Needs a body that begins with the SET prefix, as kind kSet ensures; substr would throw on a
  // shorter one.
  std::string_view rest = body.substr(kSetPrefix.size());
  std::size_t n = 0;
  while (n < rest.size() && IsNameChar(rest[n])) ++n;
  if (n == 0) return problems->push_back("SET line without a variable name");
  std::string_view after = TrimBlanks(rest.substr(n));
  if (after.empty() || after.front() != '=') return problems->push_back("SET line without = after its name");
  std::string_view value = TrimBlanks(after.substr(1));
  if (value.empty()) return problems->push_back("SET line without a value");
  if (value.front() == '"') {
    // For the value "a" b the closing quote stands at 2 and the size is 5, so the trailing b is
    // reported.
    const std::size_t close = value.find('"', 1);
    if (close != std::string_view::npos && close + 1 != value.size())
      problems->push_back("text after the quoted value of a SET line");
  } else if (value.find_first_of(" \t\"") != std::string_view::npos) {
    problems->push_back("SET value of more than one word without quotes");
  }
}

void CheckGrammar(const PjlLine& l, std::vector<std::string>* problems) {
  const std::string_view body = l.body;
  // A UEL holds an escape byte and has no CR LF, so it must leave before the tests below.
  if (l.kind == PjlKind::kUel) return;
  if (l.kind == PjlKind::kText) {
    // The printer-language controls a text record may carry besides PJL.
    if (body == "\x1B" "E" || body == "\x0C") return;
    if (body.find("@PJL") != std::string_view::npos) problems->push_back("PJL command not at the start of its line");
    for (char c : body)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        problems->push_back("control byte " + Hex2(static_cast<unsigned char>(c)) + " in text");
        break;
      }
    return;
  }
  if (l.line.size() < 2 || l.line.substr(l.line.size() - 2) != "\r\n") problems->push_back("PJL line not ended by CR LF");
  // A tab counts as a control byte here, though TrimBlanks accepts it around a key or value. The
  // first such byte ends the search, so a line gets one message.
  for (char c : body)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      problems->push_back("control byte " + Hex2(static_cast<unsigned char>(c)) + " in a PJL line");
      break;
    }
  bool open = false;
  if (SecondPjl(body, &open) != std::string_view::npos) problems->push_back("a second @PJL command inside the line");
  // A font list without rows is the driver's fixed form of a lone quote,
  // which the list's own check reads.
  const bool emptyList = l.kind == PjlKind::kSet && (l.key == "DEVFONTID" || l.key == "SUBFONTTABLE") && l.value == "\"";
  if (open && !emptyList) problems->push_back("open quote in a PJL line");
  // A bare @PJL has four bytes and passes; @PJLX is reported.
  if (body.size() > 4 && body[4] != ' ') problems->push_back("PJL line without a blank after @PJL");
  // An open quote has been reported above and leaves the value without a clear end, so the grammar
  // is not read further.
  if (l.kind == PjlKind::kSet && !open && !emptyList) CheckSetGrammar(body, problems);
}

}  // namespace

std::string_view PjlUnquoted(std::string_view value) {
  // The size test keeps a lone quote, which is front and back at once, from being cut.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

const char* PjlKindName(PjlKind kind) {
  switch (kind) {
    case PjlKind::kUel: return "UEL";
    case PjlKind::kSet: return "SET";
    case PjlKind::kComment: return "COMMENT";
    case PjlKind::kCommand: return "PJL";
    case PjlKind::kText: return "TEXT";
  }
  return "TEXT";
}

// Each round takes at least one byte: a UEL at pos is a line by itself; otherwise the line ends
// after LF or before a later UEL, whichever comes first. A UEL followed by "@PJL SET A=1\r\n"
// gives a line of 9 bytes at offset 0 and one of 14 at offset 9.
std::vector<PjlLine> SplitPjlLines(std::string_view text) {
  std::vector<PjlLine> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end;
    if (StartsWith(text.substr(pos), kUel)) {
      end = pos + kUel.size();
    } else {
      std::size_t lf = text.find('\n', pos);
      std::size_t uel = text.find(kUel, pos);
      end = lf == std::string_view::npos ? text.size() : lf + 1;
      if (uel != std::string_view::npos && uel < end) end = uel;
    }
    PjlLine l;
    l.offset = pos;
    l.line = text.substr(pos, end - pos);
    l.body = l.line;
    if (!l.body.empty() && l.body.back() == '\n') l.body.remove_suffix(1);
    if (!l.body.empty() && l.body.back() == '\r') l.body.remove_suffix(1);
    Classify(&l);
    lines.push_back(l);
    pos = end;
  }
  return lines;
}

void CheckPjlLine(const PjlLine& l, std::vector<std::string>* problems) {
  if (l.line.find('\0') != std::string_view::npos) problems->push_back("NUL byte in the text");
  CheckGrammar(l, problems);
  // The opening text fills bytes 0 to 30, the hex digits stand at 31 and 32, and the closing
  // quote, blank, CR and LF make 37. The length is tested first so that the indexing stays in
  // range.
  if (l.kind == PjlKind::kComment && StartsWith(l.body, "@PJL COMMENT NOTIFICATION")) {
    // "@PJL COMMENT NOTIFICATION = \"0xHH\" \r\n", 37 bytes.
    bool ok = l.line.size() == 37 && StartsWith(l.line, "@PJL COMMENT NOTIFICATION = \"0x") &&
              std::isxdigit(static_cast<unsigned char>(l.line[31])) &&
              std::isxdigit(static_cast<unsigned char>(l.line[32])) && l.line.substr(33) == "\" \r\n";
    if (!ok) problems->push_back("notification line is not of the form @PJL COMMENT NOTIFICATION = \"0xHH\" (37 bytes)");
    return;
  }
  if (l.kind != PjlKind::kSet) return;
  const std::string_view key = l.key;
  const std::string_view v = l.value;
  if (key == "JOBNAME") {
    // The limit counts the whole line with its terminator, not the name alone.
    if (l.line.size() > 255) problems->push_back("job-name line longer than 255 bytes");
    if (v.size() < 2 || v.front() != '"' || v.back() != '"' || v.substr(1, v.size() - 2).find('"') != std::string_view::npos)
      problems->push_back("job name not one quoted text without quotes inside");
    if (l.line.size() < 2 || l.line.substr(l.line.size() - 2) != "\r\n") problems->push_back("job-name line not ended by CR LF");
  } else if (key == "DATE") {
    // "@PJL SET DATE = \"YYYY/MM/DD\" \r\n", 31 bytes.
    bool ok = l.line.size() == 31 && StartsWith(l.line, "@PJL SET DATE = \"") && l.line.substr(27) == "\" \r\n" &&
              AllDigits(l.line.substr(17, 4)) && l.line[21] == '/' && AllDigits(l.line.substr(22, 2)) &&
              l.line[24] == '/' && AllDigits(l.line.substr(25, 2));
    // The year stands at 17 to 20, the month at 22 and 23, the day at 25 and 26. They are tested
    // for digits only, not against a calendar.
    if (!ok) problems->push_back("date line is not of the form @PJL SET DATE = \"YYYY/MM/DD\" (31 bytes)");
  } else if (key == "DEVFONTID") {
    if (!IsBuiltSetLine(l) || !IsQuotedPairList(v, AllDigits, 32))
      problems->push_back("device-font line is not a quoted list of id+name/...");
  } else if (key == "SUBFONTTABLE") {
    if (!IsBuiltSetLine(l) || !IsQuotedPairList(v, [](std::string_view s) { return !s.empty(); }, 64))
      problems->push_back("font-substitution line is not a quoted list of name+name/...");
  } else if (StartsWith(key, "CHAPTER")) {
    // Form and value are judged apart, so one line can get both messages.
    if (!IsBuiltSetLine(l)) problems->push_back("chapter line not of the form @PJL SET name = value");
    CheckChapterLine(key, v, problems);
  }
}

}  // namespace kvdldump
