// The reply tokenizer: token streams of whole replies, errors, and numbers.
#include <limits>
#include <string>
#include <vector>

#include "status/sts_tokenizer.h"
#include "sts_test_support.h"

namespace {

// "kind text" pairs until the end token or the first error ("!13").
std::vector<std::string> Stream(const std::string& text, DWORD capacity = kStsTokenCapacity) {
  StsTokenizer t;
  // The tokenizer walks the caller's text in place, as the cursor check below shows, so the string
  // must outlive the tokenizer.
  StsTokenizerInit(&t, text.c_str());
  std::vector<std::string> out;
  std::vector<char> token(capacity);
  // The bound turns a tokenizer that stops advancing into a failed test instead of an endless
  // loop.
  for (int guard = 0; guard < 1000; ++guard) {
    DWORD kind = 0;
    DWORD rc = StsReadToken(&t, token.data(), capacity, &kind);
    // The tokens read before an error stay in the result, so a case can show how far the reply was
    // understood. After the error the state must be 1.
    if (rc) {
      out.push_back("!" + std::to_string(rc));
      EXPECT_EQ(t.state, 1u);
      return out;
    }
    // A token with empty text is listed by its kind alone: a line end reads "3", and an empty
    // value reads "9" without a trailing space.
    out.push_back(token[0] ? std::to_string(kind) + " " + token.data() : std::to_string(kind));
    if (kind == kStsTokEnd) {
      // The end token repeats and the cursor stays on the NUL.
      EXPECT_EQ(StsReadToken(&t, token.data(), capacity, &kind), kStsOk);
      EXPECT_EQ(kind, kStsTokEnd);
      EXPECT_EQ(t.cursor, text.c_str() + text.size());
      return out;
    }
  }
  ADD_FAILURE() << "tokenizer does not end";
  return out;
}

using V = std::vector<std::string>;

TEST(StsTokenizer, ExampleReplyGivesTheDocumentedTokens) {
  // CR and LF together give one token 3, and a TAB gives a 15 of its own. The TAB is what makes
  // INTRAY1 a key, kind 12; a name at the start of a line is a section, kind 8.
  std::string reply = "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\nMEMORY=16777216\r\n\f";
  EXPECT_EQ(Stream(reply), (V{"1 @PJL", "2 INFO", "4 CONFIG", "3", "8 IN TRAYS", "10 2", "11 ENUMERATED", "3", "15",
                              "12 INTRAY1", "3", "15", "12 INTRAY2", "3", "8 MEMORY", "9 16777216", "3", "14", "255"}));
}

struct StreamCase {
  const char* name;
  std::string text;
  V tokens;
};

TEST(StsTokenizer, StreamsAndErrors) {
  // The kind of a value depends on where its equals sign stands: 7 in a command line, 9 after a
  // section and 13 after a TAB key. The UEL sequence yields no token of its own. Error 13 appears
  // where the grammar breaks off: "@PJL INFO" gives its two words and then fails, because no line
  // end follows.
  const StreamCase cases[] = {
      {"no @PJL: end at once", "hello\r\n", {"255"}},
      {"empty text", "", {"255"}},
      {"inquiry answer", "@PJL INQUIRE INTRAY2SIZE\r\nA4SRT\r\n\f",
       {"1 @PJL", "2 INQUIRE", "4 INTRAY2SIZE", "3", "8 A4SRT", "3", "14", "255"}},
      {"query lines framed by UEL", "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE INTRAY1\r\n\x1b%-12345X",
       {"1 @PJL", "3", "1 @PJL", "2 INFO", "4 CONFIG", "3", "1 @PJL", "2 INQUIRE", "4 INTRAY1", "3", "255"}},
      {"section=value and TAB key=value", "@PJL INFO CONFIG\r\nVERSION [1 ENUMERATED]\r\n\tKVDL=2.10\r\n\f",
       {"1 @PJL", "2 INFO", "4 CONFIG", "3", "8 VERSION", "10 1", "11 ENUMERATED", "3", "15", "12 KVDL",
        "13 2.10", "3", "14", "255"}},
      // A body line must follow a line end that is not the end of the text.
      {"category with colon and equals", "@PJL USTATUS DEVICE:ON\r\n@PJL SET X=1\r\n",
       {"1 @PJL", "2 USTATUS", "5 DEVICE", "6 ON", "3", "1 @PJL", "2 SET", "4 X", "7 1", "3", "!13"}},
      {"quoted value of spaces is empty", "@PJL INFO KVDL\r\nOTHER=\"   \"\r\n\f",
       {"1 @PJL", "2 INFO", "4 KVDL", "3", "8 OTHER", "9", "3", "14", "255"}},
      {"section followed by a colon", "@PJL INFO CONFIG\r\nDUPLEX\r\nMEMORY: 5\r\n\f",
       {"1 @PJL", "2 INFO", "4 CONFIG", "3", "8 DUPLEX", "3", "!13"}},
      {"text ends inside a line", "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUM", {"1 @PJL", "2 INFO", "4 CONFIG", "3", "8 IN TRAYS", "10 2", "11 ENUM", "!13"}},
      {"text ends after the command", "@PJL INFO", {"1 @PJL", "2 INFO", "!13"}},
      {"stop character inside brackets", "@PJL INFO CONFIG\r\nX [1 A=B]\r\n", {"1 @PJL", "2 INFO", "4 CONFIG", "3", "8 X", "10 1", "11 A", "!13"}},
      {"key line without TAB", "@PJL INFO CONFIG\r\nX [1 A]\r\n  KEY\r\n\f",
       {"1 @PJL", "2 INFO", "4 CONFIG", "3", "8 X", "10 1", "11 A", "3", "8 KEY", "3", "14", "255"}},
  };
  for (const StreamCase& c : cases) EXPECT_EQ(Stream(c.text), c.tokens) << c.name;
}

TEST(StsTokenizer, TokensAreCutToTheCapacity) {
  std::string reply = "@PJL INFO CONFIG\r\nABCDEFGHIJ KLMN=1\r\n\f";
  // A capacity of 8 holds 7 characters and the NUL, so the section is cut to "ABCDEFG". The rest
  // of the name is skipped and not returned as another token: the value 1 comes next.
  EXPECT_EQ(Stream(reply, 8), (V{"1 @PJL", "2 INFO", "4 CONFIG", "3", "8 ABCDEFG", "9 1", "3", "14", "255"}));
  // Trailing spaces of a cut token go as well.
  EXPECT_EQ(Stream("@PJL INFO CONFIG\r\nABCD   EFG=1\r\n\f", 8)[4], "8 ABCD");
}

TEST(StsNumbers, ParseAndSaturate) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // Leading spaces and a sign are accepted and reading stops at the first character that is no
  // digit, so "  -42x" gives -42. Text without digits gives 0, which a caller cannot tell from a
  // real zero. Numbers beyond 64 bits stay at the nearest limit instead of wrapping.
  struct Case {
    const char* text;
    std::int64_t value;
  } cases[] = {{"16777216", 16777216}, {"  -42x", -42}, {"+7", 7},    {"", 0},
               {"abc", 0},             {"99999999999999999999999", kMax},
               {"-99999999999999999999999", kMin}, {"9223372036854775807", kMax}, {"1023", 1023}};
  for (const Case& c : cases) EXPECT_EQ(StsParseNumber(c.text), c.value) << c.text;
  // 5000000000 fits 64 bits but not the given range, so it is held at the upper bound 2147483647;
  // a plain cast to 32 bits would give 705032704.
  EXPECT_EQ(StsParseNumberIn("5000000000", INT32_MIN, INT32_MAX), INT32_MAX);
}

}  // namespace
