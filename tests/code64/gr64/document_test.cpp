// The job-name line and the chain handed to the first output filter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/pjl/pjl_text.h"
#include "platform/win32.h"

namespace kvdltest {
namespace {

std::string NameLine(const std::string& name) {
  char out[kGrJobNameLineMax];
  std::size_t n = GrMakeJobNameLine(name.data(), name.size(), out);
  EXPECT_LE(n, kGrJobNameLineMax);
  return std::string(out, n);
}

std::string Line(const std::string& body) { return "@PJL SET JOBNAME = \"" + body + "\"\r\n"; }

class JobNameLine : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetProcessCodePage(1252); }
};

TEST_F(JobNameLine, NamesBecomeOneSafeLine) {
  struct Case {
    std::string name, body;
  } cases[] = {
      {"Letter", "Letter"},
      {"say \"hi\"", "say 'hi'"},
      {"a\r\nb\tc\x7F", "a  b c "},
      {std::string(300, 'x'), std::string(232, 'x')},
      {std::string(232, 'y'), std::string(232, 'y')},
  };
  for (const auto& c : cases) {
    std::string line = NameLine(c.name);
    EXPECT_EQ(line, Line(c.body)) << c.name;
    EXPECT_LE(line.size(), 255u);
    std::string inside = line.substr(20, line.size() - 23);
    EXPECT_EQ(PjlIsSafeQuotedText(inside.data(), inside.size()), 1) << c.name;
  }
}

TEST_F(JobNameLine, ADoubleByteCharacterIsNeverSplit) {
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  // 0x82 0xA0 is one character; its lead byte at the 232nd byte is dropped
  // with its trail.
  std::string name = std::string(231, 'a') + "\x82\xA0" + "zz";
  EXPECT_EQ(NameLine(name), Line(std::string(231, 'a')));
  // A pair ending at the 232nd byte stays whole.
  name = std::string(230, 'a') + "\x82\xA0" + "zz";
  EXPECT_EQ(NameLine(name), Line(std::string(230, 'a') + "\x82\xA0"));
  // A lone lead byte at the name's end is dropped.
  EXPECT_EQ(NameLine("ab\x82"), Line("ab"));
  // A lead byte before a byte that cannot trail it is dropped, and the
  // quote after it is still made safe.
  EXPECT_EQ(NameLine("\x82\x22" "b"), Line("'b"));
}

PluginRecord* Row(const char* path) {
  auto* row = static_cast<PluginRecord*>(MemAllocZero(sizeof(PluginRecord)));
  if (path) {
    row->installPath = static_cast<char*>(MemAllocZero(std::strlen(path) + 1));
    std::strcpy(row->installPath, path);
  }
  return row;
}

TEST(FilterChain, HoldsTheFilterPathsTheOutputLibraryAndANull) {
  PluginList list{};
  list.count = 3;
  list.rows = static_cast<PluginRecord**>(MemAllocZero(3 * sizeof(PluginRecord*)));
  list.rows[0] = Row("C:\\Filters\\first.dll");
  list.rows[1] = Row(nullptr);
  list.rows[2] = Row("C:\\Filters\\third.dll");
  PluginIdList* chain = GrBuildFilterChain(&list, "C:\\Drivers\\QX36L790.DLL");
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->count, 4u);
  EXPECT_STREQ(chain->ids[0], "C:\\Filters\\first.dll");
  EXPECT_STREQ(chain->ids[1], "C:\\Filters\\third.dll");
  EXPECT_STREQ(chain->ids[2], "C:\\Drivers\\QX36L790.DLL");
  EXPECT_EQ(chain->ids[3], nullptr);
  PlugFreeIdList(chain);
  // No filters: the output library and the null.
  chain = GrBuildFilterChain(nullptr, "out.dll");
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->count, 2u);
  EXPECT_STREQ(chain->ids[0], "out.dll");
  EXPECT_EQ(chain->ids[1], nullptr);
  PlugFreeIdList(chain);
  PluginList* owned = static_cast<PluginList*>(MemAllocZero(sizeof(PluginList)));
  *owned = list;
  PlugFreeList(owned);
}

// Paths reach 259 characters, the chain and the plug-in list take 128 ANSI
// bytes: a path is taken whole or refused, never cut (a cut one could name
// another file), and one with a character the code page lacks is refused.
TEST_F(JobNameLine, APathIsTakenWholeOrRefused) {
  struct Case {
    unsigned codePage;
    std::u16string path;
    int answer;  // bytes, or -1
  } cases[] = {
      {1252, u"C:\\Drivers\\QX36L790.DLL", 23},
      {1252, u"C:\\" + std::u16string(124, u'd'), 127},
      {1252, u"C:\\" + std::u16string(125, u'd'), 128},
      {1252, u"C:\\" + std::u16string(126, u'd'), -1},
      {1252, u"C:\\" + std::u16string(250, u'd') + u"\\QX36L790.DLL", -1},
      {1252, u"C:\\\u00C4rger\\out.dll", 16},
      {1252, u"C:\\\u4E00\\out.dll", -1},
      {932, u"C:\\\u4E00\\out.dll", 13},
      {932, u"C:\\" + std::u16string(123, u'd') + u"\u4E00", 128},
      {932, u"C:\\" + std::u16string(124, u'd') + u"\u4E00", -1},  // 129 bytes
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::SetProcessCodePage(c.codePage));
    char out[129];
    std::memset(out, 'x', sizeof out);
    const int n = GrPathToAnsi(c.path.c_str(), out, sizeof out);
    EXPECT_EQ(n, c.answer) << plat::ToUtf8(c.path);
    if (n > 0) {
      EXPECT_EQ(std::strlen(out), static_cast<std::size_t>(n));
    } else {
      EXPECT_EQ(out[0], '\0');
    }
  }
}

}  // namespace
}  // namespace kvdltest
