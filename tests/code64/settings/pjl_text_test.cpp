// The PJL line grammar, the line writer's refusals and the text buffer.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/pjl/pjl_tables.h"
#include "code64/settings/pjl/pjl_text.h"
#include "support/test_machine.h"

namespace {

// Exercises the PJL text code from both ends: PjlWriteSetLine fills a PjlText buffer and
// PjlParseSetLine reads the lines back, so both must keep to the same grammar. Parser tests run on
// literal strings, while writer and buffer tests hold their text in a guard that frees it even
// when an ASSERT leaves the test early. Allocation failure is switched on through
// MemFailAllocationsAfter, which lives outside any one buffer, so the growth test turns it off
// again after each forced failure.
struct TextGuard {
  PjlText t{};
  TextGuard() { EXPECT_EQ(PjlTextInit(&t), 0); }
  ~TextGuard() { PjlTextFree(&t); }
  // Goes by length and not by the terminator, so a NUL stored as content stays in the result.
  std::string str() const { return std::string(t.data, static_cast<std::size_t>(t.length)); }
};

TEST(PjlParse, Lines) {
  struct Case {
    std::string text;
    // Bytes consumed including CR LF, 0 when there is nothing but blanks, -1 when the line is
    // malformed. In the "rest" row the line takes 17 bytes and what follows it is not counted.
    int want;
    const char* key;
    const char* value;
  };
  // 271 bytes is the longest key or value accepted: 9 bytes of "@PJL SET ", 271 of key and 7 of "
  // = 1 " with CR LF make the 287 expected below.
  const std::string longToken(271, 'K');
  const Case cases[] = {
      {"@PJL SET COPIES = 3 \r\n", 22, "COPIES", "3"},
      {"  @PJL SET COPIES = 3 \r\n", 24, "COPIES", "3"},
      {"@PJL SET COPIES= 3 \r\n", -1, "", ""},   // key runs into the "="
      {"@PJL SET COPIES =3\r\n", 20, "COPIES", "3"},
      {"@PJL SET COPIES = \r\n", 20, "COPIES", ""},  // an empty value
      {"@PJL SET COPIES = 3", -1, "", ""},       // last line without CR LF
      {"@PJL SET COPIES = 3 \n", -1, "", ""},
      {"@PJL SET COPIES = 3 4 \r\n", -1, "", ""},
      {"\r\n@PJL SET A = B \r\n", -1, "", ""},   // empty first line
      {"@pjl SET A = B \r\n", -1, "", ""},
      {"@PJLSETA = B \r\n", 15, "A", "B"},       // no blanks needed after @PJL and SET
      {"@PJL\tSET\tA\t=\tB\t\r\nrest", 17, "A", "B"},
      {"", 0, "", ""},
      {" \t  ", 0, "", ""},
      {"@PJL SET " + longToken + " = 1 \r\n", 287, longToken.c_str(), "1"},
      {"@PJL SET " + longToken + "K = 1 \r\n", -1, "", ""},  // 272 bytes: refused, not cut
      {"@PJL SET A = " + longToken + "V \r\n", -1, "", ""},
  };
  for (const Case& k : cases) {
    char key[kPjlFieldSize], value[kPjlFieldSize];
    EXPECT_EQ(PjlParseSetLine(k.text.c_str(), key, value), k.want) << k.text;
    // Key and value are compared only for a parsed line, so the empty strings in the 0 and -1 rows
    // are placeholders.
    if (k.want > 0) {
      EXPECT_STREQ(key, k.key) << k.text;
      EXPECT_STREQ(value, k.value) << k.text;
    }
  }
  char key[kPjlFieldSize], value[kPjlFieldSize];
  EXPECT_EQ(PjlParseSetLine(nullptr, key, value), 0);
}

TEST(PjlParse, FindKeyValue) {
  // Each line is 17 bytes long, so the lines start at 0, 17 and 34 and the text ends at 51. The
  // result is the offset of the matching line, and "B" and "b" are different keys.
  const char* text = "@PJL SET A = 1 \r\n@PJL SET B = 2 \r\n@PJL SET b = 3 \r\n";
  char value[kPjlFieldSize];
  EXPECT_EQ(PjlFindKeyValue(text, "B", value), 17);
  EXPECT_STREQ(value, "2");
  EXPECT_EQ(PjlFindKeyValue(text, "b", value), 34);
  EXPECT_STREQ(value, "3");
  EXPECT_EQ(PjlFindKeyValue(text, "C", value), 51);  // the end
  EXPECT_STREQ(value, "");
  // The search stops at a line it cannot parse and returns that line's offset, although C stands
  // after it.
  EXPECT_EQ(PjlFindKeyValue("@PJL SET A = 1 \r\nbad\r\n@PJL SET C = 1 \r\n", "C", value), 17);  // the bad line
  EXPECT_STREQ(value, "");
}

TEST(PjlWrite, LineForm) {
  TextGuard g;
  ASSERT_EQ(PjlWriteSetLine(&g.t, "COPIES", "3"), 0);
  // The quotes belong to the value the caller passes; the writer does not add them.
  ASSERT_EQ(PjlWriteSetLine(&g.t, "USERCODE", "\"ab\""), 0);
  const std::string want = "@PJL SET COPIES = 3 \r\n@PJL SET USERCODE = \"ab\" \r\n";
  EXPECT_EQ(g.str(), want) << kvdltest::HexDump(g.t.data, static_cast<std::size_t>(g.t.length));
  EXPECT_EQ(g.t.data[g.t.length], '\0');
  // The rows with a null key, a null value or a CR leave nothing in the text, and none of them
  // keeps the later E row from being written.
  const PjlExtraLine extra[] = {{"A", "1"}, {nullptr, "2"}, {"C", nullptr}, {"D", "\r"}, {"E", "5"}};
  EXPECT_EQ(PjlWriteExtraLines(&g.t, extra, 5), 1);
  EXPECT_EQ(g.str(), want + "@PJL SET A = 1 \r\n@PJL SET E = 5 \r\n");
}

// Bytes that would end the line, start another command or break the quoting
// never reach a written line; the text is left as it was.
TEST(PjlWrite, RefusesInjection) {
  struct Case {
    const char* what;
    std::string key;
    std::string value;
    bool written;
  };
  const Case cases[] = {
      {"CR LF in value", "COPIES", "3 \r\n@PJL SET DUPLEX = ON", false},
      {"LF in key", "CO\nPIES", "3", false},
      {"ESC in value", "COPIES", "\x1b%-12345X", false},
      {"quote inside quoted", "USERCODE", "\"a\"b\"", false},
      {"lone quote", "USERCODE", "\"", false},
      {"quote in key", "A\"B", "1", false},
      {"NUL cuts a value", "COPIES", std::string("3\0\r\n", 4), true},  // the text ends at the NUL
      {"DEL", "COPIES", "3\x7f", false},
      {"blank in value", "COPIES", "3 4", false},
      {"TAB in key", "A\tB", "1", false},
      {"empty key", "", "1", false},
      {"272-byte value", "A", std::string(272, 'v'), false},
      {"271-byte value", "A", std::string(271, 'v'), true},
      {"272-byte key", std::string(272, 'k'), "1", false},
      {"double-byte name", "PAPER", "\x83\x41\x83\x43\x83\x5c", true},
      {"double-byte quoted", "USERCODE", "\"\x93\xfa\x96\x7b\"", true},
      {"empty value", "A", "", true},
  };
  for (const Case& k : cases) {
    TextGuard g;
    // An earlier line is put in first, so that a refusal can be seen to leave existing text
    // untouched and not merely an empty buffer.
    ASSERT_EQ(PjlWriteSetLine(&g.t, "OLD", "1"), 0);
    const std::string before = g.str();
    int r = PjlWriteSetLine(&g.t, k.key.c_str(), k.value.c_str());
    EXPECT_EQ(r == 0, k.written) << k.what;
    if (!k.written) {
      EXPECT_EQ(g.str(), before) << k.what;
      continue;
    }
    char key[kPjlFieldSize], value[kPjlFieldSize];
    // Parsing starts behind the OLD line and must use up exactly what the second write added.
    int n = PjlParseSetLine(g.t.data + before.size(), key, value);
    EXPECT_EQ(n, g.t.length - static_cast<int>(before.size())) << k.what;
    // Going through c_str() cuts the expected text at its first NUL, which is all the writer was
    // given: "3\0\r\n" is compared as "3".
    EXPECT_EQ(std::string(key), std::string(k.key.c_str())) << k.what;
    EXPECT_EQ(std::string(value), std::string(k.value.c_str())) << k.what;
  }
}

// Any key and value the writer accepts parse back unchanged.
TEST(PjlWrite, RoundTripProperty) {
  // The fixed seed repeats the same inputs on each run, so a failing pair can be reproduced.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> len(0, 20), byte(0, 255);
  int written = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string key, value;
    // Setting the low bit rules out NUL, so c_str() passes the whole string. It also rules out LF,
    // blank and the quote, which RefusesInjection supplies by hand.
    for (int n = len(rng); n > 0; --n) key += static_cast<char>(byte(rng) | 1);
    for (int n = len(rng); n > 0; --n) value += static_cast<char>(byte(rng) | 1);
    // Random bytes never give a quote here, so every third value is wrapped to reach the quoted
    // form as well.
    if (i % 3 == 0) value = "\"" + value + "\"";
    TextGuard g;
    if (PjlWriteSetLine(&g.t, key.c_str(), value.c_str()) != 0) {
      EXPECT_EQ(g.t.length, 0);
      continue;
    }
    ++written;
    char k[kPjlFieldSize], v[kPjlFieldSize];
    ASSERT_EQ(PjlParseSetLine(g.t.data, k, v), g.t.length) << key << "|" << value;
    EXPECT_EQ(std::string(k), key);
    EXPECT_EQ(std::string(v), value);
  }
  // Without this the test would also pass if the writer refused everything.
  EXPECT_GT(written, 100);
}

TEST(PjlTextBuffer, GrowsInStepsAndFailsCleanly) {
  TextGuard g;
  EXPECT_EQ(g.t.capacity, 4096);
  std::string chunk(5000, 'x');
  ASSERT_EQ(PjlTextAppend(&g.t, chunk.c_str()), 0);
  EXPECT_EQ(g.t.failed, 0);
  // 5000 bytes do not fit in 4096, and the capacity goes to 8192 rather than to the exact size
  // needed.
  EXPECT_EQ(g.t.capacity, 8192);
  EXPECT_EQ(g.t.length, 5000);
  ASSERT_EQ(PjlTextAppendByte(&g.t, '\0'), 0);  // a NUL as content
  EXPECT_EQ(g.t.length, 5001);
  // Out of memory: the text stays as it was.
  MemFailAllocationsAfter(0);
  // 5001 + 4000 = 9001 is more than the 8192 available, so the append has to allocate. A shorter
  // text would fit and never meet the forced failure.
  EXPECT_EQ(PjlTextAppend(&g.t, std::string(4000, 'y').c_str()), -1);
  MemFailAllocationsAfter(-1);
  EXPECT_EQ(g.t.length, 5001);
  EXPECT_EQ(g.t.capacity, 8192);
  // ... and is marked, for the writer that goes on past the refusal.
  EXPECT_EQ(g.t.failed, 1);
  // Never beyond 16 MiB.
  EXPECT_EQ(PjlTextReserve(&g.t, kPjlTextMax), -1);
  // The argument counts bytes on top of the present length: the full maximum is 5001 too many,
  // while this call lands exactly on the limit. It succeeds although the buffer is already marked
  // as failed.
  EXPECT_EQ(PjlTextReserve(&g.t, kPjlTextMax - g.t.length), 0);
  // Kept out of TextGuard, whose constructor expects the init to succeed.
  PjlText failed{};
  MemFailAllocationsAfter(0);
  EXPECT_EQ(PjlTextInit(&failed), -1);
  MemFailAllocationsAfter(-1);
  EXPECT_EQ(failed.capacity, 0);
}

}  // namespace
