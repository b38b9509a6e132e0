// Single ini values through the profile functions.
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "platform/memory.h"
#include "platform/profile/profile.h"

namespace {

constexpr std::size_t kSafeChars = kIniSectionChars + 1;

// The section name with brackets turned into commas, in a block of 261
// characters from the global allocator; null for a null or too long name.
WCHAR* SafeSection(const WCHAR* section) {
  if (section == nullptr) return nullptr;
  std::u16string_view name = kvdl_text::Bounded(section, kSafeChars);
  if (name.size() > static_cast<std::size_t>(kIniSectionChars)) return nullptr;
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, kSafeChars * sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  kvdl_text::PutText(copy, kSafeChars, name);
  return IniSanitizeSectionName(copy);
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
  if (!IniIsDrivePath(file)) return static_cast<UINT>(defaultValue);
  WCHAR* safe = SafeSection(section);
  if (safe == nullptr) return static_cast<UINT>(defaultValue);
  UINT value = GetPrivateProfileIntW(safe, key, defaultValue, file);
  GlobalFree(safe);
  return value;
}

DWORD IniGetString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buf, DWORD size,
                   const WCHAR* file) {
  if (buf == nullptr || size == 0) return 0;
  WCHAR* safe = IniIsDrivePath(file) ? SafeSection(section) : nullptr;
  if (safe == nullptr) {
    std::u16string_view def = kvdl_text::Bounded(defaultValue, size - 1);
    kvdl_text::PutText(buf, size, def);
    return static_cast<DWORD>(def.size());
  }
  DWORD n = GetPrivateProfileStringW(safe, key, defaultValue, buf, size, file);
  GlobalFree(safe);
  return n;
}

BOOL IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  if (!IniIsDrivePath(file)) return FALSE;
  WCHAR* safe = SafeSection(section);
  if (safe == nullptr) return FALSE;
  BOOL ok = WritePrivateProfileStringW(safe, key, value, file);
  GlobalFree(safe);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  return ok;
}
