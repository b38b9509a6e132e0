// kvdlhost fonts and the locked values of locks set on a printer of the
// sample model: the font lists it stores, the default substitution table
// restored, and a duplex lock the device capabilities then report.
#include <sstream>
#include <string>

#include "sample_office_fixture.h"
#include "support/test_machine.h"

namespace {

class FontsLocksCommandTest : public kvdltest::SampleOfficeTest {
 protected:
  static int Answer(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      int index = 0, answer = 0;
      std::string word;
      if (words >> index >> word >> answer && word == name) return answer;
    }
    return -1000;
  }
};

TEST_F(FontsLocksCommandTest, FontsShowsTheModelsListsAndRestoresTheDefaultTable) {
  std::string out;
  // Installing the printer stored the model's lists.
  ASSERT_EQ(Host("fonts Office show", &out), 0) << out;
  EXPECT_NE(out.find("device fonts: 5\n  1 Courier\n  2 CG Times\n"), std::string::npos) << out;
  EXPECT_NE(out.find("option fonts: 2\n  101 OCR-A\n  102 OCR-B\n"), std::string::npos) << out;
  EXPECT_NE(out.find("substitution table: 3\n  Arial -> Univers\n"), std::string::npos) << out;
  // The default table: one row, a name of 32 characters without terminator.
  std::string row = "41004100410041004100410041004100410041004100410041004100410041004100410041004100410041004100"
                    "410041004100410041004100410041004100";
  ASSERT_EQ(row.size(), 128u);  // 64 bytes in hex
  ASSERT_EQ(Host("--user admin printer-data Office set DefFontTableNum binary 0100", &out), 0) << out;
  ASSERT_EQ(Host("--user admin printer-data Office set TTFontDefTable1 binary " + row, &out), 0) << out;
  ASSERT_EQ(Host("--user admin printer-data Office set DevFontDefTable1 binary " + std::string(128, '0'), &out), 0)
      << out;
  EXPECT_EQ(Host("fonts Office restore-defaults", &out), 1) << out;
  EXPECT_NE(out.find("Office"), std::string::npos) << out;
  ASSERT_EQ(Host("--user admin fonts Office restore-defaults", &out), 0) << out;
  EXPECT_NE(out.find("substitution table: 1\n  " + std::string(32, 'A') + " -> \n"), std::string::npos) << out;
  // The rows of the longer table are gone.
  ASSERT_EQ(Host("--user admin printer-data Office get LastFontTableNum", &out), 0) << out;
  EXPECT_EQ(Host("--user admin printer-data Office get TTFontTable2", &out), 1) << out;
  ASSERT_EQ(Host("fonts Office show", &out), 0) << out;
  EXPECT_NE(out.find("substitution table: 1\n"), std::string::npos) << out;
  EXPECT_EQ(Host("fonts Office", &out), 2) << out;
}

TEST_F(FontsLocksCommandTest, DuplexLockMakesTheDeviceReportDuplex) {
  std::string out;
  ASSERT_EQ(Host("--user admin printer-data Office set Duplex binary 00000000", &out), 0) << out;
  ASSERT_EQ(Host("caps Office DC_DUPLEX", &out), 0) << out;
  EXPECT_EQ(Answer(out, "DC_DUPLEX"), 0) << out;
  ASSERT_EQ(Host("--user admin locks Office set duplex 1", &out), 0) << out;
  ASSERT_EQ(Host("caps Office DC_DUPLEX", &out), 0) << out;
  EXPECT_EQ(Answer(out, "DC_DUPLEX"), 1) << out;
  ASSERT_EQ(Host("locks Office show", &out), 0) << out;
  EXPECT_NE(out.find("duplex: on, LockDuplexTypeData 1\n"), std::string::npos) << out;
  // A second lock writes its value; the first keeps its own.
  ASSERT_EQ(Host("--user admin locks Office set color 2", &out), 0) << out;
  ASSERT_EQ(Host("locks Office show", &out), 0) << out;
  EXPECT_NE(out.find("duplex: on, LockDuplexTypeData 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("color: on, LockColorData 2\n"), std::string::npos) << out;
}

}  // namespace
