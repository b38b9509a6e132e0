// The settings API's text checks: file names, paths and overlay paths read
// double-byte aware, the bounded record text reader, the stored-text check,
// the installed-font test and the full-path probe that must never empty or
// delete a file it did not create.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "code64/exclude/api_text.h"
#include "platform/text/text.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

struct TextCase {
  const char* text;
  int fileName;
  int path;
  int overlay;
};

// Single-byte texts (code page 1252).
const TextCase kTextCases[] = {
    {"", 1, 1, 0},
    {"report.qpo", 1, 1, 0},
    {"x.qpo", 1, 1, 0},
    {"C:\\a\\b\\LEAF.QPO", 0, 1, 1},
    {"C:\\a\\b\\leaf.Qpo", 0, 1, 1},
    {"\\\\server\\share\\f.qpo", 0, 1, 1},
    {"C:\\a\\leaf.qpx", 0, 1, 0},
    {"C:\\a\\leaf", 0, 1, 0},
    {"C:\\a\\", 0, 1, 0},
    {"C:\\a\\b:c.qpo", 0, 0, 0},
    {"a/b", 0, 0, 0},
    {"a;b", 0, 0, 0},
    {"a,b", 0, 0, 0},
    {"a*b", 0, 0, 0},
    {"a?b", 0, 0, 0},
    {"a<b", 0, 0, 0},
    {"a>b", 0, 0, 0},
    {"a|b", 0, 0, 0},
    {"a\"b", 0, 0, 0},
    {"x:", 0, 1, 0},
    {":", 0, 0, 0},
};

TEST(ApiTextTest, FileNamesPathsAndOverlayPaths) {
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(ApiIsValidFileName(c.text), c.fileName) << c.text;
    EXPECT_EQ(ApiIsValidPath(c.text), c.path) << c.text;
    EXPECT_EQ(ApiIsValidOverlayPath(c.text), c.overlay) << c.text;
  }
  EXPECT_EQ(ApiIsValidFileName(nullptr), 0);
  EXPECT_EQ(ApiIsValidPath(nullptr), 0);
  EXPECT_EQ(ApiIsValidOverlayPath(nullptr), 0);
}

TEST(ApiTextTest, DoubleByteCharactersFollowTheAnsiCodePage) {
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  // 0x95 0x5C is one character whose trail byte is a backslash's code.
  const char kTrail5C[] = "\x95\x5C.txt";
  const char kLoneLead[] = "name\x95";
  EXPECT_EQ(ApiIsValidFileName(kTrail5C), 1);
  EXPECT_EQ(ApiIsValidFileName(kLoneLead), 0);
  EXPECT_EQ(ApiIsValidPath(kLoneLead), 0);
  EXPECT_STREQ(ApiGetLeafName("C:\\\x95\x5C"), "\x95\x5C");
  EXPECT_EQ(ApiHasChar(kTrail5C, '\\'), 0);
  EXPECT_EQ(ApiHasChar(kTrail5C, '.'), 1);
  EXPECT_EQ(ApiIsValidOverlayPath("C:\\\x95\x5C.QPO"), 1);
  // In code page 1252 the same bytes are two characters, one a backslash.
  ASSERT_TRUE(plat::SetProcessCodePage(1252));
  EXPECT_EQ(ApiIsValidFileName(kTrail5C), 0);
  EXPECT_EQ(ApiIsValidFileName(kLoneLead), 1);
}

TEST(ApiTextTest, LeafExtensionAlnumAndMethodKinds) {
  int n = -1;
  EXPECT_STREQ(ApiGetLeafName("C:\\a\\b.c\\leaf"), "leaf");
  EXPECT_STREQ(ApiGetLeafName("leaf"), "leaf");
  const char* noDot = "C:\\a.b\\leaf";
  EXPECT_EQ(ApiGetExtension(noDot, &n), noDot);
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(ApiGetExtension("C:\\a\\x.tar.GZ", &n), "GZ");
  EXPECT_EQ(n, 2);
  EXPECT_STREQ(ApiGetExtension("x.", &n), "");
  EXPECT_EQ(n, 0);

  EXPECT_EQ(ApiIsAlnum(""), 1);
  EXPECT_EQ(ApiIsAlnum("Az09"), 1);
  EXPECT_EQ(ApiIsAlnum("a b"), 0);
  EXPECT_EQ(ApiIsAlnum("a_b"), 0);
  EXPECT_EQ(ApiIsAlnum("\xE9"), 0);

  const int kinds[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {-1, 0}};
  for (const auto& k : kinds) EXPECT_EQ(ApiIsMethodKind(k[0]), k[1]) << k[0];
}

TEST(ApiTextTest, RecordTextNeedsItsNulInsideTheField) {
  char record[16];
  std::memset(record, 'A', sizeof(record));
  std::memcpy(record + 4, "abc", 4);  // "abc\0" at 4..7
  EXPECT_STREQ(ApiRecordText(record, 4, 4), "abc");
  EXPECT_STREQ(ApiRecordText(record, 4, 8), "abc");
  EXPECT_EQ(ApiRecordText(record, 4, 3), nullptr);   // the NUL is one past the field
  EXPECT_EQ(ApiRecordText(record, 8, 8), nullptr);   // no NUL at all
  EXPECT_EQ(ApiRecordText(record, 4, 0), nullptr);
  EXPECT_STREQ(ApiRecordText(record, 7, 1), "");
}

TEST(ApiTextTest, StoredTextsRefuseControlBytes) {
  EXPECT_EQ(ApiIsStorableText(""), 1);
  EXPECT_EQ(ApiIsStorableText("Owner name ~"), 1);
  EXPECT_EQ(ApiIsStorableText("\xE9t\xE9"), 1);
  for (int c = 1; c < 0x20; ++c) {
    const char text[] = {'a', static_cast<char>(c), 'b', '\0'};
    EXPECT_EQ(ApiIsStorableText(text), 0) << c;
  }
  EXPECT_EQ(ApiIsStorableText("a\x7F"), 0);
  EXPECT_EQ(ApiIsStorableText("a\bb"), 0);  // backspace too
  EXPECT_EQ(ApiIsStorableText(nullptr), 0);
}

int CALLBACK FirstTrueType(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if ((type & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == u'@') return 1;
  *reinterpret_cast<std::u16string*>(param) = font->lfFaceName;
  return 0;
}

class ApiTextMachineTest : public MachineTest {
 protected:
  static std::string Read(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(ApiTextMachineTest, FontFamiliesMatchExactly) {
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  ASSERT_NE(dc, nullptr);
  std::u16string face;
  EnumFontFamiliesW(dc, nullptr, FirstTrueType, reinterpret_cast<LPARAM>(&face));
  ReleaseDC(desktop, dc);
  ASSERT_FALSE(face.empty());
  const std::string ansi = plat::Narrow(face);
  std::string other = ansi;
  other[0] = static_cast<char>(other[0] ^ 0x20);  // another case
  EXPECT_EQ(ApiIsFontInstalled(nullptr, ansi.c_str()), 1) << ansi;
  EXPECT_EQ(ApiIsFontInstalled(nullptr, other.c_str()), 0);
  EXPECT_EQ(ApiIsFontInstalled(nullptr, ("@" + ansi).c_str()), 0);
  EXPECT_EQ(ApiIsFontInstalled(nullptr, (ansi + "x").c_str()), 0);
  EXPECT_EQ(ApiIsFontInstalled(nullptr, "No Such Face Here"), 0);
  EXPECT_EQ(ApiIsFontInstalled(nullptr, nullptr), 0);
}

TEST_F(ApiTextMachineTest, FileReferences) {
  machine_.WriteFile(u"C:\\Data\\over.QPO", "overlay");
  machine_.WriteFile(u"C:\\Data\\over.txt", "text");
  machine_.WriteFile(u"C:\\Data\\not.bmp", "BMnot a bitmap");
  EXPECT_EQ(ApiIsValidFileRef(nullptr, 3, "C:\\Data\\over.QPO"), 1);
  EXPECT_EQ(ApiIsValidFileRef(nullptr, 3, "C:\\Data\\over.txt"), 0);
  EXPECT_EQ(ApiIsValidFileRef(nullptr, 3, "C:\\Data\\missing.qpo"), 0);
  EXPECT_EQ(ApiIsValidFileRef(nullptr, 3, "Data\\over.QPO"), 0);  // not absolute
  EXPECT_EQ(ApiIsValidFileRef(nullptr, 2, "C:\\Data\\not.bmp"), 0);
  EXPECT_EQ(ApiIsValidFileRef(nullptr, 1, "C:\\Data\\over.QPO"), 0);
  EXPECT_EQ(ApiIsValidFileRef(nullptr, 3, std::string(300, 'a').c_str()), 0);
}

std::string g_raceHostPath;
void CreateInBetween(const WCHAR*) {
  std::ofstream(g_raceHostPath, std::ios::binary) << "theirs";
}

TEST_F(ApiTextMachineTest, MakeFullPathNeverHarmsAFileItDidNotCreate) {
  char out[kApiPathBytes];
  // Two missing levels: refused, nothing left behind.
  EXPECT_EQ(ApiMakeFullPath("C:\\Out\\a\\b\\f.txt", out), 0);
  EXPECT_FALSE(std::filesystem::exists(machine_.Host(u"C:\\Out\\a")));
  // One missing level: the folder is made for the probe and removed again.
  machine_.WriteFile(u"C:\\Out\\keep.txt", "mine");
  EXPECT_EQ(ApiMakeFullPath("C:\\Out\\new\\f.txt", out), 1);
  EXPECT_STREQ(out, "C:\\Out\\new\\f.txt");
  EXPECT_FALSE(std::filesystem::exists(machine_.Host(u"C:\\Out\\new")));
  // A missing file in an existing folder: probed and deleted again.
  EXPECT_EQ(ApiMakeFullPath("C:\\Out\\g.txt", nullptr), 1);
  EXPECT_FALSE(std::filesystem::exists(machine_.Host(u"C:\\Out\\g.txt")));
  // An existing file keeps its bytes.
  EXPECT_EQ(ApiMakeFullPath("C:\\Out\\keep.txt", out), 1);
  EXPECT_EQ(Read(machine_.Host(u"C:\\Out\\keep.txt")), "mine");
  // A file that appears between the test and the creation keeps its bytes.
  g_raceHostPath = machine_.Host(u"C:\\Out\\race.txt");
  ApiSetMakeFullPathHook(CreateInBetween);
  EXPECT_EQ(ApiMakeFullPath("C:\\Out\\race.txt", out), 1);
  ApiSetMakeFullPathHook(nullptr);
  EXPECT_EQ(Read(g_raceHostPath), "theirs");
  // An empty path names no file.
  EXPECT_EQ(ApiMakeFullPath("", out), 0);
}

}  // namespace
}  // namespace kvdltest
