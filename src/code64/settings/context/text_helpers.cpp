// ANSI <-> UTF-16 copies that always terminate inside their destination.
#include "code64/settings/context/text_helpers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text/text.h"

void StrAnsiToWideN(WCHAR* dst, std::size_t dstCap, const char* src, std::size_t srcMax) {
  if (dst == nullptr || dstCap == 0) return;
  dst[0] = 0;
  if (src == nullptr) return;
  std::u16string wide = plat::Widen(std::string_view(src, strnlen(src, srcMax)));
  std::size_t n = std::min(wide.size(), dstCap - 1);
  // Do not leave half of a surrogate pair at the end.
  if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  std::memcpy(dst, wide.data(), n * sizeof(WCHAR));
  dst[n] = 0;
}

void StrWideToAnsiN(char* dst, std::size_t dstCap, const WCHAR* src, std::size_t srcMax) {
  if (dst == nullptr || dstCap == 0) return;
  std::memset(dst, 0, dstCap);
  if (src == nullptr) return;
  std::size_t len = 0;
  while (len < srcMax && src[len] != 0) ++len;
  std::string narrow = plat::Narrow(std::u16string_view(src, len));
  // Cut at a character boundary: a lead byte takes its trail byte along.
  std::size_t n = plat::AnsiCutPoint(narrow, dstCap - 1);
  std::memcpy(dst, narrow.data(), n);
}

WCHAR* StrAnsiToWide(WCHAR* dst, const char* src, int len) {
  if (dst == nullptr || src == nullptr) return dst;
  std::size_t cap = len < 1 ? std::strlen(src) + 1 : static_cast<std::size_t>(len);
  StrAnsiToWideN(dst, cap, src, std::strlen(src));
  return dst;
}

char* StrWideToAnsi(char* dst, const WCHAR* src, int len) {
  if (dst == nullptr || src == nullptr) return dst;
  std::size_t srcLen = plat::WLen(src);
  // A double-byte code page may need two bytes per character.
  std::size_t cap = len <= 0 ? plat::Narrow(std::u16string_view(src, srcLen)).size() + 1 : static_cast<std::size_t>(len);
  StrWideToAnsiN(dst, cap, src, srcLen);
  return dst;
}
