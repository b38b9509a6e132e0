// kvdlhost job-control on a printer with the sample model: the calling
// user's attributes listed (secrets only as set), set and cleared, and what
// the document's start imports seen in the job-start text beside an owner
// sent by escape 112.
#include <cstdio>
#include <fstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class JobControlCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  // The job of a script printed on Office, as kvdldump lists it.
  std::string PrintedListing(const std::string& script) {
    const std::string kps = machine_.root() + "/owner.kps", job = machine_.root() + "/owner.bin";
    std::ofstream(kps) << script;
    std::string out;
    EXPECT_EQ(Host("print Office --script '" + kps + "' --out '" + job + "'", &out), 0) << out;
    std::string listing;
    if (FILE* p = popen((std::string(KVDLDUMP_PATH) + " --listing '" + job + "' 2>&1").c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) listing.append(buf, n);
      pclose(p);
    }
    return listing;
  }
};

TEST_F(JobControlCommandTest, ListsSetsAndClearsTheCallersAttributes) {
  std::string out;
  ASSERT_EQ(Host("job-control Office set 2 'Owner Name'", &out), 0) << out;
  EXPECT_EQ(out, "set attribute 2 (owner name)\n");
  ASSERT_EQ(Host("job-control Office set 3 pw12345", &out), 0) << out;
  ASSERT_EQ(Host("job-control Office list", &out), 0) << out;
  EXPECT_NE(out.find("1\tuser code\t(not set)\n2\towner name\t\"Owner Name\"\n3\tjob password\t(set, not shown)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("pw12345"), std::string::npos) << out;
  ASSERT_EQ(Host("job-control Office clear 2", &out), 0) << out;
  ASSERT_EQ(Host("job-control Office list", &out), 0) << out;
  EXPECT_NE(out.find("2\towner name\t(not set)\n"), std::string::npos) << out;

  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"job-control Office set 12 x", 2, "kvdlhost: bad attribute '12' (1 to 11)"},
      {"job-control Office set 2", 2, "kvdlhost: job-control: bad arguments after Office"},
      {"job-control Office set 2 ''", 2, "kvdlhost: set needs a text; clear removes an attribute"},
      {"job-control Nobody list", 1, "kvdlhost: cannot open printer Nobody: The printer name is invalid. (error 1801)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Host(c.args, &out), c.code) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
  }
}

// An owner sent by escape 112 before the first page reaches the job-start
// text as a quoted PJL text unless the library has one for the user; one the header's byte test
// refuses (a quote, a line break) gives no owner line at all.
TEST_F(JobControlCommandTest, TheOwnerReachesTheJobStartText) {
  EXPECT_NE(PrintedListing("job \"Own\"\nescape 112 text \"Alice\"\npage\n").find("@PJL SET OWNER = \"Alice\""),
            std::string::npos);
  EXPECT_EQ(PrintedListing("job \"Own\"\nescape 112 text \"Al\\\"ice\"\npage\n").find("OWNER"), std::string::npos);
  EXPECT_EQ(PrintedListing("job \"Own\"\nescape 112 hex 416C0D0A696365\npage\n").find("OWNER"), std::string::npos);
  std::string out;
  ASSERT_EQ(Host("job-control Office set 2 Imported", &out), 0) << out;
  const std::string listing = PrintedListing("job \"Own\"\nescape 112 text \"Alice\"\npage\n");
  EXPECT_NE(listing.find("@PJL SET OWNER = \"Imported\""), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Alice"), std::string::npos) << listing;
}

}  // namespace
