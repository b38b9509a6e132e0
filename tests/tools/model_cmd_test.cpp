// kvdlhost model dump, run as a separate program on a test machine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_machine.h"

namespace {

class ModelCommandTest : public kvdltest::MachineTest {};

TEST_F(ModelCommandTest, DumpsTheSampleDescription) {
  std::ifstream in(KVDL_SOURCE_DIR "/models/KX5500AA.KPD", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  machine_.WriteFile(u"C:\\models\\KX5500AA.KPD", text.str());
  std::string out;
  ASSERT_EQ(Host("model dump 'C:\\models\\KX5500AA.KPD'", out), 0) << out;
  for (const char* line : {"FileVersion: 7.62\n", "UIResDLLName: QX36L7us.dll\n",
                           "KPD_PaperSize item 8 PickPage (0x101) default 0\n",
                           "    * KDMPAPERSIZE_9 \"@PJL SET PAPER=A4\\x0D\\x0A\" size 2100x2970\n",
                           "KPD_OutPaperSize item 46 PickPage|Identity (0x1101) identity of KPD_PaperSize default 0\n",
                           "KPD_DstResolutionBoth item 152 PickOne (0x1) variant 2 default 1\n",
                           "    commands \"@PJL SET ECONOMODE=ON\\x0D\\x0A\" \"@PJL SET DENSITY=3\\x0D\\x0A\"\n",
                           "KPD_ColorMode item 134 PickOne|TypeUnknown (0x2001) default 0\n",
                           "    default 1 range 1 to 999 (lead 1)\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  // The same description from a host path.
  std::string host;
  ASSERT_EQ(Host(std::string("model dump '") + KVDL_SOURCE_DIR "/models/KX5500AA.KPD'", host), 0);
  EXPECT_EQ(host, out);
}

TEST_F(ModelCommandTest, Errors) {
  std::string out;
  EXPECT_EQ(Host("model dump 'C:\\models\\missing.kpd'", out), 1);
  EXPECT_EQ(out, "kvdlhost: cannot read model description C:\\models\\missing.kpd: The system cannot find the path specified. (error 3)\n");
  EXPECT_EQ(Host("model dump /nonexistent/x.kpd", out), 1);
  EXPECT_NE(out.find("/nonexistent/x.kpd"), std::string::npos) << out;
  EXPECT_EQ(Host("model frob x", out), 2);
}

}  // namespace
