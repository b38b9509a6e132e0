// Code-page conversions: round trips, double-byte text, bounded output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

struct RoundTrip {
  UINT cp;
  std::string narrow;   // bytes in that code page
  std::u16string wide;  // the same text in UTF-16
};

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodePageRoundTrip, BothWays) {
  const RoundTrip& c = GetParam();
  EXPECT_EQ(plat::Widen(c.narrow, c.cp), c.wide);
  EXPECT_EQ(plat::Narrow(c.wide, c.cp), c.narrow);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CodePageRoundTrip,
    ::testing::Values(RoundTrip{1252, "Gr\xFC\xDF" "e \x80", u"Grüße €"},
                      // Bytes 1252 leaves undefined keep their code point, and
                      // the bytes after them convert as they do alone.
                      RoundTrip{1252, "\x80\x81\x82\x8D\x8E\x90\x91", u"\u20AC\u0081\u201A\u008D\u017D\u0090\u2018"},
                      RoundTrip{1250, "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD", u"Příliš žluťoučký"},
                      RoundTrip{932, "\x93\xFA\x96\x7B\x8C\xEA A", u"日本語 A"},
                      RoundTrip{936, "\xD6\xD0\xCE\xC4", u"中文"},
                      RoundTrip{65001, "\xE2\x82\xAC\xF0\x9F\x98\x80", u"€\U0001F600"}));

TEST(CodePage, SizeQueryAndTooSmallBuffer) {
  const char* sjis = "\x93\xFA\x96\x7B";  // two double-byte characters
  EXPECT_EQ(MultiByteToWideChar(932, 0, sjis, -1, nullptr, 0), 3);
  WCHAR out[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, sjis, -1, out, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  const WCHAR* wide = u"日本";
  EXPECT_EQ(WideCharToMultiByte(932, 0, wide, -1, nullptr, 0, nullptr, nullptr), 5);
  // Three bytes hold one character and half of the next: the half is never written.
  char narrow[3] = {'x', 'x', 'x'};
  EXPECT_EQ(WideCharToMultiByte(932, 0, wide, 2, narrow, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(narrow[2], 'x');
}

TEST(CodePage, UnmappableCharacterUsesDefault) {
  BOOL usedDefault = FALSE;
  char out[8] = {};
  int n = WideCharToMultiByte(1252, 0, u"a日", 2, out, sizeof out, nullptr, &usedDefault);
  EXPECT_EQ(n, 2);
  EXPECT_STREQ(out, "a?");
  EXPECT_TRUE(usedDefault);
}

TEST(CodePage, InvalidBytesFailOnlyWhenAsked) {
  const char bad[] = "\xE3\x28";  // a broken UTF-8 sequence
  EXPECT_EQ(MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, bad, 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_GT(MultiByteToWideChar(65001, 0, bad, 2, nullptr, 0), 0);
}

TEST(CodePage, ProcessCodePageDrivesAcpAndLeadBytes) {
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x93));
  EXPECT_FALSE(IsDBCSLeadByte('A'));
  EXPECT_EQ(plat::Widen("\x93\xFA"), u"日");
  // The trail byte 0x5C of a double-byte character is not a backslash here.
  const char* text = "\x95\x5C" "a";
  EXPECT_EQ(CharNextA(text), text + 2);
  ASSERT_TRUE(plat::SetProcessCodePage(1252));
  EXPECT_FALSE(IsDBCSLeadByte(0x93));
  EXPECT_FALSE(plat::SetProcessCodePage(12345));
  EXPECT_EQ(GetACP(), 1252u);
}

// The profile API takes printable ASCII as carried by any ANSI file without
// asking the conversion: every code page that converts at all must give
// those characters as the same bytes, none replaced.
TEST(CodePage, EveryCodePageKeepsPrintableAscii) {
  std::u16string wide;
  std::string narrow;
  for (char c = 0x20; c < 0x7F; ++c) {
    wide += static_cast<char16_t>(c);
    narrow += c;
  }
  int converting = 0;
  for (UINT cp = 4; cp <= 0xFFFF; ++cp) {
    char out[128] = {};
    BOOL usedDefault = FALSE;
    BOOL* ask = cp == CP_UTF8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), out, sizeof out, nullptr, ask);
    if (n == 0) continue;
    ++converting;
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), narrow) << "code page " << cp;
    EXPECT_FALSE(usedDefault) << "code page " << cp;
  }
  EXPECT_GE(converting, 5);
}

TEST(CodePage, CharUpperLeavesDoubleByteTrailBytes) {
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  char text[] = "a\x82\x61z";  // 0x82 0x61 is one character whose trail byte looks like 'a'
  CharUpperA(text);
  EXPECT_STREQ(text, "A\x82\x61Z");
  ASSERT_TRUE(plat::SetProcessCodePage(1252));
  char latin[] = "stra\xDF" "e \xE9t\xE9";
  CharUpperA(latin);
  EXPECT_STREQ(latin, "STRA\xDF" "E \xC9T\xC9");
}

// Where an ANSI text is cut to fit a field: never between a lead byte and
// its trail byte.
struct AnsiCut {
  const char* what;
  UINT cp;
  std::string text;
  std::size_t capacity;
  std::size_t expected;
};

class AnsiCutPoint : public ::testing::TestWithParam<AnsiCut> {};

TEST_P(AnsiCutPoint, NeverSplitsACharacter) {
  const AnsiCut& c = GetParam();
  EXPECT_EQ(plat::AnsiCutPoint(c.text, c.capacity, c.cp), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiCutPoint,
    ::testing::Values(AnsiCut{"exact fit", 932, "\x93\xFA\x96\x7B", 4, 4},
                      AnsiCut{"room to spare", 932, "\x93\xFA" "A", 8, 3},
                      AnsiCut{"lead byte at the cut", 932, "\x93\xFA\x96\x7B", 3, 2},
                      AnsiCut{"lead byte at the cut after a single byte", 932, "A\x93\xFA", 2, 1},
                      AnsiCut{"trail byte at the cut", 932, "\x93\xFA" "AB", 2, 2},
                      // 0x93 as a trail byte is not read as a lead byte.
                      AnsiCut{"trail byte that could lead", 932, "\x93\x93\x93\x93", 3, 2},
                      AnsiCut{"lead byte ends the text", 932, "A\x93", 2, 2},
                      AnsiCut{"no room", 932, "\x93\xFA", 0, 0},
                      AnsiCut{"no room for a pair", 932, "\x93\xFA", 1, 0},
                      AnsiCut{"a NUL counts as a byte", 932, std::string("A\0B", 3), 3, 3},
                      AnsiCut{"1252 has no lead bytes", 1252, "\x93\xFA\x96\x7B", 3, 3},
                      AnsiCut{"1252 exact fit", 1252, "Gr\xFC\xDF" "e", 5, 5}));

TEST(CodePage, AnsiCutFollowsTheProcessCodePage) {
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  EXPECT_EQ(plat::AnsiCutPoint("\x93\xFA", 1), 0u);
  ASSERT_TRUE(plat::SetProcessCodePage(1252));
  EXPECT_EQ(plat::AnsiCutPoint("\x93\xFA", 1), 1u);
}

TEST(WideHelpers, CopyIsBoundedAndTerminated) {
  WCHAR buf[4];
  EXPECT_EQ(plat::WCopy(buf, 4, u"abcdef"), 3u);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(plat::WCopy(buf, 1, u"abc"), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_TRUE(plat::WEqualI(u"Straße Ü", u"STRASSE ü") == false);
  EXPECT_TRUE(plat::WEqualI(u"kvdlui.DLL", u"KVDLUI.dll"));
  EXPECT_EQ(lstrcmpiW(u"Äpfel", u"äPFEL"), 0);
}

// Lengths end at the terminator, or at the bound when there is none
// within it; nothing past the bound is read (the text below has no
// terminator at all, so a read past it is caught by the sanitizer build).
TEST(WideHelpers, LengthsEndAtTheTerminatorOrTheBound) {
  for (std::size_t length = 0; length <= 9; ++length) {
    SCOPED_TRACE(length);
    std::u16string text(length, u'x');
    EXPECT_EQ(plat::WLen(text.c_str()), length);
    for (std::size_t bound = 0; bound <= 10; ++bound) {
      EXPECT_EQ(plat::WLenMax(text.c_str(), bound), std::min(length, bound)) << "bound " << bound;
      auto unterminated = std::make_unique<WCHAR[]>(bound);
      std::fill_n(unterminated.get(), bound, u'y');
      EXPECT_EQ(plat::WLenMax(unterminated.get(), bound), bound);
    }
  }
  EXPECT_EQ(plat::WLen(nullptr), 0u);
  EXPECT_EQ(plat::WLenMax(nullptr, 4), 0u);
}

}  // namespace
