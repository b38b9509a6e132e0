// Single ini values, ini images and the rewrite of one section.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/jobsettings/ini_write_batch.h"
#include "platform/files/files.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "paths_fixture.h"

namespace kvdltest {
namespace {

class IniAccessTest : public PathsTest {
 protected:
  static constexpr const char16_t* kFile = u"C:\\_kvdl\\test.ini";

  void SetUp() override {
    PathsTest::SetUp();
    MakeFolder(u"C:\\_kvdl");
  }

  std::string ReadBack(const std::u16string& path = kFile) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string out(GetFileSize(f, nullptr), '\0');
    DWORD got = 0;
    ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
    CloseHandle(f);
    return out;
  }

  using KeyValues = std::vector<std::pair<std::u16string, std::u16string>>;
  // The file after one batch over before, given keys of section S in order.
  std::string AfterBatch(const std::string& before, const KeyValues& keys) {
    machine_.WriteFile(kFile, before);
    IniWriteBatch batch(kFile);
    for (const auto& [key, value] : keys) batch.Add(u"S", key.c_str(), value.c_str());
    EXPECT_EQ(batch.Flush(), 1);
    return ReadBack();
  }
  // The file after one batch over it as it stands.
  std::string AfterBatchAsItStands(const KeyValues& keys) {
    IniWriteBatch batch(kFile);
    for (const auto& [key, value] : keys) batch.Add(u"S", key.c_str(), value.c_str());
    EXPECT_EQ(batch.Flush(), 1);
    return ReadBack();
  }
};

TEST_F(IniAccessTest, BracketedSectionNamesBecomeCommas) {
  ASSERT_TRUE(IniWriteString(u"Stamp[1]", u"Text", u"Draft", kFile));
  WCHAR buf[32] = {};
  EXPECT_EQ(GetPrivateProfileStringW(u"Stamp,1,", u"Text", u"", buf, 32, kFile), 5u);
  EXPECT_EQ(std::u16string(buf), u"Draft");
  EXPECT_EQ(IniGetString(u"Stamp[1]", u"Text", u"", buf, 32, kFile), 5u);
  EXPECT_EQ(IniGetInt(u"[Counts]", u"N", 7, kFile), 7u);
  ASSERT_TRUE(IniWriteString(u"[Counts]", u"N", u"42", kFile));
  EXPECT_EQ(IniGetInt(u"[Counts]", u"N", 7, kFile), 42u);
  // A null value deletes the key, a null key the section.
  ASSERT_TRUE(IniWriteString(u"Stamp[1]", u"Text", nullptr, kFile));
  EXPECT_EQ(IniGetString(u"Stamp[1]", u"Text", u"none", buf, 32, kFile), 4u);
  IniWriteString(u"[Counts]", nullptr, nullptr, kFile);
  EXPECT_EQ(ReadBack().find("Counts"), std::string::npos);

  WCHAR text[] = u"a[b]c";
  EXPECT_EQ(std::u16string(IniSanitizeSectionName(text)), u"a,b,c");
}

TEST_F(IniAccessTest, RefusedNamesAndPaths) {
  const std::u16string tooLong(261, u's');
  WCHAR buf[8] = {};
  EXPECT_EQ(IniGetString(tooLong.c_str(), u"k", u"default", buf, 8, kFile), 7u);
  EXPECT_EQ(std::u16string(buf), u"default");
  EXPECT_EQ(IniGetInt(tooLong.c_str(), u"k", 3, kFile), 3u);
  EXPECT_FALSE(IniWriteString(tooLong.c_str(), u"k", u"v", kFile));
  EXPECT_TRUE(IniWriteString(std::u16string(260, u's').c_str(), u"k", u"v", kFile));
  // Without a drive letter the write fails instead of landing elsewhere.
  EXPECT_FALSE(IniWriteString(u"S", u"k", u"v", u"relative.ini"));
  EXPECT_EQ(ReadBack(u"C:\\Windows\\relative.ini"), "<missing>");
  EXPECT_FALSE(IniWriteString(u"S", u"k", u"v", u"\\_kvdl\\test.ini"));
}

// A UNC or drive-less ini path is read as it is written: not at all. A
// folder whose values could never be written back yields the defaults.
TEST_F(IniAccessTest, PathsWithoutADriveReadNothing) {
  const std::string text = "[S]\r\nk=5\r\n";
  machine_.WriteFile(u"\\\\srv\\share\\s.ini", text);
  ASSERT_TRUE(IniWriteString(u"S", u"k", u"5", kFile));
  for (const char16_t* path : {u"\\\\srv\\share\\s.ini", u"\\_kvdl\\test.ini", u"_kvdl\\test.ini"}) {
    SCOPED_TRACE(plat::ToUtf8(path));
    EXPECT_EQ(IniGetInt(u"S", u"k", 7, path), 7u);
    WCHAR buf[8] = {};
    EXPECT_EQ(IniGetString(u"S", u"k", u"none", buf, 8, path), 4u);
    EXPECT_EQ(std::u16string(buf), u"none");
    EXPECT_FALSE(IniWriteString(u"S", u"k", u"6", path));
    EXPECT_EQ(IniReadImage(path, 0), nullptr);
  }
  EXPECT_EQ(ReadBack(u"\\\\srv\\share\\s.ini"), text);
  EXPECT_EQ(IniGetInt(u"S", u"k", 7, kFile), 5u);
}

TEST_F(IniAccessTest, ImageReadsWithAWrappingPosition) {
  machine_.WriteFile(kFile, "[Other]\r\nA=9\r\n[Printer]\r\nA=1\r\nB=two\r\nC =3\r\nD=\r\nE=12345678901\n[Last]\r\nF=6");
  char* image = IniReadImage(kFile, 0);
  ASSERT_NE(image, nullptr);
  const char* section = IniImageFindSection(u"printer", image);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(std::string(section, 3), "A=1");
  EXPECT_EQ(IniImageFindSection(u"Print", image), nullptr);

  WCHAR buf[16] = {};
  std::uint32_t pos = 0;
  EXPECT_EQ(IniImageGetString(u"b", u"", buf, 16, section, &pos), 3);
  EXPECT_EQ(std::u16string(buf), u"two");
  const std::uint32_t afterB = pos;
  EXPECT_EQ(std::string(section + afterB, 4), "C =3");
  // A key before the position is found after wrapping once.
  EXPECT_EQ(IniImageGetString(u"A", u"", buf, 16, section, &pos), 1);
  EXPECT_EQ(std::u16string(buf), u"1");
  // A blank before "=" is not the key; keys of other sections are not seen.
  pos = afterB;
  EXPECT_EQ(IniImageGetString(u"C", u"dflt", buf, 16, section, &pos), 4);
  EXPECT_EQ(std::u16string(buf), u"dflt");
  EXPECT_EQ(pos, 0u);
  EXPECT_EQ(IniImageGetString(u"F", u"", buf, 16, section, &pos), 0);
  // Integers: an empty value counts as absent, at most 10 characters count.
  EXPECT_EQ(IniImageGetInt(u"D", 5, section, &pos), 5);
  EXPECT_EQ(IniImageGetInt(u"E", 5, section, &pos), 1234567890);
  EXPECT_EQ(IniImageGetInt(u"A", 5, section, &pos), 1);
  // A value longer than the buffer is cut to size - 1.
  EXPECT_EQ(IniImageGetString(u"E", u"", buf, 4, section, &pos), 3);
  EXPECT_EQ(std::u16string(buf), u"123");
  // A position past the text starts over; no image gives the default.
  pos = 100000;
  EXPECT_EQ(IniImageGetString(u"A", u"", buf, 16, section, &pos), 1);
  pos = 7;
  EXPECT_EQ(IniImageGetString(u"A", u"x", buf, 16, nullptr, &pos), 1);
  EXPECT_EQ(pos, 0u);
  EXPECT_EQ(IniFreeImage(image), 1);

  EXPECT_EQ(IniReadImage(u"relative.ini", 0), nullptr);
  EXPECT_EQ(IniReadImage(kFile, 1), nullptr);
  // A missing file is created empty.
  char* empty = IniReadImage(u"C:\\_kvdl\\new.ini", 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  IniFreeImage(empty);
}

TEST_F(IniAccessTest, SectionImageKeepsWithinItsCapacity) {
  char buf[32] = {};
  std::uint32_t len = 0;
  ASSERT_TRUE(IniImageAppendSection(&len, u"Office", buf, sizeof buf));
  ASSERT_TRUE(IniImageAppendKey(&len, u"Copies", u"2", buf, sizeof buf));
  ASSERT_TRUE(IniImageAppendKey(&len, u"Empty", u"", buf, sizeof buf));
  ASSERT_TRUE(IniImageAppendKey(&len, u"", u"ignored", buf, sizeof buf));
  EXPECT_EQ(std::string(buf, len), "[Office]\r\nCopies=2\r\nEmpty=\r\n");
  EXPECT_FALSE(IniImageAppendKey(&len, u"Longer", u"value", buf, sizeof buf));
  EXPECT_EQ(len, 28u);
  EXPECT_FALSE(IniImageAppendSection(nullptr, u"x", buf, sizeof buf));
}

TEST_F(IniAccessTest, TextFindSectionIsBounded) {
  const std::string text = "[A]\r\nx=1\r\n[B]\r\ny=2\r\n\r\n[C]\r\n";
  std::uint32_t len = 0;
  const char* b = IniTextFindSection("b", text.data(), static_cast<std::uint32_t>(text.size()), &len);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(b, len), "[B]\r\ny=2\r\n\r\n");
  // The name must end before the text does.
  EXPECT_EQ(IniTextFindSection("B", text.data(), 12, &len), nullptr);
  EXPECT_EQ(IniTextFindSection("D", text.data(), static_cast<std::uint32_t>(text.size()), &len), nullptr);
}

TEST_F(IniAccessTest, RewriteMovesTheSectionToTheFront) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"at the start", "[Office]\r\nold=1\r\n[Other]\r\nk=v\r\n", "[Office]\r\nnew=2\r\n[Other]\r\nk=v\r\n"},
      {"in the middle", "[A]\r\na=1\r\n[office]\r\nold=1\r\n[B]\r\nb=2\r\n",
       "[Office]\r\nnew=2\r\n[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
      {"absent", "[A]\r\na=1\r\n", "[Office]\r\nnew=2\r\n[A]\r\na=1\r\n"},
      {"missing file", "", "[Office]\r\nnew=2\r\n"},
  };
  SettingsContext* ctx = Light();
  const std::string fresh = "[Office]\r\nnew=2\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(kFile);
    if (!c.before.empty()) machine_.WriteFile(kFile, c.before);
    ASSERT_EQ(IniRewriteSection(ctx, kFile, u"Office", fresh.data(), static_cast<std::uint32_t>(fresh.size())), 1);
    std::string got = ReadBack();
    EXPECT_EQ(got, c.after) << HexDump(got.data(), got.size());
    EXPECT_EQ(ReadBack(std::u16string(kFile) + u".new"), "<missing>");
  }
}

// A file that already holds the section at its front, as the rewrite would
// leave it, is not replaced (ANSI and UTF-16 alike); a read-only one still
// refuses the rewrite.
TEST_F(IniAccessTest, RewriteThatChangesNothingKeepsTheFile) {
  SettingsContext* ctx = Light();
  const std::string fresh = "[Office]\r\nnew=2\r\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : fresh + "[A]\r\na=1\r\n") utf16 += std::string{c, '\0'};
  const std::string files[] = {fresh + "[A]\r\na=1\r\n", utf16};
  const std::string host = machine_.Host(kFile);
  auto inode = [&] {
    struct stat st {};
    return stat(host.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file.size());
    machine_.WriteFile(kFile, file);
    const auto original = inode();
    ASSERT_EQ(IniRewriteSection(ctx, kFile, u"Office", fresh.data(), static_cast<std::uint32_t>(fresh.size())), 1);
    EXPECT_EQ(inode(), original);
    EXPECT_EQ(ReadBack(), file);
    EXPECT_EQ(ReadBack(std::u16string(kFile) + u".new"), "<missing>");

    ctx->work->lastIniError = 0;
    SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(IniRewriteSection(ctx, kFile, u"Office", fresh.data(), static_cast<std::uint32_t>(fresh.size())), 0);
    EXPECT_NE(ctx->work->lastIniError, 0u);
    SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBack(), file);
    EXPECT_EQ(ReadBack(std::u16string(kFile) + u".new"), "<missing>");
  }
}

// A batch writes each section in one piece, keys already there keeping their
// place; a file whose folder is missing takes no key and says so.
TEST_F(IniAccessTest, WriteBatchWritesEachSectionOnce) {
  machine_.WriteFile(kFile, "[S]\r\nb=old\r\nkeep=1\r\n");
  IniWriteBatch batch(kFile);
  batch.Add(u"S", u"a", u"1");
  batch.Add(u"S", u"B", u"2");
  batch.Add(u"T[1]", u"c", u"3");
  EXPECT_EQ(batch.Flush(), 1);
  EXPECT_EQ(ReadBack(), "[S]\r\nB=2\r\nkeep=1\r\na=1\r\n[T,1,]\r\nc=3\r\n");

  IniWriteBatch missing(u"C:\\NoFolder\\x.ini");
  missing.Add(u"S", u"a", u"1");
  missing.Add(u"S", u"b", u"2");
  SetLastError(0);
  EXPECT_EQ(missing.Flush(), 0);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_PATH_NOT_FOUND});
  EXPECT_EQ(GetFileAttributesW(u"C:\\NoFolder"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(IniAccessTest, WriteBatchGivesEveryLineOfAKeyItsNewValue) {
  struct Case {
    const char* what;
    const char* before;
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    const char* after;
  };
  const Case cases[] = {
      {"every line of a key in any case", "[S]\r\nA=1\r\nx=2\r\na=3\r\n", {{u"a", u"9"}},
       "[S]\r\na=9\r\nx=2\r\na=9\r\n"},
      {"blanks around a line's key", "[S]\r\n b =1\r\nc=2\r\n", {{u"B", u"5"}, {u"c", u"6"}},
       "[S]\r\nB=5\r\nc=6\r\n"},
      {"a line without = names no key", "[S]\r\nc\r\n", {{u"c", u"1"}}, "[S]\r\nc\r\nc=1\r\n"},
      {"new keys follow in the order given", "[S]\r\nm=0\r\n", {{u"z", u"1"}, {u"m", u"2"}, {u"y", u"3"}},
       "[S]\r\nm=2\r\nz=1\r\ny=3\r\n"},
      {"a later key matches a line an earlier key with = wrote", "[S]\r\nk=0\r\n", {{u"k=x", u"1"}, {u"k", u"2"}},
       "[S]\r\nk=2\r\nk=2\r\n"},
      {"an empty key matches a line starting with =", "[S]\r\nq=1\r\n", {{u"", u"4"}, {u"q", u"5"}},
       "[S]\r\nq=5\r\n=4\r\n"},
      {"comments and blank lines leave with the rewrite", "[S]\r\n;note\r\n\r\nk=1\r\n[T]\r\n;kept\r\n",
       {{u"k", u"1"}}, "[S]\r\nk=1\r\n[T]\r\n;kept\r\n"},
      {"a value written as it stands", "[S]\r\nv=1\r\n", {{u"v", u" 2 "}, {u"w", u""}}, "[S]\r\nv=2\r\nw=\r\n"},
      {"a missing section follows the others", "[R]\r\nr=1\r\n", {{u"a", u"1"}}, "[R]\r\nr=1\r\n[S]\r\na=1\r\n"},
      {"a line with an empty value and lines of other keys", "[S]\r\nab=1\r\na=\r\nb=2\r\n", {{u"A", u"3"}},
       "[S]\r\nab=1\r\nA=3\r\nb=2\r\n"},
      {"lines in the order given, a key's second line after another's",
       "[S]\r\na=1\r\nb=2\r\na=3\r\nc=4\r\n", {{u"a", u"9"}, {u"b", u"8"}, {u"c", u"7"}},
       "[S]\r\na=9\r\nb=8\r\na=9\r\nc=7\r\n"},
      {"lines in the reverse order of the keys", "[S]\r\nc=1\r\nb=2\r\na=3\r\n",
       {{u"a", u"7"}, {u"b", u"8"}, {u"c", u"9"}}, "[S]\r\nc=9\r\nb=8\r\na=7\r\n"},
      {"a line of no key between lines in the order given", "[S]\r\na=1\r\nx=0\r\nb=2\r\n",
       {{u"a", u"5"}, {u"b", u"6"}}, "[S]\r\na=5\r\nx=0\r\nb=6\r\n"},
      {"runs of other lines before, between and after the keys' lines",
       "[S]\r\nx1=a\r\nx2=b\r\nk=1\r\nx3=c\r\nbare\r\nx4=d\r\nm=2\r\nx5=e\r\n",
       {{u"k", u"9"}, {u"m", u"8"}, {u"n", u"7"}},
       "[S]\r\nx1=a\r\nx2=b\r\nk=9\r\nx3=c\r\nbare\r\nx4=d\r\nm=8\r\nx5=e\r\nn=7\r\n"},
      {"a key's line kept as it stands between other lines, the next key's changed",
       "[S]\r\nx=0\r\nk=1\r\ny=0\r\nm=2\r\nz=0\r\n", {{u"k", u"1"}, {u"m", u"3"}},
       "[S]\r\nx=0\r\nk=1\r\ny=0\r\nm=3\r\nz=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AfterBatch(c.before, c.keys), c.after);
  }
}

// A key given again, in any case, keeps the place it was first given and
// the name it was first given in, and takes the last value: the section gets
// one line for it, however many keys come between (the many-key cases give
// more keys than the batch first makes room for).
TEST_F(IniAccessTest, WriteBatchKeepsOneLineForAKeyGivenAgain) {
  auto many = [](int count, const char16_t* again) {
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    for (int i = 0; i < count; ++i) keys.emplace_back(u"key" + plat::Widen(std::to_string(i)), u"1");
    for (int i = 0; i < count; ++i) keys.emplace_back(again + plat::Widen(std::to_string(i)), u"2");
    return keys;
  };
  auto lines = [](int count) {
    std::string text = "[S]\r\n";
    for (int i = 0; i < count; ++i) text += "key" + std::to_string(i) + "=2\r\n";
    return text;
  };
  // Values far longer than the keys, given again with another length: the
  // section's keys and values outgrow the room they start with many times.
  auto sized = [](int count, std::size_t first, std::size_t again) {
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    for (int i = 0; i < count; ++i) keys.emplace_back(u"key" + plat::Widen(std::to_string(i)), std::u16string(first, u'x'));
    for (int i = 0; i < count; ++i) keys.emplace_back(u"KEY" + plat::Widen(std::to_string(i)), std::u16string(again, u'y'));
    return keys;
  };
  auto sizedLines = [](int count, std::size_t length) {
    std::string text = "[S]\r\n";
    for (int i = 0; i < count; ++i) text += "key" + std::to_string(i) + "=" + std::string(length, 'y') + "\r\n";
    return text;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    std::string after;
  };
  const Case cases[] = {
      {"the same key in another case", {{u"a", u"1"}, {u"b", u"2"}, {u"A", u"3"}}, "[S]\r\na=3\r\nb=2\r\n"},
      {"the same key thrice", {{u"k", u"1"}, {u"k", u"2"}, {u"K", u"3"}}, "[S]\r\nk=3\r\n"},
      {"keys differing only in length", {{u"ab", u"1"}, {u"a", u"2"}, {u"AB", u"3"}}, "[S]\r\nab=3\r\na=2\r\n"},
      {"many keys given again as they were", many(150, u"key"), lines(150)},
      {"many keys given again in upper case", many(150, u"KEY"), lines(150)},
      {"long values given again short", sized(40, 300, 2), sizedLines(40, 2)},
      {"short values given again long", sized(40, 2, 300), sizedLines(40, 300)},
      {"an empty value given again", {{u"e", u""}, {u"f", u"1"}, {u"E", u"5"}, {u"F", u""}}, "[S]\r\ne=5\r\nf=\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AfterBatch("[S]\r\n", c.keys), c.after);
  }
}

// A save gathers the lines an earlier save wrote: a section that holds
// exactly them, in order, is written as it stands; any other difference
// (a key's case, a value, the order, a line more or fewer, a key given
// with blanks or "=") takes the merge, and the file ends as the merge
// leaves it either way.
TEST_F(IniAccessTest, WriteBatchTakesASectionHoldingItsLinesAsItStands) {
  using Keys = std::vector<std::pair<std::u16string, std::u16string>>;
  const Keys ab = {{u"a", u"1"}, {u"b", u"2"}};
  std::string longBefore = "[S]\r\n";
  Keys longKeys;
  for (int i = 0; i < 3000; ++i) {
    longBefore += "key" + std::to_string(i) + "=value" + std::to_string(i) + "\r\n";
    longKeys.emplace_back(u"key" + plat::Widen(std::to_string(i)), u"value" + plat::Widen(std::to_string(i)));
  }
  std::string longAfter = longBefore;
  const std::string lastLine = "key2999=value2999\r\n";
  longAfter.replace(longAfter.size() - lastLine.size(), lastLine.size(), "key2999=other\r\n");
  Keys longChanged = longKeys;
  longChanged.back().second = u"other";
  struct Case {
    const char* what;
    std::string before;
    Keys keys;
    std::string after;
  };
  const Case cases[] = {
      {"the lines gathered", "[S]\r\na=1\r\nb=2\r\n", ab, "[S]\r\na=1\r\nb=2\r\n"},
      {"the lines gathered, other sections around", "[R]\r\nr=0\r\n[S]\r\na=1\r\nb=2\r\n[T]\r\nt=0\r\n", ab,
       "[R]\r\nr=0\r\n[S]\r\na=1\r\nb=2\r\n[T]\r\nt=0\r\n"},
      {"a key in another case", "[S]\r\nA=1\r\nb=2\r\n", ab, "[S]\r\na=1\r\nb=2\r\n"},
      {"a value in another case", "[S]\r\na=X\r\n", {{u"a", u"x"}}, "[S]\r\na=x\r\n"},
      {"another value", "[S]\r\na=1\r\nb=3\r\n", ab, "[S]\r\na=1\r\nb=2\r\n"},
      {"a value one character longer", "[S]\r\na=1\r\nb=22\r\n", ab, "[S]\r\na=1\r\nb=2\r\n"},
      {"a key one character longer", "[S]\r\naa=1\r\nb=2\r\n", ab, "[S]\r\naa=1\r\nb=2\r\na=1\r\n"},
      {"the lines in another order", "[S]\r\nb=2\r\na=1\r\n", ab, "[S]\r\nb=2\r\na=1\r\n"},
      {"a line fewer", "[S]\r\na=1\r\n", ab, "[S]\r\na=1\r\nb=2\r\n"},
      {"a line more", "[S]\r\na=1\r\nb=2\r\nc=3\r\n", ab, "[S]\r\na=1\r\nb=2\r\nc=3\r\n"},
      {"a line of a key twice", "[S]\r\na=1\r\na=1\r\n", {{u"a", u"1"}, {u"b", u"2"}},
       "[S]\r\na=1\r\na=1\r\nb=2\r\n"},
      {"the same count, one line another key's", "[S]\r\na=1\r\nc=2\r\n", ab, "[S]\r\na=1\r\nc=2\r\nb=2\r\n"},
      {"a comment between the lines", "[S]\r\na=1\r\n;note\r\nb=2\r\n", ab, "[S]\r\na=1\r\nb=2\r\n"},
      {"a value holding =", "[S]\r\na=1=2\r\n", {{u"a", u"1=2"}}, "[S]\r\na=1=2\r\n"},
      {"a gathered key holding =", "[S]\r\na=b=1\r\n", {{u"a=b", u"1"}}, "[S]\r\na=b=1\r\na=b=1\r\n"},
      {"a gathered key with a blank at its end", "[S]\r\na =1\r\n", {{u"a ", u"1"}}, "[S]\r\na=1\r\na=1\r\n"},
      {"a long section holding the lines gathered", longBefore, longKeys, longBefore},
      {"a long section with its last value changed", longBefore, longChanged, longAfter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AfterBatch(c.before, c.keys), c.after);
  }
}

// Batches that lend one room one after another (and one made while another
// holds it) each write what a batch with buffers of its own writes: nothing
// of an earlier batch's sections, keys, index, read or list carries over,
// after a long section grew the buffers and after a short one.
TEST_F(IniAccessTest, WriteBatchesLendingOneRoomWriteAsBatchesOfTheirOwn) {
  using Keys = std::vector<std::pair<std::u16string, std::u16string>>;
  struct Step {
    const char* what;
    std::string before;
    std::vector<std::pair<std::u16string, Keys>> sections;
  };
  std::string longBefore = "[S]\r\n";
  Keys longKeys;
  for (int i = 0; i < 3000; ++i) {
    longBefore += "key" + std::to_string(i) + "=value" + std::to_string(i) + "\r\n";
    if (i % 3 == 0) longKeys.emplace_back(u"key" + plat::Widen(std::to_string(i)), u"new");
  }
  const Step steps[] = {
      {"two sections", "[S]\r\na=0\r\nx=1\r\n", {{u"S", {{u"a", u"1"}, {u"b", u"2"}}}, {u"T", {{u"c", u"3"}}}}},
      {"a long section", longBefore, {{u"S", longKeys}}},
      {"a short section after it", "[S]\r\nkey3=old\r\nb=1\r\n", {{u"S", {{u"b", u"2"}}}}},
      {"the other section alone", "[T]\r\nc=0\r\n[S]\r\na=5\r\n", {{u"T", {{u"C", u"4"}, {u"d", u"5"}}}}},
      {"keys another batch had, in another case", "[S]\r\nA=0\r\n", {{u"S", {{u"B", u"7"}, {u"a", u"8"}}}}},
  };
  IniWriteRoom room;
  auto run = [&](const Step& step, IniWriteRoom* lent) {
    machine_.WriteFile(kFile, step.before);
    IniWriteBatch batch(kFile, lent);
    for (const auto& [section, keys] : step.sections) {
      for (const auto& [key, value] : keys) batch.Add(section.c_str(), key.c_str(), value.c_str());
    }
    EXPECT_EQ(batch.Flush(), 1);
    return ReadBack();
  };
  for (int round = 0; round < 2; ++round) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      const std::string alone = run(step, nullptr);
      EXPECT_EQ(run(step, &room), alone);
    }
  }
  // A batch made while another holds the room's sections.
  machine_.WriteFile(kFile, "[S]\r\na=0\r\n");
  IniWriteBatch outer(kFile, &room);
  outer.Add(u"S", u"a", u"1");
  {
    IniWriteBatch inner(kFile, &room);
    inner.Add(u"S", u"b", u"2");
    EXPECT_EQ(inner.Flush(), 1);
  }
  outer.Add(u"S", u"c", u"3");
  EXPECT_EQ(outer.Flush(), 1);
  EXPECT_EQ(ReadBack(), "[S]\r\na=1\r\nb=2\r\nc=3\r\n");
  IniWriteBatch after(kFile, &room);
  after.Add(u"S", u"d", u"4");
  EXPECT_EQ(after.Flush(), 1);
  EXPECT_EQ(ReadBack(), "[S]\r\na=1\r\nb=2\r\nc=3\r\nd=4\r\n");
}

// A section longer than the first read buffer is read whole: every line
// stays in its place, the keys given take their values (a key of 64 or more
// characters matches only a line's key of its own length), a new one
// follows.
TEST_F(IniAccessTest, WriteBatchKeepsEveryLineOfALongSection) {
  const std::string key64(64, 'a'), key65(65, 'a');
  std::string before = "[S]\r\n" + key64 + "=1\r\n" + key65 + "=2\r\n";
  std::string after = "[S]\r\n" + key64 + "=1\r\n" + std::string(65, 'A') + "=9\r\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string key = "key" + std::to_string(i);
    before += key + "=value" + std::to_string(i) + "\r\n";
    after += key + (i == 7 || i == 2999 ? "=new" : "=value" + std::to_string(i)) + "\r\n";
  }
  after += "added=1\r\n";
  machine_.WriteFile(kFile, before);
  IniWriteBatch batch(kFile);
  batch.Add(u"S", u"key2999", u"new");
  batch.Add(u"S", std::u16string(65, u'A').c_str(), u"9");
  batch.Add(u"S", u"added", u"1");
  batch.Add(u"S", u"key7", u"new");
  EXPECT_EQ(batch.Flush(), 1);
  EXPECT_EQ(ReadBack(), after);
}

// A key given apart is written after the batch's sections under the last
// one's look: the file ends byte for byte as the batch followed by a single
// write of the key (IniWriteString) leaves it, whatever the section held of
// the key before (in another spelling, twice, as a line without "=", in
// another section) and when the batch's own write is refused.
TEST_F(IniAccessTest, WriteBatchWritesAKeyGivenApartAsASingleWriteAfterIt) {
  using Keys = std::vector<std::pair<std::u16string, std::u16string>>;
  const Keys ab = {{u"a", u"1"}, {u"b", u"2"}};
  struct Case {
    const char* what;
    std::string before;  // "": no file
    Keys keys;           // of section S
    const char16_t* apartSection;
    int written;  // what the flush answers
    std::string after;
  };
  const Case cases[] = {
      {"absent", "[S]\r\na=0\r\n", ab, u"S", 1, "[S]\r\na=1\r\nb=2\r\nkdmAction=5\r\n"},
      {"holding the value", "[S]\r\na=1\r\nb=2\r\nkdmAction=5\r\n", ab, u"S", 1,
       "[S]\r\na=1\r\nb=2\r\nkdmAction=5\r\n"},
      {"first, another section holding it too", "[S]\r\nkdmAction=0\r\na=0\r\n[T]\r\nkdmAction=7\r\n", ab, u"S", 1,
       "[S]\r\nkdmAction=5\r\na=1\r\nb=2\r\n[T]\r\nkdmAction=7\r\n"},
      {"spelt otherwise", "[S]\r\nKDMACTION=9\r\n", ab, u"S", 1, "[S]\r\nKDMACTION=5\r\na=1\r\nb=2\r\n"},
      {"twice", "[S]\r\nkdmAction=1\r\nx=0\r\nkdmaction=2\r\n", ab, u"S", 1,
       "[S]\r\nkdmAction=5\r\nx=0\r\nkdmaction=2\r\na=1\r\nb=2\r\n"},
      {"a line without =", "[S]\r\nkdmAction\r\n", ab, u"S", 1, "[S]\r\nkdmAction=5\r\na=1\r\nb=2\r\n"},
      {"a comment before it", "[S]\r\n;note\r\nkdmAction=3\r\n", ab, u"S", 1, "[S]\r\nkdmAction=5\r\na=1\r\nb=2\r\n"},
      {"no section", "[T]\r\nt=1\r\n", ab, u"S", 1, "[T]\r\nt=1\r\n[S]\r\na=1\r\nb=2\r\nkdmAction=5\r\n"},
      {"no file", "", ab, u"S", 1, "[S]\r\na=1\r\nb=2\r\nkdmAction=5\r\n"},
      {"in another section than the batch's", "[R]\r\nr=1\r\n[S]\r\na=0\r\n", ab, u"R", 1,
       "[R]\r\nr=1\r\nkdmAction=5\r\n[S]\r\na=1\r\nb=2\r\n"},
      {"the only key", "[S]\r\na=0\r\n", {}, u"S", 1, "[S]\r\na=0\r\nkdmAction=5\r\n"},
      {"after a section the file refuses whole", "[S]\r\na=0\r\n", {{u"a", u"1"}, {u"b", u"\u4e00"}}, u"S", 0,
       "[S]\r\na=1\r\nkdmAction=5\r\n"},
  };
  const std::string host = machine_.Host(kFile);
  auto run = [&](const Case& c, bool apart, int& written) {
    std::remove(host.c_str());
    if (!c.before.empty()) machine_.WriteFile(kFile, c.before);
    IniWriteBatch batch(kFile);
    for (const auto& [key, value] : c.keys) batch.Add(u"S", key.c_str(), value.c_str());
    if (apart) batch.AddApart(c.apartSection, u"kdmAction", u"5");
    written = batch.Flush();
    if (!apart && !IniWriteString(c.apartSection, u"kdmAction", u"5", kFile)) written = 0;
    return ReadBack();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int single = -1, together = -1;
    const std::string bySingleWrite = run(c, false, single);
    const std::string byBatch = run(c, true, together);
    EXPECT_EQ(byBatch, bySingleWrite) << HexDump(byBatch.data(), byBatch.size()) << "\n"
                                      << HexDump(bySingleWrite.data(), bySingleWrite.size());
    EXPECT_EQ(byBatch, c.after) << HexDump(byBatch.data(), byBatch.size());
    EXPECT_EQ(together, c.written);
    EXPECT_EQ(single, c.written);
  }
}

// A batch gathering what an earlier one wrote leaves the section as it
// stands only while the file is as that write left it: a change made since
// in any way (through the profile calls, behind the platform's back in
// place, by another process, the section or the file removed) is merged
// with, keeping the other keys and writing the batch's values over them.
TEST_F(IniAccessTest, WriteBatchGivenTheSameKeysAgainMergesWithEveryChangeSince) {
  using Keys = std::vector<std::pair<std::u16string, std::u16string>>;
  const Keys keys = {{u"a", u"1"}, {u"b", u"2"}};
  const std::string written = "[S]\r\nx=0\r\na=1\r\nb=2\r\n";
  const std::string host = machine_.Host(kFile);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string after;
  };
  const Case cases[] = {
      {"nothing", [] {}, written},
      {"a value through the profile calls",
       [] { ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"9", kFile)); }, written},
      {"a key added through the profile calls",
       [] { ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"y", u"3", kFile)); }, "[S]\r\nx=0\r\na=1\r\nb=2\r\ny=3\r\n"},
      {"a value in place, the same size, behind the platform's back",
       [&] { machine_.WriteFile(kFile, "[S]\r\nx=7\r\na=8\r\nb=2\r\n"); }, "[S]\r\nx=7\r\na=1\r\nb=2\r\n"},
      {"a value by another process",
       [&] {
         ASSERT_TRUE(RunInChildren(1, [](int) {
           return WritePrivateProfileStringW(u"S", u"b", u"6", kFile) &&
                  WritePrivateProfileStringW(u"S", u"z", u"4", kFile);
         }));
       },
       "[S]\r\nx=0\r\na=1\r\nb=2\r\nz=4\r\n"},
      {"the section removed", [] { ASSERT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, kFile)); },
       "[S]\r\na=1\r\nb=2\r\n"},
      {"the file removed", [&] { std::remove(host.c_str()); }, "[S]\r\na=1\r\nb=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine_.WriteFile(kFile, "[S]\r\nx=0\r\n");
    // Twice, the second finding the section as the first left it.
    for (int round = 0; round < 2; ++round) EXPECT_EQ(AfterBatchAsItStands(keys), written);
    c.change();
    const std::string after = AfterBatchAsItStands(keys);
    EXPECT_EQ(after, c.after) << HexDump(after.data(), after.size());
  }
}

TEST_F(IniAccessTest, FailedRewriteKeepsTheFileAndRecordsTheError) {
  SettingsContext* ctx = Light();
  const std::string text = "[S]\r\n";
  ctx->work->lastIniError = 0;
  EXPECT_EQ(IniRewriteSection(ctx, u"C:\\NoFolder\\x.ini", u"S", text.data(), 5), 0);
  EXPECT_NE(ctx->work->lastIniError, 0u);
  EXPECT_EQ(IniRewriteSection(ctx, u"x.ini", u"S", text.data(), 5), 0);
  EXPECT_EQ(IniRewriteSection(ctx, kFile, std::u16string(261, u's').c_str(), text.data(), 5), 0);

  // A read-only target cannot be replaced: the old text stays whole.
  machine_.WriteFile(kFile, "[S]\r\nold=1\r\n");
  SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(IniRewriteSection(ctx, kFile, u"S", text.data(), 5), 0);
  SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBack(), "[S]\r\nold=1\r\n");
  EXPECT_EQ(ReadBack(std::u16string(kFile) + u".new"), "<missing>");
}

}  // namespace
}  // namespace kvdltest
