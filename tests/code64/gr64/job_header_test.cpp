// The job header's texts from the fixture model: golden bytes of every
// entry kind and formatter, both passes agreeing, and the values that could
// break a command line refused.
#include <cstring>
#include <filesystem>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/model/computed_items.h"
#include "header_fixture.h"
#include "support/print_machine.h"

namespace kvdltest {
namespace {

std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(*s);
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Golden text compared byte for byte, with both dumps on failure.
void ExpectText(const std::string& got, const std::string& want) {
  EXPECT_EQ(got, want) << "got:" << HexDump(got.data(), got.size()) << "\nwant:" << HexDump(want.data(), want.size());
}

// Device-font rows: id word, then 32 UTF-16 characters.
std::uint32_t DeviceFonts(const std::vector<std::pair<std::uint32_t, std::u16string>>& rows) {
  std::uint32_t ref = FontBufAlloc(rows.size() * kDeviceFontEntrySize);
  std::size_t size = 0;
  auto* p = static_cast<BYTE*>(FontBufGet(ref, &size));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::memcpy(p + i * kDeviceFontEntrySize, &rows[i].first, 4);
    std::memcpy(p + i * kDeviceFontEntrySize + 4, rows[i].second.data(),
                std::min<std::size_t>(rows[i].second.size(), 32) * 2);
  }
  return ref;
}

// Substitution rows: two names of 32 UTF-16 characters.
std::uint32_t SubstFonts(const std::vector<std::pair<std::u16string, std::u16string>>& rows) {
  std::uint32_t ref = FontBufAlloc(rows.size() * kFontSubstEntrySize);
  std::size_t size = 0;
  auto* p = static_cast<BYTE*>(FontBufGet(ref, &size));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::memcpy(p + i * kFontSubstEntrySize, rows[i].first.data(), rows[i].first.size() * 2);
    std::memcpy(p + i * kFontSubstEntrySize + 64, rows[i].second.data(), rows[i].second.size() * 2);
  }
  return ref;
}

class JobHeaderTest : public HeaderTest {
 protected:
  void SetUp() override {
    HeaderTest::SetUp();
    InstallDll(machine_, "QX36L7us.dll", u"QX36L7us.dll");
  }
  void TearDown() override {
    for (std::uint16_t id : {item::kdmDeviceFont, item::kdmFontTable}) {
      FontBufFree(static_cast<std::uint32_t>(CtxGetItemValue(ctx_, id)));
      Set(id, 0);
    }
    HeaderTest::TearDown();
  }
  // The job settings of the golden text.
  void FillJob() {
    Set(8, 1);      // letter
    Set(12, 5);     // copies
    Set(38, 600);   // kdmDstResolutionW
    Set(58, 1);     // duplex
    Set(95, 2);     // shift direction: X negated
    Set(96, 240);   // shift X, 1200-dpi dots
    Set(97, 480);   // shift Y
    Set(98, 1200);  // odd margin
    Set(99, 1200);  // even margin: its node's divisor is 0
    Set(111, 3);    // page form value id 733
    Set(128, 0);    // no per-object adjust
    Set(133, 128);  // colour matching mode
    Set(234, 1);    // colour machine
    SetNarrow(204, "Ann Lee");
    SetNarrow(203, "(03)5-12");
    SetPrinterText(u"LogFileName", u"C:\\logs\\job.log");
    Set(item::kdmDeviceFontNum, 3);
    Set(item::kdmDeviceFont, DeviceFonts({{1, u"Courier"}, {0xFFFF, u"Hidden"}, {0x20003, u"Univers"}}));
    Set(item::kdmFontTableNum, 2);
    Set(item::kdmFontTable, SubstFonts({{u"Arial", u"Univers"}, {u"Times New Roman", u"CG Times"}}));
  }
  std::string DriverDir() { return Narrow(CtxGetDriverDir(ctx_)); }
  // The colour choices a colour-file node reads: its variant, per-object
  // matching (128), the page's mode (133) and the text, line and image
  // objects' own modes (961-963).
  struct ColorChoice {
    std::int16_t variant;
    std::uint32_t adjust, mode, text, line, image;
  };
  // Sets the choice's items; the colour-profile node of its variant.
  JobCommandNode SetColorChoice(const ColorChoice& c) {
    Set(128, c.adjust);
    Set(133, c.mode);
    Set(961, c.text);
    Set(962, c.line);
    Set(963, c.image);
    return Node("KPD_ColorProfilePath", c.variant);
  }
};

TEST_F(JobHeaderTest, JobStartReachesEveryEntryKindAndFormatter) {
  FillJob();
  const std::string dir = DriverDir();
  ASSERT_FALSE(dir.empty());
  const std::string want = std::string("\x1b%-12345X@PJL\r\n") +
                           "@PJL JOB\r\n"
                           "@PJL SET DATE = \"2026/03/07\" \r\n"
                           "@PJL SET TIME = \"09:05:42\" \r\n"
                           "@PJL SET PAPER=LETTER\r\n"
                           "@PJL SET OUTPAPER=A4\r\n"
                           "@PJL SET QTY=7\r\n"
                           "@PJL SET DUPLEX=ON\r\n"
                           "@PJL SET OWNER=\"Ann Lee\"\r\n"
                           "@PJL SET USERCODE=(03)5-12\r\n"
                           "@PJL SET TTSUBST=ON\r\n"
                           "@PJL SET SUBFONTTABLE = \"Arial+Univers/Times New Roman+CG Times\" \r\n"
                           "@PJL SET MARGINODD=600\r\n"
                           "@PJL SET SHIFTX=-120\r\n"
                           "@PJL SET SHIFTY=240\r\n"
                           "@PJL SET KVDLDRIVERNAME = \"KVDL Sample\" \r\n"
                           "@PJL SET PRINTERNAME = \"P\" \r\n"
                           "@PJL SET INIFILE = \"" +
                           Narrow(CtxGetSettingsIniPath(ctx_)) +
                           "\" \r\n"
                           "@PJL SET LOGFILE = \"C:\\logs\\job.log\" \r\n"
                           "@PJL SET LOGDLL = \"C:\\logs\\job.DLL\" \r\n"
                           "@PJL SET HFFORM = \"n of N\" \r\n"
                           "@PJL SET PROFILETEXT = \"" +
                           dir + "KVDLCM3.qcm\" \r\n" + "@PJL SET PROFILELINE = \"" + dir + "KVDLCM1.qcm\" \r\n" +
                           "@PJL SET PROFILEIMAGE = \"" + dir + "KVDLCM2.qcm\" \r\n" +
                           "@PJL SET SIDES=2\r\n"
                           "@PJL SET LETTERDUPLEX=1\r\n"
                           "@PJL SET DEVFONTID = \"1+Courier/3+Univers\" \r\n"
                           "@PJL ENTER LANGUAGE=KVDL\r\n";
  Produced p = RunProducer(&JobMakeJobStartText, ctx_);
  EXPECT_EQ(p.measured, 1);
  EXPECT_EQ(p.filled, 0);
  EXPECT_EQ(p.measuredLength, p.filledLength);
  ExpectText(p.text, want);
  EXPECT_TRUE(PjlProblems(p.text).empty()) << Joined(PjlProblems(p.text));
}

TEST_F(JobHeaderTest, ElseListAndEmptyNodes) {
  // Duplex off: the else list; an empty owner and a page form without text
  // (value 0 is no option of the node) emit nothing.
  Set(58, 0);
  Set(111, 0);
  Produced p = RunProducer(&JobMakeJobStartText, ctx_);
  ASSERT_GE(p.measured, 0);
  EXPECT_NE(p.text.find("@PJL SET DUPLEX=OFF\r\n"), std::string::npos);
  EXPECT_NE(p.text.find("@PJL SET SIDES=1\r\n"), std::string::npos);
  EXPECT_EQ(p.text.find("SIDES=2"), std::string::npos);
  EXPECT_EQ(p.text.find("OWNER"), std::string::npos);
  EXPECT_EQ(p.text.find("HFFORM"), std::string::npos);
  // TypeUnknown nodes and the Command without block emit nothing.
  EXPECT_EQ(p.text.find("COLORMODE"), std::string::npos);
  EXPECT_EQ(p.text.find("MARGINEVEN"), std::string::npos);
}

TEST_F(JobHeaderTest, LiteralsOnlyPageStartIsTheirConcatenation) {
  Produced p = RunProducer(&JobMakePageStartText, ctx_);
  EXPECT_EQ(p.measured, 1);
  EXPECT_EQ(p.filled, 0);
  EXPECT_EQ(p.measuredLength, 5u);
  ExpectText(p.text, std::string("\x1b" "E\x0c\x1b" "E"));
}

TEST_F(JobHeaderTest, MissingModelNodeFailsTheList) {
  std::uint32_t length = 0;
  EXPECT_EQ(JobMakePageEndText(ctx_, 0, nullptr, &length), -1);
  char buffer[64];
  EXPECT_EQ(JobMakePageEndText(ctx_, sizeof buffer, buffer, &length), -1);
}

TEST_F(JobHeaderTest, FillIntoTooSmallBufferFails) {
  std::uint32_t length = 0;
  ASSERT_EQ(JobMakePageStartText(ctx_, 0, nullptr, &length), 1);
  char buffer[4];
  EXPECT_EQ(JobMakePageStartText(ctx_, sizeof buffer, buffer, &length), -1);
  EXPECT_EQ(JobMakePageStartText(ctx_, 0, buffer, &length), -1);
}

TEST_F(JobHeaderTest, BothPassesShareOneClockReading) {
  std::uint32_t measured = 0;
  ASSERT_EQ(JobMakeJobStartText(ctx_, 0, nullptr, &measured), 1);
  SYSTEMTIME later{};
  later.wYear = 2027;
  later.wMonth = 1;
  later.wDay = 1;
  ASSERT_TRUE(plat::SetTestClock(later));
  std::vector<char> buffer(measured);
  std::uint32_t filled = 0;
  ASSERT_EQ(JobMakeJobStartText(ctx_, measured, buffer.data(), &filled), 0);
  const std::string text(buffer.data(), filled);
  EXPECT_NE(text.find("@PJL SET DATE = \"2026/03/07\" \r\n@PJL SET TIME = \"09:05:42\" \r\n"), std::string::npos)
      << text;
  // The next record reads the clock again.
  Produced p = RunProducer(&JobMakeJobStartText, ctx_);
  EXPECT_NE(p.text.find("\"2027/01/01\""), std::string::npos);
}

// A fill pass with no measuring pass before it on the thread runs the list
// itself.
std::string FillOnly(GrTextProducer producer, SettingsContext* ctx) {
  std::vector<char> buffer(64 * 1024);
  std::uint32_t length = 0;
  if (producer(ctx, static_cast<std::uint32_t>(buffer.size()), buffer.data(), &length) < 0) return "<failed>";
  return std::string(buffer.data(), length);
}

TEST_F(JobHeaderTest, FillPassCopiesOnlyTheTextItsOwnMeasureMade) {
  FillJob();
  // The fill right after the measure of the same list gives the measured
  // bytes, even when a setting changed in between.
  std::uint32_t measured = 0;
  ASSERT_EQ(JobMakeJobStartText(ctx_, 0, nullptr, &measured), 1);
  SetNarrow(204, "Bob Ray");
  std::vector<char> buffer(measured);
  std::uint32_t filled = 0;
  ASSERT_EQ(JobMakeJobStartText(ctx_, measured, buffer.data(), &filled), 0);
  const std::string first(buffer.data(), filled);
  EXPECT_NE(first.find("OWNER=\"Ann Lee\""), std::string::npos) << first;
  // The copy serves one fill: a second fill runs the list again.
  EXPECT_NE(FillOnly(&JobMakeJobStartText, ctx_).find("OWNER=\"Bob Ray\""), std::string::npos);
  // Another list's fill after a measure runs its own list.
  ASSERT_EQ(JobMakeJobStartText(ctx_, 0, nullptr, &measured), 1);
  ExpectText(FillOnly(&JobMakePageStartText, ctx_), std::string("\x1b" "E\x0c\x1b" "E"));
  // A fill too small for the copy fails, and drops it.
  ASSERT_EQ(JobMakeJobStartText(ctx_, 0, nullptr, &measured), 1);
  char small[8];
  EXPECT_EQ(JobMakeJobStartText(ctx_, sizeof small, small, &filled), -1);
  SetNarrow(204, "Cy Doe");
  EXPECT_NE(FillOnly(&JobMakeJobStartText, ctx_).find("OWNER=\"Cy Doe\""), std::string::npos);
}

TEST_F(JobHeaderTest, TextLongerThanTheKeptCopyIsMadeAgainByTheFill) {
  FillJob();
  // 400 device fonts make a text of about 12 KB.
  std::vector<std::pair<std::uint32_t, std::u16string>> fonts;
  for (std::uint32_t i = 0; i < 400; ++i) fonts.emplace_back(i, u"Font face number " + std::u16string(1, u'A' + i % 26));
  FontBufFree(static_cast<std::uint32_t>(CtxGetItemValue(ctx_, item::kdmDeviceFont)));
  Set(item::kdmDeviceFontNum, fonts.size());
  Set(item::kdmDeviceFont, DeviceFonts(fonts));
  const std::string want = FillOnly(&JobMakeJobStartText, ctx_);
  ASSERT_GT(want.size(), 10000u);
  Produced p = RunProducer(&JobMakeJobStartText, ctx_);
  EXPECT_EQ(p.measured, 1);
  EXPECT_EQ(p.filled, 0);
  EXPECT_EQ(p.measuredLength, p.filledLength);
  ExpectText(p.text, want);
  EXPECT_NE(p.text.find("/399+Font face number J\" \r\n@PJL ENTER LANGUAGE=KVDL\r\n"), std::string::npos);
}

TEST_F(JobHeaderTest, ChapterLines) {
  // As "kvdlhost chapters P insert 4-9" and a few more entries leave them.
  Set(994, 8);  // wdmChapterMax
  Set(996, 4);  // wdmChapterNum
  Set(995, 8);  // wdmChapterTrayMax
  Set(58, 1);
  struct Entry {
    std::uint16_t page, tray;
    BYTE kind, print;
    std::u16string range;
  };
  // Trays are tray codes: 3 is tray 2, 1 tray 1.
  const Entry entries[] = {{4, 3, 3, 1, u"4-9"}, {12, 1, 0, 2, u""}, {20, 0, 1, 0, u""}, {30, 3, 0, 0, u""}};
  for (int i = 0; i < 4; ++i) {
    ChapterEntry* e = UcfGetChapterEntry(ctx_, i);
    ASSERT_NE(e, nullptr);
    *e = ChapterEntry{entries[i].page, entries[i].tray, entries[i].kind, entries[i].print, {}};
    std::memcpy(e->range, entries[i].range.data(), entries[i].range.size() * 2);
  }
  JobCommandNode node = Node("KPD_FuncSelectDuplex");
  const std::string want =
      "@PJL SET DUPLEX=ON\r\n"
      "@PJL SET CHAPTERPRINTTRAY1 = TRAY2 \r\n"
      "@PJL SET CHAPTERPRINTDUPLEX1 = ON \r\n"
      "@PJL SET CHAPTERPRINTTRAY2 = TRAY1 \r\n"
      "@PJL SET CHAPTERPRINTDUPLEX2 = OFF \r\n"
      "@PJL SET CHAPTERPAGESTART1 = 4 \r\n"
      "@PJL SET CHAPTERPAGEEND1 = 9 \r\n"
      "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 \r\n"
      "@PJL SET CHAPTERPAGENUMBER2 = 12 \r\n"
      "@PJL SET CHAPTERPAGE2 = COPY \r\n"
      "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY2 \r\n"
      "@PJL SET CHAPTERPAGENUMBER3 = 20 \r\n"
      "@PJL SET CHAPTERPAGE3 = BREAK \r\n"
      "@PJL SET CHAPTERPAGENUMBER4 = 30 \r\n"
      "@PJL SET CHAPTERPAGE4 = BLANK \r\n"
      "@PJL SET CHAPTERPAGETRAY4 = CHAPTERPRINTTRAY1 \r\n";
  std::string got = Format([&](JobText* t) { JobFormatChapterList(ctx_, node, 1, t); });
  ExpectText(got, want);
  EXPECT_TRUE(PjlProblems(got).empty()) << Joined(PjlProblems(got));

  // One tray at most: the tray lines stop after the first.
  Set(995, 1);
  got = Format([&](JobText* t) { JobFormatChapterList(ctx_, node, 1, t); });
  EXPECT_EQ(got.find("CHAPTERPRINTTRAY2 ="), std::string::npos);
  EXPECT_NE(got.find("CHAPTERPRINTDUPLEX1 = ON"), std::string::npos);
  // A range that is no pair of numbers leaves its entry out; value 0 only
  // the off text.
  std::memcpy(UcfGetChapterEntry(ctx_, 0)->range, u"4-9\"", 10);
  got = Format([&](JobText* t) { JobFormatChapterList(ctx_, node, 1, t); });
  EXPECT_EQ(got.find("CHAPTERPAGESTART1"), std::string::npos);
  ExpectText(Format([&](JobText* t) { JobFormatChapterList(ctx_, node, 0, t); }), "@PJL SET DUPLEX=OFF\r\n");
}

TEST_F(JobHeaderTest, SpecialFormatsOneByOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> items;
    const char* symbol;
    std::string want;
  };
  const Case cases[] = {
      {"margin 1200 dots at 600 dpi", {{38, 600}, {98, 1200}}, "KPD_MarginOdd", "@PJL SET MARGINODD=600\r\n"},
      {"margin at 300 dpi", {{38, 300}, {98, 1200}}, "KPD_MarginOdd", "@PJL SET MARGINODD=300\r\n"},
      {"divisor 0", {{38, 600}, {99, 1200}}, "KPD_MarginEven", ""},
      {"shift X dir 2", {{38, 600}, {95, 2}, {96, 1200}}, "KPD_ShiftMarginX", "@PJL SET SHIFTX=-600\r\n"},
      {"shift X dir 3", {{38, 600}, {95, 3}, {96, 1200}}, "KPD_ShiftMarginX", "@PJL SET SHIFTX=600\r\n"},
      {"shift X dir 4", {{38, 600}, {95, 4}, {96, 1200}}, "KPD_ShiftMarginX", "@PJL SET SHIFTX=-600\r\n"},
      {"shift Y dir 2", {{38, 600}, {95, 2}, {97, 1200}}, "KPD_ShiftMarginY", "@PJL SET SHIFTY=600\r\n"},
      {"shift Y dir 3", {{38, 600}, {95, 3}, {97, 1200}}, "KPD_ShiftMarginY", "@PJL SET SHIFTY=-600\r\n"},
      {"shift Y dir 4", {{38, 600}, {95, 4}, {97, -1200}}, "KPD_ShiftMarginY", "@PJL SET SHIFTY=600\r\n"},
      {"page form 732: the option's text", {{111, 2}}, "KPD_HFPageForm", "@PJL SET HFFORM = \"FORM2\" \r\n"},
      {"page form 733: string 15001", {{111, 3}}, "KPD_HFPageForm", "@PJL SET HFFORM = \"n of N\" \r\n"},
      {"page form 731: string 15000", {{111, 1}}, "KPD_HFPageForm", "@PJL SET HFFORM = \"Page n\" \r\n"},
  };
  for (const Case& c : cases) {
    for (const auto& [id, value] : c.items) Set(id, value);
    const SymbolRow* symbol = CtxFindSymbolByName(c.symbol);
    ASSERT_NE(symbol, nullptr);
    std::string got = Format([&](JobText* t) { EXPECT_EQ(JobEmitSettingCommand(ctx_, symbol->number, 0, t), 0); });
    SCOPED_TRACE(c.name);
    ExpectText(got, c.want);
  }
}

TEST_F(JobHeaderTest, LocalizedTextTakesTheEscapeRowsText) {
  Set(111, 3);
  EscapeTextRow rows[4] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};
  std::memcpy(rows[1].text, u"Booklet", 16);
  ASSERT_EQ(GrStoreEscapeTextTable(rows, sizeof rows), 3);
  JobCommandNode node = Node("KPD_HFPageForm");
  ExpectText(Format([&](JobText* t) { JobFormatLocalizedText(ctx_, node, 733, t); }),
             "@PJL SET HFFORM = \"Booklet\" \r\n");
  // A row with an empty text still loads its string; the shared row stays
  // empty.
  ExpectText(Format([&](JobText* t) { JobFormatLocalizedText(ctx_, node, 731, t); }),
             "@PJL SET HFFORM = \"Page n\" \r\n");
  EscapeTextRow row{};
  ASSERT_TRUE(GrReadEscapeTextRow(731, &row));
  EXPECT_EQ(row.text[0], 0);
}

TEST_F(JobHeaderTest, FilteredStringKeepsWithinTheItem) {
  // No row carries the filtered format: the context's owner row is given it.
  SettingsItem* owner = CtxFindItem(ctx_, item::kdmOwnerName);
  ASSERT_NE(owner, nullptr);
  owner->unitClass = 8;
  JobCommandNode node = Node("KPD_OwnerName");
  SetNarrow(204, "(03)555-12");
  ExpectText(Format([&](JobText* t) { JobFormatSpecialValue(ctx_, node, owner, 0, t); }),
             "@PJL SET OWNER=\"0355512\"\r\n");
  SetNarrow(204, "()--");
  ExpectText(Format([&](JobText* t) { JobFormatSpecialValue(ctx_, node, owner, 0, t); }), "");
  // A field without its NUL: at most the item's size less one byte.
  BYTE* field = CtxGetItemAddress(ctx_, owner);
  std::memset(field, '7', ItemTypeSize(owner->type));
  ExpectText(Format([&](JobText* t) { JobFormatSpecialValue(ctx_, node, owner, 0, t); }),
             "@PJL SET OWNER=\"" + std::string(ItemTypeSize(owner->type) - 1, '7') + "\"\r\n");
  owner->unitClass = 0;
}

TEST_F(JobHeaderTest, DriverDirectoryAndColourFiles) {
  const std::string dir = DriverDir();
  JobCommandNode node = Node("KPD_ColorProfilePath");
  ExpectText(Format([&](JobText* t) { JobFormatDriverDirectory(ctx_, node, t); }),
             "@PJL SET PROFILETEXT = \"" + dir + "\" \r\n");
  Set(234, 1);
  Set(128, 0);
  Set(54, 0);
  Set(133, 1);
  // The sample machine 157 stands in the second group.
  ExpectText(Format([&](JobText* t) { JobSelectColorMatchFile(ctx_, node, t); }),
             "@PJL SET PROFILETEXT = \"" + dir + "KX55CM1.qcm\" \r\n");
  Set(54, 2);
  ExpectText(Format([&](JobText* t) { JobSelectColorMatchFile(ctx_, node, t); }),
             "@PJL SET PROFILETEXT = \"" + dir + "KX55CM3.qcm\" \r\n");
  Set(133, 131);
  ExpectText(Format([&](JobText* t) { JobSelectColorMatchFile(ctx_, node, t); }), "");
  // Per object: with adjust mode the object's own item gives the mode.
  JobCommandNode image = Node("KPD_ColorProfilePath", 3);
  Set(54, 0);
  Set(128, 1);
  Set(963, 2);
  ExpectText(Format([&](JobText* t) { JobSelectColorMatchFile(ctx_, image, t); }),
             "@PJL SET PROFILEIMAGE = \"" + dir + "KX55CM2.qcm\" \r\n");
  Set(963, 131);
  ExpectText(Format([&](JobText* t) { JobSelectColorMatchFile(ctx_, image, t); }), "");
  // Without adjust mode an image in a mode other than 0 and 1 takes mode 2.
  Set(128, 0);
  Set(133, 130);
  ExpectText(Format([&](JobText* t) { JobSelectColorMatchFile(ctx_, image, t); }),
             "@PJL SET PROFILEIMAGE = \"" + dir + "KX55CM2.qcm\" \r\n");
  Set(133, 1);
  Set(234, 0);
  ExpectText(Format([&](JobText* t) { JobSelectColorMatchFile(ctx_, node, t); }), "");
}

TEST(ColorFiles, MatchSelectorByGroupModeAndMedia) {
  struct Case {
    ColorGroup group;
    std::uint32_t mode;
    bool media2;
    char want;
  };
  const Case cases[] = {
      {ColorGroup::First, 1, false, '1'},    {ColorGroup::First, 5, false, '2'},
      {ColorGroup::First, 1, true, '3'},     {ColorGroup::First, 0, true, '4'},
      {ColorGroup::Second, 0, false, 0},     {ColorGroup::Second, 131, true, 0},
      {ColorGroup::Second, 128, false, '1'}, {ColorGroup::Second, 130, true, '3'},
      {ColorGroup::Second, 2, false, '2'},   {ColorGroup::Second, 2, true, '4'},
      {ColorGroup::Third, 1, true, '1'},     {ColorGroup::Third, 130, false, '1'},
      {ColorGroup::Third, 2, false, 0},      {ColorGroup::Third, 0, false, 0},
      {ColorGroup::ThirdPlus, 128, false, '1'}, {ColorGroup::ThirdPlus, 5, true, 0},
      {ColorGroup::Default, 1, false, '1'},  {ColorGroup::Default, 1, true, '3'},
      {ColorGroup::Default, 6, false, '2'},  {ColorGroup::Default, 6, true, '4'},
      {ColorGroup::Default, 131, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JobColorMatchSelector(c.group, c.mode, c.media2), c.want)
        << int(c.group) << " mode " << c.mode << " media2 " << c.media2;
  }
}

TEST(ColorFiles, ObjectSelectorAndTheTable) {
  struct Case {
    ColorGroup group;
    std::uint32_t c;
    char want;
  };
  const Case cases[] = {
      {ColorGroup::Third, 2, '2'},     {ColorGroup::Third, 6, '3'},     {ColorGroup::Third, 32, 'H'},
      {ColorGroup::Third, 36, '1'},    {ColorGroup::Third, 1, '1'},     {ColorGroup::ThirdPlus, 36, 'H'},
      {ColorGroup::ThirdPlus, 37, 'B'}, {ColorGroup::ThirdPlus, 32, 'H'}, {ColorGroup::ThirdPlus, 5, '1'},
      {ColorGroup::Default, 2, '2'},   {ColorGroup::Default, 6, '3'},   {ColorGroup::Default, 32, '1'},
  };
  for (const Case& c : cases) EXPECT_EQ(JobObjectColorSelector(c.group, c.c), c.want) << int(c.group) << " " << c.c;
  EXPECT_EQ(JobFindColorModel(157).group, ColorGroup::Second);
  EXPECT_EQ(JobFindColorModel(9999).group, ColorGroup::Default);
  // Group sizes: two, three, thirteen (seven and six) and one own file.
  int counts[6] = {};
  for (std::uint32_t m = 1; m < 1000; ++m)
    if (JobFindColorModel(m).group != ColorGroup::Default) ++counts[int(JobFindColorModel(m).group)];
  EXPECT_EQ(counts[int(ColorGroup::First)], 2);
  EXPECT_EQ(counts[int(ColorGroup::Second)], 3);
  EXPECT_EQ(counts[int(ColorGroup::Third)], 7);
  EXPECT_EQ(counts[int(ColorGroup::ThirdPlus)], 6);
  EXPECT_EQ(counts[int(ColorGroup::OwnFile)], 1);
}

TEST_F(JobHeaderTest, ObjectColorFileByObjectAndMode) {
  const std::string dir = DriverDir();
  Set(234, 1);
  struct Case {
    ColorChoice choice;
    std::string leaf;  // empty: nothing
  };
  const Case cases[] = {
      {{0, 0, 128, 0, 0, 0}, "KVDLCM3.qcm"}, {{1, 0, 128, 0, 0, 0}, "KVDLCM1.qcm"}, {{3, 0, 128, 0, 0, 0}, "KVDLCM2.qcm"},
      {{0, 0, 129, 0, 0, 0}, "KVDLCM2.qcm"}, {{0, 0, 131, 0, 0, 0}, ""},            {{0, 0, 6, 0, 0, 0}, "KVDLCM3.qcm"},
      {{0, 1, 128, 2, 6, 0}, "KVDLCM2.qcm"}, {{1, 1, 128, 2, 6, 0}, "KVDLCM3.qcm"}, {{3, 1, 128, 2, 6, 0}, ""},
  };
  for (const Case& c : cases) {
    JobCommandNode node = SetColorChoice(c.choice);
    std::string got = Format([&](JobText* t) { JobSelectObjectColorFile(ctx_, node, t); });
    const std::string want = c.leaf.empty() ? "" : std::string(node.prefix) + dir + c.leaf + node.suffix;
    SCOPED_TRACE(std::to_string(c.choice.variant) + " " + std::to_string(c.choice.adjust) + " " +
                 std::to_string(c.choice.mode));
    ExpectText(got, want);
  }
}

// The user colour-matching profiles of the settings ini: profile i (value
// 200 + i) names the file files[i].
class JobHeaderProfileTest : public JobHeaderTest {
 protected:
  void StoreProfiles(const std::vector<std::u16string>& files) {
    const WCHAR* ini = CtxGetSettingsIniPath(ctx_);
    // The settings folder of the printer, made as the installer makes it.
    std::u16string dir(ini);
    dir.resize(dir.rfind(u'\\'));
    CreateDirectoryW(dir.c_str(), nullptr);
    for (std::size_t i = 0; i < files.size(); ++i) {
      WCHAR section[64] = {};
      UcfFormatCmmSection(ctx_, section, 64, static_cast<std::int32_t>(i));
      const std::u16string name = u"Profile" + std::u16string(1, static_cast<WCHAR>(u'0' + i));
      ASSERT_TRUE(IniWriteString(section, u"kdmColorMatchingMode", name.c_str(), ini));
      ASSERT_TRUE(IniWriteString(section, u"wdmColorProfilePath", files[i].c_str(), ini));
    }
    UcfSetCmmCount(ctx_, static_cast<std::int32_t>(files.size()));
    ASSERT_EQ(UcfGetCmmCount(ctx_), static_cast<std::int32_t>(files.size()));
  }
};

TEST_F(JobHeaderProfileTest, UserProfilePathByObjectAndMode) {
  StoreProfiles({u"C:\\icc\\Vivid.icc", u"C:\\icc\\Soft.icc", u"C:\\icc\\Proof.icc"});
  Set(234, 1);
  struct Case {
    ColorChoice choice;
    std::string path;  // empty: nothing
  };
  const Case cases[] = {
      // The page's mode names the profile of every object.
      {{0, 0, 200, 0, 0, 0}, "C:\\icc\\Vivid.icc"},
      {{1, 0, 201, 0, 0, 0}, "C:\\icc\\Soft.icc"},
      {{3, 0, 202, 0, 0, 0}, "C:\\icc\\Proof.icc"},
      // Per object: each object's own item, whatever the page's mode.
      {{0, 1, 1, 202, 200, 201}, "C:\\icc\\Proof.icc"},
      {{1, 1, 1, 202, 200, 201}, "C:\\icc\\Vivid.icc"},
      {{3, 1, 1, 202, 200, 201}, "C:\\icc\\Soft.icc"},
      // A value past the stored profiles (and the last value of the range)
      // names no file.
      {{0, 0, 203, 0, 0, 0}, ""},
      {{3, 1, 1, 0, 0, 215}, ""},
  };
  for (const Case& c : cases) {
    JobCommandNode node = SetColorChoice(c.choice);
    // A path left by an earlier job must not stand in for a missing one.
    SettingsItem* path = UcfCmmControlItem(ctx_, kCmmFileControl, false);
    ASSERT_NE(path, nullptr);
    CtxSetItemText(ctx_, path, u"C:\\stale.icc");
    const std::string got = Format([&](JobText* t) { JobSelectObjectColorFile(ctx_, node, t); });
    const std::string want = c.path.empty() ? "" : std::string(node.prefix) + c.path + node.suffix;
    SCOPED_TRACE(std::to_string(c.choice.variant) + " adjust " + std::to_string(c.choice.adjust) + " mode " +
                 std::to_string(c.choice.mode));
    ExpectText(got, want);
  }
}

TEST_F(JobHeaderProfileTest, UserProfilePathInTheJobStartText) {
  // Both passes load the profile; their lengths agree and the path stands
  // in the text of the object that names it.
  FillJob();
  StoreProfiles({u"C:\\icc\\Vivid.icc", u"C:\\icc\\Soft.icc"});
  Set(128, 1);
  Set(961, 201);
  Set(962, 1);
  Set(963, 2);
  Produced p = RunProducer(&JobMakeJobStartText, ctx_);
  EXPECT_EQ(p.measured, 1);
  EXPECT_EQ(p.filled, 0);
  EXPECT_EQ(p.measuredLength, p.filledLength);
  const std::string dir = DriverDir();
  EXPECT_NE(p.text.find("@PJL SET PROFILETEXT = \"C:\\icc\\Soft.icc\" \r\n"
                        "@PJL SET PROFILELINE = \"" + dir + "KVDLCM1.qcm\" \r\n"
                        "@PJL SET PROFILEIMAGE = \"" + dir + "KVDLCM2.qcm\" \r\n"),
            std::string::npos)
      << p.text;
  EXPECT_TRUE(PjlProblems(p.text).empty()) << Joined(PjlProblems(p.text));
}

TEST_F(JobHeaderProfileTest, UserProfilePathThatCouldBreakTheLineEmitsNothingALongOneGoesWhole) {
  struct Case {
    const char* name;
    std::u16string file;
    std::string want;  // the path as it goes out; empty: nothing
  };
  const std::u16string longPath = u"C:\\" + std::u16string(256, u'p');
  const Case cases[] = {
      {"quote", u"C:\\a\" @PJL SET X=1 \".icc", ""},
      {"escape byte", u"C:\\a\x1b" u"E.icc", ""},
      {"260 characters, the longest the list stores", longPath, "C:\\" + std::string(256, 'p')},
  };
  for (const Case& c : cases) {
    StoreProfiles({c.file});
    Set(234, 1);
    Set(128, 0);
    Set(133, 200);
    JobCommandNode node = Node("KPD_ColorProfilePath");
    const std::string got = Format([&](JobText* t) { JobSelectObjectColorFile(ctx_, node, t); });
    SCOPED_TRACE(c.name);
    ExpectText(got, c.want.empty() ? "" : std::string(node.prefix) + c.want + node.suffix);
  }
}

TEST_F(JobHeaderTest, DeviceFontRows) {
  Set(item::kdmDeviceFontNum, 2);
  Set(item::kdmDeviceFont, DeviceFonts({{0xFFFF, u"A"}, {0x1FFFF, u"B"}}));
  ExpectText(Format([&](JobText* t) { JobEmitDevFontIds(ctx_, t); }), "@PJL SET DEVFONTID = \" \r\n");
  FontBufFree(static_cast<std::uint32_t>(CtxGetItemValue(ctx_, item::kdmDeviceFont)));
  // A name with a control byte, a quote or a list separator drops its row;
  // a long name is cut to 32 bytes.
  const std::u16string longName(40, u'x');
  Set(item::kdmDeviceFontNum, 5);
  Set(item::kdmDeviceFont, DeviceFonts({{7, u"Bad\r\n"}, {8, u"Q\"x"}, {9, u"a/b"}, {10, u"Good"}, {11, longName}}));
  ExpectText(Format([&](JobText* t) { JobEmitDevFontIds(ctx_, t); }),
             "@PJL SET DEVFONTID = \"10+Good/11+" + std::string(32, 'x') + "\" \r\n");
}

TEST_F(JobHeaderTest, OwnerNameInjectionEmitsNothing) {
  FillJob();
  SetNarrow(204, "a\"b\r\n@PJL SET X=1");
  Produced p = RunProducer(&JobMakeJobStartText, ctx_);
  ASSERT_GE(p.measured, 0);
  EXPECT_EQ(p.text.find("OWNER"), std::string::npos);
  EXPECT_EQ(p.text.find("@PJL SET X=1"), std::string::npos);
  EXPECT_TRUE(PjlProblems(p.text).empty()) << Joined(PjlProblems(p.text));
  // Control bytes in the user code: the same.
  SetNarrow(203, "ab\x1b" "E");
  p = RunProducer(&JobMakeJobStartText, ctx_);
  EXPECT_EQ(p.text.find("USERCODE"), std::string::npos);
}

TEST_F(JobHeaderTest, PrinterNamesQuotedWholeOrLeftOut) {
  JobCommandNode node = Node("KPD_DeviceName");
  plat::WCopy(ctx_->work->printerName, kPrinterNameChars, u"Office Laser 2");
  ExpectText(Format([&](JobText* t) { JobFormatNames(ctx_, node, t); }),
             "@PJL SET KVDLDRIVERNAME = \"KVDL Sample\" \r\n@PJL SET PRINTERNAME = \"Office Laser 2\" \r\n");
  plat::WCopy(ctx_->work->printerName, kPrinterNameChars, u"Bad\" \r\n@PJL SET X=1");
  ExpectText(Format([&](JobText* t) { JobFormatNames(ctx_, node, t); }), "");
}

TEST_F(JobHeaderTest, LogNames) {
  JobCommandNode node = Node("KPD_LogFileName");
  ExpectText(Format([&](JobText* t) { JobFormatLogFileName(ctx_, node, t); }), "");
  SetPrinterText(u"LogFileName", u"abc");
  ExpectText(Format([&](JobText* t) { JobFormatLogDllName(ctx_, node, t); }), "@PJL SET LOGFILE = \"abc\" \r\n");
  SetPrinterText(u"LogFileName", u"a.log");
  ExpectText(Format([&](JobText* t) { JobFormatLogDllName(ctx_, node, t); }), "@PJL SET LOGFILE = \"a.DLL\" \r\n");
  SetPrinterText(u"LogFileName", u"x\"\r\n@PJL SET X=1");
  ExpectText(Format([&](JobText* t) { JobFormatLogFileName(ctx_, node, t); }), "");
}

TEST_F(JobHeaderTest, BuildSetCommandRefusesUnsafeLines) {
  ExpectText(Format([&](JobText* t) { EXPECT_EQ(JobBuildSetCommand(t, "A", "1"), 0); }), "@PJL SET A = 1 \r\n");
  ExpectText(Format([&](JobText* t) { EXPECT_EQ(JobBuildSetCommand(t, "A", "\"x y\""), 0); }),
             "@PJL SET A = \"x y\" \r\n");
  ExpectText(Format([&](JobText* t) { EXPECT_EQ(JobBuildSetCommand(t, "A", "x y"), -1); }), "");
  ExpectText(Format([&](JobText* t) { EXPECT_EQ(JobBuildSetCommand(t, "A B", "1"), -1); }), "");
  ExpectText(Format([&](JobText* t) { EXPECT_EQ(JobBuildSetCommand(t, "A", "\"a\"b\""), -1); }), "");
}

// The sample printer's own description in place of the header fixture's.
class SampleHeaderTest : public HeaderTest {
 protected:
  void SetUp() override {
    HeaderTest::SetUp();
    ctx_->model = sampleModel_;
  }
};

// The sample names its staple and punch options by the portrait value ids;
// on a landscape page the items read the ids of their second list, and each
// value still sends its own option's command (it sent nothing), written as a
// choice on the sheet by its portrait id or stored as the value.
TEST_F(SampleHeaderTest, StapleAndPunchValuesSendTheirOptionInEitherOrientation) {
  constexpr std::uint64_t kPortrait = 1, kLandscape = 2;  // dmOrientation
  struct Case {
    const char* symbol;
    std::uint16_t item;
    std::uint64_t value;
    const char* valueName;
    std::string want;
  };
  const Case cases[] = {
      {"KPD_StapleType", item::kdmStapleType, 33, "KDMSTAPLETYPE_33", "@PJL SET STAPLEPOS=TOPLEFT\r\n"},
      {"KPD_StapleType", item::kdmStapleType, 34, "KDMSTAPLETYPE_34", "@PJL SET STAPLEPOS=TOPRIGHT\r\n"},
      {"KPD_StapleType", item::kdmStapleType, 65, "KDMSTAPLETYPE_65", "@PJL SET STAPLEPOS=LEFT2\r\n"},
      {"KPD_StapleType", item::kdmStapleType, 66, "KDMSTAPLETYPE_66", ""},  // an option without text
      {"KPD_StapleType", item::kdmStapleType, 49, "KDMSTAPLETYPE_49", ""},  // not an option of the sample
      {"KPD_PunchType", item::kdmPunchType, 1, "KDMPUNCHTYPE_1", "@PJL SET PUNCHPOS=LEFT2\r\n"},
      {"KPD_PunchType", item::kdmPunchType, 2, "KDMPUNCHTYPE_2", "@PJL SET PUNCHPOS=LEFT3\r\n"},
      {"KPD_PunchType", item::kdmPunchType, 17, "KDMPUNCHTYPE_17", "@PJL SET PUNCHPOS=TOP2\r\n"},
      {"KPD_PunchType", item::kdmPunchType, 3, "KDMPUNCHTYPE_3", ""},
  };
  for (const std::uint64_t orientation : {kPortrait, kLandscape}) {
    Set(item::dmOrientation, orientation);
    ASSERT_EQ(JudgeEffectiveOrientation(ctx_), orientation == kLandscape ? 1 : 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.valueName << " orientation " << orientation);
      const SymbolRow* symbol = CtxFindSymbolByName(c.symbol);
      const ValueNameRow* name = CtxFindValueSymbolByName(c.valueName);
      ASSERT_NE(symbol, nullptr);
      ASSERT_NE(name, nullptr);
      const auto emit = [&] {
        return Format([&](JobText* t) { EXPECT_EQ(JobEmitSettingCommand(ctx_, symbol->number, 0, t), 0); });
      };
      Set(c.item, c.value);
      ExpectText(emit(), c.want);
      CtxSetItemValue(ctx_, c.item, 0);
      CtxSetItemValueId(ctx_, c.item, name->valueId);
      EXPECT_EQ(CtxGetItemValue(ctx_, c.item), c.value);
      ExpectText(emit(), c.want);
    }
  }
}

// The sample's job and page start as a printer's PJL parser reads them: each
// command on a line of its own ended by CR LF (its option texts once ran on
// into the next command, so a parser read one SET whose value was the rest),
// quotes closed; three copies go out as QTY=3, and sorting asked for as
// COLLATE=ON (the copies' command was once dropped).
TEST_F(SampleHeaderTest, JobAndPageStartSendOneCommandALineWithTheCopies) {
  Set(item::dmCopies, 3);
  Set(61, 1);  // kdmFuncSelectSort
  for (GrTextProducer producer : {&JobMakeJobStartText, &JobMakePageStartText}) {
    Produced p = RunProducer(producer, ctx_);
    ASSERT_EQ(p.filled, 0);
    EXPECT_TRUE(PjlProblems(p.text).empty()) << Joined(PjlProblems(p.text)) << p.text;
    std::size_t pjlLines = 0, commands = 0;
    for (const kvdldump::PjlLine& line : kvdldump::SplitPjlLines(p.text)) {
      if (line.kind == kvdldump::PjlKind::kUel || line.kind == kvdldump::PjlKind::kText) continue;
      ++pjlLines;
      EXPECT_TRUE(line.line.ends_with("\r\n")) << line.line;
      for (std::size_t at = line.line.find("@PJL"); at != std::string_view::npos; at = line.line.find("@PJL", at + 1))
        ++commands;
    }
    EXPECT_GT(pjlLines, 0u);
    EXPECT_EQ(commands, pjlLines) << p.text;
    if (producer == &JobMakeJobStartText) {
      EXPECT_NE(p.text.find("\r\n@PJL SET QTY=3\r\n"), std::string::npos) << p.text;
      EXPECT_NE(p.text.find("\r\n@PJL SET COLLATE=ON\r\n"), std::string::npos) << p.text;
    }
  }
}

}  // namespace
}  // namespace kvdltest
