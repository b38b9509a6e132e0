// kvdlhost model dump, run as a separate program on a test machine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_machine.h"

namespace {

// Adds nothing to MachineTest, which supplies machine_ and Host; a class of its own gives these
// tests their own suite name.
class ModelCommandTest : public kvdltest::MachineTest {};

// Dumps one description twice, by a path on the test machine's C: drive and by a host path, and
// expects the same text from both.
TEST_F(ModelCommandTest, DumpsTheSampleDescription) {
  std::ifstream in(KVDL_SOURCE_DIR "/models/KX5500AA.KPD", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  machine_.WriteFile(u"C:\\models\\KX5500AA.KPD", text.str());
  std::string out;
  ASSERT_EQ(Host("model dump 'C:\\models\\KX5500AA.KPD'", out), 0) << out;
  // The needles carry their newline, so each also pins the end of its line. The hex kinds are sums
  // of flags: PickPage 0x101 and Identity 0x1000 give 0x1101, PickOne 0x1 and TypeUnknown 0x2000
  // give 0x2001. Control bytes are expected as escaped text such as \x0D, not as raw bytes.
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
  // Comparing the whole text means a dump must not print the path it was given; a line naming it
  // would differ between the two runs.
  EXPECT_EQ(host, out);
}

TEST_F(ModelCommandTest, Errors) {
  std::string out;
  EXPECT_EQ(Host("model dump 'C:\\models\\missing.kpd'", out), 1);
  // Error 3 is path not found, not the file not found of error 2: this test never creates the
  // folder C:\models.
  EXPECT_EQ(out, "kvdlhost: cannot read model description C:\\models\\missing.kpd: The system cannot find the path specified. (error 3)\n");
  EXPECT_EQ(Host("model dump /nonexistent/x.kpd", out), 1);
  EXPECT_NE(out.find("/nonexistent/x.kpd"), std::string::npos) << out;
  // An unknown subcommand is a usage error with exit 2, apart from exit 1 for a file that cannot
  // be read.
  EXPECT_EQ(Host("model frob x", out), 2);
}

// A description the compiled model cannot hold is refused by dump, eval
// and caps alike: exit 1 and the first refused statement's line and reason.
TEST_F(ModelCommandTest, UnrepresentableDescriptionsAreRefusedWithTheLine) {
  struct Case {
    const char* statement;  // line 3
    const char* message;
  };
  // The second number is the default, the third the minimum and the fourth the maximum. The first
  // case puts 12345678901234567890 in the minimum, beyond 2147483647; the second has numbers that
  // all fit, but a minimum of 999 over a maximum of 1.
  const Case cases[] = {
      {"*NumericValue: \"0 1 12345678901234567890 999\"",
       "line 3: a number of NumericValue lies outside -2147483648 to 2147483647, which the compiled model cannot hold"},
      {"*NumericValue: \"0 5 999 1\"",
       "line 3: the minimum of NumericValue lies above its maximum, which the compiled model cannot hold"},
  };
  const std::string file = machine_.root() + "/refused.kpd";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    std::ofstream(file, std::ios::binary) << "*FileVersion: \"1\"\n*OpenUI *KPD_Copies: Numeric\n" << c.statement
                                          << "\n*CloseUI\n";
    for (const std::string& command : {"model dump '" + file + "'", "model eval '" + file + "' --item KPD_Copies",
                                      "model caps '" + file + "'"}) {
      std::string out;
      EXPECT_EQ(Host(command, out), 1) << command << out;
      // Equality rather than a search shows that the reason is all that is printed, with no part
      // of a dump or an evaluation before it.
      EXPECT_EQ(out, "kvdlhost: model description " + file + ": " + c.message + "\n") << command;
    }
  }
  std::ofstream(file, std::ios::binary) << "*OpenUI *KPD_OwnerName: String\n*StringValue: 4294967295 MultiByte\n"
                                        << "*CloseUI\n*OpenUI *KPD_Copies: Numeric\n*NumericValue: \"0 1 9 1\"\n";
  std::string out;
  EXPECT_EQ(Host("model dump '" + file + "'", out), 1);
  EXPECT_NE(out.find(": line 2: the length of StringValue lies outside 0 to 32767, which the compiled model cannot "
                     "hold (1 more statement refused)\n"),
            std::string::npos)
      << out;
}

// Whether this build (and so the kvdlhost it runs) has AddressSanitizer,
// whose runtime cannot start under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested in its own #if because a preprocessor without __has_feature could not parse the call,
// even behind a defined() test in the same condition.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Under an address-space limit a description of a 30 MB command string is
// dumped whole or refused with the reason; a read or compile cut short by
// the memory never passes for the description, and nothing dies of an
// uncaught exception.
TEST_F(ModelCommandTest, AMemoryLimitFailsTheDumpOrLeavesItWhole) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's runtime cannot start under an address-space limit";
  const std::string file = machine_.root() + "/big.kpd";
  // The string is 30 << 20, or 31457280, bytes long. KPD_DuplexType comes after it, so finding
  // that item in a dump shows that the description was read past the long string to its end.
  std::ofstream(file, std::ios::binary) << "*FileVersion: \"1\"\n*CommandString 1: \"" << std::string(30 << 20, 'A')
                                        << "\"\n*OpenUI *KPD_DuplexType: PickOne\n"
                                        << "*KPD_DuplexType KDMDUPLEXTYPE_1: \"d\"\n*CloseUI\n";
  // No limit is tied to a result, since the memory a run needs depends on the build and the
  // system; either outcome passes if it is reported properly.
  for (int megabytes : {40, 60, 80, 100, 150, 400}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    std::string out;
    // The shell is there to set the limit for this one run and not for the test itself. ulimit -v
    // counts in units of 1024 bytes, so 40 MB becomes 40960. With exec the program replaces the
    // shell, and the status returned is its own.
    const int rc = kvdltest::RunProgram("/bin/sh",
                                        "-c 'ulimit -v " + std::to_string(megabytes * 1024) + "; exec " +
                                            kvdltest::BinDir() + "/kvdlhost --machine " + machine_.root() +
                                            " model dump " + file + "'",
                                        60, &out);
    if (rc == 0) {
      EXPECT_NE(out.find("KPD_DuplexType item 94"), std::string::npos) << out;
    } else {
      // A process killed by a signal, as after an uncaught exception, would not give exit 1 with a
      // message that speaks of memory.
      EXPECT_EQ(rc, 1) << out;
      EXPECT_NE(out.find("kvdlhost: "), std::string::npos) << out;
      EXPECT_NE(out.find("memory"), std::string::npos) << out;
    }
  }
}

}  // namespace
