// Short (8.3) names and their aliases (see short_names.h).
#include "platform/text/short_names.h"

#include "platform/text/text.h"

namespace plat {
namespace {

bool ShortChar(char16_t c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  // The dot is in this set, so a second dot fails a name: in "a.b.c" IsShortName takes "b.c" as
  // the extension and meets the dot there.
  return std::u16string_view(u"\"*+,/:;<=>?[\\]|.").find(c) == std::u16string_view::npos;
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; }

// The characters an alias keeps of a part: blanks and dots dropped, other
// unusable characters as '_', letters in upper case.
std::u16string Usable(std::u16string_view part, std::size_t keep) {
  std::u16string out;
  for (char16_t c : part) {
    // The limit counts characters kept, not read, so skipped blanks use none of it: "My Long File"
    // with keep 6 gives "MYLONG".
    if (out.size() == keep) break;
    if (c == u' ' || c == u'.') continue;
    out += ShortChar(c) ? Upper(c) : u'_';
  }
  return out;
}

// The alias's six characters and extension.
std::u16string AliasKey(std::u16string_view name, std::u16string* ext) {
  const std::size_t dot = name.rfind(u'.');
  // A dot in first place starts no extension: ".profile" is all base and gives the key "PROFIL".
  const bool hasExt = dot != std::u16string_view::npos && dot > 0;
  *ext = hasExt ? Usable(name.substr(dot + 1), 3) : std::u16string();
  std::u16string base = Usable(hasExt ? name.substr(0, dot) : name, 6);
  // A base of only blanks and dots would leave nothing before the "~", so " .txt" becomes
  // "_~1.TXT".
  return base.empty() ? u"_" : base;
}

bool LessI(std::u16string_view a, std::u16string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

bool IsShortName(std::u16string_view name) {
  const std::size_t dot = name.find(u'.');
  const std::u16string_view base = name.substr(0, dot);
  const std::u16string_view ext = dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::u16string_view::npos && ext.empty()) return false;
  for (char16_t c : base) {
    if (!ShortChar(c)) return false;
  }
  for (char16_t c : ext) {
    if (!ShortChar(c)) return false;
  }
  return true;
}

std::u16string ShortAlias(std::u16string_view name, const std::vector<std::u16string>& folderNames) {
  if (IsShortName(name)) return std::u16string(name);
  std::u16string ext;
  const std::u16string key = AliasKey(name, &ext);
  std::size_t number = 1;
  for (const std::u16string& other : folderNames) {
    // folderNames must be the whole folder, since a missing earlier name lowers the number. With
    // "Program Files" and "ProgramData", both keyed "PROGRA", the blank sorts before "D", so they
    // get ~1 and ~2.
    if (WEqualI(other, name) || IsShortName(other) || !LessI(other, name)) continue;
    std::u16string otherExt;
    if (AliasKey(other, &otherExt) == key && otherExt == ext) ++number;
  }
  const std::u16string tail = u"~" + FromUtf8(std::to_string(number));
  // The key gives way so that key and tail fit in eight characters: "~12" leaves five, as in
  // "PROGR~12". The cap of 7 keeps at least one key character and stops the unsigned subtraction
  // from wrapping.
  std::u16string alias = key.substr(0, 8 - std::min<std::size_t>(tail.size(), 7)) + tail;
  if (!ext.empty()) alias += u"." + ext;
  return alias;
}

}  // namespace plat
