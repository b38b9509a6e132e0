#include "platform/profile/ini_document.h"

#include "platform/text/text.h"

namespace plat {

namespace {

// A NUL in the file counts as a blank: a line holding only NULs is blank, and
// no key or section name starts or ends with one.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0;
}

IniLine ParseLine(std::u16string_view raw) {
  IniLine line;
  std::u16string_view t = IniTrim(raw);
  if (t.empty() || t[0] == u';') {
    line.key.assign(raw);
    return line;
  }
  line.kind = IniLine::Kind::kKey;
  std::size_t eq = t.find(u'=');
  if (eq == std::u16string_view::npos) {
    line.key.assign(t);
  } else {
    line.key.assign(IniTrim(t.substr(0, eq)));
    line.value.assign(IniTrim(t.substr(eq + 1)));
    line.hasValue = true;
  }
  return line;
}

}  // namespace

namespace {

// WFold with its ASCII rule inline: the names read are mostly ASCII, and
// below 0x80 WFold changes only the small letters.
char16_t FoldUnit(char16_t c) {
  if (c >= 0x80) return WFold(c);
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

void FoldInto(std::u16string_view s, std::u16string& out) {
  out.assign(s);
  for (auto& c : out) c = FoldUnit(c);
}

// The folded form of a name looked up, in a buffer of the thread: a lookup
// allocates nothing once the buffer has grown to the names read.
const std::u16string& LookupKey(std::u16string_view s) {
  thread_local std::u16string folded;
  FoldInto(s, folded);
  return folded;
}

}  // namespace

std::u16string IniFold(std::u16string_view s) {
  std::u16string out;
  FoldInto(s, out);
  return out;
}

std::u16string_view IniTrim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

const IniLine* IniSection::Find(std::u16string_view key) const {
  auto it = index.find(LookupKey(key));
  return it == index.end() ? nullptr : &lines[it->second];
}

void IniSection::Reindex() {
  index.clear();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == IniLine::Kind::kKey) index.emplace(IniFold(lines[i].key), i);
}

const IniSection* IniDocument::Find(std::u16string_view name) const {
  auto it = index.find(LookupKey(name));
  return it == index.end() ? nullptr : &sections[it->second];
}

IniSection* IniDocument::Find(std::u16string_view name) {
  auto it = index.find(LookupKey(name));
  return it == index.end() ? nullptr : &sections[it->second];
}

void IniDocument::Reindex() {
  index.clear();
  for (std::size_t i = 0; i < sections.size(); ++i) index.emplace(IniFold(sections[i].name), i);
}

IniDocument IniParse(std::string_view bytes, UINT codePage) {
  IniDocument doc;
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    doc.utf16 = true;
    text.reserve((bytes.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  } else {
    text = Widen(bytes, codePage);
  }

  IniSection* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // CR, LF and CR LF each end a line.
    std::size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view raw(text.data() + pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;

    std::u16string_view t = IniTrim(raw);
    if (!t.empty() && t[0] == u'[') {
      // "[name]": the name runs to the last "]" (or the line's end) and is trimmed.
      std::u16string_view inner = t.substr(1);
      std::size_t close = inner.rfind(u']');
      if (close != std::u16string_view::npos) inner = inner.substr(0, close);
      doc.sections.push_back(IniSection{std::u16string(IniTrim(inner)), {}, {}});
      current = &doc.sections.back();
      continue;
    }
    (current ? current->lines : doc.preamble).push_back(ParseLine(raw));
  }
  for (auto& s : doc.sections) s.Reindex();
  doc.Reindex();
  return doc;
}

namespace {

void AppendLine(std::u16string& out, const IniLine& line) {
  if (line.kind == IniLine::Kind::kOther) {
    out += line.key;
  } else {
    out += line.key;
    if (line.hasValue) {
      out += u'=';
      out += line.value;
    }
  }
  out += u"\r\n";
}

}  // namespace

std::string IniSerialise(const IniDocument& doc, UINT codePage) {
  std::u16string text;
  for (const auto& l : doc.preamble) AppendLine(text, l);
  for (const auto& s : doc.sections) {
    text += u'[';
    text += s.name;
    text += u"]\r\n";
    for (const auto& l : s.lines) AppendLine(text, l);
  }
  if (!doc.utf16) return Narrow(text, codePage);
  std::string out;
  out.reserve(2 + text.size() * 2);
  out += "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

}  // namespace plat
