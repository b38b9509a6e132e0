// The escape-122 text table: rows matched by value id, only whole rows of
// the input read, texts always terminated, and whole rows seen by readers
// while other threads store.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "code64/gr64/job_header.h"

namespace kvdltest {
namespace {

// Exercises the shared escape text table through its store, read and reset calls. Row packs a text
// into a fixed-size row and Text turns a stored row back into a string, so that cases can be
// written as plain literals. The table is shared state without a handle, so the fixture empties it
// before and after each test. Two tests store and then read on one thread; the last one reads
// while two other threads keep storing.
EscapeTextRow Row(std::uint16_t valueId, std::uint16_t stringId, const std::u16string& text) {
  EscapeTextRow row{valueId, stringId, {}};
  // The copy stops at the row's capacity, and the zeros from the initializer end a shorter text. A
  // text of kEscapeTextChars units or more fills the row and leaves no terminator.
  std::memcpy(row.text, text.data(), std::min(text.size(), kEscapeTextChars) * sizeof(WCHAR));
  return row;
}

std::u16string Text(std::uint16_t valueId) {
  EscapeTextRow row{};
  // The marker tells an id the table refuses from a known id whose text is still empty.
  if (!GrReadEscapeTextRow(valueId, &row)) return u"(none)";
  return std::u16string(row.text);
}

class EscapeTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { GrResetEscapeTextTable(); }
  void TearDown() override { GrResetEscapeTextTable(); }
};

TEST_F(EscapeTextsTest, RowsMatchedByValueId) {
  struct Case {
    const char* name;
    std::vector<EscapeTextRow> rows;
    std::size_t cut;  // bytes left off the end of the input
    int stored;
    std::u16string t731, t733, t735;
  };
  const Case cases[] = {
      {"two rows and the end row", {Row(731, 15000, u"one"), Row(733, 15001, u"two"), Row(0, 0, u"")}, 0, 2,
       u"one", u"two", u""},
      {"swapped rows", {Row(735, 15002, u"three"), Row(731, 15000, u"one"), Row(0, 0, u"")}, 0, 2, u"one", u"",
       u"three"},
      {"an unknown id is skipped", {Row(999, 1, u"x"), Row(733, 15001, u"two")}, 0, 1, u"", u"two", u""},
      {"rows after the end row are not read", {Row(0, 0, u""), Row(731, 15000, u"one")}, 0, 0, u"", u"", u""},
      {"a row cut short is not read", {Row(731, 15000, u"one"), Row(733, 15001, u"two")}, 1, 1, u"one", u"", u""},
  };
  for (const Case& c : cases) {
    GrResetEscapeTextTable();
    SCOPED_TRACE(c.name);
    // The size is in bytes, so a cut of 1 leaves the second of two rows one byte short and the
    // expected count is 1.
    EXPECT_EQ(GrStoreEscapeTextTable(c.rows.data(), c.rows.size() * sizeof(EscapeTextRow) - c.cut), c.stored);
    EXPECT_EQ(Text(731), c.t731);
    EXPECT_EQ(Text(733), c.t733);
    EXPECT_EQ(Text(735), c.t735);
    // Id 0 marks the end row and must stay unreadable even after a case that sent one.
    EXPECT_EQ(Text(0), u"(none)");
  }
}

TEST_F(EscapeTextsTest, TextWithoutNulEndsAtUnit260) {
  EscapeTextRow row{733, 15001, {}};
  for (WCHAR& c : row.text) c = u'x';
  ASSERT_EQ(GrStoreEscapeTextTable(&row, sizeof row), 1);
  // The last unit is given up for the terminator, which leaves one letter fewer than was sent.
  EXPECT_EQ(Text(733), std::u16string(kEscapeTextChars - 1, u'x'));
  // The last escape wins.
  EscapeTextRow again = Row(733, 15001, u"later");
  ASSERT_EQ(GrStoreEscapeTextTable(&again, sizeof again), 1);
  EXPECT_EQ(Text(733), u"later");
}

TEST_F(EscapeTextsTest, ReadersSeeWholeRowsWhileOthersStore) {
  // Two writers store rows of one repeated letter each; a reader must never
  // see two letters in one text.
  std::atomic<bool> stop{false};
  auto writer = [&](char16_t letter) {
    EscapeTextRow rows[3] = {Row(731, 15000, std::u16string(260, letter)),
                             Row(733, 15001, std::u16string(260, letter)),
                             Row(735, 15002, std::u16string(260, letter))};
    while (!stop.load()) GrStoreEscapeTextTable(rows, sizeof rows);
  };
  std::thread a(writer, u'a'), b(writer, u'b');
  int mixed = 0;
  for (int i = 0; i < 20000; ++i) {
    EscapeTextRow row{};
    ASSERT_TRUE(GrReadEscapeTextRow(733, &row));
    EXPECT_EQ(row.text[kEscapeTextChars - 1], 0);
    // Comparing with the first unit accepts the row of either writer.
    for (std::size_t k = 1; k < 260; ++k)
      if (row.text[k] != row.text[0]) {
        // Leaving the loop at the first difference counts texts, not units.
        ++mixed;
        break;
      }
  }
  // The writers loop until this is set, so it has to come before the joins.
  stop = true;
  a.join();
  b.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
}  // namespace kvdltest
