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

namespace {

using kvdlhost::Args;

std::u16string W(const std::string& s) { return plat::FromUtf8(s); }
std::string U(std::u16string_view s) { return plat::ToUtf8(s); }

// Calls a profile list query with a growing buffer until the list fits.
template <typename Query>
std::vector<std::u16string> ReadList(Query query) {
  std::vector<WCHAR> buf(4096);
  for (;;) {
    DWORD n = query(buf.data(), static_cast<DWORD>(buf.size()));
    if (n + 2 < buf.size() || buf.size() > (64u << 20)) {
      std::vector<std::u16string> items;
      std::size_t pos = 0;
      while (pos < n && buf[pos]) {
        std::u16string item(buf.data() + pos);
        pos += item.size() + 1;
        items.push_back(item);
      }
      return items;
    }
    buf.resize(buf.size() * 4);
  }
}

int IniCmd(const Args& a) {
  const char* usage = "usage: ini get|set|list FILE [SECTION [KEY [VALUE]]]";
  if (a.size() < 2) return kvdlhost::Usage(usage);
  const std::string& verb = a[0];
  std::u16string file = W(a[1]);
  if (verb == "list" && a.size() <= 3) {
    std::vector<std::u16string> items;
    if (a.size() == 2) {
      items = ReadList([&](WCHAR* b, DWORD n) { return GetPrivateProfileSectionNamesW(b, n, file.c_str()); });
    } else {
      std::u16string section = W(a[2]);
      items = ReadList(
          [&](WCHAR* b, DWORD n) { return GetPrivateProfileStringW(section.c_str(), nullptr, u"", b, n, file.c_str()); });
    }
    for (const auto& i : items) std::printf("%s\n", U(i).c_str());
    return 0;
  }
  if (verb == "get" && a.size() == 3) {
    std::u16string section = W(a[2]);
    auto lines = ReadList([&](WCHAR* b, DWORD n) { return GetPrivateProfileSectionW(section.c_str(), b, n, file.c_str()); });
    for (const auto& l : lines) std::printf("%s\n", U(l).c_str());
    return 0;
  }
  if (verb == "get" && a.size() == 4) {
    std::u16string section = W(a[2]), key = W(a[3]);
    // Read twice with two defaults: a key that is absent gives each default back.
    std::vector<WCHAR> buf(65536);
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"\x01", buf.data(), static_cast<DWORD>(buf.size()),
                             file.c_str());
    std::u16string first(buf.data());
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"\x02", buf.data(), static_cast<DWORD>(buf.size()),
                             file.c_str());
    if (first == u"\x01" && std::u16string(buf.data()) == u"\x02")
      return kvdlhost::Fail("no key " + a[3] + " in section " + a[2] + " of " + a[1]);
    std::printf("%s\n", U(first).c_str());
    return 0;
  }
  if (verb == "set" && a.size() >= 3 && a.size() <= 5) {
    // set FILE SECTION deletes the section, set FILE SECTION KEY the key.
    std::u16string section = W(a[2]);
    std::u16string key = a.size() > 3 ? W(a[3]) : u"", value = a.size() > 4 ? W(a[4]) : u"";
    BOOL ok = WritePrivateProfileStringW(section.c_str(), a.size() > 3 ? key.c_str() : nullptr,
                                         a.size() > 4 ? value.c_str() : nullptr, file.c_str());
    if (!ok) return kvdlhost::Fail("cannot write " + a[1] + " (error " + std::to_string(GetLastError()) + ")");
    return 0;
  }
  return kvdlhost::Usage(usage);
}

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

int RegFail(const std::string& what, LSTATUS rc) {
  return kvdlhost::Fail(what + " (error " + std::to_string(rc) + ")");
}

int RegList(HKEY key) {
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD cch = 256;
    LSTATUS rc = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return RegFail("cannot list subkeys", rc);
    std::printf("KEY %s\n", U(name).c_str());
  }
  for (DWORD i = 0;; ++i) {
    std::vector<WCHAR> name(16384);
    DWORD cch = static_cast<DWORD>(name.size()), type = 0, cb = 0;
    LSTATUS rc = RegEnumValueW(key, i, name.data(), &cch, nullptr, &type, nullptr, &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return RegFail("cannot list values", rc);
    std::vector<BYTE> data(cb);
    rc = RegQueryValueExW(key, name.data(), nullptr, &type, data.data(), &cb);
    if (rc != ERROR_SUCCESS) return RegFail("cannot read value", rc);
    data.resize(cb);
    std::printf("%s %s %s\n", U(name.data()).c_str(), TypeText(type).c_str(), DataText(type, data).c_str());
  }
  return 0;
}

int RegCmd(const Args& a) {
  const char* usage = "usage: reg get|set|list|delete KEY [VALUE [TYPE DATA]]";
  if (a.size() < 2) return kvdlhost::Usage(usage);
  const std::string& verb = a[0];
  HKEY hive = nullptr;
  std::u16string path;
  if (!SplitKey(a[1], hive, path)) return kvdlhost::Usage("KEY begins with HKLM or HKCU");
  std::u16string value = a.size() > 2 ? W(a[2]) : u"";

  if (verb == "set" && (a.size() == 2 || a.size() == 5)) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (a.size() == 5 && !TypeFromText(a[3], type)) return kvdlhost::Usage("unknown type " + a[3]);
    if (a.size() == 5 && !DataFromText(type, a[4], data)) return kvdlhost::Usage("bad data for " + a[3]);
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return RegFail("cannot create " + a[1], rc);
    if (a.size() == 5)
      rc = RegSetValueExW(key, value.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : RegFail("cannot set " + a[2], rc);
  }
  if ((verb == "get" || verb == "list") && a.size() <= 3 && (verb == "get" || a.size() == 2)) {
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) return RegFail("cannot open " + a[1], rc);
    int result = 0;
    if (verb == "list") {
      result = RegList(key);
    } else {
      DWORD type = 0, cb = 0;
      rc = RegQueryValueExW(key, value.c_str(), nullptr, &type, nullptr, &cb);
      std::vector<BYTE> data(cb);
      if (rc == ERROR_SUCCESS) rc = RegQueryValueExW(key, value.c_str(), nullptr, &type, data.data(), &cb);
      if (rc == ERROR_SUCCESS) {
        data.resize(cb);
        std::printf("%s %s\n", TypeText(type).c_str(), DataText(type, data).c_str());
      } else {
        result = RegFail("cannot read value '" + (a.size() > 2 ? a[2] : std::string()) + "'", rc);
      }
    }
    RegCloseKey(key);
    return result;
  }
  if (verb == "delete" && a.size() <= 3) {
    LSTATUS rc;
    if (a.size() == 3) {
      HKEY key = nullptr;
      rc = RegOpenKeyExW(hive, path.c_str(), 0, KEY_SET_VALUE, &key);
      if (rc != ERROR_SUCCESS) return RegFail("cannot open " + a[1], rc);
      rc = RegDeleteValueW(key, value.c_str());
      RegCloseKey(key);
    } else {
      rc = RegDeleteKeyW(hive, path.c_str());
    }
    return rc == ERROR_SUCCESS ? 0 : RegFail("cannot delete", rc);
  }
  return kvdlhost::Usage(usage);
}

}  // namespace

HOST_COMMAND("ini",
             "  ini list FILE [SECTION]    section names, or the keys of a section\n"
             "  ini get FILE SECTION [KEY] a value, or the lines of a section\n"
             "  ini set FILE SECTION [KEY [VALUE]]  write a value; without VALUE delete the key,\n"
             "                             without KEY the section",
             IniCmd);
HOST_COMMAND("reg",
             "  reg get KEY [VALUE]        a value (KEY begins HKLM\\ or HKCU\\; no VALUE: the default)\n"
             "  reg set KEY [VALUE TYPE DATA]  create a key, set a value (REG_SZ, REG_EXPAND_SZ,\n"
             "                             REG_MULTI_SZ with items split by \\0, REG_DWORD, REG_QWORD,\n"
             "                             REG_BINARY in hex)\n"
             "  reg list KEY               subkeys and values\n"
             "  reg delete KEY [VALUE]     a value, or a key without subkeys",
             RegCmd);
