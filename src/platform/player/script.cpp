// The page-script parser: lines into commands, every number clamped to the
// range its operand allows (see script.h for the format).
#include "platform/player/script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "platform/gdi/fonts.h"
#include "platform/text/text.h"

namespace plat::player {
namespace {

// Turns script text into Command records one line at a time and stops at the first line it cannot
// accept. Tokenize cuts a line into tokens, ParseScript looks up the verb, and ParseCommand wraps
// the tokens in a Line, which sorts them into key=value options and arguments. Helpers then take
// their options and flag words out of that Line, so flag words have to come out before the
// remaining arguments are counted, and an option nobody took fails in Done. The devmode, resetdc
// and setting lines are read from the raw tokens instead. An error is a false return plus a text
// in one string shared by reference, to which ParseScript adds the line number.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into tokens; false for an unclosed quote.
bool Tokenize(std::string_view line, std::vector<Token>& out) {
  std::size_t i = 0;
  while (i < line.size()) {
    // The carriage return counts as a blank because ParseScript splits at '\n' only, so a CRLF
    // line still ends in '\r' here.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    Token t;
    // A quote opens a text only at the start of a token. In key="a b" the quotes are ordinary
    // characters and the blank splits it into two tokens, while "a"b gives the quoted token a and
    // then the plain token b.
    if (line[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash is dropped only before a quote or another backslash, so "C:\temp" keeps its
        // backslash and "say \"hi\"" gives say "hi".
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
        t.text += c;
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
    }
    // An empty quoted text is stored as well, so "" still counts as an argument.
    out.push_back(std::move(t));
  }
  return true;
}

// A signed decimal or 0x hex number; out-of-range values saturate to 64
// bits first, then the result is clamped to [lo, hi].
std::optional<std::int64_t> Number(const std::string& s, std::int64_t lo, std::int64_t hi) {
  if (s.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    i = 1;
  }
  int base = 10;
  // The prefix counts only with at least one character after it; a bare 0x stays in base 10, where
  // the x is refused as a digit.
  if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  std::uint64_t v = 0;
  bool saturated = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (d >= base) return std::nullopt;
    // True exactly when v * base + d would pass UINT64_MAX. The loop runs on after that, so a bad
    // character late in a very long number still makes it no number rather than a limit value.
    if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) saturated = true;
    if (!saturated) v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  std::int64_t value;
  if (saturated || v > static_cast<std::uint64_t>(INT64_MAX)) {
    value = negative ? INT64_MIN : INT64_MAX;
  } else {
    value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  }
  return value < lo ? lo : value > hi ? hi : value;
}

// A decimal fraction (digits, one point, an optional sign), clamped to
// [lo, hi]; no exponents, infinities or NaNs.
std::optional<float> Decimal(const std::string& s, double lo, double hi) {
  if (s.empty() || s.size() > 64 || s.find_first_not_of("+-0123456789.") != std::string::npos) return std::nullopt;
  std::size_t digits = 0, points = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A sign may stand only at the front. With the character set checked above, this leaves strtod
    // nothing but a plain fraction to read.
    if ((s[i] == '+' || s[i] == '-') && i != 0) return std::nullopt;
    digits += s[i] >= '0' && s[i] <= '9';
    points += s[i] == '.';
  }
  if (!digits || points > 1) return std::nullopt;
  double v = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(v)) v = v < 0 ? lo : hi;
  return static_cast<float>(std::clamp(v, lo, hi));
}

// Comma-separated parts of a value.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    // Empty parts are kept and an empty input gives one empty part, so callers may read element 0
    // without a check, and "1,,2" has three parts.
    out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// One DEVMODEW member a script may set: its place, its width and the DM_ bit that marks it in
// dmFields. The width also picks the value range in ParseFields.
struct DevmodeField {
  const char* name;
  std::size_t offset;
  std::size_t size;
  DWORD flag;
};

// Name, offset and size all come from the one member name, so a row cannot disagree with the
// structure's layout.
#define KVDL_FIELD(name, flag) {#name, offsetof(DEVMODEW, name), sizeof(DEVMODEW::name), flag}
// Read by ParseFields, Line::IsDevmodeName and DevmodeFieldName. Adding a member here makes it
// settable on devmode and resetdc lines, and also keeps its name from being taken as an option key
// on the other lines.
const DevmodeField kDevmodeFields[] = {
    KVDL_FIELD(dmOrientation, DM_ORIENTATION), KVDL_FIELD(dmPaperSize, DM_PAPERSIZE),
    KVDL_FIELD(dmPaperLength, DM_PAPERLENGTH), KVDL_FIELD(dmPaperWidth, DM_PAPERWIDTH),
    KVDL_FIELD(dmScale, DM_SCALE),             KVDL_FIELD(dmCopies, DM_COPIES),
    KVDL_FIELD(dmDefaultSource, DM_DEFAULTSOURCE), KVDL_FIELD(dmPrintQuality, DM_PRINTQUALITY),
    KVDL_FIELD(dmColor, DM_COLOR),             KVDL_FIELD(dmDuplex, DM_DUPLEX),
    KVDL_FIELD(dmYResolution, DM_YRESOLUTION), KVDL_FIELD(dmTTOption, DM_TTOPTION),
    KVDL_FIELD(dmCollate, DM_COLLATE),         KVDL_FIELD(dmLogPixels, DM_LOGPIXELS),
    KVDL_FIELD(dmBitsPerPel, DM_BITSPERPEL),   KVDL_FIELD(dmPelsWidth, DM_PELSWIDTH),
    KVDL_FIELD(dmPelsHeight, DM_PELSHEIGHT),   KVDL_FIELD(dmNup, DM_NUP),
    KVDL_FIELD(dmICMMethod, DM_ICMMETHOD),     KVDL_FIELD(dmICMIntent, DM_ICMINTENT),
    KVDL_FIELD(dmMediaType, DM_MEDIATYPE),     KVDL_FIELD(dmDitherType, DM_DITHERTYPE),
};
#undef KVDL_FIELD

struct Verbs {
  const char* name;
  Verb verb;
};
// escape and passthrough share one verb; ParseCommand tells them apart by the text of the first
// token, so renaming passthrough here needs the same change there.
const Verbs kVerbs[] = {
    {"job", Verb::Job},     {"devmode", Verb::Devmode}, {"escape", Verb::Escape}, {"passthrough", Verb::Escape},
    {"page", Verb::Page},   {"clip", Verb::Clip},       {"fill", Verb::Fill},     {"path", Verb::Path},
    {"blt", Verb::Blt},     {"stretch", Verb::Stretch}, {"text", Verb::Text},     {"resetdc", Verb::ResetDc},
    {"stretchrop", Verb::StretchRop}, {"image", Verb::Image}, {"copybits", Verb::CopyBits},
    {"readback", Verb::Readback},     {"icm", Verb::Icm},     {"setting", Verb::Setting},
};

// One line being parsed: its tokens after the verb, options taken out.
class Line {
 public:
  // Takes its own copy of the tokens, because ParseCommand still reads the originals afterwards.
  // Token 0, the verb, is skipped. A quoted token is never an option, nor is one that starts with
  // '=' or names a DEVMODE field. From fill 0 0 10 10 color=255 come four arguments and one
  // option.
  Line(std::vector<Token> tokens, std::string& error) : error_(error) {
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      std::size_t eq = tokens[i].quoted ? std::string::npos : tokens[i].text.find('=');
      if (eq != std::string::npos && eq > 0 && !IsDevmodeName(tokens[i].text.substr(0, eq))) {
        options_.emplace_back(tokens[i].text.substr(0, eq), tokens[i].text.substr(eq + 1));
      } else {
        args_.push_back(std::move(tokens[i]));
      }
    }
  }
  std::size_t Count() const { return args_.size(); }
  const Token& Arg(std::size_t i) const { return args_[i]; }
  // Returns false in every case, so a caller can report and leave in one statement. A later call
  // replaces the earlier text.
  bool Fail(const std::string& what) {
    error_ = what;
    return false;
  }
  // Fails on a missing, quoted or malformed argument, leaving out untouched. A number outside [lo,
  // hi] is not an error: it becomes the nearer limit.
  bool Num(std::size_t i, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (i >= args_.size()) return Fail("missing number");
    auto v = Number(args_[i].text, lo, hi);
    if (!v || args_[i].quoted) return Fail("'" + args_[i].text + "' is not a number");
    out = *v;
    return true;
  }
  bool Coord(std::size_t i, LONG& out) {
    std::int64_t v = 0;
    if (!Num(i, -kMaxCoordinate, kMaxCoordinate, v)) return false;
    out = static_cast<LONG>(v);
    return true;
  }
  // Reads four arguments from i on as left, top, right, bottom. Their order is not checked, so a
  // right edge below the left one passes through. After a failure the sides read so far are
  // already stored.
  bool Rect(std::size_t i, RECTL& r) { return Coord(i, r.left) && Coord(i + 1, r.top) && Coord(i + 2, r.right) && Coord(i + 3, r.bottom); }
  // An option's number; absent leaves out unchanged.
  bool Option(const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    for (auto it = options_.begin(); it != options_.end(); ++it) {
      if (it->first != key) continue;
      auto v = Number(it->second, lo, hi);
      if (!v) return Fail("option " + it->first + ": '" + it->second + "' is not a number");
      out = *v;
      // A taken option is erased so that Done sees just the unread ones. Only the first match
      // goes, so an option given twice is left over once and fails there as unknown.
      options_.erase(it);
      return true;
    }
    return true;
  }
  // An option's text; false when absent.
  bool Text(const char* key, std::string& out) {
    for (auto it = options_.begin(); it != options_.end(); ++it) {
      if (it->first != key) continue;
      out = it->second;
      options_.erase(it);
      return true;
    }
    return false;
  }
  // An option's decimal fraction; absent leaves out unchanged.
  bool Fraction(const char* key, double lo, double hi, float& out) {
    std::string text;
    if (!Text(key, text)) return true;
    auto v = Decimal(text, lo, hi);
    if (!v) return Fail(std::string("option ") + key + ": '" + text + "' is not a number");
    out = *v;
    return true;
  }
  // An option of four comma-separated numbers L,T,R,B; false with found
  // unset when absent.
  bool RectOption(const char* key, RECTL& r, bool& found) {
    std::string text;
    // Absence is a success here: the result is true with found false, and r keeps its value. False
    // means the option was given but is not four numbers.
    found = Text(key, text);
    if (!found) return true;
    auto parts = Split(text, ',');
    std::optional<std::int64_t> v[4];
    for (std::size_t i = 0; i < 4 && parts.size() == 4; ++i) v[i] = Number(parts[i], -kMaxCoordinate, kMaxCoordinate);
    if (parts.size() != 4 || !v[0] || !v[1] || !v[2] || !v[3])
      return Fail(std::string("option ") + key + " takes L,T,R,B");
    r = RECTL{static_cast<LONG>(*v[0]), static_cast<LONG>(*v[1]), static_cast<LONG>(*v[2]), static_cast<LONG>(*v[3])};
    return true;
  }
  // Removes the first unquoted argument equal to the word, wherever it stands, and the later
  // arguments move down one place. Flags can therefore stand between positional arguments, and a
  // quoted "mirror" remains drawable text.
  bool Word(const char* word) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
      if (!it->quoted && it->text == word) {
        args_.erase(it);
        return true;
      }
    }
    return false;
  }
  // Options nobody asked for are mistakes.
  bool Done() {
    if (!options_.empty()) return Fail("unknown option " + options_.front().first);
    return true;
  }
  static bool IsDevmodeName(const std::string& s) {
    for (const auto& f : kDevmodeFields)
      if (s == f.name) return true;
    return false;
  }

 private:
  // Positional arguments in script order, together with flag words until Word takes them out.
  std::vector<Token> args_;
  std::vector<std::pair<std::string, std::string>> options_;
  // The caller's string, which has to outlive this object.
  std::string& error_;
};

// Works on the raw tokens, since every one after the verb must be an unquoted NAME=NUMBER with a
// name from kDevmodeFields. With no such tokens it succeeds and leaves the field list empty.
bool ParseFields(const std::vector<Token>& tokens, Command& c, std::string& error) {
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const std::string& t = tokens[i].text;
    std::size_t eq = t.find('=');
    const DevmodeField* field = nullptr;
    for (const auto& f : kDevmodeFields)
      if (eq != std::string::npos && t.compare(0, eq, f.name) == 0 && std::strlen(f.name) == eq) field = &f;
    if (!field || tokens[i].quoted) {
      error = "'" + t + "' is not a DEVMODE field setting";
      return false;
    }
    // Two-byte members are signed and the others unsigned: dmPrintQuality=-4 stays -4,
    // dmCopies=40000 becomes 32767, and dmPelsWidth=-4 becomes 0.
    std::int64_t lo = field->size == 2 ? INT16_MIN : 0, hi = field->size == 2 ? INT16_MAX : UINT32_MAX;
    auto v = Number(t.substr(eq + 1), lo, hi);
    if (!v) {
      error = "'" + t + "' has no number";
      return false;
    }
    c.fields.push_back({field->offset, field->size, field->flag, *v});
  }
  return true;
}

// Appends the low bytes of v, lowest first, using shifts so that the host's byte order does not
// matter: 0x1234 in 2 bytes gives 34 12. A negative number cast to unsigned yields its two's
// complement bytes.
void PutLe(std::vector<BYTE>& out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Appends to out, one byte per pair of digits; an empty text succeeds with no bytes. After a bad
// pair the bytes decoded before it remain in out. A sign inside a pair is refused because the 0x
// put in front makes it an invalid digit.
bool ParseHex(const std::string& s, std::vector<BYTE>& out) {
  if (s.size() % 2) return false;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    auto v = Number("0x" + s.substr(i, 2), 0, 255);
    if (!v) return false;
    out.push_back(static_cast<BYTE>(*v));
  }
  return true;
}

// The input of an escape from the arguments after its number.
bool ParseEscapeInput(Line& l, std::size_t at, std::vector<BYTE>& data) {
  // An escape without an input kind is valid and sends no data.
  if (at >= l.Count()) return true;
  const std::string& kind = l.Arg(at).text;
  std::int64_t v = 0;
  if (kind == "int") {
    // The range joins the signed and unsigned 32-bit ones, so -1 and 0xFFFFFFFF both give FF FF FF
    // FF. The short kind does the same with 16 bits.
    if (!l.Num(at + 1, INT32_MIN, UINT32_MAX, v)) return false;
    PutLe(data, static_cast<std::uint64_t>(v), 4);
  } else if (kind == "short") {
    if (!l.Num(at + 1, INT16_MIN, UINT16_MAX, v)) return false;
    PutLe(data, static_cast<std::uint64_t>(v), 2);
  } else if (kind == "hex") {
    if (at + 1 >= l.Count() || !ParseHex(l.Arg(at + 1).text, data)) return l.Fail("hex needs pairs of hex digits");
  } else if (kind == "text") {
    if (at + 1 >= l.Count()) return l.Fail("text needs a text");
    // The script's UTF-8 goes through UTF-16 to single-byte-unit text, and a zero byte is added as
    // terminator. The wtext kind keeps the UTF-16 units, two bytes each, and ends with a zero
    // unit.
    std::string s = Narrow(FromUtf8(l.Arg(at + 1).text));
    data.assign(s.begin(), s.end());
    data.push_back(0);
  } else if (kind == "wtext") {
    if (at + 1 >= l.Count()) return l.Fail("wtext needs a text");
    for (char16_t c : FromUtf8(l.Arg(at + 1).text)) PutLe(data, c, 2);
    PutLe(data, 0, 2);
  } else if (kind == "rows") {
    // Counts the arguments after the word rows in threes. In escape 5 rows 1 2 "A" the word is
    // argument 1 of five, so three are left and n is 1. With no triples, only the end row is sent.
    std::size_t n = (l.Count() - at - 1) / 3;
    if ((l.Count() - at - 1) % 3 || n > kMaxEscapeRows) return l.Fail("rows takes up to 64 triples ID SID \"TEXT\"");
    for (std::size_t r = 0; r < n; ++r) {
      std::int64_t id = 0, sid = 0;
      if (!l.Num(at + 1 + 3 * r, 0, UINT16_MAX, id) || !l.Num(at + 2 + 3 * r, 0, UINT16_MAX, sid)) return false;
      std::u16string text = FromUtf8(l.Arg(at + 3 + 3 * r).text).substr(0, 260);
      std::size_t start = data.size();
      PutLe(data, static_cast<std::uint64_t>(id), 2);
      PutLe(data, static_cast<std::uint64_t>(sid), 2);
      for (char16_t c : text) PutLe(data, c, 2);
      // Zero fill brings each row to kEscapeRowBytes, so row r starts at r * kEscapeRowBytes
      // however short its text is.
      data.resize(start + kEscapeRowBytes, 0);
    }
    data.resize(data.size() + kEscapeRowBytes, 0);  // the end row
  } else {
    return l.Fail("unknown escape input '" + kind + "'");
  }
  if (data.size() > kMaxEscapeBytes) return l.Fail("escape input above 64 KB");
  return true;
}


// X,Y within the coordinate range.
std::optional<POINTL> ParsePoint(const std::string& p) {
  std::size_t comma = p.find(',');
  if (comma == std::string::npos) return std::nullopt;
  auto x = Number(p.substr(0, comma), -kMaxCoordinate, kMaxCoordinate);
  // A second comma stays in this part and makes it no number, so 1,2,3 is refused as a point.
  auto y = Number(p.substr(comma + 1), -kMaxCoordinate, kMaxCoordinate);
  if (!x || !y) return std::nullopt;
  return POINTL{static_cast<LONG>(*x), static_cast<LONG>(*y)};
}

// brush= and hosticm.
bool ParseBrush(Line& l, BrushSpec& b) {
  // Word removes one match only. For stretchrop and image ParsePicture runs earlier, so a single
  // hosticm there belongs to the picture and not to the brush.
  b.hostIcm = l.Word("hosticm");
  std::string text;
  if (!l.Text("brush", text)) return true;
  auto parts = Split(text, ':');
  if (parts[0] == "hatch" && parts.size() == 2) {
    // Clamped like other numbers: hatch:9 gives style 5, and only a value that is no number fails.
    auto v = Number(parts[1], 0, 5);
    if (!v) return l.Fail("brush=hatch:N takes a hatch style 0 to 5");
    b.kind = BrushKind::Hatch;
    b.hatch = static_cast<ULONG>(*v);
    return true;
  }
  if (parts[0] == "pattern" && (parts.size() == 3 || (parts.size() == 4 && parts[3] == "bottomup"))) {
    // The upper limit of 64 is itself not an accepted depth, so an oversized value such as 100
    // clamps to 64 and fails the check below instead of turning into a valid depth.
    auto bpp = Number(parts[1], 0, 64);
    std::size_t x = parts[2].find('x');
    auto w = x == std::string::npos ? std::nullopt : Number(parts[2].substr(0, x), 1, kMaxPatternSide);
    auto h = x == std::string::npos ? std::nullopt : Number(parts[2].substr(x + 1), 1, kMaxPatternSide);
    if (!bpp || (*bpp != 1 && *bpp != 4 && *bpp != 8 && *bpp != 16 && *bpp != 24 && *bpp != 32) || !w || !h)
      return l.Fail("brush=pattern:BPP:WxH[:bottomup] takes 1, 4, 8, 16, 24 or 32 bits and a size");
    b.kind = BrushKind::Pattern;
    b.bpp = static_cast<ULONG>(*bpp);
    b.size = SIZEL{static_cast<LONG>(*w), static_cast<LONG>(*h)};
    b.bottomUp = parts.size() == 4;
    return true;
  }
  if (parts[0] == "two" && parts.size() == 2) {
    auto colors = Split(parts[1], ',');
    auto c1 = colors.size() == 2 ? Number(colors[0], 0, 0xFFFFFF) : std::nullopt;
    auto c2 = colors.size() == 2 ? Number(colors[1], 0, 0xFFFFFF) : std::nullopt;
    if (!c1 || !c2) return l.Fail("brush=two:C1,C2 takes two colours");
    b.kind = BrushKind::Two;
    b.first = static_cast<ULONG>(*c1);
    b.second = static_cast<ULONG>(*c2);
    return true;
  }
  return l.Fail("unknown brush '" + text + "'");
}

// The SOURCE options of a picture of the given size; bpp= is required
// unless the checker may stand in.
bool ParsePicture(Line& l, PictureSpec& p, bool checkerAllowed) {
  std::int64_t bpp = 0;
  if (!l.Option("bpp", 0, 64, bpp)) return false;
  // Zero stands for no depth given. Where the checker is allowed it is kept as 0, and ParseCommand
  // uses that to choose how the source size is read.
  if (bpp == 0 && !checkerAllowed) return l.Fail("bpp= is missing");
  if (bpp != 0 && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return l.Fail("bpp= takes 1, 4, 8, 16, 24 or 32");
  p.bpp = static_cast<ULONG>(bpp);
  std::string colors;
  if (l.Text("palette", colors)) {
    if (colors == "grey") p.colors = PictureColors::Grey;
    else if (colors == "colour") p.colors = PictureColors::Colour;
    else if (colors == "short") p.colors = PictureColors::Short;
    else return l.Fail("palette= takes grey, colour or short");
  }
  // These words are removed here, before the callers compare the number of arguments with the six
  // they expect.
  p.bottomUp = l.Word("bottomup");
  p.mask = l.Word("mask");
  p.hostIcm = l.Word("hosticm");
  return l.RectOption("src", p.src, p.hasSrc);
}

// The picture's size: each side 1 to 4096, with its mask at most 64 MiB.
bool PictureSize(Line& l, std::size_t at, PictureSpec& p) {
  std::int64_t w = 0, h = 0;
  // p.bpp and p.mask have to be set already, as both enter the size below; ParsePicture does that.
  if (!l.Num(at, 1, kMaxPictureSide, w) || !l.Num(at + 1, 1, kMaxPictureSide, h)) return false;
  // The picture's rows and its mask's, 4-byte aligned.
  auto bytes = [&](std::uint64_t bpp) { return (static_cast<std::uint64_t>(w) * bpp + 31) / 32 * 4 * static_cast<std::uint64_t>(h); };
  // Each row is rounded up to whole 32-bit units: 10 pixels at 24 bits are 240 bits, which take 8
  // units or 32 bytes. A 4096 by 4096 picture at 32 bits is 64 MiB by itself, and its mask would
  // add 2 MiB.
  if (bytes(std::max<ULONG>(p.bpp, 1)) + (p.mask ? bytes(1) : 0) > kMaxPictureBytes)
    return l.Fail("picture above 64 MiB");
  p.size = SIZEL{static_cast<LONG>(w), static_cast<LONG>(h)};
  return true;
}

bool ParseRop4(Line& l, Command& c) {
  // -1 marks an absent option. It cannot come from the script, because a given value is clamped to
  // at least 0.
  std::int64_t v = -1;
  if (!l.Option("rop", 0, 0xFFFF, v)) return false;
  c.hasRop4 = v >= 0;
  // The low byte is the foreground operation and the high byte the background one. By default a
  // masked picture is copied where the mask is set (CC) and leaves the destination alone elsewhere
  // (AA); without a mask both bytes copy. ParsePicture must have run first to set the mask flag.
  c.rop4 = v >= 0 ? static_cast<ROP4>(v) : c.picture.mask ? 0xAACC : 0xCCCC;
  return true;
}

// The figures of a path: points, move X,Y and curve X1,Y1 X2,Y2 X3,Y3.
bool ParseSegments(Line& l, std::size_t from, std::vector<PathSegment>& out) {
  std::size_t points = 0, figures = 0;
  // For 0,0 9,0 curve 1,1 2,2 3,3 move 5,5 the result is Move, Line, Curve, Move, with 6 points
  // and 2 figures. A plain first point becomes a Move, so each path starts with a figure.
  for (std::size_t i = from; i < l.Count(); ++i) {
    const Token& t = l.Arg(i);
    PathSegment seg{SegmentKind::Line, {}};
    std::size_t n = 1;
    if (!t.quoted && t.text == "move") {
      seg.kind = SegmentKind::Move;
      ++i;
    } else if (!t.quoted && t.text == "curve") {
      seg.kind = SegmentKind::Curve;
      n = 3;
      ++i;
      if (out.empty()) return l.Fail("curve needs a point before it");
    } else if (out.empty()) {
      seg.kind = SegmentKind::Move;
    }
    for (std::size_t k = 0; k < n; ++k, ++i) {
      if (i >= l.Count()) return l.Fail(std::string(seg.kind == SegmentKind::Curve ? "curve" : "move") + " needs its points");
      auto p = ParsePoint(l.Arg(i).text);
      if (!p || l.Arg(i).quoted) return l.Fail("'" + l.Arg(i).text + "' is not a point X,Y");
      seg.points[k] = *p;
    }
    // The inner loop already stands on the next token; this step back cancels the outer loop's
    // increment, which would otherwise skip one.
    --i;
    points += n;
    figures += seg.kind == SegmentKind::Move;
    if (points > kMaxPathPoints || figures > kMaxPathFigures)
      return l.Fail("path takes at most 64 figures and 4096 points");
    out.push_back(seg);
  }
  if (out.empty()) return l.Fail("path takes 1 to 4096 points X,Y");
  return true;
}

// The stroke options of a path.
bool ParseStroke(Line& l, LineSpec& s) {
  if (!l.Fraction("width", 0, 4096, s.width) || !l.Fraction("miter", 0, 4096, s.miter)) return false;
  s.startGap = l.Word("startgap");
  std::string text;
  if (l.Text("style", text)) {
    auto parts = Split(text, ',');
    // Checked before any element is converted, so s.style never grows past the limit.
    if (parts.size() > kMaxStyleElements) return l.Fail("style= takes at most 32 elements");
    for (const auto& e : parts) {
      auto v = Decimal(e, 0, 65536);
      if (!v) return l.Fail("style=: '" + e + "' is not a number");
      s.style.push_back(*v);
    }
  }
  struct Name {
    const char* name;
    ULONG value;
  };
  const Name caps[] = {{"round", ENDCAP_ROUND}, {"square", ENDCAP_SQUARE}, {"butt", ENDCAP_BUTT}};
  const Name joins[] = {{"round", JOIN_ROUND}, {"bevel", JOIN_BEVEL}, {"miter", JOIN_MITER}};
  // Looks up a named value for cap= and join=. An absent option succeeds and keeps the default in
  // out.
  auto pick = [&](const char* key, std::span<const Name> names, ULONG& out) {
    std::string v;
    if (!l.Text(key, v)) return true;
    for (const auto& n : names)
      if (v == n.name) {
        out = n.value;
        return true;
      }
    return l.Fail(std::string("unknown ") + key + " '" + v + "'");
  };
  if (!pick("cap", caps, s.cap) || !pick("join", joins, s.join)) return false;
  if (l.Text("xform", text)) {
    auto parts = Split(text, ',');
    if (parts.size() != 4) return l.Fail("xform= takes M11,M12,M21,M22");
    for (std::size_t i = 0; i < 4; ++i) {
      auto v = Decimal(parts[i], -4096, 4096);
      if (!v) return l.Fail("xform=: '" + parts[i] + "' is not a number");
      s.xform[i] = *v;
    }
    // Set only once all four numbers have been read, so a flagged matrix is complete.
    s.hasXform = true;
  }
  return true;
}

// The text options.
bool ParseTextOptions(Line& l, Command& c) {
  TextSpec& t = c.textOptions;
  std::int64_t v = 0;
  if (!l.Option("face", 0, INT32_MAX, v)) return false;
  // The default face 0 is checked too, so the face list must not be empty even for text without
  // face=.
  if (static_cast<std::size_t>(v) >= EngineFaces().size())
    return l.Fail("face=" + std::to_string(v) + " is not one of the " + std::to_string(EngineFaces().size()) + " faces");
  t.face = static_cast<ULONG>(v);
  v = 0;
  if (!l.Option("angle", INT32_MIN, INT32_MAX, v)) return false;
  // In C++ the remainder keeps the sign of v, hence the added 360: -90 gives 270, 450 gives 90,
  // and the result lies in 0 to 359.
  t.angle = static_cast<LONG>(((v % 360) + 360) % 360);
  // Option leaves v alone when the key is absent, so v must be loaded with each option's default
  // before the call; otherwise the previous option's value would carry over.
  v = 0;
  if (!l.Option("fixed", 0, kMaxCoordinate, v)) return false;
  t.fixed = static_cast<LONG>(v);
  v = c.mix;
  if (!l.Option("mix", 1, 16, v)) return false;
  c.mix = static_cast<ULONG>(v);
  v = 0xFFFFFF;
  if (!l.Option("bg", 0, 0xFFFFFF, v)) return false;
  t.background = static_cast<ULONG>(v);
  t.mirror = l.Word("mirror");
  t.glyphIndex = l.Word("glyphindex");
  t.vertical = l.Word("vertical");
  t.underline = l.Word("underline");
  t.strike = l.Word("strike");
  return l.RectOption("opaque", t.opaqueRect, t.opaque);
}

// setting NAME=VALUE ...: every token is one item.
bool ParseSettings(const std::vector<Token>& tokens, Command& c, std::string& error) {
  if (tokens.size() < 2 || tokens.size() - 1 > kMaxSettings) {
    error = "setting takes 1 to 256 items NAME=VALUE";
    return false;
  }
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const std::string& t = tokens[i].text;
    // Splits at the first '=', so the value may hold more of them: A=B=C is the item A with the
    // value B=C. An empty name or value is refused.
    std::size_t eq = t.find('=');
    if (tokens[i].quoted || eq == std::string::npos || eq == 0 || eq + 1 == t.size()) {
      error = "'" + t + "' is not a setting NAME=VALUE";
      return false;
    }
    c.settings.push_back({t.substr(0, eq), t.substr(eq + 1)});
  }
  return true;
}

// Fills c from one line according to c.verb, which ParseScript has set. Verbs that break out of
// the switch end in Done, which refuses leftover options; devmode, resetdc and setting return
// early because their parsers check each token themselves.
bool ParseCommand(const std::vector<Token>& tokens, Command& c, std::string& error) {
  Line l(tokens, error);
  std::int64_t v = 0;
  std::int64_t color = 0;
  // Taken before the switch so that the verbs which end in Done do not report it as unknown;
  // without it the colour is 0.
  if (!l.Option("color", 0, 0xFFFFFF, color)) return false;
  c.color = static_cast<ULONG>(color);
  switch (c.verb) {
    case Verb::Job:
      if (l.Count() != 1) return l.Fail("job takes one name");
      c.text = FromUtf8(l.Arg(0).text);
      break;
    case Verb::Devmode:
    case Verb::ResetDc:
      if (!ParseFields(tokens, c, error)) return false;
      return true;
    case Verb::Escape:
      // A short form of escape 19 whose data is a 16-bit byte count followed by the bytes:
      // passthrough "AB" gives 02 00 41 42. The text goes in as its raw script bytes, with no
      // conversion and no terminator.
      if (tokens[0].text == "passthrough") {
        c.escape = 19;
        std::vector<BYTE> bytes;
        if (l.Count() == 1 && l.Arg(0).quoted) {
          bytes.assign(l.Arg(0).text.begin(), l.Arg(0).text.end());
        } else if (l.Count() != 2 || l.Arg(0).text != "hex" || !ParseHex(l.Arg(1).text, bytes)) {
          return l.Fail("passthrough takes \"TEXT\" or hex DIGITS");
        }
        // The count in front has only 16 bits; a longer block would be sent with a wrong length.
        if (bytes.size() > UINT16_MAX) return l.Fail("passthrough data above 65535 bytes");
        PutLe(c.data, bytes.size(), 2);
        c.data.insert(c.data.end(), bytes.begin(), bytes.end());
        break;
      }
      if (!l.Num(0, 0, UINT32_MAX, v)) return false;
      // Stored before v is reset and reused for out=, whose default is 0.
      c.escape = static_cast<ULONG>(v);
      v = 0;
      if (!l.Option("out", 0, kMaxEscapeBytes, v) || !ParseEscapeInput(l, 1, c.data)) return false;
      c.outSize = static_cast<ULONG>(v);
      break;
    case Verb::Page:
      if (l.Count() != 0) return l.Fail("page takes no arguments");
      break;
    case Verb::Clip:
      // Leaves c.rects empty, which is how clip none differs from a list of rectangles.
      if (l.Count() == 1 && l.Arg(0).text == "none") break;
      if (l.Count() == 0 || l.Count() % 4 || l.Count() / 4 > kMaxClipRects)
        return l.Fail("clip takes none or up to 1024 rectangles L T R B");
      c.rects.resize(l.Count() / 4);
      for (std::size_t i = 0; i < c.rects.size(); ++i)
        if (!l.Rect(4 * i, c.rects[i])) return false;
      break;
    case Verb::Fill:
      // Starts from the command's own default, so a fill without mix= keeps it.
      v = c.mix;
      if (!l.Option("mix", 1, 16, v) || !ParseBrush(l, c.brush)) return false;
      if (l.Count() != 4) return l.Fail("fill takes L T R B");
      if (!l.Rect(0, c.rect)) return false;
      c.mix = static_cast<ULONG>(v);
      break;
    case Verb::Path: {
      if (l.Count() == 0) return l.Fail("path needs fill, stroke or strokefill");
      // Copied, because the calls to Word below erase arguments and would invalidate a reference
      // into them.
      std::string op = l.Arg(0).text;
      c.op = op == "fill" ? PathOp::Fill : op == "stroke" ? PathOp::Stroke : PathOp::StrokeAndFill;
      if (op != "fill" && op != "stroke" && op != "strokefill") return l.Fail("unknown path operation '" + op + "'");
      c.close = l.Word("close");
      if (l.Word("winding")) c.fillMode = FP_WINDINGMODE;
      v = c.mix;
      if (!l.Option("mix", 1, 16, v) || !ParseStroke(l, c.stroke) || !ParseBrush(l, c.brush)) return false;
      c.mix = static_cast<ULONG>(v);
      // Argument 0 is the operation, so the figures start at 1. This comes after the flag words
      // are gone, since a leftover close or startgap would be read as a point and refused.
      if (!ParseSegments(l, 1, c.segments)) return false;
      break;
    }
    case Verb::Blt:
      v = c.rop3;
      if (!l.Option("rop", 0, 255, v) || !ParseBrush(l, c.brush)) return false;
      if (l.Count() != 4) return l.Fail("blt takes L T R B");
      if (!l.Rect(0, c.rect)) return false;
      c.rop3 = static_cast<BYTE>(v);
      break;
    case Verb::Stretch:
    case Verb::StretchRop: {
      const char* name = c.verb == Verb::Stretch ? "stretch" : "stretchrop";
      if (l.Word("halftone")) c.stretchMode = 4;
      if (!ParsePicture(l, c.picture, true)) return false;
      if (c.verb == Verb::StretchRop && (!ParseBrush(l, c.brush) || !ParseRop4(l, c))) return false;
      if (l.Count() != 6) return l.Fail(std::string(name) + " takes L T R B SW SH");
      if (!l.Rect(0, c.rect)) return false;
      // Without a depth only the sides are limited, by kMaxSourceSide. With one, PictureSize
      // applies its own side limit and the byte limit as well.
      if (c.picture.bpp == 0) {
        std::int64_t w = 0, h = 0;
        if (!l.Num(4, 1, kMaxSourceSide, w) || !l.Num(5, 1, kMaxSourceSide, h)) return false;
        c.picture.size = SIZEL{static_cast<LONG>(w), static_cast<LONG>(h)};
      } else if (!PictureSize(l, 4, c.picture)) {
        return false;
      }
      c.source = c.picture.size;
      break;
    }
    case Verb::Image:
    case Verb::CopyBits: {
      const char* name = c.verb == Verb::Image ? "image" : "copybits";
      if (!ParsePicture(l, c.picture, false)) return false;
      if (c.verb == Verb::Image && (!ParseBrush(l, c.brush) || !ParseRop4(l, c))) return false;
      if (l.Count() != 6) return l.Fail(std::string(name) + " takes L T R B W H");
      if (!l.Rect(0, c.rect) || !PictureSize(l, 4, c.picture)) return false;
      c.source = c.picture.size;
      break;
    }
    case Verb::Readback:
      if (l.Count() != 4) return l.Fail("readback takes L T R B");
      if (!l.Rect(0, c.rect)) return false;
      break;
    case Verb::Text: {
      POINTL o{};
      // The flags come out first so that exactly X, Y, SIZE and the text remain. An unquoted text
      // equal to a flag word would be taken as that flag, so such a text needs quotes.
      if (!ParseTextOptions(l, c) || !ParseBrush(l, c.brush)) return false;
      if (l.Count() != 4) return l.Fail("text takes X Y SIZE \"TEXT\"");
      if (!l.Coord(0, o.x) || !l.Coord(1, o.y) || !l.Num(2, 2, kMaxTextSize, v)) return false;
      c.points.push_back(o);
      c.size = static_cast<LONG>(v);
      // Cut after conversion, so the limit counts UTF-16 units and not script bytes; a longer text
      // is shortened without an error.
      c.text = FromUtf8(l.Arg(3).text).substr(0, kMaxTextChars);
      break;
    }
    case Verb::Icm:
      if (l.Count() != 1) return l.Fail("icm takes FILE or none");
      // Only an unquoted none means no file and leaves c.file empty; "none" in quotes is a file of
      // that name.
      if (l.Arg(0).quoted || l.Arg(0).text != "none") c.file = l.Arg(0).text;
      break;
    case Verb::Setting:
      return ParseSettings(tokens, c, error);
  }
  return l.Done();
}

}  // namespace

// Matches one exact DM_ bit. A combination of bits, or a bit without a row in the table, gives
// null. The name is a string literal, so the caller does not free it.
const char* DevmodeFieldName(DWORD flag) {
  for (const auto& f : kDevmodeFields)
    if (f.flag == flag) return f.name;
  return nullptr;
}

// Replaces the commands in out. On failure error holds the line number and reason, and out keeps
// the commands parsed before the bad line; on success error is not touched.
bool ParseScript(std::string_view text, Script& out, std::string& error) {
  out.commands.clear();
  bool inPage = false;
  int lineNo = 0;
  std::size_t pos = 0;
  // With <= the text after a final newline is visited as one more, empty line, which is skipped.
  // The last line sets pos to size + 1, which ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    std::vector<Token> tokens;
    std::string what;
    auto fail = [&](const std::string& w) {
      error = "line " + std::to_string(lineNo) + ": " + w;
      return false;
    };
    if (!Tokenize(line, tokens)) return fail("unclosed quote");
    // An unquoted token has at least one character, so reading its first is valid. The '#' has to
    // start the line's first token; further along it is ordinary text.
    if (tokens.empty() || (!tokens[0].quoted && tokens[0].text[0] == '#')) continue;
    const Verbs* verb = nullptr;
    for (const auto& v : kVerbs)
      if (!tokens[0].quoted && tokens[0].text == v.name) verb = &v;
    if (!verb) return fail("unknown command '" + tokens[0].text + "'");
    Command c;
    c.verb = verb->verb;
    c.line = lineNo;
    if (!ParseCommand(tokens, c, what)) return fail(what);
    bool drawing = c.verb == Verb::Clip || c.verb == Verb::Fill || c.verb == Verb::Path || c.verb == Verb::Blt ||
                   c.verb == Verb::Stretch || c.verb == Verb::StretchRop || c.verb == Verb::Image ||
                   c.verb == Verb::CopyBits || c.verb == Verb::Readback || c.verb == Verb::Text;
    if (drawing && !inPage) return fail(tokens[0].text + " outside a page");
    // These settle the job before its first page. escape, icm and resetdc are accepted on either
    // side of it.
    if ((c.verb == Verb::Job || c.verb == Verb::Devmode || c.verb == Verb::Setting) && inPage)
      return fail(tokens[0].text + " after the first page");
    // Never cleared again: a page lasts until the next page line or the end of the script, so
    // drawing is allowed from here on.
    if (c.verb == Verb::Page) inPage = true;
    out.commands.push_back(std::move(c));
  }
  return true;
}

}  // namespace plat::player
