// The UI language: language values of locales, the code of the driver's help
// file and of the printer data "HelpFileName", and the code a context gets.
#include "code64/ui64/entry/ui_language.h"

#include <gtest/gtest.h>

#include "code64/ui64/ui_fixture.h"

namespace kvdltest {
namespace {

TEST(UiLanguage, ValuesOfLocales) {
  struct Case {
    LCID lcid;
    std::uint16_t value;
  } cases[] = {
      {0x0804, 16},      // Chinese, sublanguage 2: cs
      {0x0404, 17},      // Chinese, sublanguage 1: ct
      {0x0C04, 0xFFFF},  // Chinese, sublanguage 3: no row
      {0x0409, 1},       // English (any sublanguage): us
      {0x0809, 1},
      {0x0411, 0},       // Japanese
      {0x0407, 4},       // German
      {0x0419, 15},      // Russian
      {0x041E, 0xFFFF},  // Thai: no row
  };
  for (const Case& c : cases) EXPECT_EQ(UiLanguageFromLcid(c.lcid), c.value) << std::hex << c.lcid;
  EXPECT_EQ(UiLookupLanguage(4), 0x07);
  EXPECT_EQ(UiLookupLanguage(16), 0x04);
}

class UiHelpLanguageTest : public UiPrinterTest {
 protected:
  // A printer whose driver names the help file as given.
  HANDLE PrinterWithHelp(const std::u16string& name, const std::u16string& help) {
    std::u16string driver = name + u" Driver", gr = u"kvdlgr.dll", data = u"model.kpd", ui = u"kvdlui.dll", h = help;
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = driver.data();
    di.pDriverPath = gr.data();
    di.pDataFile = data.data();
    di.pConfigFile = ui.data();
    di.pHelpFile = h.data();
    EXPECT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di)));
    HANDLE added = AddPrinter(name, driver);
    if (added != nullptr) ClosePrinter(added);
    return Open(name, PRINTER_ALL_ACCESS);
  }
};

TEST_F(UiHelpLanguageTest, CodeOfTheDriverHelpFile) {
  struct Case {
    const char16_t* printer;
    const char16_t* helpFile;
    const char16_t* code;
    std::uint16_t value;
  } cases[] = {
      {u"German", u"C:\\d\\QX36L7GM.HLP", u"gm", 4},   // upper case selects the same row
      {u"English", u"C:\\d\\QX36L7us.hlp", u"us", 1},
      {u"NoSlash", u"d/QX36L7GM.HLP", u"us", 1},       // no backslash: no leaf
      {u"Unknown", u"C:\\d\\QX36L7zz.hlp", u"us", 1},
  };
  for (const Case& c : cases) {
    HANDLE p = PrinterWithHelp(c.printer, c.helpFile);
    ASSERT_NE(p, nullptr);
    ctx()->printer = p;
    EXPECT_EQ(std::u16string(UiGetHelpLanguageCode(ctx())), c.code) << std::string(c.printer, c.printer + 4);
    EXPECT_EQ(UiGetHelpLanguage(ctx()), c.value);
    // Build type 1 takes the driver's help file.
    ctx()->work->buildType = 1;
    EXPECT_EQ(UiInitLanguageCode(ctx()), ctx()->work->languageCode);
    EXPECT_EQ(std::u16string(ctx()->work->languageCode), c.code);
    ClosePrinter(p);
  }
  ctx()->printer = printer_;
}

TEST_F(UiHelpLanguageTest, CodeOfThePrinterData) {
  EXPECT_EQ(std::u16string(UiGetPrinterHelpLanguageCode(printer_)), u"us");  // absent
  SetText(u"HelpFileName", u"QX36L7GM.hlp");
  EXPECT_EQ(std::u16string(UiGetPrinterHelpLanguageCode(printer_)), u"gm");
  // Only the value's leaf counts.
  SetText(u"HelpFileName", u"C:\\QX36L7GM.d\\QX36L7fr.hlp");
  EXPECT_EQ(std::u16string(UiGetPrinterHelpLanguageCode(printer_)), u"fr");
}

}  // namespace
}  // namespace kvdltest
