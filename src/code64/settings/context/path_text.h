// Small bounded text helpers shared by the path, ini and printer wrappers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/machine.h"
#include "platform/types.h"

namespace kvdl_text {

// Copies s with its terminator when it fits cap characters; otherwise leaves
// an empty text (when cap > 0) and answers false. A result never gets cut.
inline bool PutText(WCHAR* dst, std::size_t cap, std::u16string_view s) {
  if (dst == nullptr || cap == 0) return false;
  if (s.size() >= cap) {
    dst[0] = 0;
    return false;
  }
  s.copy(dst, s.size());
  dst[s.size()] = 0;
  return true;
}

// The text of a buffer of cap characters, up to its terminator or its end.
inline std::u16string_view Bounded(const WCHAR* s, std::size_t cap) {
  if (s == nullptr) return {};
  std::size_t n = 0;
  while (n < cap && s[n] != 0) ++n;
  return {s, n};
}

// ASCII case folding (the macros and extensions compared here are ASCII).
inline WCHAR FoldAscii(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }

inline bool StartsWithI(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (FoldAscii(s[i]) != FoldAscii(prefix[i])) return false;
  return true;
}

inline bool EqualI(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && StartsWithI(a, b);
}

// A path result for a caller's buffer of size characters: its length, or 0
// with an empty text (when there is room for one) for an empty or too long
// result.
inline int PutPathResult(WCHAR* buf, int size, std::u16string_view s) {
  if (buf == nullptr || size <= 0) return 0;
  if (s.empty()) {
    buf[0] = 0;
    return 0;
  }
  return PutText(buf, static_cast<std::size_t>(size), s) ? static_cast<int>(s.size()) : 0;
}

// The system and Windows directories without a trailing backslash; empty
// when they cannot be had (260 characters with the terminator at most).
inline std::u16string SystemDirText() {
  WCHAR buf[260] = {};
  UINT n = GetSystemDirectoryW(buf, 260);
  return n > 0 && n < 260 ? std::u16string(buf, n) : std::u16string();
}
inline std::u16string WindowsDirText() {
  WCHAR buf[260] = {};
  UINT n = GetWindowsDirectoryW(buf, 260);
  return n > 0 && n < 260 ? std::u16string(buf, n) : std::u16string();
}

}  // namespace kvdl_text
