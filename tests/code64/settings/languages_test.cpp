// Language lookups, the help and display languages of a context, the ANSI
// charset, and the items read from the driver-directory ini.
#include <gtest/gtest.h>

#include <string>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "context_fixture.h"
#include "platform/text/text.h"
#include "item_context.h"

namespace {

using kvdltest::ItemContext;

// Checks how language ids, two-letter codes and code-page charsets are looked up, and how a
// settings context gets its help language, driver id and chapter limits. Lookups are called
// directly, while item tests write numbered items into a context and read the derived answer back.
// Printer tests first store a value in printer data or an ini file and only then create a context
// or call a loader, because the value is read at that point. The seams and the process code page
// outlive a context, so the tests that change them put them back.
std::string Str(const WCHAR* s) { return s != nullptr ? plat::ToUtf8(s) : "(null)"; }

// Id 0 is a real language (jp), so zero does not mean failure. A code that is unknown, null or not
// two letters long gives 1, the id of us, and an id past the end such as 19 gives the code us.
TEST(Languages, CodesValuesAndFileNames) {
  EXPECT_EQ(ResLanguageIdFromCode(u"fr"), 6);
  EXPECT_EQ(ResLanguageIdFromCode(u"FR"), 6);
  EXPECT_EQ(ResLanguageIdFromCode(u"jp"), 0);
  EXPECT_EQ(ResLanguageIdFromCode(u"xx"), 1);
  EXPECT_EQ(ResLanguageIdFromCode(u"f"), 1);
  EXPECT_EQ(ResLanguageIdFromCode(u"fra"), 1);
  EXPECT_EQ(ResLanguageIdFromCode(nullptr), 1);
  EXPECT_EQ(Str(ResLanguageCodeOf(15)), "ru");
  EXPECT_EQ(Str(ResLanguageCodeOf(19)), "us");
  EXPECT_EQ(Str(ResFindLanguageCode(u"KR")), "kr");
  EXPECT_EQ(Str(ResFindLanguageCode(nullptr)), "us");
  EXPECT_EQ(ResIsKnownLanguage(18), 1);
  EXPECT_EQ(ResIsKnownLanguage(19), 0);

  // Starting at 99 shows that the call writes the sublanguage even for an id it does not know,
  // where both results become 0.
  std::uint16_t sub = 99;
  EXPECT_EQ(ResGetPrimaryLangId(16, &sub), 0x04);
  EXPECT_EQ(sub, 2);
  EXPECT_EQ(ResGetPrimaryLangId(0x0106, &sub), 0x0C);  // compared by the low byte
  EXPECT_EQ(sub, 0);
  EXPECT_EQ(ResGetPrimaryLangId(0x40, &sub), 0);
  EXPECT_EQ(sub, 0);

  struct Case {
    const WCHAR* name;
    std::uint16_t id;
    const WCHAR* code;
  };
  // The code is taken from the two characters before the last dot of the leaf name, in either
  // case: qx36m7gm.hlp gives gm and id 4. Whatever does not yield a known code falls back to us
  // and id 1.
  const Case cases[] = {
      {u"QX36M7US.HLP", 1, u"us"},
      {u"C:\\drv\\qx36m7gm.hlp", 4, u"gm"},
      {u"C:\\drv.fr\\qx36m7sp.chm", 5, u"sp"},
      {u"C:\\a.b\\nodot", 1, u"us"},    // the dot is not in the leaf
      {u"x.hlp", 1, u"us"},            // one character in front of the dot
      {u"qx36m7cs.old.hlp", 1, u"us"},  // "ld" is no language
      {nullptr, 1, u"us"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ResLanguageIdFromFileName(k.name), k.id) << Str(k.name);
    EXPECT_EQ(Str(ResLanguageCodeFromFileName(k.name)), Str(k.code)) << Str(k.name);
  }
}

TEST(Languages, DisplayLanguageAndDecimalComma) {
  ItemContext c;
  for (std::uint32_t v = 0; v <= 18; ++v) {
    // Item 169 holds the display language id. Ids 2 to 15 use the decimal comma, and the loop also
    // covers both sides of that range.
    CtxSetItemValue(c.get(), 169, v);
    EXPECT_EQ(ResIsDecimalCommaLanguage(c.get()), v >= 2 && v <= 15 ? 1 : 0) << v;
  }
  CtxSetItemValue(c.get(), 169, 4);
  EXPECT_EQ(Str(CtxGetLanguageCode(c.get())), "gm");
  CtxSetItemValue(c.get(), 169, 200);
  EXPECT_EQ(Str(CtxGetLanguageCode(c.get())), "us");
}

TEST(Languages, AnsiCharsetOfTheCodePage) {
  kvdltest::TestMachine machine;
  struct Case {
    UINT codePage;
    std::uint32_t charset;
  };
  const Case cases[] = {{1252, 2}, {1250, 3}, {932, 1}, {936, 8}};
  for (const Case& k : cases) {
    ASSERT_TRUE(plat::SetProcessCodePage(k.codePage));
    EXPECT_EQ(EnvGetAnsiCharsetCode(), static_cast<int>(k.charset)) << k.codePage;
    ItemContext c;
    // Mode 2 fills only item 614 and leaves 613 at 0; mode 1 then fills 613 with the same charset.
    CtxSetAuthCharSets(c.get(), 2);
    EXPECT_EQ(CtxGetItemValue(c.get(), 613), 0u);
    EXPECT_EQ(CtxGetItemValue(c.get(), 614), k.charset);
    CtxSetAuthCharSets(c.get(), 1);
    EXPECT_EQ(CtxGetItemValue(c.get(), 613), k.charset);
  }
  // The code page belongs to the process, so later tests would otherwise run under 936.
  plat::SetProcessCodePage(1252);
}

class LanguageContextTest : public kvdltest::ContextTest {
 protected:
  void SetHelpFileName(const std::u16string& name) {
    kvdltest::AsUser admin(u"admin");
    HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    std::u16string value = u"HelpFileName";
    // The size is in bytes and counts the terminator: QX36M7FR.HLP has 12 characters, so 13 * 2 =
    // 26 bytes are written.
    ASSERT_EQ(SetPrinterDataW(h, value.data(), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(name.c_str())),
                              static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(h);
  }
};

TEST_F(LanguageContextTest, HelpLanguageFromPrinterData) {
  // The job settings read the printer-data value for the core.
  const SettingsSeams saved = CtxSeams();
  SyncInstallSeams();
  SettingsContext* ctx = Create(4, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(CtxGetHelpLanguageId(ctx), 1);  // no value yet
  EXPECT_EQ(Str(CtxGetHelpLanguageCode(ctx)), "us");
  CtxRelease(ctx, 5);

  // The language code is set when a context is created, so the earlier context is released and a
  // new one made after each change of the value.
  SetHelpFileName(u"QX36M7FR.HLP");
  ctx = Create(4, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Str(ctx->work->languageCode), "fr");  // set at creation
  EXPECT_EQ(CtxGetHelpLanguageId(ctx), 6);
  CtxRelease(ctx, 5);

  // A value longer than the scratch text is cut, not overrun.
  SetHelpFileName(std::u16string(3000, u'a') + u"gm.hlp");
  ctx = Create(4, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(CtxGetHelpLanguageId(ctx), 1);
  CtxRelease(ctx, 5);

  // Without the job settings no value is read: the default language.
  CtxSeams().syncReadHelpFileName = nullptr;
  // The same value gave id 6 above; now it must give 1, which shows that the seam alone supplies
  // it.
  SetHelpFileName(u"QX36M7FR.HLP");
  ctx = Create(4, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(CtxGetHelpLanguageId(ctx), 1);
  CtxRelease(ctx, 5);
  CtxSeams() = saved;
}

TEST_F(LanguageContextTest, DriverIdFromTheDriverDirectoryIni) {
  SettingsContext* ctx = Create(0, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  std::u16string ini = CtxGetDriverIniPath(ctx);
  ASSERT_GT(ini.size(), 2u);
  ASSERT_EQ(ini[1], u':');
  machine_.WriteFile(ini, "[KVDL Model]\r\nDriverID=42\r\n");
  CtxLoadDriverId(ctx);
  EXPECT_EQ(CtxGetItemValue(ctx, 684), 42u);

  // The chapter limits: the driver's unless the printer's section names
  // them; out-of-range values are cut to what the list and trays allow.
  struct Case {
    const char* section;
    std::uint64_t max, trayMax;
  } cases[] = {
      {"", 100, 8},
      {"wdmChapterMax=12\r\nwdmChapterTrayMax=2\r\n", 12, 2},
      {"wdmChapterMax=100000\r\nwdmChapterTrayMax=12\r\n", 999, 8},
      {"wdmChapterMax=-4\r\n", 0, 8},
  };
  std::u16string settingsIni = CtxGetSettingsIniPath(ctx);
  for (const Case& c : cases) {
    machine_.WriteFile(settingsIni, "[" + plat::ToUtf8(CtxGetPrinterName(ctx)) + "]\r\n" + c.section);
    // Both items start at 5, a value no case expects, so a limit that was not written by the load
    // is noticed.
    CtxSetItemValue(ctx, 994, 5);
    CtxSetItemValue(ctx, 995, 5);
    CtxLoadChapterLimits(ctx);
    EXPECT_EQ(CtxGetItemValue(ctx, 994), c.max) << c.section;
    EXPECT_EQ(CtxGetItemValue(ctx, 995), c.trayMax) << c.section;
  }
  CtxRelease(ctx, 5);
}

}  // namespace
