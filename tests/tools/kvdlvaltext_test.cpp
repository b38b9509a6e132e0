// The value-text generator: the shipped source passes, and each fault of a
// source (a value name without a text, a text for a name the table lacks, two
// texts for one string id, a text for a name without display string) stops it
// with the row named; a stray "%" in a value text stops the resource compiler.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_machine.h"

namespace {

class Kvdlvaltext : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    dir_ = machine_.root() + "/valtext";
    std::filesystem::create_directories(dir_);
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/src/package/qx36l7us/values_us.txt");
    shipped_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(shipped_.empty());
  }
  // Runs a tool on the command line; returns its exit status and its errors.
  int Run(const std::string& args, std::string& errors) {
    const std::string cmd = args + " 2>" + dir_ + "/err.txt";
    const int status = std::system(cmd.c_str());
    std::ifstream err(dir_ + "/err.txt");
    errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Generate(const std::string& source, std::string& errors) {
    std::ofstream(dir_ + "/values.txt", std::ios::binary) << source;
    return Run(kvdltest::BinDir() + "/kvdlvaltext -o " + dir_ + "/values.rct " + dir_ + "/values.txt", errors);
  }
  std::string Without(const std::string& line) {
    std::string s = shipped_;
    const std::size_t at = s.find(line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) s.erase(at, line.size() + 1);
    return s;
  }
  std::string dir_;
  std::string shipped_;
};

TEST_F(Kvdlvaltext, RefusesASourceThatDoesNotMatchTheTable) {
  struct Case {
    std::string source;
    const char* error;
  } cases[] = {
      {Without("KDMPAPERSIZE_9 \"A4\""), "value name KDMPAPERSIZE_9 (item 8, value id 41): error: has no text"},
      {Without("KDMPAPERSIZE_9 \"A4\""), "KDMTRAY2PAPER_9 (item 10176, value id 41): error: has no text: "
                                         "KDMPAPERSIZE_9 of its SAME rule has none"},
      {shipped_ + "KDMPAPERSIZE_4242 \"Huge\"\n", "text for KDMPAPERSIZE_4242, which the value-name table does not have"},
      {shipped_ + "KDMTRAY2PAPER_9 \"A4 Paper\"\n",
       "KDMTRAY2PAPER_9 (item 10176, value id 41): error: has the text \"A4 Paper\" but KDMPAPERSIZE_9"},
      {shipped_ + "KDMCALLSRC_APPL \"Application\"\n", "KDMCALLSRC_APPL has no display string"},
      {shipped_ + "KDMPAPERSIZE_9 \"A4\"\n", "KDMPAPERSIZE_9 already has a text on line"},
      {shipped_ + "SAME KDMNOSUCHITEM AS KDMPAPERSIZE\n", "SAME names no value of the table"},
      {shipped_ + "KDMPAPERSIZE_3 Tabloid\n", "a value name takes a quoted text, GENERATED or SHARED"},
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_EQ(Generate(c.source, errors), 1) << c.error;
    EXPECT_NE(errors.find(c.error), std::string::npos) << c.error << "\n---\n" << errors;
  }
}

// The shipped source generates, a GENERATED value as "item: value" marked in
// the output; one "%" in a text passes the generator (it copies texts) but the
// resource compiler's format lint refuses the string.
TEST_F(Kvdlvaltext, StrayPercentInAValueTextFailsTheBuild) {
  std::string errors;
  const std::string generated = Without("KDMEMULATION_32 \"Emulation Slot 1\"") + "KDMEMULATION_32 GENERATED\n";
  ASSERT_EQ(Generate(generated, errors), 0) << errors;
  std::ifstream in(dir_ + "/values.rct");
  std::string rct((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(rct.find("STRING 41 \"A4\""), std::string::npos);
  EXPECT_NE(rct.find("\"Emulation: 32\"  # KDMEMULATION_32 (generated)"), std::string::npos);
  const std::string rc = kvdltest::BinDir() + "/kvdlrc -o " + dir_ + "/out.blob " + dir_ + "/values.rct";
  ASSERT_EQ(Run(rc, errors), 0) << errors;

  std::string stray = Without("KDMPAPERSIZE_9 \"A4\"") + "KDMPAPERSIZE_9 \"A4 50%\"\n";
  ASSERT_EQ(Generate(stray, errors), 0) << errors;
  EXPECT_EQ(Run(rc, errors), 1);
  EXPECT_NE(errors.find("string 41 is a printf format"), std::string::npos) << errors;
}

}  // namespace
