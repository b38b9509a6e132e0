// kvdlhost ini get|set|list FILE [SECTION [KEY [VALUE]]]
// kvdlhost reg get|set|list|delete KEY [VALUE [TYPE DATA]]
// Both work on the machine through the platform's own profile and registry
// calls, as the current user (--user).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

std::u16string W(const std::string& s) { return plat::FromUtf8(s); }
std::string U(std::u16string_view s) { return plat::ToUtf8(s); }

// Largest answer the ini commands read, in characters: far above any real
// ini file; a longer one is reported, never cut.
constexpr std::size_t kMaxProfileChars = 64u << 20;

// Calls a profile query with a growing buffer until its answer fits. A call
// whose answer fills the buffer (size - 1 for a value, size - 2 for a list)
// may have been cut, so it is asked again with a larger buffer. False when
// the answer is longer than kMaxProfileChars.
template <typename Query>
bool ReadProfile(Query query, std::u16string& out) {
  std::vector<WCHAR> buf(4096);
  for (;;) {
    DWORD n = query(buf.data(), static_cast<DWORD>(buf.size()));
    if (n + 2 < buf.size()) {
      out.assign(buf.data(), n);
      return true;
    }
    if (buf.size() > kMaxProfileChars) return false;
    buf.resize(buf.size() * 4);
  }
}

// The items of a NUL-separated list answer.
std::vector<std::u16string> Items(const std::u16string& list) {
  std::vector<std::u16string> items;
  std::size_t pos = 0;
  while (pos < list.size() && list[pos]) {
    std::size_t end = list.find(u'\0', pos);
    if (end == std::u16string::npos) end = list.size();
    items.push_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  return items;
}

// Checks the ini file named by a command: a Windows path of the machine (a
// bare name is in the Windows folder, as the profile calls take it) that maps,
// and is a regular file; with forWriting it may not exist yet.
int RequireIniFile(const std::string& file, bool forWriting) {
  std::u16string name = W(file);
  if (name.find_first_of(u"\\/") == std::u16string::npos) name = plat::WindowsDirectory() + u"\\" + name;
  std::string host;
  if (!plat::MapPath(name, host)) return Fail("cannot open ini file " + file, GetLastError());
  return RequireRegularFile(host, "ini file " + file + " (" + host + ")", forWriting);
}

int TooLong(const std::string& what) {
  return Fail(what + " is longer than " + std::to_string(kMaxProfileChars) + " characters; not shown");
}

// An empty section and a missing one read alike, so the section names tell
// them apart (names compare without case, as the profile calls match them).
bool HasSection(const std::u16string& file, const std::u16string& section) {
  std::u16string names;
  if (!ReadProfile([&](WCHAR* b, DWORD n) { return GetPrivateProfileSectionNamesW(b, n, file.c_str()); }, names))
    return true;  // too long to list: the read itself has answered already
  for (const auto& name : Items(names))
    if (lstrcmpiW(name.c_str(), section.c_str()) == 0) return true;
  return false;
}

}  // namespace

int IniList(const Args& a) {
  if (a.empty() || a.size() > 2) return Usage("ini list takes a file and optionally a section");
  if (int rc = RequireIniFile(a[0], false)) return rc;
  std::u16string file = W(a[0]), list;
  bool ok;
  if (a.size() == 1) {
    ok = ReadProfile([&](WCHAR* b, DWORD n) { return GetPrivateProfileSectionNamesW(b, n, file.c_str()); }, list);
  } else {
    std::u16string section = W(a[1]);
    ok = ReadProfile(
        [&](WCHAR* b, DWORD n) { return GetPrivateProfileStringW(section.c_str(), nullptr, u"", b, n, file.c_str()); },
        list);
    if (ok && list.empty() && !HasSection(file, section)) return Fail("no section " + a[1] + " in " + a[0]);
  }
  if (!ok) return TooLong("the list of " + a[0]);
  for (const auto& i : Items(list)) std::printf("%s\n", U(i).c_str());
  return kOk;
}

int IniGet(const Args& a) {
  if (a.size() < 2 || a.size() > 3) return Usage("ini get takes a file, a section and optionally a key");
  if (int rc = RequireIniFile(a[0], false)) return rc;
  std::u16string file = W(a[0]), section = W(a[1]);
  if (a.size() == 2) {
    std::u16string lines;
    if (!ReadProfile([&](WCHAR* b, DWORD n) { return GetPrivateProfileSectionW(section.c_str(), b, n, file.c_str()); },
                     lines))
      return TooLong("section " + a[1] + " of " + a[0]);
    if (lines.empty() && !HasSection(file, section)) return Fail("no section " + a[1] + " in " + a[0]);
    for (const auto& l : Items(lines)) std::printf("%s\n", U(l).c_str());
    return kOk;
  }
  // Read twice with two defaults: a key that is absent gives each default back.
  std::u16string key = W(a[2]), first, second;
  auto read = [&](const char16_t* def, std::u16string& out) {
    return ReadProfile(
        [&](WCHAR* b, DWORD n) { return GetPrivateProfileStringW(section.c_str(), key.c_str(), def, b, n, file.c_str()); },
        out);
  };
  if (!read(u"\x01", first) || !read(u"\x02", second)) return TooLong("value " + a[2] + " of " + a[0]);
  if (first == u"\x01" && second == u"\x02") return Fail("no key " + a[2] + " in section " + a[1] + " of " + a[0]);
  std::printf("%s\n", U(first).c_str());
  return kOk;
}

int IniSet(const Args& a) {
  if (a.size() < 2 || a.size() > 4) return Usage("ini set takes a file, a section, and optionally a key and value");
  // An empty section name would write "[]", which ends the list of section
  // names early and so hides every section after it.
  if (a[1].empty()) return Usage("ini set needs a section name, not an empty one");
  if (int rc = RequireIniFile(a[0], true)) return rc;
  // set FILE SECTION deletes the section, set FILE SECTION KEY the key.
  std::u16string file = W(a[0]), section = W(a[1]);
  std::u16string key = a.size() > 2 ? W(a[2]) : u"", value = a.size() > 3 ? W(a[3]) : u"";
  BOOL ok = WritePrivateProfileStringW(section.c_str(), a.size() > 2 ? key.c_str() : nullptr,
                                       a.size() > 3 ? value.c_str() : nullptr, file.c_str());
  if (!ok) return Fail("cannot write ini file " + a[0], GetLastError());
  return kOk;
}

namespace {

struct TypeName {
  DWORD type;
  const char* name;
};
constexpr TypeName kTypes[] = {
    {REG_NONE, "REG_NONE"},   {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

std::string TypeText(DWORD type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  return std::to_string(type);
}

bool TypeFromText(const std::string& text, DWORD& type) {
  for (const auto& t : kTypes)
    if (text == t.name) {
      type = t.type;
      return true;
    }
  return false;
}

std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  char b[4];
  for (BYTE c : data) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

// Data as text: strings without their final NUL, multi-strings joined by the
// two characters "\0", numbers in hex, anything else as hex bytes.
std::string DataText(DWORD type, const std::vector<BYTE>& data) {
  std::u16string w;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) w.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.size() % 2 == 0) {
    while (!w.empty() && w.back() == 0) w.pop_back();
    return U(w);
  }
  if (type == REG_MULTI_SZ && data.size() % 2 == 0) {
    while (!w.empty() && w.back() == 0) w.pop_back();
    std::string out;
    for (char16_t c : w) out += c == 0 ? std::string("\\0") : U(std::u16string(1, c));
    return out;
  }
  if (type == REG_DWORD && data.size() == 4) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24));
    return b;
  }
  return Hex(data);
}

bool DataFromText(DWORD type, const std::string& text, std::vector<BYTE>& out) {
  out.clear();
  auto putWide = [&](std::u16string_view s) {
    for (char16_t c : s) {
      out.push_back(static_cast<BYTE>(c & 0xFF));
      out.push_back(static_cast<BYTE>(c >> 8));
    }
  };
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    putWide(W(text));
    putWide(std::u16string(1, u'\0'));
    return true;
  }
  if (type == REG_MULTI_SZ) {
    std::size_t pos = 0;
    while (!text.empty() && pos <= text.size()) {
      std::size_t sep = text.find("\\0", pos);
      if (sep == std::string::npos) sep = text.size();
      putWide(W(text.substr(pos, sep - pos)));
      putWide(std::u16string(1, u'\0'));
      pos = sep + 2;
    }
    putWide(std::u16string(1, u'\0'));
    return true;
  }
  if (type == REG_DWORD || type == REG_QWORD) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end || errno || (type == REG_DWORD && v > 0xFFFFFFFFull)) return false;
    for (int i = 0; i < (type == REG_DWORD ? 4 : 8); ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
    return true;
  }
  if (text.size() % 2) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    std::string pair = text.substr(i, 2);
    unsigned long b = std::strtoul(pair.c_str(), &end, 16);
    if (*end || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return false;
    out.push_back(static_cast<BYTE>(b));
  }
  return true;
}

// Splits "HKLM\Software\X" into the hive handle and the path below it.
bool SplitKey(const std::string& text, HKEY& hive, std::u16string& rest) {
  std::u16string k = W(text);
  for (auto& c : k)
    if (c == u'/') c = u'\\';
  std::size_t bs = k.find(u'\\');
  std::u16string root = k.substr(0, bs);
  rest = bs == std::u16string::npos ? u"" : k.substr(bs + 1);
  if (plat::WEqualI(root, u"HKLM") || plat::WEqualI(root, u"HKEY_LOCAL_MACHINE")) {
    hive = HKEY_LOCAL_MACHINE;
  } else if (plat::WEqualI(root, u"HKCU") || plat::WEqualI(root, u"HKEY_CURRENT_USER")) {
    hive = HKEY_CURRENT_USER;
  } else {
    return false;
  }
  return true;
}

// Lists the subkeys and values of an open key; name is the key as the user
// gave it, for the errors.
int ListKey(HKEY key, const std::string& name) {
  for (DWORD i = 0;; ++i) {
    WCHAR sub[256];
    DWORD cch = 256;
    LSTATUS rc = RegEnumKeyExW(key, i, sub, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return Fail("cannot list the subkeys of " + name, static_cast<DWORD>(rc));
    std::printf("KEY %s\n", U(sub).c_str());
  }
  for (DWORD i = 0;; ++i) {
    std::vector<WCHAR> value(16384);
    DWORD cch = static_cast<DWORD>(value.size()), type = 0, cb = 0;
    LSTATUS rc = RegEnumValueW(key, i, value.data(), &cch, nullptr, &type, nullptr, &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return Fail("cannot list the values of " + name, static_cast<DWORD>(rc));
    std::vector<BYTE> data(cb);
    rc = RegQueryValueExW(key, value.data(), nullptr, &type, data.data(), &cb);
    if (rc != ERROR_SUCCESS) {
      return Fail("cannot read value " + U(value.data()) + " of " + name, static_cast<DWORD>(rc));
    }
    data.resize(cb);
    std::printf("%s %s %s\n", U(value.data()).c_str(), TypeText(type).c_str(), DataText(type, data).c_str());
  }
  return 0;
}

// An open registry key, closed on destruction.
struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

// Splits the KEY argument; kBadUsage after saying why it is no key.
int ParseKey(const std::string& text, HKEY& hive, std::u16string& path) {
  if (!SplitKey(text, hive, path)) return Usage("KEY begins with HKLM\\ or HKCU\\, not '" + text + "'");
  return kOk;
}

// Parses the KEY argument and opens the key with the access asked for.
int OpenKey(const std::string& text, REGSAM access, Key& key) {
  HKEY hive = nullptr;
  std::u16string path;
  if (int rc = ParseKey(text, hive, path)) return rc;
  LSTATUS rc = RegOpenKeyExW(hive, path.c_str(), 0, access, &key.h);
  if (rc != ERROR_SUCCESS) return Fail("cannot open key " + text, static_cast<DWORD>(rc));
  return kOk;
}

}  // namespace

int RegSet(const Args& a) {
  if (a.size() != 1 && a.size() != 4) return Usage("reg set takes a key, or a key, value name, type and data");
  HKEY hive = nullptr;
  std::u16string path;
  if (int rc = ParseKey(a[0], hive, path)) return rc;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (a.size() == 4 && !TypeFromText(a[2], type)) return Usage("unknown type " + a[2]);
  if (a.size() == 4 && !DataFromText(type, a[3], data)) return Usage("bad data for " + a[2] + ": '" + a[3] + "'");
  Key key;
  LSTATUS rc = RegCreateKeyExW(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key.h, nullptr);
  if (rc != ERROR_SUCCESS) return Fail("cannot create key " + a[0], static_cast<DWORD>(rc));
  if (a.size() == 4) {
    std::u16string value = W(a[1]);
    rc = RegSetValueExW(key.h, value.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) return Fail("cannot set value " + a[1] + " of " + a[0], static_cast<DWORD>(rc));
  }
  return kOk;
}

int RegGet(const Args& a) {
  if (a.empty() || a.size() > 2) return Usage("reg get takes a key and optionally a value name");
  Key key;
  if (int rc = OpenKey(a[0], KEY_READ, key)) return rc;
  std::u16string value = a.size() > 1 ? W(a[1]) : u"";
  DWORD type = 0, cb = 0;
  LSTATUS rc = RegQueryValueExW(key.h, value.c_str(), nullptr, &type, nullptr, &cb);
  std::vector<BYTE> data(cb);
  if (rc == ERROR_SUCCESS) rc = RegQueryValueExW(key.h, value.c_str(), nullptr, &type, data.data(), &cb);
  if (rc != ERROR_SUCCESS)
    return Fail("cannot read value '" + (a.size() > 1 ? a[1] : std::string()) + "' of " + a[0],
                static_cast<DWORD>(rc));
  data.resize(cb);
  std::printf("%s %s\n", TypeText(type).c_str(), DataText(type, data).c_str());
  return kOk;
}

int RegList(const Args& a) {
  if (a.size() != 1) return Usage("reg list takes one key");
  Key key;
  if (int rc = OpenKey(a[0], KEY_READ, key)) return rc;
  return ListKey(key.h, a[0]);
}

int RegDelete(const Args& a) {
  if (a.empty() || a.size() > 2) return Usage("reg delete takes a key and optionally a value name");
  if (a.size() == 2) {
    Key key;
    if (int rc = OpenKey(a[0], KEY_SET_VALUE, key)) return rc;
    std::u16string value = W(a[1]);
    LSTATUS rc = RegDeleteValueW(key.h, value.c_str());
    if (rc != ERROR_SUCCESS) return Fail("cannot delete value " + a[1] + " of " + a[0], static_cast<DWORD>(rc));
  } else {
    HKEY hive = nullptr;
    std::u16string path;
    if (int rc = ParseKey(a[0], hive, path)) return rc;
    LSTATUS rc = RegDeleteKeyW(hive, path.c_str());
    if (rc != ERROR_SUCCESS) return Fail("cannot delete key " + a[0], static_cast<DWORD>(rc));
  }
  return kOk;
}

}  // namespace kvdlhost
