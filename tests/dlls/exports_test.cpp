// Each driver DLL exports only the names of its export list.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "platform/modules/elf_section.h"
#include "support/test_machine.h"

namespace {

std::set<std::string> ReadList(const std::string& path) {
  std::set<std::string> names;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') names.insert(line);
  return names;
}

struct DllCase {
  const char* file;
  const char* exportsList;
  bool exact = false;  // every listed name is built and exported too
};

class DllExports : public ::testing::TestWithParam<DllCase> {};

TEST_P(DllExports, OnlyListedNamesAreVisible) {
  const DllCase& c = GetParam();
  std::set<std::string> allowed = ReadList(std::string(KVDL_SOURCE_DIR) + "/" + c.exportsList);
  ASSERT_FALSE(allowed.empty());
  std::vector<std::string> exported;
  ASSERT_TRUE(plat::ReadElfExports(kvdltest::BinDir() + "/" + c.file, exported)) << c.file;
  EXPECT_FALSE(exported.empty());
  for (const auto& name : exported) EXPECT_TRUE(allowed.count(name)) << c.file << " exports " << name;
  EXPECT_NE(std::find(exported.begin(), exported.end(), "DllMain"), exported.end());
  if (c.exact) {
    EXPECT_EQ(std::set<std::string>(exported.begin(), exported.end()), allowed) << c.file;
  }
}

INSTANTIATE_TEST_SUITE_P(AllDlls, DllExports,
                         ::testing::Values(DllCase{"kvdlui.dll", "src/code64/ui64/kvdlui.exports"},
                                           DllCase{"kvdlgr.dll", "src/code64/gr64/kvdlgr.exports", true},
                                           DllCase{"kvdlexc.dll", "src/code64/exclude/kvdlexc.exports"},
                                           DllCase{"stsdat64.dll", "src/code64/status/stsdat64.exports"}));

}  // namespace
