// Strings the driver hands to printf-style formatting. The driver's code
// knows which string ids it formats; the descriptions declare them once, in
// any language-neutral place, with
//   FORMATS <id>|<first>-<last> ...
// and every string of those ids, in every language, may hold only the
// conversions %d and %ld and the escape %%. Anything else (%s, %x, %5d, a
// lone % at the end) is refused, since a translated text with a conversion
// the code does not pass would read arguments that are not there.
#include "rct_lex.h"

namespace kvdlrc {
namespace {

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return out;
}

// The first conversion that is not %d, %ld or %%, or empty.
std::u16string BadConversion(const std::u16string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'%') continue;
    std::u16string rest = s.substr(i, 3);
    if (rest.compare(0, 2, u"%%") == 0 || rest.compare(0, 2, u"%d") == 0) {
      ++i;
    } else if (rest == u"%ld") {
      i += 2;
    } else {
      return rest.substr(0, rest.size() > 1 && rest[1] == u'l' ? 3 : 2);
    }
  }
  return {};
}

}  // namespace

bool ParseFormats(Reader& r, const std::vector<Token>& t, ResourceSet& set) {
  if (t.size() < 2) return r.Error("FORMATS takes string ids or ranges first-last");
  for (std::size_t k = 1; k < t.size(); ++k) {
    const std::string& w = t[k].word;
    std::size_t dash = w.find('-');
    unsigned long first, last;
    bool ok = !t[k].quoted && (dash == std::string::npos
                                   ? ParseNumber(w, 0xFFFF, first) && (last = first, true)
                                   : ParseNumber(w.substr(0, dash), 0xFFFF, first) &&
                                         ParseNumber(w.substr(dash + 1), 0xFFFF, last));
    if (!ok || last < first) return r.Error("bad string id or range '" + w + "'");
    for (unsigned long id = first; id <= last; ++id) set.formats.insert(static_cast<std::uint16_t>(id));
  }
  return true;
}

bool LintFormats(const ResourceSet& set) {
  bool ok = true;
  for (const auto& [key, text] : set.strings) {
    if (!set.formats.count(key.second)) continue;
    std::u16string bad = BadConversion(text);
    if (bad.empty()) continue;
    auto where = set.stringWhere.find(key);
    std::fprintf(stderr, "%s: error: string %u is a printf format and may hold only %%d, %%ld and %%%%, not %s\n",
                 where == set.stringWhere.end() ? "kvdlrc" : where->second.c_str(), key.second,
                 Narrow(bad).c_str());
    ok = false;
  }
  return ok;
}

}  // namespace kvdlrc
