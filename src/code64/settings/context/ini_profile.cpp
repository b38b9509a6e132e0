// Single ini values through the profile functions.
#include "code64/settings/context/ini_access.h"

#include <new>

#include "code64/settings/context/path_text.h"
#include "platform/lasterror.h"
#include "platform/profile/profile.h"

namespace {

constexpr std::size_t kSafeChars = kIniSectionChars + 1;

// The section name with brackets turned into commas, written into safe;
// false for a null or too long name. Worst case: kIniSectionChars
// characters and the terminating zero.
using SafeName = WCHAR[kSafeChars];
bool SafeSection(const WCHAR* section, SafeName& safe) {
  if (section == nullptr) return false;
  std::u16string_view name = kvdl_text::Bounded(section, kSafeChars);
  if (name.size() > static_cast<std::size_t>(kIniSectionChars)) return false;
  kvdl_text::PutText(safe, kSafeChars, name);
  IniSanitizeSectionName(safe);
  return true;
}

// The profile calls answer running out of memory as Windows' do, with a
// failure value and ERROR_NOT_ENOUGH_MEMORY; this library's code runs out of
// memory as an exception, which its exports' guards answer. A failed read
// must not pass for an absent key (the default) or an empty value.
void ThrowIfOutOfMemory(bool failed) {
  if (failed && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) throw std::bad_alloc();
}

}  // namespace

WCHAR* IniSanitizeSectionName(WCHAR* text) {
  if (text == nullptr) return nullptr;
  for (WCHAR* p = text; *p != 0; ++p)
    if (*p == u'[' || *p == u']') *p = u',';
  return text;
}

bool IniIsDrivePath(const WCHAR* path) {
  if (path == nullptr) return false;
  WCHAR c = path[0];
  return ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) && path[1] == u':';
}

UINT IniGetInt(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* file) {
  SafeName safe;
  if (!IniIsDrivePath(file) || !SafeSection(section, safe)) return static_cast<UINT>(defaultValue);
  SetLastError(ERROR_SUCCESS);
  const UINT value = GetPrivateProfileIntW(safe, key, defaultValue, file);
  ThrowIfOutOfMemory(value == static_cast<UINT>(defaultValue));
  return value;
}

DWORD IniGetString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buf, DWORD size,
                   const WCHAR* file) {
  if (buf == nullptr || size == 0) return 0;
  SafeName safe;
  if (!IniIsDrivePath(file) || !SafeSection(section, safe)) {
    std::u16string_view def = kvdl_text::Bounded(defaultValue, size - 1);
    kvdl_text::PutText(buf, size, def);
    return static_cast<DWORD>(def.size());
  }
  SetLastError(ERROR_SUCCESS);
  const DWORD chars = GetPrivateProfileStringW(safe, key, defaultValue, buf, size, file);
  ThrowIfOutOfMemory(chars == 0);
  return chars;
}

BOOL IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  SafeName safe;
  if (!IniIsDrivePath(file) || !SafeSection(section, safe)) return FALSE;
  BOOL ok = WritePrivateProfileStringW(safe, key, value, file);
  ThrowIfOutOfMemory(!ok);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  return ok;
}
