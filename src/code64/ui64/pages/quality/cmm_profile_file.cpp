// The header check of a colour profile chosen for the user's list.
#include <cstring>

#include "code64/ui64/pages/quality/cmm_profile.h"
#include "code64/ui64/pages/quality/cmm_signatures.h"

int CmmCheckProfileFile(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return 0;
  // The UTF-16 path as the user chose it: no conversion can make it name
  // another file.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // One read of the header; what a short file lacks stays 0.
  char header[kCmmHeaderBytes] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(file, header, static_cast<DWORD>(kCmmHeaderBytes), &read, nullptr);
  CloseHandle(file);
  if (!ok) return 0;
  for (const CmmHeaderField& field : kCmmHeaderFields) {
    if (std::memcmp(header + field.offset, field.bytes, sizeof field.bytes) != 0) return 0;
  }
  return 1;
}
