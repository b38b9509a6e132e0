// kvdlhost chapters: a printer's chapter pages inserted, listed, deleted and
// cleared across runs of the host.
#include <string>

#include "support/test_machine.h"

namespace {

// The tests change the chapter list of printer Office through separate host runs and read it back
// with the list command, so what one run stores the next must find. Chapters are numbered from 0
// in page order, not in the order they were added, and the numbers shift when one is deleted.
// Insert takes one page or range, while add takes a comma-separated text and an optional kind.
class ChaptersCommandTest : public kvdltest::OfficePrinterTest {};

TEST_F(ChaptersCommandTest, InsertListDeleteClear) {
  std::string out;
  ASSERT_EQ(Host("chapters Office list", &out), 0) << out;
  EXPECT_EQ(out.substr(0, out.find(',')), "0 of 100 chapters");
  // Every run replaces the text in out, so the check after the loop sees the last insert alone.
  for (const char* p : {"9", "3", "12-20"}) ASSERT_EQ(Host(std::string("chapters Office insert ") + p, &out), 0) << out;
  EXPECT_EQ(out, "inserted 12-20\n");
  ASSERT_EQ(Host("chapters Office list", &out), 0) << out;
  EXPECT_NE(out.find("3 of 100 chapters"), std::string::npos) << out;
  // Page 9 went in first, yet page 3 has index 0: the list is sorted by page, giving 3, 9, 12.
  EXPECT_NE(out.find("\n0\tpage 3\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\n2\tpage 12\tkind 3\ttray 0\tprint 0\trange 12-20\n"), std::string::npos) << out;
  ASSERT_EQ(Host("chapters Office delete 0", &out), 0) << out;
  ASSERT_EQ(Host("chapters Office list", &out), 0) << out;
  EXPECT_NE(out.find("2 of 100 chapters"), std::string::npos) << out;
  // With page 3 gone, page 9 moves up from index 1 to 0.
  EXPECT_NE(out.find("\n0\tpage 9\t"), std::string::npos) << out;
  ASSERT_EQ(Host("chapters Office clear", &out), 0) << out;
  ASSERT_EQ(Host("chapters Office list", &out), 0) << out;
  EXPECT_NE(out.find("0 of 100 chapters"), std::string::npos) << out;
}

TEST_F(ChaptersCommandTest, ErrorsNameTheObject) {
  std::string out;
  ASSERT_EQ(Host("chapters Office insert 6-12", &out), 0) << out;
  struct Case {
    const char* args;
    int rc;
    const char* message;
  };
  // The stored chapter covers 6-12, so 4-9 is refused for sharing pages 6 to 9 with it, and index
  // 5 is out of range when 0 is the only one. Those are failures with code 1; text that is no
  // valid index or page range gives 2.
  const Case cases[] = {
      {"chapters Office insert 4-9", 1, "the chapter list of Office refuses 4-9"},
      {"chapters Office delete 5", 1, "Office has no chapter 5 (1 chapters)"},
      {"chapters Office delete x", 2, "bad chapter index 'x'"},
      {"chapters Office insert 0", 2, "bad pages '0'"},
      {"chapters Office insert 65536", 2, "bad pages '65536'"},
      {"chapters Office insert 9-4", 2, "bad pages '9-4'"},
      {"chapters Nope list", 1, "cannot open printer Nope: The printer name is invalid."},
      {"chapters Office frob", 2, "bad arguments after Office"},
      {"chapters Office", 2, "needs a printer name"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Host(k.args, &out), k.rc) << k.args << "\n" << out;
    EXPECT_NE(out.find(k.message), std::string::npos) << k.args << "\n" << out;
  }
}

}  // namespace

namespace {

// A typed page text added as the chapter dialog adds it, or the message id
// of its refusal.
TEST_F(ChaptersCommandTest, AddTakesTheDialogsPageText) {
  std::string out;
  ASSERT_EQ(Host("chapters Office add 3,1-2", &out), 0) << out;
  EXPECT_EQ(out, "added 3 chapter pages\n");
  // Without a kind, 1-2 counted as two chapters, which made three with page 3. With kind 3, 10-20
  // stays one chapter holding its range, so this adds two and the list has five: 1, 2, 3, 5 and
  // 10.
  ASSERT_EQ(Host("chapters Office add 10-20,5 --kind 3", &out), 0) << out;
  ASSERT_EQ(Host("chapters Office list", &out), 0) << out;
  EXPECT_NE(out.find("5 of 100 chapters"), std::string::npos) << out;
  EXPECT_NE(out.find("\n2\tpage 3\tkind 0\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\n4\tpage 10\tkind 3\ttray 0\tprint 0\trange 10-20\n"), std::string::npos) << out;
  struct Case {
    const char* text;
    const char* message;
  };
  // Page 15 is well formed but lies inside the stored range 10-20. Unlike a malformed page given
  // to insert, every refusal here exits with 1.
  const Case cases[] = {
      {"1,,2", "message 10073"}, {"30001", "message 10073"}, {"1a", "message 12049"}, {"15", "message 12045"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Host(std::string("chapters Office add ") + c.text, &out), 1) << c.text;
    EXPECT_NE(out.find(std::string("the chapter list of Office refuses '") + c.text + "': " + c.message),
              std::string::npos)
        << out;
  }
  EXPECT_EQ(Host("chapters Office add 4 --kind 7", &out), 2) << out;
  // The count is still five, so neither the refused texts nor the bad kind left anything behind.
  ASSERT_EQ(Host("chapters Office list", &out), 0) << out;
  EXPECT_NE(out.find("5 of 100 chapters"), std::string::npos) << out;
}

}  // namespace
