// The file utilities of installation: copies by mode, driver-file updates,
// ini writes that keep the file's time, folders, pattern deletes and the
// read-only attribute, with names planted to lead elsewhere.
#include "code64/ui64/install/install_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/ui_fixture.h"

namespace kvdltest {
namespace {

// The file that the planted links point to. Tests compare its text and attribute afterwards to see
// whether an operation went through a link.
constexpr char16_t kSystemFile[] = u"C:\\Windows\\System32\\drivers\\etc\\hosts";

// Each test starts with a read-only system file and an empty settings directory. Tests with
// planted names create them as an ordinary user and then act as SYSTEM, so the code under test has
// rights which the planter lacks.
class InstallFilesTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    machine_.WriteFile(kSystemFile, "system");
    ASSERT_TRUE(SetFileAttributesW(kSystemFile, FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_kvdl", nullptr));
  }
  void TearDown() override {
    // Windows does not delete a read-only file, so the attribute is taken off before the base
    // class tears down.
    SetFileAttributesW(kSystemFile, FILE_ATTRIBUTE_NORMAL);
    UiPrinterTest::TearDown();
  }

  // Reads the bytes through the host path. A file that cannot be opened gives an empty string, the
  // same as an empty file, so absence is checked by attributes instead.
  std::string Read(const std::u16string& winPath) {
    std::ifstream in(machine_.Host(winPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static ULONGLONG WriteTime(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Zero stands for a file whose attributes cannot be read.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return plat::FileTimeValue(data.ftLastWriteTime);
  }
  static void SetWriteTime(const std::u16string& path, ULONGLONG value) {
    // The file must exist already, as OPEN_EXISTING creates nothing. The handle is opened without
    // sharing and closed at the end, so that the code under test can open the file afterwards.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME ft = plat::MakeFileTime(value);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
  }
  // The system file as it was set up: its text and read-only attribute.
  void ExpectSystemFileKept() {
    EXPECT_EQ(Read(kSystemFile), "system");
    EXPECT_NE(GetFileAttributesW(kSystemFile) & FILE_ATTRIBUTE_READONLY, 0u);
  }
  // Names in the settings directory that lead to the system file.
  void PlantLinks(const std::u16string& symbolic, const std::u16string& hard) {
    // The user identity lasts until this function returns. Callers therefore plant first and
    // switch to SYSTEM afterwards.
    AsUser user(u"user");
    if (!symbolic.empty()) {
      ASSERT_TRUE(CreateSymbolicLinkW(symbolic.c_str(), kSystemFile, SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
          << GetLastError();
    }
    if (!hard.empty()) {
      ASSERT_TRUE(CreateHardLinkW(hard.c_str(), kSystemFile, nullptr)) << GetLastError();
    }
  }
};

TEST_F(InstallFilesTest, CopyByMode) {
  // Two times that are merely different. Mode 2 copies when source and target differ in time, and
  // answers 0 without copying when they agree.
  constexpr ULONGLONG kOld = 0x01D0000000000000ull, kNew = 0x01D8000000000000ull;
  struct Case {
    const char* name;
    const char16_t* target;
    const char16_t* source;
    int mode;
    const char* targetBefore;  // null: missing
    ULONGLONG targetTime;
    int answer;
    const char* targetAfter;  // null: missing
  } cases[] = {
      {"mode 2, equal times", u"C:\\_kvdl\\t.ini", u"C:\\src\\s.ini", 2, "old", kNew, 0, "old"},
      {"mode 2, other times", u"C:\\_kvdl\\t.ini", u"C:\\src\\s.ini", 2, "old", kOld, 1, "new"},
      {"mode 2, no target", u"C:\\_kvdl\\t.ini", u"C:\\src\\s.ini", 2, nullptr, 0, 1, "new"},
      {"mode 1, target kept", u"C:\\_kvdl\\t.ini", u"C:\\src\\s.ini", 1, "old", kOld, 1, "old"},
      {"mode 1, no target", u"C:\\_kvdl\\t.ini", u"C:\\src\\s.ini", 1, nullptr, 0, 1, "new"},
      {"missing source", u"C:\\_kvdl\\t.ini", u"C:\\src\\none.ini", 2, "old", kOld, 0, "old"},
      {"relative target", u"_kvdl\\t.ini", u"C:\\src\\s.ini", 2, nullptr, 0, 0, nullptr},
      {"relative source", u"C:\\_kvdl\\t.ini", u"src\\s.ini", 1, nullptr, 0, 0, nullptr},
      {"same path", u"C:\\SRC\\S.INI", u"C:\\src\\s.ini", 2, nullptr, 0, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round begins from the same state: source "new" at kNew and no target. The time is set
    // explicitly because writing the file would otherwise stamp it with the current time.
    machine_.WriteFile(u"C:\\src\\s.ini", "new");
    SetWriteTime(u"C:\\src\\s.ini", kNew);
    DeleteFileW(u"C:\\_kvdl\\t.ini");
    if (c.targetBefore != nullptr) {
      machine_.WriteFile(u"C:\\_kvdl\\t.ini", c.targetBefore);
      SetWriteTime(u"C:\\_kvdl\\t.ini", c.targetTime);
    }
    EXPECT_EQ(EnvCopyFileByMode(c.target, c.source, c.mode), c.answer);
    // The check looks at t.ini in every row. For the relative paths it shows that nothing was
    // created there, and for the equal paths, which differ only in case, that the answer 1 came
    // without a copy to it.
    if (c.targetAfter == nullptr)
      EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\t.ini"), INVALID_FILE_ATTRIBUTES);
    else
      EXPECT_EQ(Read(u"C:\\_kvdl\\t.ini"), c.targetAfter);
    // Matters most for the row with equal paths, where copying a file onto itself could destroy
    // its text.
    EXPECT_EQ(Read(u"C:\\src\\s.ini"), "new");
  }
  EXPECT_EQ(EnvCopyFileByMode(nullptr, u"C:\\src\\s.ini", 2), 0);
}

TEST_F(InstallFilesTest, ReplacingCopiesNeverWriteThroughAPlantedName) {
  machine_.WriteFile(u"C:\\src\\s.ini", "new");
  PlantLinks(u"C:\\_kvdl\\sym.ini", u"C:\\_kvdl\\hard.ini");
  AsUser spooler(u"SYSTEM");
  // The symbolic link is replaced by a file of its own.
  EXPECT_EQ(EnvCopyFileByMode(u"C:\\_kvdl\\sym.ini", u"C:\\src\\s.ini", 2), 1);
  EXPECT_EQ(Read(u"C:\\_kvdl\\sym.ini"), "new");
  // Reading "new" alone would also be true of a link whose target had been overwritten. The
  // missing reparse flag shows that the name is now a plain file.
  EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\sym.ini") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  // The second name of a read-only file can be neither written nor made
  // writable: the copy fails and the file keeps its text and attribute.
  EXPECT_EQ(EnvCopyFileByMode(u"C:\\_kvdl\\hard.ini", u"C:\\src\\s.ini", 2), 0);
  ExpectSystemFileKept();
}

TEST_F(InstallFilesTest, DriverFileSyncReplacesByANewCopy) {
  std::u16string driverDir = CtxGetDriverDir(ctx());
  // The directory comes with its closing backslash, so the name is appended directly.
  machine_.WriteFile(driverDir + u"QX44L757.ini", "driver");
  PlantLinks(u"C:\\_kvdl\\QX44L757.ini", u"");
  AsUser spooler(u"SYSTEM");
  // Without a source name the file is looked up in the driver directory under the target's own
  // leaf name.
  EXPECT_EQ(UiSyncDriverFileEx(u"C:\\_kvdl\\QX44L757.ini", nullptr, 0, ctx(), 0), 1);
  EXPECT_EQ(Read(u"C:\\_kvdl\\QX44L757.ini"), "driver");
  ExpectSystemFileKept();
  // Copy mode 1 leaves an existing target; equal times leave it too.
  machine_.WriteFile(u"C:\\_kvdl\\QX44L757.ini", "kept");
  EXPECT_EQ(UiSyncDriverFileEx(u"C:\\_kvdl\\QX44L757.ini", nullptr, 1, ctx(), 0), 1);
  EXPECT_EQ(Read(u"C:\\_kvdl\\QX44L757.ini"), "kept");
  // The times are made equal while the texts still differ, "kept" against "driver". The answer 0
  // and the unchanged text show that the time decides and not the content.
  SetWriteTime(u"C:\\_kvdl\\QX44L757.ini", WriteTime(driverDir + u"QX44L757.ini"));
  EXPECT_EQ(UiSyncDriverFileEx(u"C:\\_kvdl\\QX44L757.ini", nullptr, 2, ctx(), 0), 0);
  EXPECT_EQ(Read(u"C:\\_kvdl\\QX44L757.ini"), "kept");
}

TEST_F(InstallFilesTest, IniWriteKeepTime) {
  constexpr char16_t kIni[] = u"C:\\_kvdl\\KVDL.ini";
  // A missing ini is made and written.
  EXPECT_TRUE(IniWriteKeepTime(u"Office", u"BatchInstallDone", u"1", kIni));
  WCHAR value[16] = {};
  IniGetString(u"Office", u"BatchInstallDone", u"", value, 16, kIni);
  EXPECT_EQ(std::u16string(value), u"1");
  // An existing one keeps its last-write time through a write and a delete.
  constexpr ULONGLONG kStamp = 0x01D5000000000000ull;
  // A stamp well in the past, so that a write which failed to restore it would show up as a
  // different time.
  SetWriteTime(kIni, kStamp);
  EXPECT_TRUE(IniWriteKeepTime(u"Office", u"DrvInstSet", u"1", kIni));
  EXPECT_EQ(WriteTime(kIni), kStamp);
  // A null value deletes the key. The read below then returns its default "gone" where the earlier
  // one returned "1".
  EXPECT_TRUE(IniWriteKeepTime(u"Office", u"BatchInstallDone", nullptr, kIni));
  EXPECT_EQ(WriteTime(kIni), kStamp);
  IniGetString(u"Office", u"BatchInstallDone", u"gone", value, 16, kIni);
  EXPECT_EQ(std::u16string(value), u"gone");
  // A path without a drive is refused by the write.
  EXPECT_FALSE(IniWriteKeepTime(u"Office", u"DrvInstSet", u"1", u"KVDL.ini"));
}

TEST_F(InstallFilesTest, CreateDirectory) {
  EXPECT_EQ(EnvCreateDirectory(u"C:\\_kvdl\\new"), 1);
  // A directory that already exists counts as success, but a missing parent is not created along
  // the way.
  EXPECT_EQ(EnvCreateDirectory(u"C:\\_kvdl\\new"), 1);
  EXPECT_EQ(EnvCreateDirectory(u"C:\\_kvdl\\missing\\new"), 0);
  EXPECT_EQ(EnvCreateDirectory(nullptr), 0);
}

TEST_F(InstallFilesTest, DeleteMatchingFiles) {
  machine_.WriteFile(u"C:\\_kvdl\\s\\a.qsd", "a");
  machine_.WriteFile(u"C:\\_kvdl\\s\\b.qsd", "b");
  machine_.WriteFile(u"C:\\_kvdl\\s\\c.ini", "c");
  // Neither attribute may keep a matching file of its own from being deleted.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_kvdl\\s\\b.qsd", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  PlantLinks(u"C:\\_kvdl\\s\\sym.qsd", u"C:\\_kvdl\\s\\hard.qsd");
  AsUser spooler(u"SYSTEM");
  // The answer is 1 although hard.qsd stays behind, so it does not mean that every match was
  // deleted.
  EXPECT_EQ(EnvDeleteMatchingFiles(u"C:\\_kvdl\\s\\*.qsd"), 1);
  for (const char16_t* gone : {u"C:\\_kvdl\\s\\a.qsd", u"C:\\_kvdl\\s\\b.qsd", u"C:\\_kvdl\\s\\sym.qsd"})
    EXPECT_EQ(GetFileAttributesW(gone), INVALID_FILE_ATTRIBUTES) << plat::ToUtf8(gone);
  EXPECT_EQ(Read(u"C:\\_kvdl\\s\\c.ini"), "c");
  // The read-only file's second name is not made writable to be deleted.
  EXPECT_NE(GetFileAttributesW(u"C:\\_kvdl\\s\\hard.qsd"), INVALID_FILE_ATTRIBUTES);
  ExpectSystemFileKept();
  EXPECT_EQ(EnvDeleteMatchingFiles(u"C:\\_kvdl\\s\\*.none"), 0);
  // A pattern without a drive is refused even though a name like hard.qsd would match it.
  EXPECT_EQ(EnvDeleteMatchingFiles(u"*.qsd"), 0);
}

TEST_F(InstallFilesTest, ClearReadOnly) {
  machine_.WriteFile(u"C:\\_kvdl\\KVDL.ini", "");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\_kvdl\\KVDL.ini", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(EnvClearReadOnly(u"C:\\_kvdl\\KVDL.ini"), 1);
  // The whole attribute value is compared: the read-only bit goes and the hidden bit has to stay.
  EXPECT_EQ(GetFileAttributesW(u"C:\\_kvdl\\KVDL.ini"), DWORD{FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(EnvClearReadOnly(u"C:\\_kvdl\\missing.ini"), 1);
  PlantLinks(u"C:\\_kvdl\\sym.ini", u"C:\\_kvdl\\hard.ini");
  AsUser spooler(u"SYSTEM");
  // Both links are answered with 1, just like the missing file, so the answer does not tell
  // whether an attribute changed. Only the look at the system file afterwards does.
  EXPECT_EQ(EnvClearReadOnly(u"C:\\_kvdl\\sym.ini"), 1);
  EXPECT_EQ(EnvClearReadOnly(u"C:\\_kvdl\\hard.ini"), 1);
  ExpectSystemFileKept();
}

}  // namespace
}  // namespace kvdltest
