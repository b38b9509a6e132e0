// The display defaults of QX44L754.ini on a sample printer: the locale's
// defaults, the help file's language winning, stored defaults taken over
// once, and values a user wrote into the file that are out of range.
#include "code64/ui64/entry/install_defaults.h"

#include <gtest/gtest.h>

#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sample_ui_fixture.h"
#include "platform/text/facts.h"

namespace kvdltest {
namespace {

// Follows the display defaults between three places: the defaults ini, the record kept with the
// settings context, and the context's items. Tests choose a locale through the machine facts, put
// stored values into the ini with Store, run a step and read all three back. A marker of 0 in
// KvdlInstDone together with stored values means they wait to be taken, and taking them sets it to
// 1. The help file can overrule the language, so derived fixtures swap it.
class InstallDefaultsTest : public SampleUiTest {
 protected:
  static void SetLocale(LCID lcid) {
    plat::MachineFacts f = plat::Facts();
    f.userLcid = lcid;
    ASSERT_TRUE(plat::SetFacts(f));
  }
  // Asks for the path on each use, so a test can delete the file and write to it again.
  std::u16string Path(SettingsContext* ctx) {
    WCHAR path[kMaxPathChars] = {};
    EXPECT_EQ(InstGetDefaultsIniPath(path, ctx), 1);
    return path;
  }
  void Write(SettingsContext* ctx, const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(IniWriteString(kName, key.c_str(), value.c_str(), Path(ctx).c_str()));
  }
  std::u16string Read(SettingsContext* ctx, const std::u16string& key) { return IniText(Path(ctx), kName, key); }
  // Stored defaults waiting to be taken.
  void Store(SettingsContext* ctx, const std::u16string& lang, const std::u16string& paper,
             const std::u16string& unit, const std::u16string& code = u"1234") {
    Write(ctx, u"KvdlInstDone", u"0");
    Write(ctx, u"DispLang", lang);
    Write(ctx, u"DefPaper", paper);
    Write(ctx, u"DefUnit", unit);
    Write(ctx, u"UserCode", u"1");
    Write(ctx, u"UserCodeFIX", u"1");
    Write(ctx, u"UserCodeString", code);
  }
  static InstallDefaults& Defaults(SettingsContext* ctx) { return UiRecordOf(ctx)->installDefaults; }
};

// Supplies a help file that yields display language 4.
class GermanHelpTest : public InstallDefaultsTest {
 protected:
  std::u16string HelpFile() override { return u"QX36L7GM.hlp"; }
};
// Supplies a help file that yields display language 0, which is a real language here and must not
// be mistaken for a missing one.
class JapaneseHelpTest : public InstallDefaultsTest {
 protected:
  std::u16string HelpFile() override { return u"QX36L7JP.hlp"; }
};

TEST_F(InstallDefaultsTest, LocaleGivesPaperUnitAndCountryDigit) {
  struct Case {
    LCID lcid;
    std::uint16_t language, paper, unit, digit;
  } cases[] = {
      {0x080A, 5, 1, 1, 5},  // Spanish, Mexico (52)
      {0x0809, 1, 9, 0, 0},  // English, United Kingdom (44)
      {0x0409, 1, 1, 1, 1},  // English, United States (1)
      {0x041F, 1, 9, 0, 0},  // Turkish: no language row, the help file's (none: 1)
  };
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.lcid);
    // Set before each computation; the same context is reused, so each case must overwrite the
    // defaults the last one left.
    SetLocale(c.lcid);
    EXPECT_EQ(InstComputeLocaleDefaults(kName, ctx), 1);
    const InstallDefaults& d = Defaults(ctx);
    EXPECT_EQ(d.displayLanguage, c.language);
    // Paper uses the DEVMODE numbers, 1 for Letter and 9 for A4. In these cases Letter comes with
    // unit 1 and A4 with unit 0.
    EXPECT_EQ(d.defaultPaper, c.paper);
    EXPECT_EQ(d.defaultUnit, c.unit);
    EXPECT_EQ(d.countryDigit, c.digit);
  }
}

TEST_F(InstallDefaultsTest, WithoutStoredDefaultsTheLocalesAreWritten) {
  SetLocale(0x080A);
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  struct Case {
    const char* name;
    const char16_t* instDone;  // null: absent
  } cases[] = {{"no marker", nullptr}, {"marker 0 without DispLang", u"0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from an empty file, so the values written for the first case cannot pass for those of
    // the second.
    DeleteFileW(Path(ctx).c_str());
    if (c.instDone != nullptr) Write(ctx, u"KvdlInstDone", c.instDone);
    InstApplyPendingDefaults(kName, ctx);
    // The help file's language (none: 1) wins over the locale's 5.
    EXPECT_EQ(Read(ctx, u"DispLang"), u"1");
    EXPECT_EQ(Read(ctx, u"DefPaper"), u"1");
    EXPECT_EQ(Read(ctx, u"DefUnit"), u"1");
    // The locale item keeps the locale's own 5, although the display language was overruled to 1.
    EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLocaleID), 5u);
    EXPECT_EQ(CtxGetItemValue(ctx, item::dmPaperSize), 1u);
    EXPECT_EQ(CtxGetItemValue(ctx, item::kdmDspUnit), 1u);
    EXPECT_EQ(CtxGetItemValue(ctx, item::kdmDspLanguageID), 1u);
  }
}

TEST_F(GermanHelpTest, HelpFileLanguageWinsOverTheLocale) {
  SetLocale(0x0409);
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  InstApplyPendingDefaults(kName, ctx);
  // The United States locale alone would give 1; the help file turns it into 4 in the ini and in
  // both language items.
  EXPECT_EQ(Read(ctx, u"DispLang"), u"4");
  EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLanguageID), 4u);
  EXPECT_EQ(CtxGetItemValue(ctx, item::kdmDspLanguageID), 4u);
}

TEST_F(JapaneseHelpTest, HelpLanguageZeroAfterStoredDefaults) {
  SetLocale(0x0409);
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  Store(ctx, u"1", u"1", u"1");
  InstApplyPendingDefaults(kName, ctx);
  EXPECT_EQ(Read(ctx, u"KvdlInstDone"), u"1");
  // The stored language 1 is taken first and then replaced by the help file's 0. Paper and unit
  // move with it, from the stored 1 and 1 to 9 and 0, though this locale by itself gives Letter.
  EXPECT_EQ(Read(ctx, u"DispLang"), u"0");
  EXPECT_EQ(Read(ctx, u"DefPaper"), u"9");
  EXPECT_EQ(Read(ctx, u"DefUnit"), u"0");
  EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLanguageID), 0u);
  EXPECT_EQ(CtxGetItemValue(ctx, item::dmPaperSize), 9u);
  EXPECT_EQ(CtxGetItemValue(ctx, item::kdmDspUnit), 0u);
  // The stored user code was taken.
  EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLogCodeUse), 1u);
  WCHAR code[16] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, item::kdmLogCode), code, 16);
  EXPECT_EQ(std::u16string(code), u"1234");
  EXPECT_EQ(CtxGetFlagByte(ctx, DmFlagByte::UserCodeFIX), 1);
  EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLocaleID), 1u);
}

TEST_F(InstallDefaultsTest, OutOfRangeStoredValuesCountAsAbsent) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  struct Case {
    const char* name;
    const char16_t *lang, *paper, *unit, *code;
    int taken;
  } cases[] = {
      {"sound", u"4", u"9", u"0", u"12345678", 1},
      {"DispLang 99", u"99", u"9", u"0", u"1234", 0},
      {"paper the model lacks", u"4", u"2", u"0", u"1234", 0},
      {"unit 2", u"4", u"9", u"2", u"1234", 0},
      {"code not digits", u"4", u"9", u"0", u"12a", 0},
      {"code of 9 digits", u"4", u"9", u"0", u"123456789", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case spoils at most one value. A user code may have up to 8 digits, so 12345678 is
    // taken and 123456789 is refused.
    Store(ctx, c.lang, c.paper, c.unit, c.code);
    // The record lives as long as the context; without this reset the language 4 from the sound
    // case would still be there in the refused ones.
    Defaults(ctx) = InstallDefaults{};
    EXPECT_EQ(InstReadStoredDefaults(kName, ctx), c.taken);
    // A refused set leaves the marker at 0, and one bad value rejects the whole set: the language
    // stays 0 even where it was valid itself.
    EXPECT_EQ(Read(ctx, u"KvdlInstDone"), c.taken ? u"1" : u"0");
    EXPECT_EQ(Defaults(ctx).displayLanguage, c.taken ? 4 : 0);
    if (c.taken) {
      EXPECT_EQ(std::u16string(Defaults(ctx).userCode), c.code);
    }
  }
  // Applying over a file written with a bad value takes the locale's.
  Store(ctx, u"99", u"9", u"0");
  InstApplyPendingDefaults(kName, ctx);
  EXPECT_EQ(Read(ctx, u"DispLang"), u"1");
  // Writing the locale's values is not the same as taking stored ones, so the marker is not
  // raised.
  EXPECT_EQ(Read(ctx, u"KvdlInstDone"), u"0");
}

TEST_F(InstallDefaultsTest, StoreDefaultsHandsOverAtOnce) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // Paper is not set here, so the DefPaper checked below comes from the context's existing value.
  CtxSetItemValue(ctx, item::kdmLanguageID, 6);
  CtxSetItemValue(ctx, item::kdmLocaleID, 2);
  CtxSetItemValue(ctx, item::kdmDspUnit, 1);
  CtxSetItemValue(ctx, item::kdmLogCodeUse, 1);
  CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmLogCode), u"555");
  EXPECT_EQ(InstStoreDefaults(kName, ctx), 1);
  // The marker is 1 at once, so these values do not count as waiting to be taken.
  EXPECT_EQ(Read(ctx, u"KvdlInstDone"), u"1");
  EXPECT_EQ(Read(ctx, u"DispLang"), u"6");
  EXPECT_EQ(Read(ctx, u"DefPaper"), u"1");
  EXPECT_EQ(Read(ctx, u"UserCodeString"), u"555");
  EXPECT_EQ(Read(ctx, u"UserCode"), u"1");
  // Kind 0 writes no last-used code; kind 1 does, kind 2 resets.
  EXPECT_EQ(IniText(Path(ctx), u"TARVO UserCode", u"MRUUserCode"), u"<absent>");
  EXPECT_EQ(InstWriteUserCodeIni(printer_, 1, ctx), 1);
  EXPECT_EQ(IniText(Path(ctx), u"TARVO UserCode", u"MRUUserCode"), u"555");
  // Resetting clears the two switches but keeps the code text in the ini.
  EXPECT_EQ(InstWriteUserCodeIni(printer_, 2, ctx), 1);
  EXPECT_EQ(Read(ctx, u"UserCode"), u"0");
  EXPECT_EQ(Read(ctx, u"UserCodeFIX"), u"0");
  EXPECT_EQ(Read(ctx, u"UserCodeString"), u"555");
  // Storing filled the record as well as the file, and the reset above did not empty its code.
  const InstallDefaults& d = Defaults(ctx);
  EXPECT_EQ(d.displayLanguage, 6);
  EXPECT_EQ(d.defaultPaper, 1);
  EXPECT_EQ(d.defaultUnit, 1);
  EXPECT_EQ(std::u16string(d.userCode), u"555");
}

}  // namespace
}  // namespace kvdltest
