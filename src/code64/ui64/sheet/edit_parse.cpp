// The decimal parser of the numeric edits.
#include "code64/settings/context/languages.h"
#include "code64/ui64/sheet/edit_controls.h"

namespace {

constexpr std::int64_t kParseLimit = 2147483647;

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Appends one digit; a value past the 32-bit limit stays just past it, so
// a long run can never wrap the 64-bit sum.
std::int64_t AddDigit(std::int64_t value, WCHAR digit) {
  if (value > kParseLimit) return value;
  return value * 10 + (digit - u'0');
}

}  // namespace

std::int32_t CtlParseDecimalMark(const WCHAR* text, std::int32_t divisor, WCHAR mark) {
  if (text == nullptr) return 0;
  int decimals = 0;
  for (std::int32_t d = divisor; d > 1; d /= 10) ++decimals;
  bool negative = false;
  const WCHAR* p = text;
  while (*p != 0 && !IsDigit(*p)) {
    if (*p == u'-') negative = true;
    ++p;
  }
  if (*p == 0) return 0;
  // The integer run, then up to the divisor's decimals after the mark.
  std::int64_t value = 0;
  while (IsDigit(*p)) value = AddDigit(value, *p++);
  int given = 0;
  if (*p == mark) {
    ++p;
    while (given < decimals && IsDigit(*p)) {
      value = AddDigit(value, *p++);
      ++given;
    }
  }
  for (; given < decimals; ++given) value = value > kParseLimit ? value : value * 10;
  if (value > kParseLimit) return 0;
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t CtlParseDecimal(const WCHAR* text, std::int32_t divisor, SettingsContext* ctx) {
  const WCHAR mark = ctx != nullptr && ResIsDecimalCommaLanguage(ctx) != 0 ? u',' : u'.';
  return CtlParseDecimalMark(text, divisor, mark);
}
