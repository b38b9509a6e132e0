// Reads the plain-text resource description (.rct): UTF-8, one statement a
// line, "#" starts a comment outside quotes, commas separate like blanks.
//   LANGUAGE 0x0409                language of the statements that follow
//   STRING <id> "<text>"           string-table entry
//   BITMAP <id-or-NAME> "<file>"   bitmap from a .bmp file
//   RCDATA <id-or-NAME> "<file>"   raw data from a file
//   VERSION <key> "<value>"        string of the version resource
//   FILEVERSION a.b.c.d / PRODUCTVERSION a.b.c.d
//   DIALOG|DIALOGEX ... BEGIN ... END   dialog template (rct_dialogs.cpp)
//   MENU|MENUEX <id-or-NAME> BEGIN ... END  menu (rct_menus.cpp)
//   ICON|CURSOR <id-or-NAME> "<file>"   icon or cursor group (rct_icons.cpp)
//   FORMATS <id>|<first>-<last> ...     strings used as printf formats, which
//                                       may hold only %d, %ld and %%
//                                       (rct_formats.cpp)
// Quoted texts take the escapes \" \\ \n \r \t \xHH and \uHHHH (one UTF-16
// code unit each). File names are relative to the .rct file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "rct_lex.h"

namespace kvdlrc {
namespace {

// Decodes one UTF-8 sequence at s[i]; false for malformed input.
bool DecodeUtf8(const std::string& s, std::size_t& i, char32_t& cp) {
  // The lead byte gives the number of continuation bytes; 10xxxxxx and 0xF8 and above map to -1
  // and are refused.
  unsigned char c = static_cast<unsigned char>(s[i]);
  int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  // The sequence needs extra + 1 bytes from i. A three-byte lead with only two bytes left gives 2
  // <= 2 and fails here, before the loop could read past the end.
  if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) return false;
  cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((d & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Smallest code point each length may carry. Overlong forms are refused with it: C0 80 decodes
  // to 0, below 0x80. Values above 0x10FFFF and encoded surrogates fail too.
  static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  // i moves only on success, so after a failure it still points at the bad sequence.
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

// Expects a code point up to 0x10FFFF, which DecodeUtf8 guarantees. Above 0xFFFF it writes a
// surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200
// = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// The way back from decoded text, used for file names. 0x20AC takes the three-byte branch and
// becomes E2 82 AC.
std::string ToUtf8(const std::u16string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Joins a high surrogate with the low one after it, and the ++i inside the expression consumes
    // that second unit. A surrogate without its partner keeps its value and takes the three-byte
    // branch.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// -1 marks a character that is no hex digit; ReadHex uses the same value for the end of the line.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly n hex digits at s[i].
bool ReadHex(const std::string& s, std::size_t& i, int n, char16_t& v) {
  // Callers ask for 2 or 4 digits, so the value fits in 16 bits. The count is fixed: \x41B is the
  // unit 0x41 followed by a plain B.
  unsigned value = 0;
  for (int k = 0; k < n; ++k, ++i) {
    int h = i < s.size() ? HexValue(s[i]) : -1;
    if (h < 0) return false;
    value = value * 16 + static_cast<unsigned>(h);
  }
  v = static_cast<char16_t>(value);
  return true;
}

// Splits a line into bare words and quoted texts, dropping a comment.
bool Tokenize(Reader& r, const std::string& s, std::vector<Token>& out) {
  // An error ends the line at once and may leave earlier tokens in out; ReadRct then drops the
  // whole line.
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == ',') {
      ++i;
    } else if (c == '#') {
      // Reached only between tokens, since the quoted branch below consumes its own # characters
      // as text.
      break;
    } else if (c == '"') {
      Token t;
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        if (s[i] == '\\') {
          // A backslash as the last character leaves closed false, so it is reported as a missing
          // closing quote.
          if (++i >= s.size()) break;
          // i now stands after the escape letter, where ReadHex expects its first digit.
          char e = s[i++];
          char16_t unit = 0;
          switch (e) {
            case '"': t.text += u'"'; break;
            case '\\': t.text += u'\\'; break;
            case 'n': t.text += u'\n'; break;
            case 'r': t.text += u'\r'; break;
            case 't': t.text += u'\t'; break;
            case 'x':
              if (!ReadHex(s, i, 2, unit)) return r.Error("\\x needs two hex digits");
              t.text += unit;
              break;
            case 'u':
              if (!ReadHex(s, i, 4, unit)) return r.Error("\\u needs four hex digits");
              t.text += unit;
              break;
            default:
              return r.Error(std::string("unknown escape \\") + e);
          }
          continue;
        }
        char32_t cp;
        if (!DecodeUtf8(s, i, cp)) return r.Error("text is not valid UTF-8");
        AppendUtf16(t.text, cp);
      }
      if (!closed) return r.Error("missing closing quote");
      out.push_back(std::move(t));
    } else {
      Token t;
      // A quote or # also ends a bare word, so 5"abc" gives two tokens even without a blank
      // between them.
      while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != ',' && s[i] != '"' && s[i] != '#')
        t.word += s[i++];
      out.push_back(std::move(t));
    }
  }
  return true;
}

}  // namespace

// A whole token as a number: decimal, or hex with 0x.
bool ParseNumber(const std::string& w, unsigned long max, unsigned long& v) {
  // strtoul would skip leading blanks and accept a sign, turning "-1" into a huge value; requiring
  // a digit first rules both out.
  if (w.empty() || !(w[0] >= '0' && w[0] <= '9')) return false;
  char* end = nullptr;
  // strtoul reports overflow through errno but does not clear it on success, so an old value would
  // look like a failure.
  errno = 0;
  // The base is chosen here instead of by strtoul, so a leading zero does not mean octal: 010 is
  // 10 and 0x10 is 16. A lone "0x" is read as decimal, stops at the x and fails the end check.
  v = std::strtoul(w.c_str(), &end, w.size() > 2 && (w[1] == 'x' || w[1] == 'X') ? 16 : 10);
  return errno == 0 && end && *end == 0 && v <= max;
}

// Folds ASCII letters only, independent of the locale; the bytes of UTF-8 sequences pass
// unchanged.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Also ASCII only, so resource names that differ in the case of an accented letter stay distinct.
std::u16string UpperW(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

// The text of a token: a quoted text as decoded, a bare word as written.
bool TokenText(Reader& r, const Token& t, std::u16string& out) {
  if (t.quoted) {
    out = t.text;
    return true;
  }
  out.clear();
  std::size_t i = 0;
  char32_t cp;
  while (i < t.word.size()) {
    if (!DecodeUtf8(t.word, i, cp)) return r.Error("text is not valid UTF-8");
    AppendUtf16(out, cp);
  }
  return true;
}

// An id (a number) or a name (anything else, folded to upper case).
bool ParseResName(Reader& r, const Token& t, ResName& out) {
  // A bare word starting with a digit must be a number throughout: 12abc is an error, not a name.
  // A quoted "12" skips this branch and becomes a name. Only one of id and name is written; the
  // other keeps the caller's value.
  if (!t.quoted && !t.word.empty() && t.word[0] >= '0' && t.word[0] <= '9') {
    unsigned long v;
    if (!ParseNumber(t.word, 0xFFFF, v)) return r.Error("bad resource id '" + t.word + "'");
    out.id = static_cast<std::uint16_t>(v);
    return true;
  }
  std::u16string n;
  if (!TokenText(r, t, n)) return false;
  // The length is counted in UTF-16 units, so a surrogate pair counts as two.
  if (n.empty() || n.size() > 255) return r.Error("a resource name needs 1 to 255 characters");
  out.name = UpperW(n);
  return true;
}

// Missing trailing parts are 0: "5.2" gives 5, 2, 0, 0. Empty parts, as in "1..2" or "1.", fail in
// ParseNumber.
bool ParseVersion(Reader& r, const std::string& w, std::uint16_t (&out)[4]) {
  std::uint16_t parts[4] = {0, 0, 0, 0};
  std::size_t start = 0;
  for (int k = 0; k < 4; ++k) {
    std::size_t dot = w.find('.', start);
    bool last = k == 3 || dot == std::string::npos;
    std::string part = w.substr(start, last ? std::string::npos : dot - start);
    unsigned long v;
    if (!ParseNumber(part, 0xFFFF, v) || (k == 3 && dot != std::string::npos))
      return r.Error("a version is a.b.c.d with numbers up to 65535");
    parts[k] = static_cast<std::uint16_t>(v);
    if (last) break;
    start = dot + 1;
  }
  // Copied only once all parts have parsed, so a bad version leaves out unchanged.
  for (int k = 0; k < 4; ++k) out[k] = parts[k];
  return true;
}

// The root slash is kept: "/a.rct" gives "/", "x/a.rct" gives "x" and "a.rct" gives ".".
std::string Folder(const std::string& path) {
  std::size_t s = path.rfind('/');
  return s == std::string::npos ? std::string(".") : path.substr(0, s == 0 ? 1 : s);
}

// An empty file succeeds with empty out; the callers check for the size they need.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A file named in a statement, relative to the .rct file's folder. Windows
// separators are accepted.
std::string ResolvePath(const std::string& rctPath, const std::u16string& name) {
  std::string p = ToUtf8(name);
  for (char& c : p)
    if (c == '\\') c = '/';
  // Tested after the separators are turned, so a name starting with a backslash counts as absolute
  // too.
  if (!p.empty() && p[0] == '/') return p;
  return Folder(rctPath) + "/" + p;
}

// Takes res by value so callers can move the data in. On a duplicate the set stays as it was.
bool AddBinary(Reader& r, ResourceSet& set, BinaryResource res, const std::string& label) {
  for (const auto& b : set.binaries)
    if (b.type == res.type && b.name == res.name && b.language == res.language)
      return r.Error(label + " is defined twice in this language");
  set.binaries.push_back(std::move(res));
  return true;
}

namespace {

// Runs the statement at lines[at]. Block statements advance `at` to their last line, and LANGUAGE
// changes `language` for the calls that follow. Needs at least one token on the line, which
// ReadRct ensures.
bool Statement(Reader& r, const std::vector<Line>& lines, std::size_t& at, ResourceSet& set, int& language) {
  const std::vector<Token>& t = lines[at].tokens;
  if (t[0].quoted) return r.Error("a statement starts with a keyword");
  std::string kw = Upper(t[0].word);
  // n includes the keyword. Error returns false, so the || both reports a wrong count and yields
  // the result.
  auto need = [&](std::size_t n) {
    return t.size() == n || r.Error(kw + " takes " + std::to_string(n - 1) + " argument(s)");
  };
  auto needLanguage = [&] { return language >= 0 || r.Error("LANGUAGE must come before the first resource"); };
  // Indexes t without a size check, so need() must come before it in each condition.
  auto quoted = [&](std::size_t i, const char* what) {
    return t[i].quoted || r.Error(kw + ": " + what + " must be quoted");
  };

  if (kw == "LANGUAGE") {
    unsigned long v;
    if (!need(2)) return false;
    if (t[1].quoted || !ParseNumber(t[1].word, 0xFFFF, v)) return r.Error("bad language id");
    language = static_cast<int>(v);
    return true;
  }
  // Handled before the language check, so FORMATS may stand above the first LANGUAGE.
  if (kw == "FORMATS") return ParseFormats(r, t, set);
  if (!needLanguage()) return false;
  std::uint16_t lang = static_cast<std::uint16_t>(language);

  if (kw == "STRING") {
    unsigned long id;
    if (!need(3) || !quoted(2, "the text")) return false;
    if (t[1].quoted || !ParseNumber(t[1].word, 0xFFFF, id)) return r.Error("bad string id");
    // emplace keeps the first text on a duplicate, and the return leaves stringWhere pointing at
    // that first definition.
    if (!set.strings.emplace(std::make_pair(lang, static_cast<std::uint16_t>(id)), t[2].text).second)
      return r.Error("string " + std::to_string(id) + " is defined twice in this language");
    set.stringWhere[{lang, static_cast<std::uint16_t>(id)}] = r.path + ":" + std::to_string(r.line);
    return true;
  }
  if (kw == "BITMAP" || kw == "RCDATA") {
    BinaryResource res;
    res.type = kw == "BITMAP" ? 2 : 10;
    res.language = lang;
    if (!need(3) || !ParseResName(r, t[1], res.name) || !quoted(2, "the file name")) return false;
    std::string file = ResolvePath(r.path, t[2].text);
    // Recorded before the read, so a file that cannot be read is still listed among the inputs.
    set.inputs.push_back(file);
    if (!ReadFileBytes(file, res.data)) return r.Error("cannot read " + file);
    if (res.type == 2) {
      // Stored as Windows does: the file without its 14-byte file header.
      if (res.data.size() < 14 + 12 || res.data[0] != 'B' || res.data[1] != 'M')
        return r.Error(file + " is not a .bmp file");
      // The size check above leaves at least 12 bytes after this erase.
      res.data.erase(res.data.begin(), res.data.begin() + 14);
    }
    return AddBinary(r, set, std::move(res), kw + " " + t[1].word);
  }
  if (kw == "VERSION" || kw == "FILEVERSION" || kw == "PRODUCTVERSION") {
    VersionInfo& v = set.version;
    // The first version statement fixes the language of the whole version resource; a later
    // LANGUAGE does not move it.
    if (!v.present) v.language = lang;
    v.present = true;
    if (kw == "FILEVERSION")
      return need(2) && !t[1].quoted ? ParseVersion(r, t[1].word, v.fileVersion) : r.Error("bad FILEVERSION");
    if (kw == "PRODUCTVERSION")
      return need(2) && !t[1].quoted ? ParseVersion(r, t[1].word, v.productVersion)
                                     : r.Error("bad PRODUCTVERSION");
    if (!need(3) || !quoted(2, "the value")) return false;
    std::u16string key;
    if (!TokenText(r, t[1], key)) return false;
    if (key.empty()) return r.Error("VERSION needs a key");
    // Keys are compared as written, without case folding, unlike resource names.
    for (const auto& kv : v.strings)
      if (kv.first == key) return r.Error("VERSION " + t[1].word + " is defined twice");
    v.strings.emplace_back(key, t[2].text);
    return true;
  }
  if (kw == "DIALOG" || kw == "DIALOGEX") return ParseDialog(r, lines, at, set, lang);
  if (kw == "MENU" || kw == "MENUEX") return ParseMenu(r, lines, at, set, lang);
  if (kw == "ICON" || kw == "CURSOR") {
    BinaryResource res;
    if (!need(3) || !ParseResName(r, t[1], res.name) || !quoted(2, "the file name")) return false;
    std::string file = ResolvePath(r.path, t[2].text);
    set.inputs.push_back(file);
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(file, bytes)) return r.Error("cannot read " + file);
    // res served only to parse the name; AddIconFile builds the group and image resources itself.
    return AddIconFile(r, kw == "CURSOR", res.name, kw + " " + t[1].word, lang, bytes, file, set);
  }
  return r.Error("unknown statement " + t[0].word);
}

}  // namespace

// Goes on after a bad line or statement so one run reports as many errors as it can. When it
// returns false, set may be partly filled.
bool ReadRct(const std::string& path, ResourceSet& set) {
  Reader r;
  r.path = path;
  set.inputs.push_back(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: error: cannot open\n", path.c_str());
    return false;
  }
  // Lines are split into tokens first, so block statements (DIALOG, MENU)
  // can read the lines that follow them.
  std::vector<Line> lines;
  std::string s;
  while (std::getline(in, s)) {
    // Counts blank and comment lines too, so messages match the line numbers in an editor.
    ++r.line;
    if (r.line == 1 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    // The binary stream keeps the carriage return of CRLF files; left in place it would become
    // part of a bare word.
    if (!s.empty() && s.back() == '\r') s.pop_back();
    Line l;
    l.number = r.line;
    if (Tokenize(r, s, l.tokens) && !l.tokens.empty()) lines.push_back(std::move(l));
  }
  // -1 means no LANGUAGE yet; valid ids are 0 to 0xFFFF, so 0 cannot serve as the mark.
  int language = -1;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    // Splitting left r.line at the end of the file, so it is set again for each statement's
    // messages.
    r.line = lines[at].number;
    // The result can be ignored because Error has already cleared r.ok. After a block, the loop's
    // ++at steps past its last line.
    Statement(r, lines, at, set, language);
  }
  return r.ok;
}

}  // namespace kvdlrc
