// Files a package stand-in keeps beside its own DLL: its test settings
// (NAME.ini) and its call log (NAME.log), so a copy under another name keeps
// files of its own.
#pragma once
#include <string>

#include "platform/win32.h"

namespace package {

// The module's path with its extension replaced by ext (".ini"); empty when
// the module has no usable path.
inline std::u16string BesideModule(HMODULE module, const char16_t* ext) {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::u16string p(path, n);
  std::size_t dot = p.rfind(u'.');
  std::size_t slash = p.rfind(u'\\');
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) p.resize(dot);
  return p + ext;
}

// Appends one line (CR LF added) to a text file; failures are ignored, a log
// never stops the work it records.
inline void AppendLine(const std::u16string& file, const std::string& line) {
  if (file.empty()) return;
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  SetFilePointer(h, 0, nullptr, FILE_END);
  std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
}

}  // namespace package
