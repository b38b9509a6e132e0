// Each driver DLL exports exactly the names of its export list.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/modules/elf_section.h"
#include "support/test_machine.h"

namespace {

// The names of an export list: a line's first word, up to a # that starts
// the comment naming the export's file.
std::set<std::string> ReadList(const std::string& path) {
  std::set<std::string> names;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string name;
    if (words >> name) names.insert(name);
  }
  return names;
}

struct DllCase {
  const char* file;
  const char* exportsList;
};

class DllExports : public ::testing::TestWithParam<DllCase> {};

TEST_P(DllExports, ExportsExactlyItsList) {
  const DllCase& c = GetParam();
  std::set<std::string> allowed = ReadList(std::string(KVDL_SOURCE_DIR) + "/" + c.exportsList);
  ASSERT_FALSE(allowed.empty());
  std::vector<std::string> exported;
  ASSERT_TRUE(plat::ReadElfExports(kvdltest::BinDir() + "/" + c.file, exported)) << c.file;
  EXPECT_FALSE(exported.empty());
  // Every listed name is built and exported, and nothing else.
  EXPECT_EQ(std::set<std::string>(exported.begin(), exported.end()), allowed) << c.file;
  EXPECT_EQ(exported.size(), allowed.size()) << c.file << " exports a name twice";
}

INSTANTIATE_TEST_SUITE_P(AllDlls, DllExports,
                         ::testing::Values(DllCase{"kvdlui.dll", "src/code64/ui64/kvdlui.exports"},
                                           DllCase{"kvdlgr.dll", "src/code64/gr64/kvdlgr.exports"},
                                           DllCase{"kvdlexc.dll", "src/code64/exclude/kvdlexc.exports"},
                                           DllCase{"stsdat64.dll", "src/code64/status/stsdat64.exports"}));

}  // namespace
