// List capabilities on a handle of a printer with the sample model, asked
// through KVDLDrvGetCaps: allowed values and names, the lists that change
// settings for the query (and put them back), stored stamps and colour
// profiles, and the fixed lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_caps_dispatch.h"
#include "code64/exclude/api_choices.h"
#include "code64/exclude/api_settings_ops.h"
#include "code64/exclude/api_snapshots.h"
#include "code64/exclude/api_tables.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/model/model_caps.h"

namespace kvdltest {
namespace {

// Pattern for the buffers handed to handlers. In the guard element behind a list it shows a write
// past the reported count; inside the list it shows an element the handler left unwritten.
constexpr std::uint32_t kFill = 0xA5A5A5A5u;

// Allowed values the fake PJL list answers for some settings (-1: the list
// fails); every other setting asks the real list.
struct FakeList {
  std::uint16_t setting;
  std::vector<std::int32_t> values;
  // When set, the call returns -1 before the count is touched, and `values` is not looked at.
  bool fails;
};
// Shared by the tests through FakeAllowed and searched from the front, so the earliest entry for a
// setting wins. A test that fakes the same setting twice has to clear the list in between.
std::vector<FakeList> g_fakes;
// The list function that stood in the seam before the first Fake. Null means that nothing is
// replaced at present.
int (*g_realAllowed)(SettingsContext*, std::uint16_t, std::int32_t, std::int32_t*, std::int32_t*) = nullptr;
// Answers 0 when the values are delivered, 1 when the buffer is absent or too small, and -1 on
// failure. For {1, 2, 3} with room for 2, the count becomes 3, nothing is copied and the result is
// 1.
int FakeAllowed(SettingsContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* values,
                std::int32_t* count) {
  for (const FakeList& f : g_fakes) {
    if (f.setting != item) continue;
    if (f.fails) return -1;
    *count = static_cast<std::int32_t>(f.values.size());
    // Checked before the buffer, so an empty list succeeds with count 0 even when no buffer is
    // given.
    if (f.values.empty()) return 0;
    if (values == nullptr || capacity < *count) return 1;
    std::copy(f.values.begin(), f.values.end(), values);
    return 0;
  }
  return g_realAllowed(ctx, item, capacity, values, count);
}

class ApiCapsListsTest : public ApiPrinterTest {
 protected:
  // Puts the real list function back before the base class tears down, so that the replacement
  // does not reach the next test. The null check matters: a test that called no Fake has saved
  // nothing, and would otherwise write null into the seam.
  void TearDown() override {
    if (g_realAllowed != nullptr) CtxSeams().pjlListAllowedValues = g_realAllowed;
    g_realAllowed = nullptr;
    g_fakes.clear();
    ApiPrinterTest::TearDown();
  }
  // Has to run before a test uses ctx_ or stores stamps, presets or profiles, as it ends by
  // writing an empty settings ini.
  void Open16(const Edits& edits = {}) {
    Open("Office", edits);
    AtLevel(kApiMaxLevel);
    // The settings ini of a fresh printer, where stamps, presets and
    // profiles are stored.
    machine_.WriteFile(CtxGetSettingsIniPath(ctx_), "");
  }
  // The requested level and the bitmaps stay at the maximum whatever the argument; only the
  // current level changes. A test can therefore lower the level in mid-run and see just that
  // effect.
  void AtLevel(std::int32_t level) {
    ApiSetRequestedLevel(kApiMaxLevel);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
    ApiSetCurrentLevel(level);
  }
  std::int32_t Caps(std::uint32_t id, void* buffer = nullptr) { return KVDLDrvGetCaps(handle_, id, buffer); }
  // Asks the handler alone, for cases where the checks in front of it would answer instead. No
  // buffer size is passed on, so the caller has to provide enough room.
  std::int32_t Handler(std::uint32_t id, void* buffer = nullptr) {
    return CapsAsk(ctx_, id, buffer, kCapsRoomUnknown, CapsAskRules::HandlerOnly);
  }
  // The values of a list capability as an application asks them: the count,
  // then a buffer of that many (and one guard element that must stay).
  std::vector<std::uint32_t> Values(std::uint32_t id, std::int32_t* answer = nullptr) {
    const std::int32_t n = Caps(id);
    if (answer != nullptr) *answer = n;
    // A count of 0 and a failure both give an empty vector; a caller that must tell them apart
    // passes `answer`.
    if (n <= 0) return {};
    std::vector<std::uint32_t> out(static_cast<std::size_t>(n) + 1, kFill);
    EXPECT_EQ(Caps(id, out.data()), n) << id;
    EXPECT_EQ(out.back(), kFill) << id;
    // The guard is dropped so that the result can be compared directly with the expected list.
    out.pop_back();
    return out;
  }
  std::vector<std::string> Names(std::uint32_t id, int width) {
    const std::int32_t n = Caps(id);
    if (n <= 0) return {};
    // Three names in 64-byte slots take 193 bytes, with the guard at index 192.
    std::vector<char> slots(static_cast<std::size_t>(n * width + 1), '\x5A');
    EXPECT_EQ(Caps(id, slots.data()), n) << id;
    EXPECT_EQ(slots.back(), '\x5A') << id;
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < n; ++i) {
      const char* slot = slots.data() + i * width;
      // The terminator must lie inside the slot: a name that fills its whole width would be read
      // on into the next slot.
      EXPECT_NE(std::find(slot, slot + width, '\0'), slot + width) << id << " slot " << i;
      names.emplace_back(slot);
    }
    return names;
  }
  // Entries add up until g_fakes is cleared; settings without an entry still reach the real list.
  void Fake(std::uint16_t setting, std::vector<std::int32_t> values, bool fails = false) {
    // Saved on the first call only. A second save would store FakeAllowed as its own fallback, and
    // an unfaked setting would then recurse without end.
    if (g_realAllowed == nullptr) g_realAllowed = CtxSeams().pjlListAllowedValues;
    CtxSeams().pjlListAllowedValues = FakeAllowed;
    g_fakes.push_back({setting, std::move(values), fails});
  }
  // The ini path is obtained through a printer handle of its own, opened and closed here, not
  // through handle_. The flags are written as a decimal number, so 3 sets the two lowest bits.
  void SetFunc1(std::uint32_t flags) {
    HANDLE h = nullptr;
    std::u16string name(CtxGetPrinterName(ctx_));
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    WCHAR path[kMaxPathChars] = {};
    ApiGetDriverIniPath(h, path, kMaxPathChars);
    ClosePrinter(h);
    machine_.WriteFile(path, "[KVDLAPI]\r\nKVDLAPIFunc1=" + std::to_string(flags) + "\r\n");
  }
  // Character stamps stored in the settings ini.
  void StoreStamps(const std::vector<std::u16string>& names) {
    // Each stamp is saved out of the live settings, so the loop leaves the kind and the last name
    // behind in them. Snapshots of the block belong after this call.
    for (std::size_t i = 0; i < names.size(); ++i) {
      CtxSetItemValue(ctx_, item::kdmWmKind, 1);
      CtxSetItemText(ctx_, CtxFindItem(ctx_, item::wdmWmCharName), names[i].c_str());
      PrsSaveStamp(ctx_, static_cast<std::int32_t>(i));
    }
  }
  // Writes the sections straight to the ini, numbered from 0, without going through the live
  // settings; "Photo" gets the path C:\p\Photo.icc. The count is set last, to the number of
  // sections written.
  void StoreProfiles(const std::vector<std::u16string>& names) {
    const WCHAR* ini = CtxGetSettingsIniPath(ctx_);
    for (std::size_t i = 0; i < names.size(); ++i) {
      WCHAR section[64] = {};
      UcfFormatCmmSection(ctx_, section, 64, static_cast<std::int32_t>(i));
      IniWriteString(section, u"kdmColorMatchingMode", names[i].c_str(), ini);
      IniWriteString(section, u"wdmColorProfilePath", (u"C:\\p\\" + names[i] + u".icc").c_str(), ini);
    }
    UcfSetCmmCount(ctx_, static_cast<std::int32_t>(names.size()));
  }
  std::vector<std::uint32_t> ColourModesKeepingAdjustMode(std::uint32_t func1, bool viaExport);
  // Returns a copy, so a snapshot keeps its bytes while later queries work on the live block.
  std::vector<BYTE> Block() {
    const BYTE* b = reinterpret_cast<const BYTE*>(ctx_->block);
    return std::vector<BYTE>(b, b + kSettingsBlockSize);
  }
};

// Zero comes first whether or not it is allowed: {1, 2, 3} is listed as {0, 1, 2, 3}. With {0, 1}
// allowed, the list is 0 alone.
TEST_F(ApiCapsListsTest, OutputTraysLeadWithZero) {
  Open16();
  struct Case {
    std::vector<std::int32_t> allowed;
    std::vector<std::uint32_t> listed;
  };
  for (const Case& c : {Case{{0, 1}, {0}}, Case{{1, 2, 3}, {0, 1, 2, 3}}}) {
    g_fakes.clear();
    Fake(item::kdmOutputTrayID, c.allowed);
    EXPECT_EQ(Values(6), c.listed) << c.allowed.size();
  }
}

TEST_F(ApiCapsListsTest, SourceNamesFailWithoutAllowedSources) {
  Open16();
  const std::vector<std::uint32_t> sources = Values(2);
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(Names(3, 24).size(), sources.size());
  // With no allowed source the two capabilities part: the value list is simply empty, while the
  // name list fails and sets the general error.
  Fake(item::dmDefaultSource, {});
  EXPECT_EQ(Caps(2), 0);
  EXPECT_EQ(Caps(3), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrGeneral);
}

TEST_F(ApiCapsListsTest, ModelListsOfPapersResolutionsAndMedia) {
  Open16();
  // The stored custom sizes an installation carries over from the driver
  // directory's defaults into the settings ini; a paper of the list without
  // a size would be a fault.
  std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/QX36M759.ini", std::ios::binary);
  // Replaces the empty ini that Open16 wrote, so it has to come before the first paper query.
  machine_.WriteFile(CtxGetSettingsIniPath(ctx_),
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  const std::vector<std::uint32_t> papers = Values(10);
  ASSERT_FALSE(papers.empty());
  EXPECT_EQ(Names(11, 64).size(), papers.size());
  // {width, length} pairs in 0.1 mm, one for each paper.
  const std::int32_t n = Caps(12);
  ASSERT_EQ(n, static_cast<std::int32_t>(papers.size()));
  // Two numbers for each paper plus a guard; the width of paper i sits at index 2 * i.
  std::vector<std::int32_t> pairs(static_cast<std::size_t>(n) * 2 + 1, -7);
  ASSERT_EQ(Caps(12, pairs.data()), n);
  EXPECT_EQ(pairs.back(), -7);
  for (std::int32_t i = 0; i < n; ++i) EXPECT_GT(pairs[static_cast<std::size_t>(i) * 2], 0) << i;
  EXPECT_EQ(Values(54).size(), static_cast<std::size_t>(MdlListResolutionCodes(ctx_, nullptr, 0)));
  // Media names in slots of 64 and 260 bytes say the same.
  const std::vector<std::string> media64 = Names(5, 64);
  EXPECT_EQ(media64.size(), Values(4).size());
  EXPECT_EQ(Names(127, 260), media64);
}

// Capability 61 with kdmAdjustMode 1: the codes (asked of the handler where
// the guard refuses a model without colour modes), and the adjust mode after.
std::vector<std::uint32_t> ApiCapsListsTest::ColourModesKeepingAdjustMode(std::uint32_t func1, bool viaExport) {
  // The flags and the adjust mode are set anew on each call, so one test can compare several flag
  // values in turn.
  SetFunc1(func1);
  CtxSetItemValue(ctx_, item::kdmAdjustMode, 1);
  const std::int32_t n = viaExport ? Caps(61) : Handler(61);
  // A failing answer of -1 is raised to 0, which leaves a buffer of just the guard instead of a
  // huge size.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(n, 0)) + 1, kFill);
  EXPECT_EQ(viaExport ? Caps(61, out.data()) : Handler(61, out.data()), n);
  EXPECT_EQ(out.back(), kFill);
  // Read after both the count query and the filled query, so a mode left changed by either one
  // shows up here.
  EXPECT_EQ(CtxGetItemValue(ctx_, item::kdmAdjustMode), 1u);
  out.pop_back();
  return out;
}

TEST_F(ApiCapsListsTest, ColourModesPutTheAdjustModeBack) {
  Open16();
  const std::vector<std::uint32_t> modes = ColourModesKeepingAdjustMode(0, true);
  EXPECT_EQ(modes.size(), 2u);
  std::vector<std::uint32_t> closed = modes;
  // With flag value 2 the same modes are expected in the same order, followed by 255.
  closed.push_back(255);
  EXPECT_EQ(ColourModesKeepingAdjustMode(2, true), closed);
}

TEST_F(ApiCapsListsTest, NoColourModesStillPutTheAdjustModeBack) {
  // Renaming the model file's entry takes the setting away from the model. The handler is then
  // asked directly, and the exported call answers 0.
  Open16({{"*OpenUI *KPD_ColorMode: PickOne", "*OpenUI *KPD_ColourModeGone: PickOne"}});
  EXPECT_TRUE(ColourModesKeepingAdjustMode(0, false).empty());
  EXPECT_EQ(Caps(61), 0);
}

TEST_F(ApiCapsListsTest, WatermarkKindsFollowTheLevelAndTheFlags) {
  Open16();
  SetFunc1(1);
  const std::vector<std::uint32_t> all = Values(30);
  EXPECT_NE(std::find(all.begin(), all.end(), 128u), all.end());
  // At level 2 the printer stamp is never listed; the count comes without a
  // buffer too.
  AtLevel(2);
  const std::int32_t n = Handler(30);
  // One less than at the maximum level, as 128 is the only entry that drops out.
  EXPECT_EQ(n, static_cast<std::int32_t>(all.size()) - 1);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(n), kFill);
  EXPECT_EQ(Handler(30, out.data()), n);
  EXPECT_EQ(std::find(out.begin(), out.end(), 128u), out.end());
}

TEST_F(ApiCapsListsTest, StampsAndTheirNames) {
  Open16();
  // Without stored stamps: the unlisted stamp alone, with an empty name.
  EXPECT_EQ(Values(32), (std::vector<std::uint32_t>{256}));
  EXPECT_EQ(Names(33, 64), (std::vector<std::string>{""}));
  StoreStamps({u"Draft", u"Copy", u"Secret"});
  // Set before the snapshot, so that the comparison below covers only what the two queries do.
  CtxSetItemValue(ctx_, item::kdmWmID, 0);
  const std::vector<BYTE> before = Block();
  // Stored stamps are numbered from 0 but listed from 1, behind the unlisted stamp 256.
  EXPECT_EQ(Values(32), (std::vector<std::uint32_t>{256, 1, 2, 3}));
  EXPECT_EQ(Names(33, 64), (std::vector<std::string>{"", "Draft", "Copy", "Secret"}));
  EXPECT_EQ(Block(), before);
}

TEST_F(ApiCapsListsTest, MarkPaperWithoutItsSetting) {
  Open16({{"*OpenUI *KPD_MarkPaperType: PickOne", "*OpenUI *KPD_MarkPaperGone: PickOne"}});
  ASSERT_EQ(Handler(23), 1);
  EXPECT_EQ(Values(56), (std::vector<std::uint32_t>{1, 0}));
}

TEST_F(ApiCapsListsTest, FoldingWithoutTheUnit) {
  Open16();
  // Without the unit the list is the single value 0, and the second element must stay untouched;
  // with the unit the count rises to 4.
  CtxSetItemValue(ctx_, item::kdmOutputOption3TypeFoldingUnit, 0);
  EXPECT_EQ(Handler(75), 1);
  std::uint32_t out[2] = {kFill, kFill};
  EXPECT_EQ(Handler(75, out), 1);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], kFill);
  CtxSetItemValue(ctx_, item::kdmOutputOption3TypeFoldingUnit, 1);
  EXPECT_EQ(Handler(75), 4);
}

TEST_F(ApiCapsListsTest, ColourMatchingModesAndProfiles) {
  // Three colour-matching modes.
  Open16({{"KDMCOLORMATCHINGMODE_2 KDMCOLORMATCHINGMODE_6 KDMCOLORMATCHINGMODE_32 KDMCOLORMATCHINGMODE_128\r\n"
           "  KDMCOLORMATCHINGMODE_129 KDMCOLORMATCHINGMODE_130 KDMCOLORMATCHINGMODE_131\r\n"
           "  KDMCOLORMATCHINGMODE_200 KDMCOLORMATCHINGMODE_201 KDMCOLORMATCHINGMODE_202\r\n"
           "  KDMCOLORMATCHINGMODE_203 KDMCOLORMATCHINGMODE_204 KDMCOLORMATCHINGMODE_205\r\n"
           "  KDMCOLORMATCHINGMODE_206 KDMCOLORMATCHINGMODE_207 KDMCOLORMATCHINGMODE_208\r\n"
           "  KDMCOLORMATCHINGMODE_209 KDMCOLORMATCHINGMODE_210 KDMCOLORMATCHINGMODE_211\r\n"
           "  KDMCOLORMATCHINGMODE_212 KDMCOLORMATCHINGMODE_213 KDMCOLORMATCHINGMODE_214\r\n"
           "  KDMCOLORMATCHINGMODE_215 }",
           "KDMCOLORMATCHINGMODE_2 }"}});
  // Confirms that the edit took hold; the positions checked below rest on exactly three model
  // modes.
  ASSERT_EQ(MdlListAllowedCodes32(ctx_, nullptr, 0, 133), 3);
  StoreProfiles({u"Photo", u"Proof"});
  CtxSetItemValue(ctx_, item::kdmAdjustMode, 1);
  SettingsItem* name = UcfCmmControlItem(ctx_, kCmmNameControl, true);
  ASSERT_NE(name, nullptr);
  CtxSetItemText(ctx_, name, u"Mine");
  const std::vector<BYTE> before = Block();
  const std::vector<std::uint32_t> modes = Values(281);
  // Three model modes plus two stored profiles. The profiles follow the modes, coded from 200
  // upwards, and their names stand at the same positions.
  ASSERT_EQ(modes.size(), 5u);
  EXPECT_EQ(modes[3], 200u);
  EXPECT_EQ(modes[4], 201u);
  const std::vector<std::string> names = Names(282, 64);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[3], "Photo");
  EXPECT_EQ(names[4], "Proof");
  // Reading the profiles changed no setting: the profile controls' texts
  // and the adjust mode are back.
  EXPECT_EQ(Block(), before);
  WCHAR text[64] = {};
  CtxGetItemText(ctx_, name, text, 64);
  EXPECT_EQ(std::u16string(text), u"Mine");
  EXPECT_EQ(CtxGetItemValue(ctx_, item::kdmAdjustMode), 1u);
}

TEST_F(ApiCapsListsTest, IntentsNeedColourMatching) {
  Open16();
  CtxSetOSKind(ctx_, static_cast<int>(DmOSKind::NT4));
  // Precondition for the loop: colour matching has to be off under this OS kind before the
  // dependent lists are expected to be empty.
  ASSERT_EQ(Caps(276), 0);
  for (std::uint32_t id : {277u, 278u, 279u}) EXPECT_EQ(Caps(id), 0) << id;
}

TEST_F(ApiCapsListsTest, NupTypesFailWhenTheAllowedValuesFail) {
  Open16();
  const std::vector<BYTE> before = Block();
  // Shows that the real list works, so the -1 below comes from the faked failure.
  EXPECT_GE(Caps(105), 0);
  Fake(item::kdmNUPType, {}, true);
  EXPECT_EQ(Caps(105), -1);
  std::uint32_t out[8] = {};
  EXPECT_EQ(Caps(105, out), -1);
  // The snapshot predates all the queries, so the failing paths too must have put back what they
  // changed.
  EXPECT_EQ(Block(), before);
}

TEST_F(ApiCapsListsTest, PresetsAndTheirNames) {
  Open16();
  const WCHAR* ini = CtxGetSettingsIniPath(ctx_);
  const WCHAR* printer = CtxGetPrinterName(ctx_);
  // The ini numbers presets from 0, the capability from 1: PresetList0Name is listed as 1.
  IniWriteString(printer, u"Count", u"2", ini);
  IniWriteString(printer, u"PresetList0Name", u"Everyday", ini);
  IniWriteString(printer, u"PresetList1Name", std::u16string(100, u'x').c_str(), ini);
  EXPECT_EQ(Values(85), (std::vector<std::uint32_t>{1, 2}));
  // A name longer than its slot is cut to 63 bytes.
  EXPECT_EQ(Names(86, 64), (std::vector<std::string>{"Everyday", std::string(63, 'x')}));
}

// Every list capability but 18 leaves the settings block as it found it,
// with the settings that make the handlers change settings for the query in
// place (the adjust mode, stamps, profiles, quality sets).
TEST_F(ApiCapsListsTest, ListsChangeNoSetting) {
  Open16();
  SetFunc1(3);
  StoreStamps({u"One", u"Two"});
  StoreProfiles({u"Photo"});
  CtxSetItemValue(ctx_, item::kdmAdjustMode, 1);
  CtxSetItemValue(ctx_, item::kdmWmID, 0);
  const std::uint32_t lists[] = {2,   3,   4,   5,   6,   7,   10,  11,  12,  15,  16,  30,  32,  33,  39,
                                 40,  41,  45,  47,  54,  56,  61,  66,  67,  75,  77,  85,  86,  92,  93,
                                 103, 104, 105, 106, 107, 109, 127, 266, 267, 268, 269, 271, 272, 275, 277,
                                 278, 279, 281, 282};
  for (std::uint32_t id : lists) {
    // Taken afresh for each capability, so a change is reported against the one that made it and
    // not against those after it.
    const std::vector<BYTE> before = Block();
    const std::int32_t n = Caps(id);
    // 260 bytes an element fits the widest name slots read in these tests, those of capability
    // 127. The extra 8 keep the buffer non-empty when the count is 0 or a failure.
    std::vector<BYTE> buffer(static_cast<std::size_t>(std::max(n, 0)) * 260 + 8);
    Caps(id, buffer.data());
    const std::vector<BYTE> after = Block();
    std::size_t at = 0;
    while (at < after.size() && after[at] == before[at]) ++at;
    // The scan stops at the first differing byte, so reaching the end means that the blocks are
    // equal.
    EXPECT_EQ(at, after.size()) << "capability " << id << " changed byte " << at;
  }
}

}  // namespace
}  // namespace kvdltest
