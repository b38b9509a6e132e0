/*
 * Stores the job attributes of each printer in the calling user's registry hive, with one subkey
 * per printer and one numbered value per attribute. Ordinary attributes are kept as plain text or
 * numbers, while secret ones pass through the Windows data protection calls and are stored as
 * binary blobs. Reading reverses this and hands a secret back as text, so callers need not know
 * how it was kept. Properties are separate: they are read from the machine hive and are not tied
 * to a printer. Every call opens and closes its own key, so no state is held between calls.
 */
#include "job_store.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace jcstore {
namespace {

// The longest prefix used here has 15 characters; with ten digits and the terminator that is 26,
// within the 32 of buf.
std::u16string ValueName(const char* prefix, std::uint32_t attribute) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%u", prefix, attribute);
  return plat::Widen(buf);
}

std::u16string PrinterKey(const std::u16string& printer) {
  std::u16string key = std::u16string(kStoreKey) + u"\\" + printer;
  // Starts behind the root key, so only the printer name changes: "\\srv\p1" becomes ",,srv,p1". A
  // backslash left in the name would create nested subkeys.
  for (std::size_t i = std::u16string_view(kStoreKey).size() + 1; i < key.size(); ++i)
    if (key[i] == u'\\') key[i] = u',';
  return key;
}

// The entropy of a protected attribute: a value copied under another
// attribute's name does not unprotect there.
std::string Entropy(std::uint32_t attribute) {
  // Sealing and unsealing must build the same string; changing this format makes the secrets
  // already stored unreadable.
  char buf[32];
  std::snprintf(buf, sizeof buf, "JobControl.Attr%u", attribute);
  return buf;
}

// Unprotects a stored secret into its text (UTF-16LE, no terminator); false
// when it does not unprotect for this user or is not whole characters.
bool UnprotectText(std::uint32_t attribute, std::vector<BYTE>& data, DWORD size, std::u16string& text) {
  std::string entropy = Entropy(attribute);
  DATA_BLOB in{size, data.data()};
  DATA_BLOB ent{static_cast<DWORD>(entropy.size()), reinterpret_cast<BYTE*>(entropy.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, &ent, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  bool ok = out.cbData % sizeof(WCHAR) == 0;
  text.clear();
  // An odd byte count skips the loop, which keeps the i + 1 access inside the blob.
  for (DWORD i = 0; ok && i < out.cbData; i += 2) {
    auto c = static_cast<WCHAR>(out.pbData[i] | out.pbData[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  // The output buffer holds the secret in the clear, so it is wiped before it is freed.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return ok && !text.empty();
}

}  // namespace

// The reading and writing functions here don't check this themselves; the job interface asks
// first.
bool IsKnownAttribute(std::uint32_t attribute) {
  return (attribute >= 1 && attribute <= 11) || (attribute >= 256 && attribute <= 258);
}

bool IsSecretAttribute(std::uint32_t attribute) {
  return attribute == 3 || (attribute >= 8 && attribute <= 11);
}

// The contents of out count only when the result is true, since type and text may already have
// changed on a failure.
bool Read(const std::u16string& printer, std::uint32_t attribute, Stored& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, PrinterKey(printer).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  std::u16string name = ValueName("Attr", attribute);
  DWORD type = 0, size = 0;
  bool ok = false;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // The extra zeroed character also keeps the buffer from being empty when the value has no
    // data.
    std::vector<BYTE> data(size + sizeof(WCHAR), 0);
    // A value that grew since the size query fails here and reads as absent.
    bool got = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    if (got && IsSecretAttribute(attribute)) {
      // Only a protected value counts; text in the clear is not trusted.
      ok = type == REG_BINARY && UnprotectText(attribute, data, size, out.text);
      // Reported as text, not as the stored binary type, so callers handle it like an ordinary
      // text.
      if (ok) out.type = REG_SZ;
      SecureZeroMemory(data.data(), data.size());
    } else if (got) {
      out.type = type;
      if (type == REG_SZ) {
        // Up to the terminator or the end of the data, whichever comes first
        // (the stored size may be odd or lack a terminator).
        out.text.clear();
        // An odd last byte is left out: with 5 bytes, i takes 0 and 2 only.
        for (DWORD i = 0; i + 1 < size; i += 2) {
          auto c = static_cast<WCHAR>(data[i] | data[i + 1] << 8);
          if (c == 0) break;
          out.text.push_back(c);
        }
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

// Null data means delete, and deleting a value that does not exist counts as success. The
// printer's key is created if needed, even for a delete.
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

namespace {

// Seals a secret's text (UTF-16LE, no terminator) for the calling user and
// stores the blob.
DWORD WriteProtected(const std::u16string& printer, std::uint32_t attribute, std::u16string_view text) {
  std::vector<BYTE> plain;
  // Reserving the full size avoids regrowth, which would leave copies of the secret in freed
  // memory.
  plain.reserve(text.size() * sizeof(WCHAR));
  for (WCHAR c : text) {
    plain.push_back(static_cast<BYTE>(c & 0xFF));
    plain.push_back(static_cast<BYTE>(c >> 8));
  }
  std::string entropy = Entropy(attribute);
  std::u16string description = ValueName("JobControl.Attr", attribute);
  DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
  DATA_BLOB ent{static_cast<DWORD>(entropy.size()), reinterpret_cast<BYTE*>(entropy.data())};
  DATA_BLOB out{};
  BOOL sealed = CryptProtectData(&in, description.c_str(), &ent, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  // Fetched right after the call, before a later one can replace it.
  DWORD error = sealed ? 0 : GetLastError();
  SecureZeroMemory(plain.data(), plain.size());
  // A failure without an error code still gets a nonzero answer, because 0 would read as success.
  if (!sealed) return error != 0 ? error : static_cast<DWORD>(ERROR_INVALID_DATA);
  DWORD rc = Write(printer, attribute, REG_BINARY, out.pbData, out.cbData);
  LocalFree(out.pbData);
  return rc;
}

}  // namespace

DWORD WriteText(const std::u16string& printer, std::uint32_t attribute, std::u16string_view text) {
  // Comes before the secrecy test, so an empty text erases a secret too.
  if (text.empty()) return Write(printer, attribute, REG_SZ, nullptr, 0);
  if (IsSecretAttribute(attribute)) return WriteProtected(printer, attribute, text);
  std::u16string value(text);
  // The size counts the terminator, so "ab" is stored as 6 bytes.
  return Write(printer, attribute, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
}

DWORD WriteNumber(const std::u16string& printer, std::uint32_t attribute, DWORD number) {
  // A secret number (a PIN) is kept as its protected decimal text.
  if (IsSecretAttribute(attribute)) return WriteProtected(printer, attribute, plat::Widen(std::to_string(number)));
  return Write(printer, attribute, REG_DWORD, &number, sizeof number);
}

// Answers 0 for a missing or mistyped property, which callers cannot tell from a stored 0.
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
