// The settings side's feature modules: the colour-matching profile list and
// its commands and events (module 2), the inch custom size and the size
// limits (module 3), the device-font lock (module 6), the job answers and the
// separation cycle (module 9), and each DLL's module table.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../item_context.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/jobsettings/ucf_custom_size.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/model_records.h"
#include "code64/settings/model/rule_evaluator.h"
#include "support/test_machine.h"

namespace {

constexpr const WCHAR* kIni = u"C:\\Windows\\cmm.ini";
constexpr std::uint16_t kItemProfileName = 1559;
constexpr std::uint16_t kItemProfileFile = 1560;

// A context over an item table and block whose settings ini is kIni and whose
// language is "us", with the settings side's modules installed.
class UcfModuleTest : public kvdltest::MachineTest {
 protected:
  // The seams and rule sources are process-wide, so they are saved before UcfInstallSeams replaces
  // them. The host and the module table are reset before the modules are installed, because the
  // installed rows depend on both.
  void SetUp() override {
    savedSeams_ = CtxSeams();
    savedSources_ = RuleGetSources();
    CtxSetLibraryHost(CtxLibraryHost::Api);
    UcfSetModuleTable(nullptr, 0);
    UcfInstallSeams();
    // A private copy of the template constants, in which only the ini name is changed; the shared
    // template stays as it is for other tests.
    std::memcpy(&constants_, CtxGetTemplateConstants(), sizeof constants_);
    constants_.slot[DrvConstSettingsIniName].text = kIni;
    ctx()->constants = &constants_;
    CtxSetItemValue(ctx(), 169, 1);  // kdmLanguageID: us
    UcfInstallModules(ctx());
  }
  void TearDown() override {
    // The modules go first, while the context still has its constants and the table they were
    // installed from.
    UcfRemoveModules(ctx());
    // Members are destroyed in reverse order, so constants_ is gone before c_. The context must
    // not keep a pointer to it until then.
    ctx()->constants = nullptr;
    CtxSetLibraryHost(CtxLibraryHost::Api);
    UcfSetModuleTable(nullptr, 0);
    CtxSeams() = savedSeams_;
    RuleGetSources() = savedSources_;
  }
  SettingsContext* ctx() { return c_.get(); }

  void Put(const std::u16string& section, const std::u16string& key, const std::u16string& value,
           const WCHAR* file = kIni) {
    // A failed ASSERT leaves only this helper; the test itself runs on and reports the failure.
    ASSERT_TRUE(IniWriteString(section.c_str(), key.c_str(), value.c_str(), file));
  }
  std::u16string Get(const std::u16string& section, const std::u16string& key, const WCHAR* file = kIni) {
    WCHAR buf[300] = {};
    IniGetString(section.c_str(), key.c_str(), u"<none>", buf, 300, file);
    return buf;
  }
  // Profiles P0 .. P<n-1> with files F0 ...; CmmCount := count.
  void WriteProfiles(int n, int count) {
    for (int i = 0; i < n; ++i) {
      const std::u16string section = u"ColorMatching" + Digits(i) + u"us";
      Put(section, u"kdmColorMatchingMode", u"P" + Digits(i));
      Put(section, u"wdmColorProfilePath", u"F" + Digits(i));
    }
    // The count is separate from the number of sections, so a test can leave stored sections
    // beyond the list's end.
    Put(u"us", u"CmmCount", Digits(count));
  }
  static std::u16string Digits(int n) {
    const std::string s = std::to_string(n);
    // Decimal digits and the minus sign are ASCII, so widening each char gives the right UTF-16
    // text.
    return std::u16string(s.begin(), s.end());
  }
  std::u16string Text(std::uint16_t itemId) {
    WCHAR buf[600] = {};
    CtxGetItemText(ctx(), c_.item(itemId), buf, 600);
    return buf;
  }
  void SetText(std::uint16_t itemId, const std::u16string& text) {
    CtxSetItemText(ctx(), c_.item(itemId), text.c_str());
  }
  // The index stands before the language: profile 1 in "us" is ColorMatching1us.
  std::u16string Section(int i) { return u"ColorMatching" + Digits(i) + u"us"; }

  kvdltest::ItemContext c_;
  DriverConstants constants_{};
  SettingsSeams savedSeams_{};
  RuleSources savedSources_{};
};

TEST_F(UcfModuleTest, LoadingAProfileBeyondTheCountLoadsProfileZero) {
  // Four sections are stored but only three are counted. Index 3 thus has readable data and must
  // still fall back to profile 0.
  WriteProfiles(4, 3);
  struct Case {
    int index;
    const char16_t* name;
    const char16_t* file;
  };
  // An index that is too high falls back to profile 0, while -1 stands for no profile and empties
  // both texts.
  const Case cases[] = {
      {7, u"P0", u"F0"}, {3, u"P0", u"F0"}, {1, u"P1", u"F1"}, {2, u"P2", u"F2"}, {-1, u"", u""},
  };
  for (bool select : {false, true}) {
    for (const Case& k : cases) {
      // The old text makes sure that the empty name expected for -1 was really written.
      SetText(kItemProfileName, u"old");
      if (select) {
        UcfSelectCmmProfile(ctx(), k.index);
      } else {
        UcfLoadCmmProfile(ctx(), k.index);
      }
      EXPECT_EQ(Text(kItemProfileName), k.name) << k.index << (select ? " select" : " load");
      EXPECT_EQ(Text(kItemProfileFile), k.file) << k.index;
    }
  }
  WCHAR section[8] = {};
  // Index 12 would give ColorMatching12us. Eight characters of room leave seven and the
  // terminator, and the name is cut without running over.
  UcfFormatCmmSection(ctx(), section, 8, 12);
  EXPECT_EQ(std::u16string(section), u"ColorMa");
}

TEST_F(UcfModuleTest, DeletingMovesTheLaterProfilesDown) {
  WriteProfiles(4, 4);
  // P2 moves from section 2 to 1 and P3 from section 3 to 2; only the lower count takes section 3
  // out of the list.
  UcfDeleteCmmProfile(ctx(), 1);
  EXPECT_EQ(UcfGetCmmCount(ctx()), 3);
  EXPECT_EQ(Get(Section(0), u"kdmColorMatchingMode"), u"P0");
  EXPECT_EQ(Get(Section(1), u"kdmColorMatchingMode"), u"P2");
  EXPECT_EQ(Get(Section(2), u"kdmColorMatchingMode"), u"P3");
  EXPECT_EQ(Get(Section(2), u"wdmColorProfilePath"), u"F3");
  // The last section keeps its old keys.
  EXPECT_EQ(Get(Section(3), u"kdmColorMatchingMode"), u"P3");

  // No index (nothing selected) or one past the list removes nothing.
  for (int index : {-1, 3, 40}) {
    UcfDeleteCmmProfile(ctx(), index);
    EXPECT_EQ(UcfGetCmmCount(ctx()), 3) << index;
    EXPECT_EQ(Get(Section(0), u"kdmColorMatchingMode"), u"P0") << index;
  }
}

TEST_F(UcfModuleTest, TheCountIsCutToTheCapacity) {
  struct Case {
    const char16_t* count;
    const char16_t* max;  // null: missing
    std::int32_t expectedCount;
    std::int32_t full;  // hook 1293
  };
  // The limit is the smaller of CmmMax and 16, and 16 when CmmMax is missing: 10 with a maximum of
  // 8 gives 8, 20 with 40 gives 16. Negative or unreadable counts become 0. A maximum of -1 leaves
  // no room at all, so the list is empty and full at once.
  const Case cases[] = {
      {u"3", nullptr, 3, 0},   {u"20", nullptr, 16, 1}, {u"-3", nullptr, 0, 0}, {u"10", u"8", 8, 1},
      {u"5", u"40", 5, 0},     {u"20", u"40", 16, 1},   {u"2", u"-1", 0, 1},    {u"junk", nullptr, 0, 0},
  };
  for (const Case& k : cases) {
    Put(u"us", u"CmmCount", k.count);
    // A null value removes the key, so a maximum from the previous case does not carry over.
    ASSERT_TRUE(IniWriteString(u"us", u"CmmMax", k.max, kIni));
    EXPECT_EQ(UcfGetCmmCount(ctx()), k.expectedCount) << std::string(k.count, k.count + 1);
    EXPECT_EQ(JudgeUcfHook(ctx(), kUcfHookCmmFull), k.full);
  }
  // A full list takes no more profiles, whatever CmmMax says.
  Put(u"us", u"CmmCount", u"16");
  Put(u"us", u"CmmMax", u"40");
  UcfSendCommand(ctx(), UcfCmdAddProfile);
  // Index 16 would be the place of the new profile; both the count and that section must stay
  // untouched.
  EXPECT_EQ(Get(u"us", u"CmmCount"), u"16");
  EXPECT_EQ(Get(Section(16), u"kdmColorMatchingMode"), u"<none>");
}

TEST_F(UcfModuleTest, ProfileCommands) {
  // The steps build on each other: the profile added here as number 3 is the one 124 loads further
  // down, and the final delete counts on four profiles.
  WriteProfiles(3, 3);
  // 123 resends 111: the controls' profile is added at the end.
  SetText(kItemProfileName, u"New");
  SetText(kItemProfileFile, u"C:\\new.icm");
  UcfSendCommand(ctx(), UcfCmdResendAdd);
  EXPECT_EQ(UcfGetCmmCount(ctx()), 4);
  EXPECT_EQ(Get(Section(3), u"kdmColorMatchingMode"), u"New");
  EXPECT_EQ(Get(Section(3), u"wdmColorProfilePath"), u"C:\\new.icm");

  // 122 resends 113: the selected profile (value 201) is stored.
  CtxSetItemValue(ctx(), 133, 201);
  // Selection values start at 200, so 201 means profile 1. Only the name control is changed before
  // the save.
  SetText(kItemProfileName, u"Renamed");
  UcfSendCommand(ctx(), UcfCmdResendSave);
  EXPECT_EQ(Get(Section(1), u"kdmColorMatchingMode"), u"Renamed");

  // 116 loads the profile of wdmColorMatchingLine, 120 stores into it.
  CtxSetItemValue(ctx(), 962, 202);
  // 202 in item 962 means profile 2.
  UcfSendCommand(ctx(), 116);
  EXPECT_EQ(Text(kItemProfileName), u"P2");
  SetText(kItemProfileFile, u"F2b");
  UcfSendCommand(ctx(), 120);
  EXPECT_EQ(Get(Section(2), u"wdmColorProfilePath"), u"F2b");

  // 124 loads the profile of the item being adjusted: the image's for an
  // object beyond the three.
  CtxSetItemValue(ctx(), 128, 1);
  // Object 7 is none of the three, so the selection is read from item 963, where 203 names profile
  // 3, the one added as "New".
  CtxSetItemValue(ctx(), 129, 7);
  CtxSetItemValue(ctx(), 963, 203);
  UcfSendCommand(ctx(), UcfCmdLoadSelectedProfile);
  EXPECT_EQ(Text(kItemProfileName), u"New");

  // 112 deletes the selected profile (1).
  UcfSendCommand(ctx(), UcfCmdDeleteProfile);
  // The renamed profile 1 is gone and P2 has moved into its section, as in any delete from the
  // middle.
  EXPECT_EQ(UcfGetCmmCount(ctx()), 3);
  EXPECT_EQ(Get(Section(1), u"kdmColorMatchingMode"), u"P2");
}

TEST_F(UcfModuleTest, RepairReplacesSelectionsOfProfilesThatAreGone) {
  Put(u"us", u"CmmCount", u"5");
  // Static members of a local struct convert to plain function pointers, which is what the seams
  // hold. The quality set answers 40 plus the last digit of the item id: 43 for item 133 and 42
  // for 962, so each replaced value shows which item it was read for.
  struct Quality {
    static int Current(SettingsContext*) { return 2; }
    static int Peek(SettingsContext*, int index, const std::uint16_t* ids, int count, std::uint32_t* values) {
      EXPECT_EQ(index, 2);
      for (int i = 0; i < count; ++i) values[i] = 40 + ids[i] % 10;
      return 1;
    }
  };
  const std::uint16_t items[] = {133, 961, 962, 963};
  // With five profiles the valid selections are 200 to 204. 205 and 215 name profiles that are
  // gone, 204 is the last good one, and 199 lies below the range and so names no profile.
  const std::uint32_t before[] = {205, 204, 215, 199};
  for (bool withPresets : {false, true}) {
    CtxSeams().prsCurrentQualityIndex = withPresets ? Quality::Current : nullptr;
    CtxSeams().prsPeekQualitySet = withPresets ? Quality::Peek : nullptr;
    for (int i = 0; i < 4; ++i) CtxSetItemValue(ctx(), items[i], before[i]);
    UcfSendEvent(ctx(), UcfEvProfilesChanged, nullptr);
    // Only 205 and 215 are replaced, and only when a quality set can be asked. Without the seams
    // they stay as they are, since there is nothing to take a replacement from.
    const std::uint32_t expected[] = {withPresets ? 43u : 205u, 204, withPresets ? 42u : 215u, 199};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CtxGetItemValue(ctx(), items[i]), expected[i]) << items[i];
  }
}

TEST_F(UcfModuleTest, ProfileNamesAsResourceStrings) {
  WriteProfiles(3, 3);
  WCHAR text[64] = u"old";
  // String 566 is the name of profile 1, so the ids start at 565 for profile 0 and the sixteen
  // possible profiles end at 580.
  ResDecorateString(ctx(), 566, text, 64);
  EXPECT_EQ(std::u16string(text), u"P1");
  // 581 is past the profile ids: the module does not answer it.
  WCHAR other[8] = u"keep";
  // The handler is asked directly first, because only its return value shows that the event was
  // passed on; the call below checks the same id along the normal path.
  UcfModuleTextEvent e{581, other, 8};
  EXPECT_EQ(UcfQualityOnEvent(ctx(), UcfEvModuleText, &e, nullptr), 0u);
  EXPECT_EQ(std::u16string(other), u"keep");
  ResDecorateString(ctx(), 581, other, 8);
  EXPECT_EQ(std::u16string(other), u"keep");
}

TEST_F(UcfModuleTest, DefaultFileFillsTheCounters) {
  const WCHAR* source = u"C:\\Windows\\default.ini";
  // The source has a maximum and a default but no CmmCount: the 3 expected as the count below
  // comes from CmmDefault.
  Put(u"us", u"CmmMax", u"12", source);
  Put(u"us", u"CmmDefault", u"3", source);
  struct Case {
    bool targetHasCount;
    std::uint32_t keep;
    const char16_t* count;
  };
  // The target's count of 7 survives only if it is present and the event asks to keep it. In the
  // other two cases the count restarts at the default, 3.
  const Case cases[] = {{true, 1, u"7"}, {true, 0, u"3"}, {false, 1, u"3"}};
  for (const Case& k : cases) {
    ASSERT_TRUE(IniWriteString(u"us", u"CmmCount", k.targetHasCount ? u"7" : nullptr, kIni));
    UcfDefaultFileFillEvent e{source, kIni, k.keep};
    UcfSendEvent(ctx(), UcfEvDefaultFileFill, &e);
    EXPECT_EQ(Get(u"us", u"CmmMax"), u"12");
    EXPECT_EQ(Get(u"us", u"CmmDefault"), u"3");
    EXPECT_EQ(Get(u"us", u"CmmCount"), k.count) << k.targetHasCount << k.keep;
  }
}

// A default file without the counters keeps the target's: copied as 0 they
// would fill the list and drop the built-in profiles.
TEST_F(UcfModuleTest, DefaultFileWithoutCountersKeepsTheTargets) {
  const WCHAR* source = u"C:\\Windows\\empty-default.ini";
  // The source has the "us" section but none of the three counters, so the lookup finds the
  // section and misses the keys.
  Put(u"us", u"FreeSizeCount", u"10", source);
  ASSERT_TRUE(IniWriteString(u"us", u"CmmMax", u"8", kIni));
  ASSERT_TRUE(IniWriteString(u"us", u"CmmDefault", nullptr, kIni));
  ASSERT_TRUE(IniWriteString(u"us", u"CmmCount", u"2", kIni));
  // Keep is 0, which would normally reset the count; with no default to reset it to, the target's
  // 2 must stay.
  UcfDefaultFileFillEvent e{source, kIni, 0};
  UcfSendEvent(ctx(), UcfEvDefaultFileFill, &e);
  EXPECT_EQ(Get(u"us", u"CmmMax"), u"8");
  // A counter missing on both sides is not created either.
  EXPECT_EQ(Get(u"us", u"CmmDefault"), u"<none>");
  EXPECT_EQ(Get(u"us", u"CmmCount"), u"2");
  EXPECT_EQ(UcfGetCmmMax(ctx()), 8);
}

TEST_F(UcfModuleTest, DensityControlAnswers) {
  ControlEntry sample{};
  sample.controlId = 3039;
  CtxSetItemValue(ctx(), 606, 1);  // kdmTonerSaveDensityImage
  CtxSetItemValue(ctx(), 604, 2);  // kdmTonerSaveDensityText
  struct Case {
    std::uint16_t control;
    std::uint16_t picture;
    std::uint16_t offset;
  };
  // 0xFFFF means that no picture matched, either because the number is unknown (1) or because the
  // control is not the sample (3040). 0 is a valid offset and cannot be used for that.
  const Case pictures[] = {
      {3039, 6990, 13}, {3039, 6982, 0}, {3039, 7668, 25}, {3039, 1, 0xFFFF}, {3040, 6990, 0xFFFF}};
  for (const Case& k : pictures) {
    sample.controlId = k.control;
    // The offset starts at 0xFFFF, so the unmatched cases hold whether the handler writes that
    // value or leaves it; the event counts as answered in each of them.
    UcfSamplePictureEvent e{&sample, k.picture, 0xFFFF};
    EXPECT_EQ(UcfQualityOnEvent(ctx(), UcfEvSamplePicture, &e, nullptr), 1u);
    EXPECT_EQ(e.pictureOffset, k.offset) << k.control << " " << k.picture;
  }
  // Control 3033 gets the answer 0, yet the event is still taken: the return value says that it
  // was handled, the payload says whether the scroll bar is reversed.
  for (std::uint16_t id : {3032, 3035, 3038, 3033}) {
    sample.controlId = id;
    UcfScrollReversedEvent e{&sample, 0};
    EXPECT_EQ(UcfQualityOnEvent(ctx(), UcfEvScrollReversed, &e, nullptr), 1u);
    EXPECT_EQ(e.answer, id == 3033 ? 0u : 1u) << id;
  }
}

TEST_F(UcfModuleTest, HooksOfTheProfileList) {
  Put(u"us", u"CmmCount", u"6");
  struct Case {
    std::uint32_t selection;
    std::int32_t builtIn;
  };
  // CmmDefault 4: profiles 0 to 3 are built in.
  for (const Case& k : {Case{0, 1}, Case{203, 1}, Case{204, 0}, Case{206, 1}}) {
    CtxSetItemValue(ctx(), 133, k.selection);
    EXPECT_EQ(JudgeUcfHook(ctx(), kUcfHookCmmBuiltIn), k.builtIn) << k.selection;
  }
  // Hook numbers the modules do not judge give 0.
  EXPECT_EQ(JudgeUcfHook(ctx(), 1295), 0);
  EXPECT_EQ(JudgeUcfHook(ctx(), 1260), 0);
}

// ---- Module 3 ----

class UcfCustomSizeTest : public UcfModuleTest {
 protected:
  // Inch mode depends on more than the display unit. Items 8 and 1019 get the same values either
  // way, so switching off changes only item 171 and shows that the unit alone ends the mode.
  void InchMode(bool on) {
    CtxSetItemValue(ctx(), 171, on ? 1 : 0);  // kdmDspUnit: inch
    CtxSetItemValue(ctx(), 8, 256);
    CtxSetItemValue(ctx(), 1019, 1);
  }
  ControlEntry* Control(std::int16_t page, std::int16_t id) {
    return CtxFindControlById(ctx(), CtxFindPage(ctx(), page), id);
  }
};

TEST_F(UcfCustomSizeTest, PublicSizeAndInchItems) {
  InchMode(true);
  ASSERT_TRUE(UcfIsInchMode(ctx()));
  DEVMODEW dm{};
  // 594 is the length and 595 the width, in hundredths of an inch. DEVMODE counts tenths of a
  // millimetre, 2.54 to a hundredth: 1100 gives 2794 and 850 gives 2159.
  CtxSetItemValue(ctx(), 594, 1100);
  CtxSetItemValue(ctx(), 595, 850);
  UcfSrcCustomPaperEvent src{&dm, 0};
  UcfSendEvent(ctx(), UcfEvSrcCustomPaper, &src);
  EXPECT_EQ(dm.dmPaperLength, 2794);
  EXPECT_EQ(dm.dmPaperWidth, 2159);
  EXPECT_EQ(src.replaced, 1u);

  dm.dmPaperWidth = 2159;
  dm.dmPaperLength = 2970;
  // The width is zeroed because it already holds the 850 expected below; without that, a handler
  // that wrote nothing would pass.
  CtxSetItemValue(ctx(), 595, 0);
  UcfPublicCustomSizeEvent pub{&dm};
  UcfSendEvent(ctx(), UcfEvPublicCustomSize, &pub);
  EXPECT_EQ(CtxGetItemValue(ctx(), 595), 850u);
  // The way back rounds: 2970 / 2.54 is 1169.29, kept as 1169.
  EXPECT_EQ(CtxGetItemValue(ctx(), 594), 1169u);

  // Outside inch mode neither is touched.
  InchMode(false);
  DEVMODEW other{};
  UcfSrcCustomPaperEvent src2{&other, 0};
  UcfSendEvent(ctx(), UcfEvSrcCustomPaper, &src2);
  EXPECT_EQ(src2.replaced, 0u);
  EXPECT_EQ(other.dmPaperLength, 0);
}

TEST_F(UcfCustomSizeTest, ControlEventsAreAlwaysAnswered) {
  // Rows 4 to 9 record what reaches them.
  static std::vector<std::uint32_t> reached;
  reached.clear();
  std::int32_t n = 0;
  const UcfModule* settingsRows = GetUcfModuleTable(&n);
  // The rows are changed in a copy, so the table GetUcfModuleTable hands out keeps its own
  // handlers.
  UcfModule rows[kUcfModuleCount];
  std::memcpy(rows, settingsRows, sizeof rows);
  for (int i = UcfRowChapters; i < kUcfModuleCount; ++i) {
    rows[i].onEvent = [](SettingsContext*, std::uint32_t code, void*, void*) -> std::uint32_t {
      reached.push_back(code);
      return 0;
    };
  }
  // The modules are taken down under the table that installed them, then the copy is set and
  // installed.
  UcfRemoveModules(ctx());
  UcfSetModuleTable(rows, kUcfModuleCount);
  UcfInstallModules(ctx());
  // Installing may itself send events to the recording rows; only those sent from here on count.
  reached.clear();

  CtxSetItemValue(ctx(), 594, 1234);
  ControlEntry* edit = Control(1041, 2683);
  ControlEntry* spin = Control(1041, 2692);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(spin, nullptr);
  struct Case {
    bool inch;
    std::uint32_t code;
    ControlEntry* control;
    std::uint64_t in;
    std::uint64_t out;          // the payload's value afterwards
    std::uint16_t item;         // inch item checked, 0 none
    std::uint64_t itemValue;
  };
  // The cases share the items and depend on their order: the 900 that the spin writes into item
  // 595 is still expected after the next row, where the edit's 901 must not get through.
  const Case cases[] = {
      {false, UcfEvEditValue, edit, 7, 7, 594, 1234},  // outside inch mode: answered, untouched
      {true, UcfEvEditValue, edit, 7, 1234, 0, 0},
      {true, UcfEvEditValue2, spin, 7, 7, 0, 0},       // a spin is no edit
      {true, UcfEvSpinChanged, edit, 1500, 1500, 594, 1500},
      {true, UcfEvScrolled, spin, 900, 900, 595, 900},
      {true, UcfEvScrolled, edit, 901, 901, 595, 900},  // an edit is no spin
  };
  for (const Case& k : cases) {
    InchMode(k.inch);
    UcfControlValueEvent e{k.control, k.in};
    UcfSendEvent(ctx(), k.code, &e);
    EXPECT_EQ(e.value, k.out) << k.code;
    if (k.item != 0) {
      EXPECT_EQ(CtxGetItemValue(ctx(), k.item), k.itemValue) << k.code;
    }
  }
  // 12000 dots are 1000 hundredths of an inch.
  UcfControlDotsEvent dots{Control(1041, 2689), 12000};
  UcfSendEvent(ctx(), UcfEvEditTaken2, &dots);
  EXPECT_EQ(CtxGetItemValue(ctx(), 595), 1000u);

  // Without limit tables no range is found.
  UcfControlRangeEvent range{Control(1041, 2682), -1, -2, 0};
  UcfSendEvent(ctx(), UcfEvControlRange, &range);
  EXPECT_EQ(range.found, 0u);
  EXPECT_EQ(range.minimum, -1);

  for (std::uint16_t id : {2220, 2221, 2684, 2687}) {
    ControlEntry c{};
    c.controlId = id;
    UcfEditHundredthsEvent h{&c, 0};
    UcfSendEvent(ctx(), UcfEvEditHundredths, &h);
    EXPECT_EQ(h.answer, id == 2220 || id == 2684 ? 1u : 0u) << id;
  }
  // A value change is checked along with the control events; it carries no payload and must stop
  // at this module as well.
  UcfSendEvent(ctx(), UcfEvValueChanged, nullptr);
  // The message is built only on failure, so front() is not called on an empty vector.
  EXPECT_TRUE(reached.empty()) << reached.front();
}

TEST_F(UcfCustomSizeTest, LimitsAreMovedInwardOntoTheGrid) {
  // Each row holds four limits per unit: shortest and longest length, then smallest and largest
  // width. The all-zero row ends the table.
  const FreeSizeLimitRow table[] = {
      {1, 7, 1, {1, 2, 3, 4}, {5, 6, 7, 8}},                // other OS family: skipped
      {3, 7, 1, {1000, 50000, 2000, 40000}, {1001, 50001, 2001, 40001}},
      {0, 0, 0, {}, {}},
  };
  for (bool inch : {false, true}) {
    CtxSetItemValue(ctx(), 171, inch ? 1 : 0);
    for (int lengthFlag : {1, 0}) {
      std::int32_t lo = 0, hi = 0;
      ASSERT_EQ(UcfLimitsFromTable(ctx(), table, 7, 1, &lo, &hi, lengthFlag), 1);
      const std::int32_t* four = inch ? table[1].inch : table[1].mm;
      const std::int32_t wantLo = lengthFlag ? four[0] : four[2];
      const std::int32_t wantHi = lengthFlag ? four[1] : four[3];
      // Inside the row's limits, on the grid, less than one step from them.
      EXPECT_GE(lo, wantLo);
      EXPECT_LE(hi, wantHi);
      // A value lies on the grid if converting it to display units and back returns it unchanged.
      // In inch mode the shortest length 1001 moves up to 1008 (84 times 12) and the longest,
      // 50001, down to 49992 (4166 times 12), both less than one step away.
      EXPECT_EQ(CtxDisplayUnitsToItem(ctx(), 0, CtxItemToDisplayUnits(ctx(), 0, lo)), lo);
      EXPECT_EQ(CtxDisplayUnitsToItem(ctx(), 0, CtxItemToDisplayUnits(ctx(), 0, hi)), hi);
      // One step: a hundredth of an inch is 12 dots, a tenth of a millimetre under 5.
      const std::int32_t step = inch ? 12 : 5;
      EXPECT_LT(lo - wantLo, step);
      EXPECT_LT(wantHi - hi, step);
    }
  }
  std::int32_t lo = 0, hi = 0;
  // The paper size and the number after it must both match a row; otherwise the result is 0.
  EXPECT_EQ(UcfLimitsFromTable(ctx(), table, 7, 2, &lo, &hi, 1), 0);
  EXPECT_EQ(UcfLimitsFromTable(ctx(), table, 8, 1, &lo, &hi, 1), 0);
  // The same 7 and 1 that the local table answers find nothing here, because the context has no
  // limit tables of its own.
  EXPECT_EQ(UcfGetFreeSizeLimits(ctx(), 7, 1, &lo, &hi, 1), 0);
  // The custom-size functions are reached through the seams, which SetUp filled by calling
  // UcfInstallSeams.
  EXPECT_EQ(CtxSeams().ucfGetFreeSizeLimits, UcfGetFreeSizeLimits);
  EXPECT_EQ(CtxSeams().ucfGetControlSizeLimits, UcfGetControlSizeLimits);
}

// Limits as wide as the field holds (a row that sets no real bound) end on
// the grid at once, never walking the display values past the field's range.
TEST_F(UcfCustomSizeTest, LimitsAtTheEndsOfTheRangeStayFinite) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const FreeSizeLimitRow table[] = {
      {3, 7, 1, {-5, kMax, 0, kMax - 3}, {-5, kMax, 0, kMax - 3}},
      {0, 0, 0, {}, {}},
  };
  for (bool inch : {false, true}) {
    CtxSetItemValue(ctx(), 171, inch ? 1 : 0);
    for (int lengthFlag : {1, 0}) {
      SCOPED_TRACE(std::string(inch ? "inch" : "mm") + (lengthFlag ? " length" : " width"));
      std::int32_t lo = -1, hi = -1;
      ASSERT_EQ(UcfLimitsFromTable(ctx(), table, 7, 1, &lo, &hi, lengthFlag), 1);
      // -5 moves up to 0, the nearest grid value that is not negative, and the width's 0 is on the
      // grid already.
      EXPECT_EQ(lo, 0);
      // The upper limit may lose only the few dots needed to reach the grid. An overflow in the
      // conversion would show as a negative or far smaller value.
      EXPECT_GT(hi, kMax - 100);
      EXPECT_EQ(CtxDisplayUnitsToItem(ctx(), 0, CtxItemToDisplayUnits(ctx(), 0, hi)), hi);
    }
  }
}

TEST_F(UcfCustomSizeTest, ValueChangeClampsTheInchSize) {
  InchMode(true);
  // Both fakes ignore the control and give the same range for length and width, so any difference
  // between the two results comes from the sizes themselves.
  struct Fake {
    // Model nodes: 12000 to 24000 dots (1000 to 2000 hundredths of an inch).
    static int Node(SettingsContext*, const ControlEntry*, std::int32_t* lo, std::int32_t* hi) {
      *lo = 12000;
      *hi = 24000;
      return 1;
    }
    // Custom-size limits narrower than the nodes: up to 1500 hundredths.
    static int Limits(SettingsContext*, const ControlEntry*, std::int32_t* lo, std::int32_t* hi) {
      *lo = 12000;
      *hi = 18000;
      return 1;
    }
  };
  struct Case {
    std::uint32_t lengthDots;
    std::uint32_t widthDots;
    bool nodes;
    bool limits;
    std::uint64_t inchLength;
    std::uint64_t inchWidth;
  };
  // Twelve dots make a hundredth of an inch. 20000 dots are 1666 hundredths, above the limit of
  // 18000 dots, and become 1500. The width of 10200 dots is 850 and lies below the node's 12000,
  // so no clamping applies. With nodes but no limits, 24000 gives the full 2000.
  const Case cases[] = {
      // Inside the node, above the limits: held at the maximum; below the
      // node: taken as it is.
      {20000, 10200, true, true, 1500, 850},
      {13200, 10200, false, false, 1100, 850},  // no model node: nothing to hold to
      {24000, 18000, true, false, 2000, 1500},
  };
  for (const Case& k : cases) {
    // The seams are changed for each case, null included; the fixture puts the saved ones back
    // afterwards.
    CtxSeams().mdlGetControlNodeRange = k.nodes ? Fake::Node : nullptr;
    CtxSeams().ucfGetControlSizeLimits = k.limits ? Fake::Limits : nullptr;
    CtxSetItemValue(ctx(), 341, k.lengthDots);
    CtxSetItemValue(ctx(), 340, k.widthDots);
    UcfSendEvent(ctx(), UcfEvValueChanged, nullptr);
    EXPECT_EQ(CtxGetItemValue(ctx(), 594), k.inchLength) << k.lengthDots;
    EXPECT_EQ(CtxGetItemValue(ctx(), 595), k.inchWidth) << k.widthDots;
  }
  // Outside inch mode nothing is written.
  InchMode(false);
  CtxSetItemValue(ctx(), 341, 12000);
  UcfSendEvent(ctx(), UcfEvValueChanged, nullptr);
  // 12000 dots would have given 1000; the 2000 left by the last case shows that nothing was
  // written.
  EXPECT_EQ(CtxGetItemValue(ctx(), 594), 2000u);
}

TEST_F(UcfCustomSizeTest, CommittedStoredSizeCopiesTheSlotsWhenAccepted) {
  ctx()->work->freeSizeSlots[3] = FreeSizeSlot{{}, {}, {}, 1234, 5678, 2, 1};
  // Each slot takes four items in a row from 1118 on, so slot 3 starts at 1118 + 12 = 1130. The
  // three after it hold the slot's remaining numbers.
  const std::uint16_t slot3 = 1118 + 4 * 3;  // wdmFreeSize4Width
  struct Case {
    std::int16_t page;
    std::uint32_t accepted;
    std::uint64_t width;
  };
  // The two refused cases come first, since a copied 1234 would stay in the item. Copying needs
  // both page 1017 and an accepted sub-dialog.
  for (const Case& k : {Case{1041, 1, 0}, Case{1017, 0, 0}, Case{1017, 1, 1234}}) {
    ctx()->work->subDialogAccepted = k.accepted;
    UcfControlCommittedEvent e{CtxFindPage(ctx(), k.page), nullptr};
    UcfSendEvent(ctx(), UcfEvControlCommitted, &e);
    EXPECT_EQ(CtxGetItemValue(ctx(), slot3), k.width) << k.page << " " << k.accepted;
  }
  EXPECT_EQ(CtxGetItemValue(ctx(), slot3 + 1), 5678u);
  EXPECT_EQ(CtxGetItemValue(ctx(), slot3 + 2), 2u);
  EXPECT_EQ(CtxGetItemValue(ctx(), slot3 + 3), 1u);
}

// A committed value change loads the custom-size slot the paper size names
// when the node is the paper size choice's; a node no size choice shows
// loads nothing.
TEST_F(UcfCustomSizeTest, CommittedPaperChoiceLoadsItsSlot) {
  // Static for the same reason as the event recorder above: the seam takes a plain function
  // pointer, so the lambda cannot capture.
  static std::vector<int> loads;
  CtxSeams().prsLoadFreeSize = [](SettingsContext*, int index) { loads.push_back(index); };
  CtxSetItemValue(ctx(), 8, 384 + 2);   // paper size: custom-size slot 3
  CtxSetItemValue(ctx(), 46, 384 + 5);  // print size: custom-size slot 6
  struct Case {
    const char* symbol;
    std::vector<int> loaded;
  };
  // Paper size 386 is 384 + 2, hence index 2. The print size names index 5, which no case may
  // load: KPD_NUPType and KPD_Copies are not paper size choices.
  for (const Case& k : {Case{"KPD_PaperSize", {2}}, Case{"KPD_NUPType", {}}, Case{"KPD_Copies", {}}}) {
    loads.clear();
    ItemNode node{};
    // The node is found by its symbol's number, looked up by name, so the test does not depend on
    // the numbering.
    node.symbol = static_cast<std::int16_t>(CtxFindSymbolByName(k.symbol)->number);
    UcfControlCommittedEvent e{nullptr, &node};
    UcfSendEvent(ctx(), UcfEvControlCommitted, &e);
    EXPECT_EQ(loads, k.loaded) << k.symbol;
  }
}

// ---- Modules 6 and 9 ----

TEST_F(UcfModuleTest, SeparationCycleFollowsPositiveCopies) {
  struct Case {
    std::int16_t copies;
    std::uint16_t cycleAfter;
  };
  for (const Case& k : {Case{0, 5}, Case{3, 3}, Case{-2, 5}, Case{9, 9}}) {
    CtxSetItemValue(ctx(), 411, 5);
    // The copy count is stored as an unsigned 16-bit number, so -2 becomes 65534. The command has
    // to read it as signed, or it would take that for a large count and change the cycle.
    CtxSetItemValue(ctx(), 12, static_cast<std::uint16_t>(k.copies));
    UcfSendCommand(ctx(), UcfCmdCopySeparationCycle);
    EXPECT_EQ(CtxGetItemValue(ctx(), 411), k.cycleAfter) << k.copies;
  }
  // A command the module does not know returns 0, so that it can be passed on.
  EXPECT_EQ(UcfJobOnCommand(ctx(), 900, nullptr), 0u);
}

TEST_F(UcfModuleTest, DeviceAnswersDifferInTheGraphicsDll) {
  struct Query {
    static int Into(SettingsContext*, const DEVMODEW*) { return 5; }
  };
  // The seam is set for both hosts, so the 0 expected for the graphics DLL means that the query is
  // not made there, not that nobody could answer it.
  CtxSeams().bidiQueryDeviceInto = Query::Into;
  for (bool graphics : {false, true}) {
    // The handlers are chosen by the host, so the modules are removed under the old one and
    // installed again under the new one.
    UcfRemoveModules(ctx());
    CtxSetLibraryHost(graphics ? CtxLibraryHost::Graphics : CtxLibraryHost::Api);
    UcfInstallModules(ctx());
    // Disabled starts at 1 because 0 is the expected answer; the others start at 0, which is also
    // what the graphics DLL leaves in extended.
    UcfAnswerEvent extended{0}, fit{0}, disabled{1};
    UcfDeviceQueryIntoEvent query{nullptr, 0};
    UcfSendEvent(ctx(), UcfEvReadExtendedData, &extended);
    UcfSendEvent(ctx(), UcfEvFitPaperClass, &fit);
    UcfSendEvent(ctx(), UcfEvListDisabledResolutions, &disabled);
    UcfSendEvent(ctx(), UcfEvDeviceQueryInto, &query);
    EXPECT_EQ(extended.answer, graphics ? 0u : 1u);
    EXPECT_EQ(query.result, graphics ? 0u : 5u);
    EXPECT_EQ(fit.answer, 1u);
    EXPECT_EQ(disabled.answer, 0u);
  }
}

TEST_F(UcfModuleTest, ModuleTablesOfTheDlls) {
  for (CtxLibraryHost host : {CtxLibraryHost::Api, CtxLibraryHost::Graphics}) {
    CtxSetLibraryHost(host);
    std::int32_t n = 0;
    const UcfModule* rows = GetUcfModuleTable(&n);
    ASSERT_EQ(n, kUcfModuleCount);
    for (int row : {UcfRowPresets, UcfRowPaperOptions, UcfRowSummary}) {
      // These rows have neither handler, so code that walks the table meets null pointers in it.
      EXPECT_EQ(rows[row].onCommand, nullptr);
      EXPECT_EQ(rows[row].onEvent, nullptr);
    }
    EXPECT_EQ(rows[UcfRowQuality].onCommand, UcfQualityOnCommand);
    EXPECT_EQ(rows[UcfRowCustomSize].onEvent, UcfCustomSizeOnEvent);
    EXPECT_EQ(rows[UcfRowFonts].onEvent, UcfFontsOnEvent);
    // Of the handlers checked here only the job row's differs between the two hosts; this is where
    // the different device answers come from.
    EXPECT_EQ(rows[UcfRowJobType].onEvent,
              host == CtxLibraryHost::Graphics ? UcfJobOnEventGraphics : UcfJobOnEvent);
  }
}

TEST_F(UcfModuleTest, RememberedSelectionOnClosingAUserQualityDialog) {
  PageDescriptor* icm = CtxFindPage(ctx(), 4010);
  PageDescriptor* plain = CtxFindPage(ctx(), 4011);
  ASSERT_NE(icm, nullptr);
  // Whole page: kdmColorMatchingMode is remembered.
  CtxSetItemValue(ctx(), 128, 0);
  CtxSetItemValue(ctx(), 133, 203);
  UcfSaveCmmSelection(ctx());
  // Per object, line art: wdmColorMatchingLine.
  CtxSetItemValue(ctx(), 128, 1);
  CtxSetItemValue(ctx(), 129, 1);
  CtxSetItemValue(ctx(), 962, 17);
  UcfSaveCmmSelection(ctx());
  // The mask has one bit for each remembered item: 1 for item 133 and 4 for 962. The second save
  // adds its bit and keeps the first.
  EXPECT_EQ(ctx()->work->cmmRememberedMask, 1 | 4);
  // An unknown object remembers nothing.
  CtxSetItemValue(ctx(), 129, 5);
  UcfSaveCmmSelection(ctx());
  EXPECT_EQ(ctx()->work->cmmRememberedMask, 1 | 4);

  // The live values are moved away from the remembered 203 and 17, so that a write-back can be
  // seen.
  CtxSetItemValue(ctx(), 133, 1);
  CtxSetItemValue(ctx(), 962, 2);
  // Another page's OK and Cancel change nothing.
  UcfSubDialogEvent other{plain};
  UcfSendEvent(ctx(), UcfEvSubDialogOk, &other);
  UcfSendEvent(ctx(), UcfEvSubDialogCancel, &other);
  EXPECT_EQ(CtxGetItemValue(ctx(), 133), 1u);
  EXPECT_EQ(ctx()->work->cmmRememberedMask, 1 | 4);
  // OK writes the remembered values back, then the memory is cleared.
  UcfSubDialogEvent ok{icm};
  UcfSendEvent(ctx(), UcfEvSubDialogOk, &ok);
  EXPECT_EQ(CtxGetItemValue(ctx(), 133), 203u);
  EXPECT_EQ(CtxGetItemValue(ctx(), 962), 17u);
  // An empty mask means that a later OK has nothing to write back.
  EXPECT_EQ(ctx()->work->cmmRememberedMask, 0);
}

TEST_F(UcfModuleTest, ControlStatesSetByFontsAndJobModules) {
  PageDescriptor* ttf = CtxFindPage(ctx(), 4004);
  PageDescriptor* edit = CtxFindPage(ctx(), 1003);
  PageDescriptor* other = CtxFindPage(ctx(), 1002);
  struct LockCase {
    BYTE callSrc;
    PageDescriptor* page;
    std::uint16_t control;
    std::uint32_t answer;
    std::uint64_t handled;
    std::uint16_t state;  // from 0xF3
  };
  // With call source 0 control 2384 is locked on an ordinary page too; with 1 only page 4004 locks
  // it. Elsewhere the event is still answered, but handled stays 0 and the state is unchanged.
  // Locking adds bit 4 to the state: 0xF3 becomes 0xF7.
  const LockCase locks[] = {
      {0, other, 2384, 1, 1, 0xF7}, {1, ttf, 2384, 1, 1, 0xF7}, {1, other, 2384, 1, 0, 0xF3},
      {0, ttf, 2385, 0, 0, 0xF3},
  };
  for (const LockCase& k : locks) {
    CtxSetCallSrc(ctx(), k.callSrc);
    ControlEntry c{};
    c.controlId = k.control;
    c.state = 0xF3;
    UcfControlLockEvent e{&c, k.page, 0};
    EXPECT_EQ(UcfFontsOnEvent(ctx(), UcfEvControlLock, &e, nullptr), k.answer);
    EXPECT_EQ(e.handled, k.handled);
    EXPECT_EQ(c.state, k.state) << k.control << " " << int{k.callSrc};
  }

  // On the edit page, a plug-in takes over the copy-guard and watermark controls.
  CtxSetItemValue(ctx(), 541, 1);
  CtxSetItemValue(ctx(), 542, 0);
  struct ShowCase {
    PageDescriptor* page;
    std::uint16_t control;
    std::uint16_t state;  // from 0x12
  };
  // Item 541 is on and 542 off, so 2929 changes and 2088 does not. The change replaces the low
  // bits, 2 by 1, and keeps the 0x10: 0x12 becomes 0x11. On another page 2929 stays as it was.
  for (const ShowCase& k : {ShowCase{edit, 2929, 0x11}, ShowCase{edit, 2088, 0x12}, ShowCase{other, 2929, 0x12}}) {
    ControlEntry c{};
    c.controlId = k.control;
    c.state = 0x12;
    UcfRefreshControlEvent e{k.page, &c};
    UcfSendEvent(ctx(), UcfEvRefreshControl, &e);
    EXPECT_EQ(c.state, k.state) << k.control;
  }
  ControlEntry changed{};
  changed.flags = 0x100;
  UcfControlOwnChangeEvent own{&changed};
  UcfSendEvent(ctx(), UcfEvControlOwnChange, &own);
  // The handler adds 2 to the flags already there; 0x100 must survive.
  EXPECT_EQ(changed.flags, 0x102u);
}

// Needs only the item context: the lookups from page to control to symbol to item run without
// modules or an ini.
TEST(UcfPageControls, AuthoredRowsResolveTheirItems) {
  kvdltest::ItemContext c;
  struct Case {
    std::int16_t page;
    std::int16_t control;
    std::uint16_t item;  // 0: a control symbol without item
  };
  const Case cases[] = {
      {4011, 2823, 1559}, {4011, 2825, 1560}, {4010, 2256, 133}, {1041, 2682, 341}, {1041, 2693, 344},
      {1041, 2694, 916},  {1017, 2401, 917},  {1017, 2224, 916}, {1003, 2974, 0},   {4004, 2384, 0},
      {1044, 2800, 0},
  };
  for (const Case& k : cases) {
    ControlEntry* control = CtxFindControlById(c.get(), CtxFindPage(c.get(), k.page), k.control);
    ASSERT_NE(control, nullptr) << k.control;
    SettingsItem* item = CtxFindItemBySymbol(c.get(), control->symbol);
    // A control without an item resolves to null, written as 0 to match the table.
    EXPECT_EQ(item != nullptr ? item->id : 0u, k.item) << k.control;
    // The symbol must exist even where the item is 0, which tells a control that has no item from
    // one whose symbol cannot be resolved.
    ASSERT_NE(CtxFindSymbol(control->symbol), nullptr) << k.control;
  }
}

}  // namespace
