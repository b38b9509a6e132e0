// The bounded placeholder formatter of the UI's resource texts.
#include "code64/ui64/sheet/message_format.h"

namespace {

// Appends to a buffer that keeps one unit for the terminator.
struct Out {
  WCHAR* buffer;
  std::size_t room;  // units that may still be written before the terminator
  std::size_t length = 0;

  void Put(WCHAR c) {
    if (length < room) buffer[length++] = c;
  }
  void Put(const WCHAR* text) {
    for (; *text != 0 && length < room; ++text) buffer[length++] = *text;
  }
  // A decimal number; -2147483648 has 11 characters.
  void PutNumber(std::int64_t value) {
    WCHAR digits[24];
    int n = 0;
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
      digits[n++] = static_cast<WCHAR>(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) Put(u'-');
    while (n > 0) Put(digits[--n]);
  }
};

}  // namespace

std::size_t DlgFormatText(WCHAR* out, std::size_t capacity, const WCHAR* format, const FormatArgs& args) {
  if (out == nullptr || capacity == 0) return 0;
  Out o{out, capacity - 1};
  const bool numbers = args.kind == FormatArgKind::Numbers && args.numbers != nullptr;
  const std::size_t numberCount = numbers ? args.count : 0;
  std::size_t nextNumber = 0;
  const WCHAR* text = args.kind == FormatArgKind::Text ? args.text : nullptr;
  for (const WCHAR* p = format; p != nullptr && *p != 0 && o.length < o.room; ++p) {
    if (*p != u'%') {
      o.Put(*p);
      continue;
    }
    // The conversion after the percent sign: its length and what it takes.
    const WCHAR c = p[1];
    if (c == u'%') {
      o.Put(u'%');
      ++p;
    } else if (c == u'd' || c == u'u' || (c == u'l' && p[2] == u'd')) {
      if (nextNumber < numberCount) {
        const std::int32_t value = args.numbers[nextNumber];
        o.PutNumber(c == u'u' ? static_cast<std::int64_t>(static_cast<std::uint32_t>(value)) : value);
      } else if (args.keepMissing) {
        o.Put(u'%');
        o.Put(c);
        if (c == u'l') o.Put(u'd');
      }
      ++nextNumber;
      p += c == u'l' ? 2 : 1;
    } else if (c == u's') {
      if (text != nullptr) {
        o.Put(text);
      } else if (args.keepMissing) {
        o.Put(u"%s");
      }
      text = nullptr;
      ++p;
    } else {
      o.Put(u'%');
    }
  }
  out[o.length] = 0;
  return o.length;
}
