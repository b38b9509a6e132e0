// Copying a whole machine folder: the copy answers every call as the
// original did (attributes, creation times set by a caller, owners and
// DACLs, links, the registry, the spooler's printers), rows of objects gone
// stay gone, and the two machines change independently afterwards.
#include "platform/files/machine_copy.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/file_helpers.h"
#include "platform/win32.h"
#include "support/driver_printer.h"
#include "support/security_descriptor.h"
#include "support/test_machine.h"

namespace {

using kvdltest::Administrators;
using kvdltest::Descriptor;
using kvdltest::Everyone;
using kvdltest::MachineTest;

constexpr ULONGLONG kCreated = 125963012967891234ull;

// The objects looked at, and what their answers must show on the original
// (so that equal answers on the copy are not two empty ones).
struct Object {
  const char16_t* path;
  DWORD have;  // attribute bits the answer holds
  DWORD lack;  // and those it does not
};
constexpr Object kObjects[] = {
    {u"C:\\Data", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, 0},
    {u"C:\\Data\\hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_READONLY},
    {u"C:\\Data\\readonly.txt", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN},
    {u"C:\\Data\\dated.txt", 0, FILE_ATTRIBUTE_HIDDEN},
    {u"C:\\Data\\second.txt", 0, FILE_ATTRIBUTE_HIDDEN},
    {u"C:\\Data\\link.txt", FILE_ATTRIBUTE_REPARSE_POINT, 0},
    {u"C:\\Data\\guarded.txt", 0, FILE_ATTRIBUTE_HIDDEN},
    // Its row was written for an object replaced behind the platform's back.
    {u"C:\\Data\\replaced.txt", 0, FILE_ATTRIBUTE_HIDDEN},
};

// The owner and DACL as the bytes of a self-relative descriptor, in hex.
std::string SecurityOf(const char16_t* path) {
  constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(path, kWhat, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  if (!GetFileSecurityW(path, kWhat, buf.data(), needed, &needed))
    return "<error " + std::to_string(GetLastError()) + ">";
  return kvdltest::HexDump(buf.data(), buf.size());
}

// Everything the machine answers about the objects, the registry value and
// the printer, one line each. Creation times are those a caller set (the
// others are the copy's own birth), access times move with every read.
std::string Answers() {
  std::string out;
  char line[160];
  for (const Object& o : kObjects) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(o.path, GetFileExInfoStandard, &data)) {
      out += plat::ToUtf8(o.path) + ": <error " + std::to_string(GetLastError()) + ">\n";
      continue;
    }
    std::snprintf(line, sizeof line, ": attributes %lx size %lu written %llx",
                  static_cast<unsigned long>(data.dwFileAttributes), static_cast<unsigned long>(data.nFileSizeLow),
                  static_cast<unsigned long long>(plat::FileTimeValue(data.ftLastWriteTime)));
    out += plat::ToUtf8(o.path) + line;
    if (plat::FileTimeValue(data.ftCreationTime) == kCreated) out += " created as set";
    out += " security " + SecurityOf(o.path) + " bytes " + filetest::Get(o.path) + "\n";
  }
  HKEY key = nullptr;
  char16_t text[64] = {};
  DWORD size = sizeof text;
  LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Copied", 0, KEY_READ, &key);
  if (rc == ERROR_SUCCESS) {
    rc = RegQueryValueExW(key, u"Name", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
    RegCloseKey(key);
  }
  out += "registry " + std::to_string(rc) + " " + plat::ToUtf8(text) + "\n";
  HANDLE printer = nullptr;
  std::u16string name = u"Copied";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer, &defaults))
    return out + "printer <error " + std::to_string(GetLastError()) + ">\n";
  std::vector<BYTE> info(4096);
  DWORD needed = 0;
  if (GetPrinterW(printer, 2, info.data(), 4096, &needed)) {
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    out += "printer " + plat::ToUtf8(pi->pPrinterName) + " driver " + plat::ToUtf8(pi->pDriverName) + " port " +
           plat::ToUtf8(pi->pPortName) + "\n";
  }
  std::u16string value = u"Tray";
  DWORD type = 0, tray = 0;
  rc = static_cast<LSTATUS>(
      GetPrinterDataW(printer, value.data(), &type, reinterpret_cast<LPBYTE>(&tray), sizeof tray, &needed));
  out += "printer data " + std::to_string(rc) + " " + std::to_string(tray) + "\n";
  ClosePrinter(printer);
  return out;
}

class MachineCopyTest : public MachineTest {
 protected:
  void SetUp() override {
    copy_ = machine_.root() + "-copy";
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    // Every object but the folder and the two links starts as a file
    // holding its own path.
    for (const char16_t* file : {u"C:\\Data\\hidden.txt", u"C:\\Data\\readonly.txt", u"C:\\Data\\dated.txt",
                                 u"C:\\Data\\guarded.txt", u"C:\\Data\\replaced.txt"})
      ASSERT_TRUE(filetest::Put(file, plat::ToUtf8(file))) << plat::ToUtf8(file);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\readonly.txt", FILE_ATTRIBUTE_READONLY));
    HANDLE h = CreateFileW(u"C:\\Data\\dated.txt", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME created = plat::MakeFileTime(kCreated);
    ASSERT_TRUE(SetFileTime(h, &created, nullptr, nullptr));
    CloseHandle(h);
    ASSERT_TRUE(CreateHardLinkW(u"C:\\Data\\second.txt", u"C:\\Data\\dated.txt", nullptr)) << GetLastError();
    ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\Data\\link.txt", u"hidden.txt", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        << GetLastError();
    plat::SetThreadIdentity(u"admin");
    Descriptor d;
    d.Owner(Administrators()).Allow(0, FILE_GENERIC_READ, Everyone());
    ASSERT_TRUE(
        SetFileSecurityW(u"C:\\Data\\guarded.txt", OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &d.sd))
        << GetLastError();
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Copied", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const char16_t name[] = u"machine";
    ASSERT_EQ(RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(kvdltest::AddDriverAndPrinter(u"Copied", u"KVDL Copy", {u"kvdlgr.dll", u"model.kpd", u"kvdlui.dll"}));
    HANDLE printer = nullptr;
    std::u16string printerName = u"Copied", value = u"Tray";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(printerName.data(), &printer, &defaults));
    DWORD tray = 7;
    ASSERT_EQ(SetPrinterDataW(printer, value.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&tray), sizeof tray),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);
    plat::SetThreadIdentity(u"");
    // A row left for an object that is gone: the file replaced on the host.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\replaced.txt", FILE_ATTRIBUTE_HIDDEN));
    const std::string replaced = machine_.Host(u"C:\\Data\\replaced.txt");
    filetest::Put(u"C:\\Data\\fresh.txt", "replaced");
    std::filesystem::rename(machine_.Host(u"C:\\Data\\fresh.txt"), replaced);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Data", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  }
  void TearDown() override {
    plat::SetThreadIdentity(u"");
    plat::SetMachineRoot(machine_.root());
    std::error_code ec;
    std::filesystem::remove_all(copy_, ec);
  }
  std::string copy_;
};

TEST_F(MachineCopyTest, TheCopyAnswersAsTheOriginal) {
  const std::string before = Answers();
  for (const Object& o : kObjects) {
    const DWORD attributes = GetFileAttributesW(o.path);
    EXPECT_EQ(attributes & o.have, o.have) << plat::ToUtf8(o.path) << " " << attributes;
    EXPECT_EQ(attributes & o.lack, 0u) << plat::ToUtf8(o.path) << " " << attributes;
  }
  EXPECT_NE(before.find("created as set"), std::string::npos) << before;
  EXPECT_NE(before.find("registry 0 machine\nprinter Copied driver KVDL Copy port FILE:\nprinter data 0 7\n"),
            std::string::npos)
      << before;

  ASSERT_TRUE(plat::CopyMachine(machine_.root(), copy_)) << GetLastError();
  EXPECT_EQ(Answers(), before);
  plat::SetMachineRoot(copy_);
  EXPECT_EQ(Answers(), before);
}

TEST_F(MachineCopyTest, TheTwoMachinesChangeApart) {
  const std::string before = Answers();
  ASSERT_TRUE(plat::CopyMachine(machine_.root(), copy_)) << GetLastError();
  plat::SetMachineRoot(copy_);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\hidden.txt", FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(filetest::Put(u"C:\\Data\\second.txt", "changed in the copy"));
  // The copy's two names of one file stay one file.
  EXPECT_EQ(filetest::Get(u"C:\\Data\\dated.txt"), "changed in the copy");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\hidden.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  plat::SetMachineRoot(machine_.root());
  EXPECT_EQ(Answers(), before);
}

class MachineCopyRefusal : public MachineTest {};

TEST_F(MachineCopyRefusal, AnExistingTargetOrAMissingOrPlainSource) {
  const std::string& root = machine_.root();
  struct Case {
    std::string from, to;
    DWORD error;
  };
  const Case cases[] = {
      {root, root + "/drives", ERROR_ALREADY_EXISTS},
      {root + "/missing", root + "/new", ERROR_FILE_NOT_FOUND},
      {root + "/facts.ini", root + "/new", ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    SetLastError(filetest::kSentinel);
    EXPECT_FALSE(plat::CopyMachine(c.from, c.to)) << c.from << " -> " << c.to;
    EXPECT_EQ(GetLastError(), c.error) << c.from << " -> " << c.to;
    EXPECT_FALSE(std::filesystem::exists(root + "/new"));
  }
}

}  // namespace
