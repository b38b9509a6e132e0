// Path macros, leaf and extension helpers, settings-file names and the file
// helpers.
#include "code64/settings/context/env_locks.h"
#include "platform/files/files.h"
#include "platform/text/machine.h"
#include "paths_fixture.h"

namespace kvdltest {
namespace {

// Adds nothing to PathsTest but a suite name. Light() records each context it makes, and the
// fixture releases them in TearDown, so the tests here must not release one themselves.
class PathMacrosTest : public PathsTest {};

// Runs an expander that rewrites its buffer in place and hands back the result as a string, so a
// table can compare both outcomes. A zero return becomes "<fails>", which no real result can
// equal, since Windows allows neither < nor > in a file name.
std::u16string Expand(int (*fn)(WCHAR*, int, int, SettingsContext*), const std::u16string& in, int mode,
                      SettingsContext* ctx) {
  // The buffer is larger than the limit told to fn, so an input a little over that limit still
  // arrives terminated. copy() writes no terminator; the zeroed buffer and the cap of
  // kMaxPathChars + 7 leave one.
  WCHAR buf[kMaxPathChars + 8] = {};
  in.copy(buf, std::min<std::size_t>(in.size(), kMaxPathChars + 7));
  return fn(buf, kMaxPathChars, mode, ctx) ? std::u16string(buf) : std::u16string(u"<fails>");
}

TEST_F(PathMacrosTest, EveryMacroInBothModes) {
  SettingsContext* ctx = Light();
  const std::u16string drv = plat::DriverDirectory() + u"\\";
  const std::u16string sys = u"C:\\Windows\\System32\\";
  struct Case {
    const char16_t* in;
    int mode;
    std::u16string expected;
  } cases[] = {
      {u"D:\\abs\\a.qsd", 1, u"D:\\abs\\a.qsd"},
      {u"a.qsd", 1, drv + u"a.qsd"},
      {u".\\a.qsd", 1, drv + u"a.qsd"},
      {u"..\\a.qsd", 1, u"C:\\Windows\\a.qsd"},
      {u"..\\..\\a.qsd", 1, u"C:\\a.qsd"},
      {u"..\\..\\..\\a.qsd", 1, u"<fails>"},
      {u"%sysdir%\\a.qsd", 1, u"C:\\_kvdl\\\\a.qsd"},
      {u"%SYSDIR%a.qsd", 1, u"C:\\_kvdl\\a.qsd"},
      {u"%windir%a.qsd", 1, drv + u"a.qsd"},
      {u"%WinDir%\\a.qsd", 0, u"C:\\Windows\\\\a.qsd"},
      {u"%sysdir%a.qsd", 0, sys + u"a.qsd"},
      {u".\\a.qsd", 0, sys + u"a.qsd"},
      {u"a.qsd", 0, sys + u"a.qsd"},
      {u"..\\a.qsd", 0, u"C:\\Windows\\a.qsd"},
      // The text after a macro may not climb.
      {u".\\..\\a.qsd", 1, u"<fails>"},
      {u"%sysdir%\\..\\a.qsd", 1, u"<fails>"},
      {u"..\\sub\\..\\..\\a.qsd", 1, u"<fails>"},
      {u"sub/../../a.qsd", 0, u"<fails>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.in) + " mode " + std::to_string(c.mode));
    EXPECT_EQ(Expand(EnvExpandPathMacros, c.in, c.mode, ctx), c.expected);
  }
  // A result past the path limit fails, as does a path of 260 characters.
  EXPECT_EQ(Expand(EnvExpandPathMacros, std::u16string(250, u'a'), 0, ctx), u"<fails>");
  EXPECT_EQ(Expand(EnvExpandPathMacros, std::u16string(260, u'a'), 1, ctx), u"<fails>");
}

TEST_F(PathMacrosTest, FileNamesNeedAShortExtension) {
  SettingsContext* ctx = Light();
  struct Case {
    const char16_t* in;
    int ok;
  } cases[] = {{u"preset.qsd", 1}, {u"preset", 0}, {u"preset.abcd", 0}, {u".qsd", 0}, {u"a.b", 1}};
  for (const Case& c : cases) {
    // The call takes a writable buffer, so each case gets a fresh zeroed one, which also supplies
    // the terminator.
    WCHAR buf[kMaxPathChars] = {};
    std::u16string(c.in).copy(buf, kMaxPathChars - 1);
    EXPECT_EQ(EnvExpandFileName(buf, kMaxPathChars, ctx), c.ok) << plat::ToUtf8(c.in);
  }
}

// These macros also bring their own backslash, so %SYSTEMDRIVE%Tools becomes C:\Tools. A path
// without a macro stays as it is, a macro outside the known set fails the call instead of staying
// in the text, and so does climbing after a macro. The expansion works without a context here.
TEST_F(PathMacrosTest, SystemMacros) {
  struct Case {
    const char16_t* in;
    const char16_t* expected;
  } cases[] = {
      {u"%SYSTEMDRIVE%Tools\\a.ini", u"C:\\Tools\\a.ini"},
      {u"%systemroot%Fonts\\a.ini", u"C:\\Windows\\Fonts\\a.ini"},
      {u"E:\\a.ini", u"E:\\a.ini"},
      {u"%TEMP%\\a.ini", u"<fails>"},
      {u"%SYSTEMROOT%..\\a.ini", u"<fails>"},
  };
  for (const Case& c : cases) {
    WCHAR buf[kMaxPathChars] = {};
    std::u16string(c.in).copy(buf, kMaxPathChars - 1);
    std::u16string got = EnvExpandSystemMacros(buf, kMaxPathChars, nullptr) ? buf : u"<fails>";
    EXPECT_EQ(got, c.expected) << plat::ToUtf8(c.in);
  }
}

TEST_F(PathMacrosTest, PathsFromNames) {
  SettingsContext* ctx = Light();
  WCHAR buf[kMaxPathChars] = {};
  EXPECT_GT(EnvMakeSettingsPath(buf, kMaxPathChars, u"a.qsd", ctx), 0);
  EXPECT_EQ(std::u16string(buf), u"C:\\_kvdl\\a.qsd");
  EXPECT_GT(EnvMakeWindowsPath(buf, kMaxPathChars, u"win.ini"), 0);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\win.ini");
  EXPECT_GT(EnvMakeSystemPath(buf, kMaxPathChars, u"qxodb.ini"), 0);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32\\qxodb.ini");
  // Counted from C:\Windows\System32, two steps up reach the root; the third has no folder left to
  // leave, so the call answers 0.
  EXPECT_GT(EnvMakeSystemRelativePath(buf, kMaxPathChars, u"..\\..\\x.ini"), 0);
  EXPECT_EQ(std::u16string(buf), u"C:\\x.ini");
  EXPECT_EQ(EnvMakeSystemRelativePath(buf, kMaxPathChars, u"..\\..\\..\\x.ini"), 0);
  // The full path has 29 characters and needs 30 with its terminator. With room for 12 the call
  // fails and leaves an empty string, not the start of a path.
  WCHAR small[12] = {};
  EXPECT_EQ(EnvMakeSystemPath(small, 12, u"qxodb.ini"), 0);
  EXPECT_EQ(small[0], 0);
}

// Dots in folder names do not count. The extension starts after the last dot of the leaf, but the
// base name ends at the first, so archive.tar.gz gives gz and a base of 7. With no extension the
// returned pointer is still valid text, the leaf or even the whole path, so a caller must go by
// the length, which is then 0.
TEST_F(PathMacrosTest, LeafExtensionAndBaseName) {
  struct Case {
    const char16_t* path;
    const char16_t* ext;
    int extLen;
    int baseLen;
    int shortExt;
  } cases[] = {
      {u"C:\\a.b\\file.txt", u"txt", 3, 4, 1},
      {u"C:\\a.b\\file", u"file", 0, 4, 0},
      {u"C:\\a.b\\", u"C:\\a.b\\", 0, 0, 0},
      {u"archive.tar.gz", u"gz", 2, 7, 1},
      {u"x.abcd", u"abcd", 4, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.path));
    // Seeded with -1 so that an output left unwritten cannot pass for an expected 0.
    int len = -1, base = -1;
    EXPECT_EQ(std::u16string(StrGetExtension(c.path, &len)), c.ext);
    EXPECT_EQ(len, c.extLen);
    StrGetBaseName(c.path, &base);
    EXPECT_EQ(base, c.baseLen);
    EXPECT_EQ(StrHasShortExtension(c.path), c.shortExt);
  }
  EXPECT_EQ(std::u16string(StrGetLeafName(u"C:\\dir\\leaf.txt")), u"leaf.txt");
  EXPECT_EQ(std::u16string(StrGetLeafName(u"leaf.txt")), u"leaf.txt");
  // Absolute means a drive with a backslash after the colon, or a leading double backslash. C:x
  // depends on the current folder of the drive and \x on the current drive, so neither counts.
  EXPECT_EQ(StrIsAbsolutePath(u"C:\\x"), 1);
  EXPECT_EQ(StrIsAbsolutePath(u"\\\\srv\\x"), 1);
  EXPECT_EQ(StrIsAbsolutePath(u"C:x"), 0);
  EXPECT_EQ(StrIsAbsolutePath(u"\\x"), 0);
}

TEST_F(PathMacrosTest, SettingsFileNames) {
  SettingsContext* ctx = Light();
  WCHAR buf[kMaxPathChars] = {};
  ASSERT_TRUE(QstSetQsdExtension(buf, u"C:\\p\\office.txt", kMaxPathChars));
  EXPECT_EQ(std::u16string(buf), u"C:\\p\\office.qsd");
  // The new extension is written where StrGetExtension points. Without a dot that is the start of
  // the leaf, so the whole name office is replaced, not extended.
  ASSERT_TRUE(QstSetQsdExtension(buf, u"C:\\p\\office", kMaxPathChars));
  EXPECT_EQ(std::u16string(buf), u"C:\\p\\qsd");
  ASSERT_TRUE(QstSetQsqExtension(buf, u"office.qsd", kMaxPathChars));
  EXPECT_EQ(std::u16string(buf), u"office.qsq");
  EXPECT_EQ(StrReplaceExtension(buf, u"", u"qsd", kMaxPathChars), 0);
  // Only the base name of the list path is kept: the folder X:\lists gives way to the settings
  // directory of the context.
  ASSERT_TRUE(QstMakeQsrPath(buf, u"X:\\lists\\office.txt", kMaxPathChars, ctx));
  EXPECT_EQ(std::u16string(buf), u"C:\\_kvdl\\office.qsr");
  ASSERT_TRUE(QstMakeQsqPath(buf, u"office.txt", kMaxPathChars, ctx));
  EXPECT_EQ(std::u16string(buf), u"C:\\_kvdl\\office.qsq");
  // office.qsq alone would fit in 16 characters, but C:\_kvdl\office.qsq has 19 and a terminator,
  // so the call must measure the joined path.
  WCHAR small[16] = {};
  EXPECT_EQ(QstMakeQsqPath(small, u"office.txt", 16, ctx), 0);
}

TEST_F(PathMacrosTest, SafeLocalDirectories) {
  struct Case {
    const char16_t* dir;
    bool safe;
  } cases[] = {
      {u"C:\\Data", true},       {u"d:\\a\\b c\\d", true}, {u"C:\\", true},
      {u"C:\\a\\..\\b", false},  {u"C:\\a\\.\\b", false},  {u"C:/a/../b", false},
      {u"\\\\srv\\share", false}, {u"\\\\?\\C:\\a", false}, {u"C:\\a\\COM1", false},
      {u"C:\\a\\aux.txt", false}, {u"C:\\a:stream", false}, {u"C:a", false},
      {u"C:\\a\\\\b", false},     {u"1:\\a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(EnvIsSafeLocalDir(c.dir), c.safe) << plat::ToUtf8(c.dir);
}

class FileHelpersTest : public PathsTest {
 protected:
  // Creates or replaces a file and then fixes its last write time, so that time comparisons do not
  // hang on the clock. A failed ASSERT leaves only this helper; the calling test runs on.
  void Write(const std::u16string& path, const std::string& bytes, ULONGLONG time) {
    machine_.WriteFile(path, bytes);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // time: seconds after an arbitrary day in 2019, in FILETIME units.
    ULONGLONG value = 132000000000000000ull + time * 10000000ull;
    // FILETIME holds the 64-bit count as two 32-bit halves, low half first.
    FILETIME ft{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    EXPECT_TRUE(SetFileTime(f, nullptr, nullptr, &ft));
    CloseHandle(f);
  }
};

TEST_F(FileHelpersTest, ExistsCopyDeleteAndTimes) {
  Write(u"C:\\a\\one.txt", "one", 1000ull);
  Write(u"C:\\a\\two.txt", "two", 1000ull);
  EXPECT_EQ(EnvFileExists(u"C:\\a\\one.txt"), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\a\\none.txt"), 0);
  EXPECT_EQ(EnvCompareFileTimes(u"C:\\a\\one.txt", u"C:\\a\\two.txt", 0), 1);
  EXPECT_EQ(EnvCompareFileTimes(u"C:\\a\\one.txt", u"C:\\a\\two.txt", 1), 1);
  // With 1 as last argument the comparison answers 1 when the first file is not newer than the
  // second: 1000 against 1000 passes, 1000 against 900 does not, and 900 against 1000 does. A
  // missing file answers 0.
  Write(u"C:\\a\\two.txt", "two", 900ull);
  EXPECT_EQ(EnvCompareFileTimes(u"C:\\a\\one.txt", u"C:\\a\\two.txt", 1), 0);
  EXPECT_EQ(EnvCompareFileTimes(u"C:\\a\\two.txt", u"C:\\a\\one.txt", 1), 1);
  EXPECT_EQ(EnvCompareFileTimes(u"C:\\a\\one.txt", u"C:\\a\\none.txt", 1), 0);

  // A read-only target stops the copy but not the delete, although DeleteFileW by itself refuses
  // such a file. The later copy then creates the target afresh, with only the archive attribute.
  SetFileAttributesW(u"C:\\a\\two.txt", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(EnvCopyFile(u"C:\\a\\one.txt", u"C:\\a\\two.txt", 1), 0);
  EXPECT_EQ(EnvDeleteFile(u"C:\\a\\two.txt"), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\a\\two.txt"), 0);
  ASSERT_EQ(EnvCopyFile(u"C:\\a\\one.txt", u"C:\\a\\two.txt", 1), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\a\\two.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(EnvDeleteFile(u"C:\\a\\none.txt"), 0);
}

TEST_F(FileHelpersTest, SyncDriverFile) {
  SettingsContext* ctx = Light();
  const std::u16string drv = plat::DriverDirectory() + u"\\";
  // With a null source name the file is looked up in the driver directory under the leaf name of
  // the target, so this one file serves the calls below that name no source.
  Write(drv + u"QX44L757.ini", "new", 2000ull);
  MakeFolder(u"C:\\_kvdl");
  // Type 1 copies only a missing target.
  EXPECT_EQ(EnvSyncDriverFile(u"C:\\_kvdl\\QX44L757.ini", nullptr, 1, ctx), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\_kvdl\\QX44L757.ini"), 1);
  EXPECT_EQ(EnvSyncDriverFile(u"C:\\_kvdl\\QX44L757.ini", nullptr, 1, ctx), 1);
  EXPECT_EQ(EnvSyncDriverFile(u"C:\\_kvdl\\x.ini", u"missing.ini", 1, ctx), 0);
  // Other types copy when the times differ; no copy needed answers 0.
  EXPECT_EQ(EnvSyncDriverFile(u"C:\\_kvdl\\QX44L757.ini", nullptr, 0, ctx), 0);
  // The 0 just above relies on the first copy having kept the source's time of 2000. Setting the
  // target back to 1000 makes the times differ, so the same call now copies.
  Write(u"C:\\_kvdl\\QX44L757.ini", "old", 1000ull);
  EXPECT_EQ(EnvSyncDriverFile(u"C:\\_kvdl\\QX44L757.ini", nullptr, 0, ctx), 1);
  // A relative target lies in the system directory; the same file answers 1.
  EXPECT_EQ(EnvSyncDriverFileEx(u"QX44L757.ini", nullptr, 0, ctx, 0), 1);
  EXPECT_EQ(EnvFileExists(u"C:\\Windows\\System32\\QX44L757.ini"), 1);
  EXPECT_EQ(EnvSyncDriverFile((drv + u"QX44L757.ini").c_str(), nullptr, 0, ctx), 1);
}

}  // namespace
}  // namespace kvdltest
