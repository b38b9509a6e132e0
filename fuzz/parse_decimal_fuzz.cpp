// The numeric edits' decimal parser against a reference parser written
// apart from it, over arbitrary texts: byte 0 picks the divisor and the
// decimal mark, the rest is the text in UTF-16 units. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code64/ui64/sheet/edit_controls.h"

namespace {

// The same rules read off the text as strings: the digits of the integer
// run and of the allowed decimals joined, padded with zeros, and compared
// with the 32-bit limit as a text of digits.
std::int32_t Reference(const std::u16string& text, std::int32_t divisor, char16_t mark) {
  int decimals = 0;
  for (std::int32_t d = divisor; d > 1; d /= 10) ++decimals;
  std::size_t first = text.find_first_of(u"0123456789");
  if (first == std::u16string::npos) return 0;
  const bool negative = text.substr(0, first).find(u'-') != std::u16string::npos;
  std::size_t end = text.find_first_not_of(u"0123456789", first);
  if (end == std::u16string::npos) end = text.size();
  std::string digits(text.begin() + static_cast<std::ptrdiff_t>(first), text.begin() + static_cast<std::ptrdiff_t>(end));
  std::string fraction;
  if (end < text.size() && text[end] == mark) {
    for (std::size_t i = end + 1; i < text.size() && fraction.size() < static_cast<std::size_t>(decimals); ++i) {
      if (text[i] < u'0' || text[i] > u'9') break;
      fraction.push_back(static_cast<char>(text[i]));
    }
  }
  fraction.resize(static_cast<std::size_t>(decimals), '0');
  std::string all = digits + fraction;
  all.erase(0, all.find_first_not_of('0'));
  if (all.size() > 10 || (all.size() == 10 && all > "2147483647")) return 0;
  const long long value = all.empty() ? 0 : std::atoll(all.c_str());
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr std::int32_t kDivisors[] = {0, 1, 10, 100, 1000, 10000, 7, -10};
  const std::int32_t divisor = kDivisors[data[0] & 7];
  const char16_t mark = (data[0] & 8) != 0 ? u',' : u'.';
  ++data;
  --size;
  // Texts stop at their first NUL, as the edit's text does.
  std::vector<WCHAR> units(size / 2 + 1, 0);
  std::memcpy(units.data(), data, (size / 2) * 2);
  const std::u16string text(units.data());
  if (CtlParseDecimalMark(units.data(), divisor, mark) != Reference(text, divisor, mark)) std::abort();
  return 0;
}
