#include "job_store.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32.h"

namespace jcstore {
namespace {

std::u16string ValueName(const char* prefix, std::uint32_t attribute) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%u", prefix, attribute);
  return plat::Widen(buf);
}

std::u16string PrinterKey(const std::u16string& printer) {
  std::u16string key = std::u16string(kStoreKey) + u"\\" + printer;
  for (std::size_t i = std::u16string_view(kStoreKey).size() + 1; i < key.size(); ++i)
    if (key[i] == u'\\') key[i] = u',';
  return key;
}

}  // namespace

bool IsKnownAttribute(std::uint32_t attribute) {
  return (attribute >= 1 && attribute <= 11) || (attribute >= 256 && attribute <= 258);
}

bool Read(const std::u16string& printer, std::uint32_t attribute, Stored& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, PrinterKey(printer).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  std::u16string name = ValueName("Attr", attribute);
  DWORD type = 0, size = 0;
  bool ok = false;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<BYTE> data(size + sizeof(WCHAR), 0);
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      out.type = type;
      if (type == REG_SZ) {
        out.text = std::u16string(reinterpret_cast<const WCHAR*>(data.data()));
        ok = true;
      } else if (type == REG_DWORD && size == sizeof(DWORD)) {
        std::memcpy(&out.number, data.data(), sizeof(DWORD));
        ok = true;
      }
    }
  }
  RegCloseKey(key);
  return ok;
}

namespace {

DWORD Write(const std::u16string& printer, std::uint32_t attribute, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, PrinterKey(printer).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  std::u16string name = ValueName("Attr", attribute);
  if (data == nullptr) {
    rc = RegDeleteValueW(key, name.c_str());
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  } else {
    rc = RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  }
  RegCloseKey(key);
  return static_cast<DWORD>(rc);
}

}  // namespace

DWORD WriteText(const std::u16string& printer, std::uint32_t attribute, std::u16string_view text) {
  if (text.empty()) return Write(printer, attribute, REG_SZ, nullptr, 0);
  std::u16string value(text);
  return Write(printer, attribute, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
}

DWORD WriteNumber(const std::u16string& printer, std::uint32_t attribute, DWORD number) {
  return Write(printer, attribute, REG_DWORD, &number, sizeof number);
}

DWORD ReadProperty(std::uint32_t attribute) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kStoreKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0, value = 0, size = sizeof value;
  std::u16string name = ValueName("Property", attribute);
  LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 0;
}

}  // namespace jcstore
