// The page-script parser: lines into commands, every number clamped to the
// range its operand allows (see script.h for the format).
#include "platform/player/script.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/text/text.h"

namespace plat::player {
namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into tokens; false for an unclosed quote.
bool Tokenize(std::string_view line, std::vector<Token>& out) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    Token t;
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
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
        t.text += c;
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
    }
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

struct DevmodeField {
  const char* name;
  std::size_t offset;
  std::size_t size;
  DWORD flag;
};

#define KVDL_FIELD(name, flag) {#name, offsetof(DEVMODEW, name), sizeof(DEVMODEW::name), flag}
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
const Verbs kVerbs[] = {
    {"job", Verb::Job},     {"devmode", Verb::Devmode}, {"escape", Verb::Escape}, {"passthrough", Verb::Escape},
    {"page", Verb::Page},   {"clip", Verb::Clip},       {"fill", Verb::Fill},     {"path", Verb::Path},
    {"blt", Verb::Blt},     {"stretch", Verb::Stretch}, {"text", Verb::Text},     {"resetdc", Verb::ResetDc},
};

// One line being parsed: its tokens after the verb, options taken out.
class Line {
 public:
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
  bool Fail(const std::string& what) {
    error_ = what;
    return false;
  }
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
  bool Rect(std::size_t i, RECTL& r) { return Coord(i, r.left) && Coord(i + 1, r.top) && Coord(i + 2, r.right) && Coord(i + 3, r.bottom); }
  // An option's number; absent leaves out unchanged.
  bool Option(const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    for (auto it = options_.begin(); it != options_.end(); ++it) {
      if (it->first != key) continue;
      auto v = Number(it->second, lo, hi);
      if (!v) return Fail("option " + it->first + ": '" + it->second + "' is not a number");
      out = *v;
      options_.erase(it);
      return true;
    }
    return true;
  }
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
  std::vector<Token> args_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::string& error_;
};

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

void PutLe(std::vector<BYTE>& out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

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
  if (at >= l.Count()) return true;
  const std::string& kind = l.Arg(at).text;
  std::int64_t v = 0;
  if (kind == "int") {
    if (!l.Num(at + 1, INT32_MIN, UINT32_MAX, v)) return false;
    PutLe(data, static_cast<std::uint64_t>(v), 4);
  } else if (kind == "short") {
    if (!l.Num(at + 1, INT16_MIN, UINT16_MAX, v)) return false;
    PutLe(data, static_cast<std::uint64_t>(v), 2);
  } else if (kind == "hex") {
    if (at + 1 >= l.Count() || !ParseHex(l.Arg(at + 1).text, data)) return l.Fail("hex needs pairs of hex digits");
  } else if (kind == "text") {
    if (at + 1 >= l.Count()) return l.Fail("text needs a text");
    std::string s = Narrow(FromUtf8(l.Arg(at + 1).text));
    data.assign(s.begin(), s.end());
    data.push_back(0);
  } else if (kind == "wtext") {
    if (at + 1 >= l.Count()) return l.Fail("wtext needs a text");
    for (char16_t c : FromUtf8(l.Arg(at + 1).text)) PutLe(data, c, 2);
    PutLe(data, 0, 2);
  } else if (kind == "rows") {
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
      data.resize(start + kEscapeRowBytes, 0);
    }
    data.resize(data.size() + kEscapeRowBytes, 0);  // the end row
  } else {
    return l.Fail("unknown escape input '" + kind + "'");
  }
  if (data.size() > kMaxEscapeBytes) return l.Fail("escape input above 64 KB");
  return true;
}

bool ParseCommand(const std::vector<Token>& tokens, Command& c, std::string& error) {
  Line l(tokens, error);
  std::int64_t v = 0;
  std::int64_t color = 0;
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
      if (tokens[0].text == "passthrough") {
        c.escape = 19;
        std::vector<BYTE> bytes;
        if (l.Count() == 1 && l.Arg(0).quoted) {
          bytes.assign(l.Arg(0).text.begin(), l.Arg(0).text.end());
        } else if (l.Count() != 2 || l.Arg(0).text != "hex" || !ParseHex(l.Arg(1).text, bytes)) {
          return l.Fail("passthrough takes \"TEXT\" or hex DIGITS");
        }
        if (bytes.size() > UINT16_MAX) return l.Fail("passthrough data above 65535 bytes");
        PutLe(c.data, bytes.size(), 2);
        c.data.insert(c.data.end(), bytes.begin(), bytes.end());
        break;
      }
      if (!l.Num(0, 0, UINT32_MAX, v)) return false;
      c.escape = static_cast<ULONG>(v);
      v = 0;
      if (!l.Option("out", 0, kMaxEscapeBytes, v) || !ParseEscapeInput(l, 1, c.data)) return false;
      c.outSize = static_cast<ULONG>(v);
      break;
    case Verb::Page:
      if (l.Count() != 0) return l.Fail("page takes no arguments");
      break;
    case Verb::Clip:
      if (l.Count() == 1 && l.Arg(0).text == "none") break;
      if (l.Count() == 0 || l.Count() % 4 || l.Count() / 4 > kMaxClipRects)
        return l.Fail("clip takes none or up to 1024 rectangles L T R B");
      c.rects.resize(l.Count() / 4);
      for (std::size_t i = 0; i < c.rects.size(); ++i)
        if (!l.Rect(4 * i, c.rects[i])) return false;
      break;
    case Verb::Fill:
      v = c.mix;
      if (!l.Option("mix", 1, 16, v)) return false;
      if (l.Count() != 4) return l.Fail("fill takes L T R B");
      if (!l.Rect(0, c.rect)) return false;
      c.mix = static_cast<ULONG>(v);
      break;
    case Verb::Path: {
      if (l.Count() == 0) return l.Fail("path needs fill, stroke or strokefill");
      std::string op = l.Arg(0).text;
      c.op = op == "fill" ? PathOp::Fill : op == "stroke" ? PathOp::Stroke : PathOp::StrokeAndFill;
      if (op != "fill" && op != "stroke" && op != "strokefill") return l.Fail("unknown path operation '" + op + "'");
      c.close = l.Word("close");
      if (l.Word("winding")) c.fillMode = FP_WINDINGMODE;
      if (!l.Option("width", 0, 4096, v)) return false;
      c.width = static_cast<ULONG>(v);
      if (l.Count() < 2 || l.Count() - 1 > kMaxPathPoints) return l.Fail("path takes 1 to 4096 points X,Y");
      for (std::size_t i = 1; i < l.Count(); ++i) {
        const std::string& p = l.Arg(i).text;
        std::size_t comma = p.find(',');
        auto x = comma == std::string::npos ? std::nullopt : Number(p.substr(0, comma), -kMaxCoordinate, kMaxCoordinate);
        auto y = comma == std::string::npos ? std::nullopt : Number(p.substr(comma + 1), -kMaxCoordinate, kMaxCoordinate);
        if (!x || !y) return l.Fail("'" + p + "' is not a point X,Y");
        c.points.push_back(POINTL{static_cast<LONG>(*x), static_cast<LONG>(*y)});
      }
      break;
    }
    case Verb::Blt:
      v = c.rop3;
      if (!l.Option("rop", 0, 255, v)) return false;
      if (l.Count() != 4) return l.Fail("blt takes L T R B");
      if (!l.Rect(0, c.rect)) return false;
      c.rop3 = static_cast<BYTE>(v);
      break;
    case Verb::Stretch: {
      if (l.Word("halftone")) c.stretchMode = 4;
      std::int64_t w = 0, h = 0;
      if (l.Count() != 6) return l.Fail("stretch takes L T R B SW SH");
      if (!l.Rect(0, c.rect) || !l.Num(4, 1, kMaxSourceSide, w) || !l.Num(5, 1, kMaxSourceSide, h)) return false;
      c.source = SIZEL{static_cast<LONG>(w), static_cast<LONG>(h)};
      break;
    }
    case Verb::Text: {
      POINTL o{};
      if (l.Count() != 4) return l.Fail("text takes X Y SIZE \"TEXT\"");
      if (!l.Coord(0, o.x) || !l.Coord(1, o.y) || !l.Num(2, 2, kMaxTextSize, v)) return false;
      c.points.push_back(o);
      c.size = static_cast<LONG>(v);
      c.text = FromUtf8(l.Arg(3).text).substr(0, kMaxTextChars);
      break;
    }
  }
  return l.Done();
}

}  // namespace

bool ParseScript(std::string_view text, Script& out, std::string& error) {
  out.commands.clear();
  bool inPage = false;
  int lineNo = 0;
  std::size_t pos = 0;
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
                   c.verb == Verb::Stretch || c.verb == Verb::Text;
    if (drawing && !inPage) return fail(tokens[0].text + " outside a page");
    if ((c.verb == Verb::Job || c.verb == Verb::Devmode) && inPage) return fail(tokens[0].text + " after the first page");
    if (c.verb == Verb::Page) inPage = true;
    out.commands.push_back(std::move(c));
  }
  return true;
}

}  // namespace plat::player
