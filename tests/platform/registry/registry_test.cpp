#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry_scope.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;

class RegistryTest : public MachineTest {
 protected:
  void SetUp() override { plat::SetProcessUser(u"admin"); }
  void TearDown() override {
    plat::SetThreadIdentity(u"");
    plat::SetProcessUser(u"");
  }

  HKEY Create(HKEY root, const char16_t* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr), ERROR_SUCCESS)
        << plat::ToUtf8(path);
    return key;
  }

  std::vector<std::u16string> SubKeys(HKEY key) {
    std::vector<std::u16string> out;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      DWORD cch = 256;
      LSTATUS rc = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc != ERROR_SUCCESS) {
        EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
        break;
      }
      EXPECT_EQ(cch, plat::WLen(name));
      out.emplace_back(name);
    }
    return out;
  }

  std::vector<std::u16string> ValueNames(HKEY key) {
    std::vector<std::u16string> out;
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      DWORD cch = 256;
      LSTATUS rc = RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc != ERROR_SUCCESS) {
        EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
        break;
      }
      out.emplace_back(name);
    }
    return out;
  }
};

std::string Bytes(std::u16string_view s, bool withNul) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  if (withNul) out += std::string(2, '\0');
  return out;
}

// Every value type round-trips byte for byte.
TEST_F(RegistryTest, ValuesRoundTripExactly) {
  struct {
    const char16_t* name;
    DWORD type;
    std::string data;
  } const cases[] = {
      {u"Sz", REG_SZ, Bytes(u"C:\\Spool", true)},
      {u"Expand", REG_EXPAND_SZ, Bytes(u"%SYSTEMROOT%\\x", true)},
      {u"Multi", REG_MULTI_SZ, Bytes(std::u16string(u"a\0bc\0", 5), true)},
      {u"Dword", REG_DWORD, std::string("\x2a\x00\x00\x80", 4)},
      {u"Binary", REG_BINARY, std::string("\x00\xff\x10\x00", 4)},
      {u"Empty", REG_BINARY, std::string()},
      {u"", REG_SZ, Bytes(u"default", true)},
  };
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TARVO\\KvdlDrv");
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                             static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
  RegCloseKey(key);

  // Read back through a fresh handle, and from another process that only has the file.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\tarvo\\KVDLDRV", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.name));
    DWORD type = 0, cb = 0;
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, c.data.size());
    std::vector<BYTE> buf(cb + 8, 0xEE);
    DWORD size = static_cast<DWORD>(buf.size());
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buf.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), size), c.data)
        << kvdltest::HexDump(buf.data(), size);
    EXPECT_EQ(buf[size], 0xEE) << "nothing added after the data";
  }
  RegCloseKey(key);

  // A copy of the machine has only the hive file, none of this process's state.
  std::string copy = machine_.root() + "-copy";
  std::filesystem::copy(machine_.root(), copy, std::filesystem::copy_options::recursive);
  plat::SetMachineRoot(copy);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TARVO\\KvdlDrv", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& c : cases) {
    BYTE buf[64];
    DWORD type = 0, size = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), c.data);
  }
  RegCloseKey(key);
  plat::SetMachineRoot(machine_.root());
  std::filesystem::remove_all(copy);
}

// Every call reads the hive of the machine root and the user it is made
// under: after the root is set anew, or another user calls, the same path
// leads to that hive's key, and back again.
TEST_F(RegistryTest, EachCallReadsTheHiveOfItsRootAndUser) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Both"));
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Both"));
  const std::string first = machine_.root(), copy = first + "-before";
  std::filesystem::copy(first, copy, std::filesystem::copy_options::recursive);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\FirstOnly"));
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\FirstOnly"));
  auto open = [](HKEY root, const char16_t* path) {
    HKEY key = nullptr;
    const LSTATUS rc = RegOpenKeyExW(root, path, 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    return rc;
  };
  constexpr LSTATUS kFound = ERROR_SUCCESS, kMissing = ERROR_FILE_NOT_FOUND;
  struct {
    const char* name;
    const std::string& root;
    const char16_t* user;
    LSTATUS machineFirstOnly, userFirstOnly, userBoth;
  } const steps[] = {
      {"the first root", first, u"admin", kFound, kFound, kFound},
      {"the copy made before", copy, u"admin", kMissing, kMissing, kFound},
      {"the first root again", first, u"admin", kFound, kFound, kFound},
      {"another user", first, u"other", kFound, kMissing, kMissing},
      {"another user on the copy", copy, u"other", kMissing, kMissing, kMissing},
      {"the first user again", first, u"admin", kFound, kFound, kFound},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    plat::SetMachineRoot(step.root);
    plat::SetProcessUser(step.user);
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Both"), kFound);
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\FirstOnly"), step.machineFirstOnly);
    EXPECT_EQ(open(HKEY_CURRENT_USER, u"Software\\FirstOnly"), step.userFirstOnly);
    EXPECT_EQ(open(HKEY_CURRENT_USER, u"Software\\Both"), step.userBoth);
  }
  plat::SetMachineRoot(first);
  std::filesystem::remove_all(copy);
}

TEST_F(RegistryTest, QuerySizeProtocolAndMissingValues) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\X");
  std::string data = Bytes(u"hello", true);
  ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()), 12), ERROR_SUCCESS);
  BYTE small[4];
  DWORD type = 0, cb = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, small, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 12u);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(RegQueryValueExW(key, u"missing", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  HKEY none = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nope", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(RegDeleteValueW(key, u"V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"V"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, KEY_READ, &none), ERROR_BAD_PATHNAME);
  RegCloseKey(key);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// Text is stored with the byte count the caller gave, terminator or not, and
// the query and enumeration calls hand back exactly those bytes: nothing is
// added and nothing past the stored size is written.
TEST_F(RegistryTest, TextIsStoredWithTheCallersSize) {
  struct {
    const char* name;
    DWORD type;
    std::string given;
  } const cases[] = {
      {"REG_SZ without its NUL", REG_SZ, Bytes(u"abc", false)},
      {"REG_EXPAND_SZ without its NUL", REG_EXPAND_SZ, Bytes(u"%A%", false)},
      {"REG_MULTI_SZ without its last NUL", REG_MULTI_SZ, Bytes(std::u16string(u"a\0b", 3), false)},
      {"REG_SZ with its NUL", REG_SZ, Bytes(u"abc", true)},
      {"REG_SZ of an odd size", REG_SZ, Bytes(u"abc", false).substr(0, 5)},
      {"REG_BINARY", REG_BINARY, Bytes(u"abc", false)},
  };
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Text");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto given = static_cast<DWORD>(c.given.size());
    ASSERT_EQ(RegSetValueExW(key, u"v", 0, c.type, reinterpret_cast<const BYTE*>(c.given.data()), given), ERROR_SUCCESS);
    // A buffer of exactly the stored size is enough.
    std::vector<BYTE> buf(64, 0xEE);
    DWORD type = 0, cb = given;
    ASSERT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, buf.data(), &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(cb, given);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), cb), c.given) << kvdltest::HexDump(buf.data(), cb);
    EXPECT_EQ(buf[given], 0xEE);
    std::vector<BYTE> listed(64, 0xEE);
    WCHAR name[8];
    DWORD cch = 8;
    cb = static_cast<DWORD>(listed.size());
    ASSERT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, &type, listed.data(), &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, given);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(listed.data()), cb), c.given);
    EXPECT_EQ(listed[given], 0xEE);
  }
  RegCloseKey(key);
}

// What the query and enumeration calls fill in when they fail or when their
// size and type pointers are one variable.
TEST_F(RegistryTest, QueryAndEnumFillWhatWindowsFills) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Fill");
  const std::string data = Bytes(u"hello", true);  // 12 bytes
  ASSERT_EQ(RegSetValueExW(key, u"Value", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(data.data()), 12),
            ERROR_SUCCESS);

  struct {
    const char* name;
    DWORD cchName, cbData;
    LSTATUS rc;
    std::u16string wantName;  // empty: name buffer left alone
    DWORD wantCch, wantType, wantCb;
  } const enums[] = {
      {"name too small", 5, 64, ERROR_MORE_DATA, u"", 5, REG_EXPAND_SZ, 12},
      {"data too small", 6, 4, ERROR_MORE_DATA, u"Value", 5, REG_EXPAND_SZ, 12},
      {"both fit", 6, 12, ERROR_SUCCESS, u"Value", 5, REG_EXPAND_SZ, 12},
  };
  for (const auto& c : enums) {
    SCOPED_TRACE(c.name);
    WCHAR name[16] = {u'#', 0};
    BYTE buf[64];
    DWORD cch = c.cchName, type = 0xAA, cb = c.cbData;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, &type, buf, &cb), c.rc);
    EXPECT_EQ(std::u16string(name), c.wantName.empty() ? u"#" : c.wantName);
    if (!c.wantName.empty()) {
      EXPECT_EQ(cch, c.wantCch);
    }
    EXPECT_EQ(type, c.wantType);
    EXPECT_EQ(cb, c.wantCb);
  }

  struct {
    const char* name;
    const char16_t* value;
    bool withBuffer;
    DWORD start;
    LSTATUS rc;
    DWORD want;  // the size (or the one variable) afterwards
  } const queries[] = {
      {"missing value, null buffer: size 0", u"nope", false, 77, ERROR_FILE_NOT_FOUND, 0},
      {"one variable, null buffer", u"value", false, 77, ERROR_SUCCESS, 12},
      {"one variable, buffer large enough", u"value", true, 64, ERROR_SUCCESS, 12},
      {"one variable, buffer too small", u"value", true, 4, ERROR_MORE_DATA, 12},
  };
  for (const auto& c : queries) {
    SCOPED_TRACE(c.name);
    BYTE buf[64] = {};
    DWORD one = c.start;
    EXPECT_EQ(RegQueryValueExW(key, c.value, nullptr, &one, c.withBuffer ? buf : nullptr, &one), c.rc);
    EXPECT_EQ(one, c.want);
    if (c.rc == ERROR_SUCCESS && c.withBuffer) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 12), data);
    }
  }
  RegCloseKey(key);
}

// Key handles and paths: predefined keys in every form a program passes,
// trailing backslashes, and creation through a handle with few rights.
TEST_F(RegistryTest, KeyPathsAndHandlesAsOnWindows) {
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Paths"));
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Paths", 0, KEY_QUERY_VALUE, &readOnly), ERROR_SUCCESS);
  auto predefined = [](ULONG_PTR v) { return reinterpret_cast<HKEY>(v); };
  const std::u16string longest = u"Software\\" + std::u16string(255, u'n') + u"\\Child";
  const std::u16string tooLong = u"Software\\" + std::u16string(256, u'n');
  const std::u16string tooLongThenEmpty = tooLong + u"\\\\x", emptyThenTooLong = u"Software\\\\" + tooLong;
  struct {
    const char* name;
    HKEY root;
    const char16_t* path;
    bool create;
    LSTATUS rc;
  } const cases[] = {
      {"one name", HKEY_CURRENT_USER, u"Software", false, ERROR_SUCCESS},
      {"only backslashes name the key itself", HKEY_CURRENT_USER, u"\\\\", false, ERROR_SUCCESS},
      {"a leading backslash", HKEY_CURRENT_USER, u"\\Software\\Paths", false, ERROR_BAD_PATHNAME},
      {"a missing last name", HKEY_CURRENT_USER, u"Software\\Paths\\Missing", false, ERROR_FILE_NOT_FOUND},
      {"a missing name inside", HKEY_CURRENT_USER, u"Software\\Missing\\Paths", false, ERROR_FILE_NOT_FOUND},
      {"a name of the longest length", HKEY_CURRENT_USER, longest.c_str(), true, ERROR_SUCCESS},
      {"a name one longer", HKEY_CURRENT_USER, tooLong.c_str(), false, ERROR_INVALID_PARAMETER},
      {"a name one longer, with an empty one after it", HKEY_CURRENT_USER, tooLongThenEmpty.c_str(), false,
       ERROR_INVALID_PARAMETER},
      {"an empty name before a name one longer", HKEY_CURRENT_USER, emptyThenTooLong.c_str(), false,
       ERROR_BAD_PATHNAME},
      {"sign-extended HKEY_CURRENT_USER", predefined(0xFFFFFFFF80000001ull), u"Software\\Paths", false, ERROR_SUCCESS},
      {"sign-extended HKEY_LOCAL_MACHINE", predefined(0xFFFFFFFF80000002ull), u"SOFTWARE\\M", true, ERROR_SUCCESS},
      {"other high bits set", predefined(0x0000123480000001ull), u"Software\\Paths", false, ERROR_SUCCESS},
      {"open with two trailing backslashes", HKEY_CURRENT_USER, u"Software\\Paths\\\\", false, ERROR_SUCCESS},
      {"create with two trailing backslashes", HKEY_CURRENT_USER, u"Software\\Made\\\\", true, ERROR_SUCCESS},
      {"empty name inside still refused", HKEY_CURRENT_USER, u"Software\\\\Paths", false, ERROR_BAD_PATHNAME},
      {"create below a query-only handle", readOnly, u"Child\\Grandchild", true, ERROR_SUCCESS},
      {"not a predefined key", predefined(0x80000009ull), u"Software", false, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HKEY key = nullptr;
    LSTATUS rc = c.create ? RegCreateKeyExW(c.root, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                          : RegOpenKeyExW(c.root, c.path, 0, KEY_READ, &key);
    EXPECT_EQ(rc, c.rc);
    if (rc == ERROR_SUCCESS) {
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
  }
  HKEY made = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Made", 0, KEY_READ, &made), ERROR_SUCCESS);
  RegCloseKey(made);
  EXPECT_EQ(RegOpenKeyExW(readOnly, u"child\\grandchild", 0, KEY_READ, &made), ERROR_SUCCESS);
  RegCloseKey(made);
  // Each name of a path leads one key down: the longest name's child is
  // below it, and a deletion by a path removes its last key only.
  HKEY software = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\", 0, KEY_READ, &software), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(software, longest.substr(9).c_str(), 0, KEY_READ, &made), ERROR_SUCCESS);
  RegCloseKey(made);
  EXPECT_EQ(SubKeys(software), (std::vector<std::u16string>{u"Made", std::u16string(255, u'n'), u"Paths"}));
  EXPECT_EQ(RegDeleteKeyW(software, u"Made\\\\"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, (longest + u"\\").c_str()), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\\\Paths"), ERROR_BAD_PATHNAME);
  EXPECT_EQ(SubKeys(software), (std::vector<std::u16string>{std::u16string(255, u'n'), u"Paths"}));
  RegCloseKey(software);
  EXPECT_EQ(RegCloseKey(predefined(0xFFFFFFFF80000002ull)), ERROR_SUCCESS);
  RegCloseKey(readOnly);
}

TEST_F(RegistryTest, EnumerationOrderIsStable) {
  HKEY root = Create(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\KvdlPlugins\\UICtrl");
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma", u"ALPHA2"}) RegCloseKey(Create(root, name));
  for (const char16_t* name : {u"z", u"a", u"m"}) ASSERT_EQ(RegSetValueExW(root, name, 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(root, u"Z", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4), ERROR_SUCCESS);
  const std::vector<std::u16string> keys = {u"Alpha", u"ALPHA2", u"beta", u"gamma"};
  const std::vector<std::u16string> values = {u"z", u"a", u"m"};
  EXPECT_EQ(SubKeys(root), keys);
  EXPECT_EQ(ValueNames(root), values);
  EXPECT_EQ(SubKeys(root), keys);

  // A name buffer one short gives ERROR_MORE_DATA.
  WCHAR name[6];
  DWORD cch = 6;
  EXPECT_EQ(RegEnumKeyExW(root, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  // Deleting a key with subkeys is refused; leaves go.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\KvdlPlugins"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(root, u"BETA"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(root, u"beta"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SubKeys(root), (std::vector<std::u16string>{u"Alpha", u"ALPHA2", u"gamma"}));
  RegCloseKey(root);
}

TEST_F(RegistryTest, DeletedKeyHandle) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Gone");
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Gone"), ERROR_SUCCESS);
  DWORD cb = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AccessFollowsTheCurrentUser) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TARVO\\KvdlDrv"));
  plat::SetProcessUser(u"user");
  ASSERT_FALSE(plat::CurrentUserIsAdmin());
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TARVO\\KvdlDrv", 0, KEY_ALL_ACCESS, &key),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TARVO\\KvdlDrv"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_BINARY, nullptr, 0), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TARVO\\KvdlDrv", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, u"x", 0, REG_BINARY, nullptr, 0), ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  // The user's own hive is writable, and private to that user.
  HKEY mine = Create(HKEY_CURRENT_USER, u"SOFTWARE\\TARVO\\DRIVER\\SETTINGS");
  ASSERT_EQ(RegSetValueExW(mine, u"Switch", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4),
            ERROR_SUCCESS);
  RegCloseKey(mine);
  plat::SetThreadIdentity(u"SYSTEM");
  EXPECT_TRUE(plat::CurrentUserIsAdmin());
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\TARVO\\DRIVER\\SETTINGS", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TARVO\\KvdlDrv", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  plat::SetThreadIdentity(u"");
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\tarvo\\driver\\settings", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// A user's hive file stays in the users folder whatever the user's name, and
// no two names share one.
TEST_F(RegistryTest, UserHivesStayInTheirFolderWhateverTheName) {
  const std::u16string names[] = {u"../escape", u"a/b", u"..", u"j.doe", u"J.DOE", u"jXdoe", u"Ünïcødé"};
  for (const auto& name : names) {
    plat::SetProcessUser(name);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS)
        << plat::ToUtf8(name);
    RegCloseKey(key);
  }
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(machine_.root()))
    if (e.path().extension() == ".hive" && e.path().filename() != "machine.hive") {
      EXPECT_EQ(e.path().parent_path().string(), machine_.root() + "/registry/users");
      files.push_back(e.path().filename().string());
    }
  // j.doe and J.DOE are one user; the rest have a hive each.
  EXPECT_EQ(files.size(), std::size(names) - 1);
  plat::SetProcessUser(std::u16string(300, u'x'));
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, HiveFilesAreReplacedWhole) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\A");
  for (int i = 0; i < 5; ++i) {
    DWORD v = static_cast<DWORD>(i);
    ASSERT_EQ(RegSetValueExW(key, u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  }
  RegCloseKey(key);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(machine_.root() + "/registry"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".lock", "machine.hive", "users"}));
}

// The value HKLM\Software\Seen "n" as this process reads it: -1 without
// the key, -2 without the value.
long ReadSeen() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Seen", 0, KEY_READ, &key) != ERROR_SUCCESS) return -1L;
  DWORD data = 0, size = sizeof data;
  LSTATUS rc = RegQueryValueExW(key, u"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? static_cast<long>(data) : -2L;
}

// Sets that value in this process.
bool SetSeen(DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Seen", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExW(key, u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Sets that value in another process.
bool SetSeenInChild(DWORD value) {
  return kvdltest::RunInChildren(1, [value](int) { return SetSeen(value); });
}

// Past the window in which a file's stamp is not trusted.
void SettleWrites() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

// Reads answered from this process's tree without the hive lock still see
// every change another process makes: a hive made, changed and removed.
TEST_F(RegistryTest, ReadsSeeWhatOtherProcessesChange) {
  auto read = ReadSeen;
  auto setInChild = SetSeenInChild;
  auto settle = SettleWrites;
  const std::string hive = machine_.root() + "/registry/machine.hive";
  std::filesystem::remove(hive);
  EXPECT_EQ(read(), -1);
  EXPECT_EQ(read(), -1);  // the hive still has no file
  ASSERT_TRUE(setInChild(1));
  EXPECT_EQ(read(), 1);
  settle();
  EXPECT_EQ(read(), 1);
  EXPECT_EQ(read(), 1);  // the stamp vouches for the tree
  ASSERT_TRUE(setInChild(2));
  EXPECT_EQ(read(), 2);
  settle();
  EXPECT_EQ(read(), 2);
  std::filesystem::remove(hive);
  EXPECT_EQ(read(), -1);
}

// Once its stamp is trusted, a read answered from this process's tree still
// sees the hive file renamed away by another program, put back, or
// rewritten in place with other content of the same size.
TEST_F(RegistryTest, AHiveMovedOrRewrittenInPlaceIsSeen) {
  const std::string hive = machine_.root() + "/registry/machine.hive";
  auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  ASSERT_TRUE(SetSeenInChild(1));
  const std::string first = bytesOf(hive);
  SettleWrites();
  EXPECT_EQ(ReadSeen(), 1);
  EXPECT_EQ(ReadSeen(), 1);  // answered from the tree
  std::filesystem::rename(hive, hive + ".away");
  EXPECT_EQ(ReadSeen(), -1);
  std::filesystem::rename(hive + ".away", hive);
  EXPECT_EQ(ReadSeen(), 1);

  ASSERT_TRUE(SetSeenInChild(22));
  SettleWrites();
  EXPECT_EQ(ReadSeen(), 22);
  EXPECT_EQ(ReadSeen(), 22);
  { std::ofstream(hive, std::ios::binary | std::ios::trunc) << first; }
  EXPECT_EQ(ReadSeen(), 1);
}

// Processes setting different values of one key keep each other's values.
TEST_F(RegistryTest, ConcurrentWritersFromSeveralProcesses) {
  constexpr int kProcesses = 3, kValues = 10;
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Shared"));
  EXPECT_TRUE(kvdltest::RunInChildren(kProcesses, [&](int p) {
    HKEY key = nullptr;
    bool ok = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS;
    for (int v = 0; v < kValues && ok; ++v) {
      std::u16string name = plat::FromUtf8("p" + std::to_string(p) + "v" + std::to_string(v));
      DWORD data = static_cast<DWORD>(v);
      ok = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), 4) == ERROR_SUCCESS;
    }
    return ok;
  }));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key).size(), static_cast<std::size_t>(kProcesses * kValues));
  RegCloseKey(key);
}

// Within a read scope a thread looks at a hive once, whether the hive has a
// file or not: what another process writes meanwhile comes after the
// stretch, and the first read of the next scope sees it.
TEST_F(RegistryTest, AReadScopeLooksAtAHiveOnceUntilItsOutermostEnd) {
  const std::string hive = machine_.root() + "/registry/machine.hive";
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "hive with a file" : "hive without a file");
    std::filesystem::remove(hive);
    if (withFile) {
      ASSERT_TRUE(SetSeenInChild(1));
    }
    SettleWrites();
    const long before = withFile ? 1 : -1;
    {
      plat::RegistryReadScope outer;
      EXPECT_EQ(ReadSeen(), before);
      ASSERT_TRUE(SetSeenInChild(2));
      {
        plat::RegistryReadScope inner;
        EXPECT_EQ(ReadSeen(), before);
      }
      EXPECT_EQ(ReadSeen(), before);  // an inner scope's end keeps the outer's look
    }
    ASSERT_TRUE(SetSeenInChild(3));
    plat::RegistryReadScope next;
    EXPECT_EQ(ReadSeen(), 3);  // a new scope's first read looks
  }
}

// A hive rewritten by plain file writes between two reads, as a program
// working behind the registry's back would, is read anew by the next read,
// however its stamp looks afterwards.
TEST_F(RegistryTest, AHiveRewrittenBehindTheRegistrysBackIsReadAnew) {
  const std::string hive = machine_.root() + "/registry/machine.hive";
  auto bytesOf = [&] {
    std::ifstream in(hive, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  auto putInPlace = [&](const std::string& bytes) {
    const int fd = open(hive.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  };
  struct Case {
    const char* what;
    std::function<void(const std::string& older)> rewrite;
    long expected;
  };
  const Case cases[] = {
      {"older bytes written in place", [&](const std::string& older) { putInPlace(older); }, 1},
      {"older bytes written in place, times put back",
       [&](const std::string& older) {
         struct stat st {};
         ASSERT_EQ(stat(hive.c_str(), &st), 0);
         putInPlace(older);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, hive.c_str(), times, 0), 0);
       },
       1},
      {"older bytes renamed over it",
       [&](const std::string& older) {
         {
           std::ofstream out(hive + ".new", std::ios::binary);
           out << older;
         }
         ASSERT_EQ(rename((hive + ".new").c_str(), hive.c_str()), 0);
       },
       1},
      {"removed", [&](const std::string&) { ASSERT_EQ(unlink(hive.c_str()), 0); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetSeenInChild(1));
    const std::string older = bytesOf();
    ASSERT_TRUE(SetSeenInChild(2));
    SettleWrites();
    EXPECT_EQ(ReadSeen(), 2);
    EXPECT_EQ(ReadSeen(), 2);
    c.rewrite(older);
    EXPECT_EQ(ReadSeen(), c.expected);
  }
}

// Whatever this process changes or learns of is seen within a scope at
// once: a write of the thread itself, a write of another thread, and a read
// of another thread that found the hive changed by another process.
TEST_F(RegistryTest, AReadScopeSeesWhatThisProcessChangesOrLearns) {
  struct Case {
    const char* what;
    std::function<bool()> change;
  };
  const Case cases[] = {
      {"a write of this thread", [] { return SetSeen(5); }},
      {"a write of another thread",
       [] {
         bool ok = false;
         std::thread([&ok] { ok = SetSeen(5); }).join();
         return ok;
       }},
      {"another thread's read of another process's write",
       [] {
         long seen = 0;
         const bool set = SetSeenInChild(5);
         std::thread([&seen] { seen = ReadSeen(); }).join();
         return set && seen == 5;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetSeenInChild(4));
    SettleWrites();
    plat::RegistryReadScope scope;
    EXPECT_EQ(ReadSeen(), 4);
    ASSERT_TRUE(c.change());
    EXPECT_EQ(ReadSeen(), 5);
  }
}

// A key looked for again and again while it is missing (the hive's file in
// place, its stamp trusted) is found by the first open after anyone makes
// it: this process, another process, or a program rewriting the hive's file
// behind the registry's back; within a read scope, this process's own write
// is seen at once.
TEST_F(RegistryTest, AKeyFoundMissingAgainAndAgainIsFoundOnceMade) {
  const std::string hive = machine_.root() + "/registry/machine.hive";
  auto bytesOf = [&] {
    std::ifstream in(hive, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  auto removeSeen = [] {
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Seen") == ERROR_SUCCESS;
  };
  ASSERT_TRUE(SetSeenInChild(7));
  const std::string holdingSeven = bytesOf();
  struct Case {
    const char* what;
    bool inScope;
    std::function<bool()> make;
    long expected;
  };
  const Case cases[] = {
      {"made by this process", false, [] { return SetSeen(3); }, 3},
      {"made by this process within a read scope", true, [] { return SetSeen(4); }, 4},
      {"made by another process", false, [] { return SetSeenInChild(5); }, 5},
      {"hive rewritten in place behind the registry's back", false,
       [&] {
         const int fd = open(hive.c_str(), O_WRONLY | O_TRUNC);
         if (fd < 0) return false;
         const bool written = write(fd, holdingSeven.data(), holdingSeven.size()) ==
                              static_cast<ssize_t>(holdingSeven.size());
         close(fd);
         return written;
       },
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetSeen(1));
    ASSERT_TRUE(removeSeen());
    SettleWrites();
    std::optional<plat::RegistryReadScope> scope;
    if (c.inScope) scope.emplace();
    EXPECT_EQ(ReadSeen(), -1);
    EXPECT_EQ(ReadSeen(), -1);
    EXPECT_EQ(ReadSeen(), -1);
    ASSERT_TRUE(c.make());
    EXPECT_EQ(ReadSeen(), c.expected);
    SettleWrites();
    // Read anew once the stamp is trusted, then answered from that tree.
    EXPECT_EQ(ReadSeen(), c.expected);
    EXPECT_EQ(ReadSeen(), c.expected);
  }
}

}  // namespace
