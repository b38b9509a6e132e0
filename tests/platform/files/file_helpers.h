// Small helpers of the file tests: whole-file reads and writes through the
// Windows calls, and a last-error sentinel.
#pragma once
#include <string>

#include "platform/win32.h"

namespace filetest {

// A last-error value no call sets, to see that a call set one.
inline constexpr DWORD kSentinel = 0xDEADu;

inline HANDLE Open(const char16_t* path, DWORD access, DWORD disposition, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(path, access, FILE_SHARE_READ, nullptr, disposition, attributes, nullptr);
}

// Writes bytes to a new or replaced file; false when any call fails.
inline bool Put(const char16_t* path, const std::string& bytes) {
  HANDLE h = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  return CloseHandle(h) && ok;
}

// The whole content of a file, or "<error N>".
inline std::string Get(const char16_t* path) {
  HANDLE h = Open(path, GENERIC_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return "<error " + std::to_string(GetLastError()) + ">";
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(h);
  return out;
}

}  // namespace filetest
