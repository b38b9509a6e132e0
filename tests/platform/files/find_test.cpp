// FindFirstFileW / FindNextFileW: wildcards without regard to case, the
// entries' data, and the ends of a search.
#include <gtest/gtest.h>

#include <set>

#include "platform/files/file_helpers.h"
#include "platform/win32.h"
#include "support/test_machine.h"

using namespace filetest;

namespace {

// Runs wildcard searches over a small fixed tree and checks the names found, the errors given and
// the data in each entry. SetUp builds a folder with six files and one subfolder for each test.
// List takes a pattern through a whole search, from first entry to close, and hands back names and
// error for the table-driven tests to compare. Tests that need the handle or the entry's fields
// call the find functions directly.
class Find : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir\\Sub", nullptr));
    // Created out of order on purpose for the checks: the expected lists start with a1.txt, so
    // creation order would not pass. The seven bytes written here are the size 7 expected of
    // entries later.
    for (const char16_t* name : {u"C:\\Dir\\Alpha.TXT", u"C:\\Dir\\beta.txt", u"C:\\Dir\\gamma.doc",
                                 u"C:\\Dir\\README", u"C:\\Dir\\a1.txt", u"C:\\Dir\\ab.txt"})
      ASSERT_TRUE(Put(name, "1234567"));
  }

  // The names a search lists, in order, or the error of FindFirstFileW.
  static std::vector<std::string> List(const char16_t* pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW fd;
    // With a sentinel in place, an error left by an earlier call cannot pass for one set by this
    // search.
    SetLastError(kSentinel);
    HANDLE h = FindFirstFileW(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileW has already filled fd with the first entry, so the name is taken before the
    // first FindNextFileW.
    do names.push_back(plat::ToUtf8(fd.cFileName));
    while (FindNextFileW(h, &fd));
    // FALSE from FindNextFileW means the end or a failure, and only the error tells which. It is
    // read before FindClose, which could change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    if (error) *error = ERROR_SUCCESS;
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(Find, WildcardsMatchWithoutRegardToCase) {
  struct Case {
    const char16_t* pattern;
    Names names;
  };
  const Case cases[] = {
      {u"C:\\Dir\\*", {".", "..", "a1.txt", "ab.txt", "Alpha.TXT", "beta.txt", "gamma.doc", "README", "Sub"}},
      {u"C:\\Dir\\*.*", {".", "..", "a1.txt", "ab.txt", "Alpha.TXT", "beta.txt", "gamma.doc", "README", "Sub"}},
      {u"c:\\dir\\*.TXT", {"a1.txt", "ab.txt", "Alpha.TXT", "beta.txt"}},
      {u"C:\\DIR\\A?.txt", {"a1.txt", "ab.txt"}},
      {u"C:\\Dir\\?????.*", {"Alpha.TXT", "gamma.doc"}},
      {u"C:\\Dir\\*A*", {"a1.txt", "ab.txt", "Alpha.TXT", "beta.txt", "gamma.doc", "README"}},
      {u"C:\\Dir\\*a", {}},
      {u"C:\\Dir\\readme", {"README"}},
      {u"C:\\Dir\\README.*", {"README"}},
      {u"C:/Dir/sub", {"Sub"}},
      {u"C:\\Dir\\*ta.t*", {"beta.txt"}},
  };
  for (const auto& k : cases) {
    DWORD error = 0;
    EXPECT_EQ(List(k.pattern, &error), k.names) << plat::ToUtf8(k.pattern);
    EXPECT_EQ(error, k.names.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS) << plat::ToUtf8(k.pattern);
  }
}

TEST_F(Find, ErrorsAndEnds) {
  struct Case {
    const char16_t* pattern;
    DWORD error;
  };
  // A missing name in an existing folder differs from a missing folder, and a file used as a
  // folder counts as the latter. Wildcards are refused before the last component.
  const Case cases[] = {
      {u"C:\\Dir\\*.xls", ERROR_FILE_NOT_FOUND},
      {u"C:\\Dir\\a", ERROR_FILE_NOT_FOUND},
      {u"C:\\Missing\\*", ERROR_PATH_NOT_FOUND},
      {u"C:\\Dir\\README\\*", ERROR_PATH_NOT_FOUND},
      {u"C:\\D*\\*", ERROR_INVALID_NAME},
      {u"C:\\..\\..\\*", ERROR_ACCESS_DENIED},
  };
  for (const auto& k : cases) {
    DWORD error = 0;
    EXPECT_TRUE(List(k.pattern, &error).empty()) << plat::ToUtf8(k.pattern);
    EXPECT_EQ(error, k.error) << plat::ToUtf8(k.pattern);
  }
  // A drive's root has no "." or "..".
  Names root = List(u"C:\\*");
  EXPECT_EQ(std::set<std::string>(root.begin(), root.end()).count("."), 0u);
  EXPECT_EQ(std::set<std::string>(root.begin(), root.end()).count("Dir"), 1u);

  // A search is closed by FindClose only, and once.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(u"C:\\Dir\\*", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The refused CloseHandle must leave the search open, or the FindClose after it would fail.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindNextFileW(h, &fd));
}

TEST_F(Find, EntriesCarryAttributesSizesAndTimes) {
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Dir\\beta.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  HANDLE h = Open(u"C:\\Dir\\gamma.doc", GENERIC_WRITE, OPEN_EXISTING);
  // The last seven digits, 7891234, are a fraction of a second in 100 ns units, so rounding to a
  // coarser step would show.
  FILETIME when = plat::MakeFileTime(125963012967891234ull);
  // The null leaves the last access time alone; only creation and last write are set, and checked
  // below.
  ASSERT_TRUE(SetFileTime(h, &when, nullptr, &when));
  CloseHandle(h);

  struct Want {
    const char16_t* pattern;
    DWORD attributes;
    DWORD size;
  };
  const Want wants[] = {
      {u"C:\\Dir\\BETA.TXT", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, 7},
      {u"C:\\Dir\\gamma.doc", FILE_ATTRIBUTE_NORMAL, 7},
      {u"C:\\Dir\\Sub", FILE_ATTRIBUTE_DIRECTORY, 0},
  };
  for (const auto& w : wants) {
    WIN32_FIND_DATAW fd;
    h = FindFirstFileW(w.pattern, &fd);
    // Stops the test here, since fd holds nothing to compare after a failed search.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.dwFileAttributes, w.attributes) << plat::ToUtf8(w.pattern);
    EXPECT_EQ(fd.nFileSizeLow, w.size);
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    EXPECT_EQ(fd.cAlternateFileName[0], 0);
    FindClose(h);
  }
  WIN32_FIND_DATAW fd;
  h = FindFirstFileW(u"C:\\Dir\\gamma.doc", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat::FileTimeValue(fd.ftCreationTime), 125963012967891234ull);
  EXPECT_EQ(plat::FileTimeValue(fd.ftLastWriteTime), 125963012967891234ull);
  FindClose(h);
}

}  // namespace
