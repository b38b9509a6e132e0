// The settings API's shared settings operations on a printer of the sample
// model: the ini switches read at each call, the packed action word in the
// settings ini, custom paper from a record and the margin settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "api_printer_fixture.h"
#include "code64/exclude/api_settings_ops.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/model/model_readers.h"
#include "platform/text/text.h"
#include "platform/spooler/devmode.h"

namespace kvdltest {
namespace {

// Each test opens a simulated printer on the sample model, puts known values into the handle's
// context or an ini file, calls one of the settings operations, and reads the outcome back from
// the context, the DEVMODE at the start of its block, or the ini. Open comes first in every test,
// as the context and handle are used right after it. Operations that take a printer handle also
// need Reopen, which fills the handle that TearDown later closes. Some tests pass text
// replacements to Open, which change the model's width resolution setting before the same query
// runs.
class ApiSettingsOpsTest : public ApiPrinterTest {
 protected:
  // Makes the context's printer handles an open printer for the call.
  void Reopen() {
    ASSERT_EQ(ApiReopenPrinter(ApiFindHandle(handle_), &printer_, &defaults_), 1);
  }
  void TearDown() override {
    // The handle stays null in tests that never call Reopen. It is closed before the base class's
    // teardown runs.
    if (printer_ != nullptr) ClosePrinter(printer_);
    ApiPrinterTest::TearDown();
  }
  std::u16string IniValue(const WCHAR* section, const WCHAR* key) {
    WCHAR buf[64] = {};
    IniGetString(section, key, u"<none>", buf, 64, CtxGetSettingsIniPath(ctx_));
    return buf;
  }
  HANDLE printer_ = nullptr;
  PRINTER_DEFAULTSW defaults_{};
};

TEST_F(ApiSettingsOpsTest, Func1FlagsAreReadAtEachCall) {
  Open("Office");
  Reopen();
  WCHAR path[kMaxPathChars] = {};
  ApiGetDriverIniPath(printer_, path, kMaxPathChars);
  ASSERT_NE(path[0], 0);
  EXPECT_EQ(ApiGetFunc1Flags(ctx_), 0u);
  machine_.WriteFile(path, "[KVDLAPI]\r\nKVDLAPIFunc1=519\r\n");
  EXPECT_EQ(ApiGetFunc1Flags(ctx_), 519u);
  // 4 is one of the bits already in 519 (512 + 4 + 2 + 1), so a result merged with the earlier
  // flags would still read 519. Only a fresh read gives 4.
  machine_.WriteFile(path, "[KVDLAPI]\r\nKVDLAPIFunc1=4\r\n");
  EXPECT_EQ(ApiGetFunc1Flags(ctx_), 4u);
}

TEST_F(ApiSettingsOpsTest, ActionWordGoesToTheSettingsIniOnly) {
  Open("Office");
  Reopen();
  const WCHAR* ini = CtxGetSettingsIniPath(ctx_);
  const WCHAR* section = u"Office";
  SettingsItem* proof = CtxFindItem(ctx_, item::kdmActionProof);
  SettingsItem* pause = CtxFindItem(ctx_, item::kdmActionPause);
  ASSERT_NE(proof, nullptr);
  ASSERT_NE(pause, nullptr);
  // Copies by value, because both pointers lead to the live rows. Comparing through the pointers
  // later would compare each row with itself.
  const SettingsItem proofRow = *proof, pauseRow = *pause;
  const auto sameRow = [](const SettingsItem* now, const SettingsItem& was) {
    return now->iniKey == was.iniKey && now->iniSection == was.iniSection && now->type == was.type;
  };
  machine_.WriteFile(ini, "");  // the settings ini of a fresh printer
  // With both actions on, the packed word cannot be 0, which the check against "0" below relies
  // on.
  CtxSetItemValue(ctx_, item::kdmActionProof, 1);
  CtxSetItemValue(ctx_, item::kdmActionPause, 1);
  // 218 reports success but writes nothing. This has to be checked before 212 is written, since
  // after that the key exists.
  EXPECT_EQ(ApiWriteActionItem(printer_, ctx_, 218, ini), 1);
  EXPECT_EQ(IniValue(section, u"kdmAction"), u"<none>");
  EXPECT_EQ(ApiWriteActionItem(printer_, ctx_, 212, ini), 1);
  // The packed word holds every action bit, 212's and 218's alike.
  const std::u16string written = IniValue(section, u"kdmAction");
  EXPECT_NE(written, u"<none>");
  EXPECT_NE(written, u"0");
  // The proof action gets no key of its own; it is stored only inside the packed word.
  EXPECT_EQ(IniValue(section, u"ACT_PROOFPRINT"), u"<none>");
  // The item table keeps its keys and type words.
  EXPECT_TRUE(sameRow(proof, proofRow));
  EXPECT_TRUE(sameRow(pause, pauseRow));
  EXPECT_EQ(ApiWriteActionItem(printer_, ctx_, 210, ini), 0);  // not an action setting
}

TEST_F(ApiSettingsOpsTest, CustomPaperFromARecord) {
  Open("Office");
  // Record layout: a 32-bit paper code at byte 4, a 16-bit width at 8 and a 16-bit length at 12.
  // The remaining bytes stay zero.
  BYTE record[16] = {};
  const std::uint32_t paper = 256;
  const std::uint16_t width = 1234, length = 2345;
  std::memcpy(record + 4, &paper, 4);
  std::memcpy(record + 8, &width, 2);
  std::memcpy(record + 12, &length, 2);
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx_->block);
  // Set beforehand so that the last check can show the call clearing this bit as it sets the width
  // and length bits.
  dm->dmFields |= DM_PAPERSIZE;
  ApiSetCustomPaperFromRecord(ctx_, record);
  EXPECT_EQ(CtxGetItemValue(ctx_, item::dmPaperSize), paper);
  EXPECT_EQ(dm->dmPaperWidth, 1234);
  EXPECT_EQ(dm->dmPaperLength, 2345);
  EXPECT_EQ(dm->dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH),
            static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH));
}

TEST_F(ApiSettingsOpsTest, MarginSettings) {
  Open("Office");
  // The settings that must read 0 once margins are off. They are filled with 1 first, so a zero
  // can only come from the clearing call.
  const std::uint16_t zeroed[] = {96, 97, 98, 99, 100, 101, 102, 537, 81, 82, 691, 692};
  const auto fill = [&] {
    for (std::uint16_t id : zeroed) CtxSetItemValue(ctx_, id, 1);
  };
  // True only when all twelve settings read 0; a single one left at 1 makes it false.
  const auto cleared = [&] {
    int n = 0;
    for (std::uint16_t id : zeroed) n += CtxGetItemValue(ctx_, id) == 0 ? 1 : 0;
    return n == static_cast<int>(std::size(zeroed));
  };
  fill();
  CtxSetItemValue(ctx_, item::kdmFuncSelectMargin, 1);
  EXPECT_EQ(ApiIsMarginShiftForDuplex(ctx_, 14, nullptr), 1);
  EXPECT_EQ(ApiIsMarginShiftForDuplex(ctx_, 15, nullptr), 1);
  // Even with the margin function on, 16 gives 0, while 14 and 15 give 1.
  EXPECT_EQ(ApiIsMarginShiftForDuplex(ctx_, 16, nullptr), 0);
  ApiClearMarginsIfOff(ctx_);
  EXPECT_FALSE(cleared());
  CtxSetItemValue(ctx_, item::kdmFuncSelectMargin, 0);
  EXPECT_EQ(ApiIsMarginShiftForDuplex(ctx_, 14, nullptr), 0);
  ApiClearMarginsIfOff(ctx_);
  EXPECT_TRUE(cleared());
  // The shift direction is not zeroed like the others but goes back to the model's default for
  // setting 95, so it is missing from the list above.
  EXPECT_EQ(CtxGetItemValue(ctx_, item::kdmShiftDir), MdlGetItemDefault(95, ctx_));
}

TEST_F(ApiSettingsOpsTest, WorkingWatermarkNeedsItsKind) {
  Open("Office");
  const WCHAR* ini = CtxGetSettingsIniPath(ctx_);
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatStampSection(section, 256, ctx_);
  // Ends at the equals sign, so the first two files differ only in the value: empty gives 0, "1"
  // gives 1. The last file has a section header with no key under it.
  const std::string head =
      "[" + plat::ToUtf8(section) + "]\r\n" + plat::ToUtf8(CtxGetItemName(ctx_, item::kdmWmKind)) + "=";
  machine_.WriteFile(ini, head + "\r\n");
  EXPECT_EQ(ApiHasWorkingWatermark(ctx_), 0);
  machine_.WriteFile(ini, head + "1\r\n");
  EXPECT_EQ(ApiHasWorkingWatermark(ctx_), 1);
  machine_.WriteFile(ini, "[Stamp255]\r\n");
  EXPECT_EQ(ApiHasWorkingWatermark(ctx_), 0);
}

TEST_F(ApiSettingsOpsTest, ResolutionFormFollowsTheEffectiveNodeOfTheWidth) {
  // The sample's width resolution is numeric: the combined form while its
  // value is set, no usable form while it is 0.
  Open("Office");
  CtxSetItemValue(ctx_, item::kdmDstResolutionW, 600);
  EXPECT_EQ(ApiGetResolutionForm(ctx_), 1);
  // 0x10000 & 0xFFFF is 0, so this ends like the plain 0 below although the whole value is not
  // zero.
  CtxSetItemValue(ctx_, item::kdmDstResolutionW, 0x10000);  // only the low 16 bits count
  EXPECT_EQ(ApiGetResolutionForm(ctx_), -1);
  CtxSetItemValue(ctx_, item::kdmDstResolutionW, 0);
  EXPECT_EQ(ApiGetResolutionForm(ctx_), -1);
}

TEST_F(ApiSettingsOpsTest, ResolutionFormOfAListModel) {
  Open("ListWidth", {{"*OpenUI *KPD_DstResolutionW: Numeric\r\n*NumericValue: \"0 600 300 1200\"\r\n",
                      "*OpenUI *KPD_DstResolutionW: PickOne\r\n*DefaultKPD_DstResolutionW: KDMDSTRESOLUTIONBOTH_3\r\n"
                      "*KPD_DstResolutionW KDMDSTRESOLUTIONBOTH_1: \"\"\r\n*KPD_DstResolutionW KDMDSTRESOLUTIONBOTH_3: \"\"\r\n"}});
  // On the numeric model a value of 0 gives -1. Here it gives 0, so for a list with entries the
  // node's kind decides the form.
  CtxSetItemValue(ctx_, item::kdmDstResolutionW, 0);
  EXPECT_EQ(ApiGetResolutionForm(ctx_), 0);
}

TEST_F(ApiSettingsOpsTest, ResolutionFormOfAnEmptyList) {
  Open("EmptyWidth", {{"*OpenUI *KPD_DstResolutionW: Numeric\r\n*NumericValue: \"0 600 300 1200\"\r\n",
                       "*OpenUI *KPD_DstResolutionW: PickOne\r\n"}});
  const ItemNode* node = MdlFindItemNode(38, ctx_);
  ASSERT_NE(node, nullptr);
  // Makes sure the node exists and was read as a list, so the -1 below comes from its having no
  // entries and not from a missing setting.
  ASSERT_EQ(KindBase(MdlNodeKind(node)), 1);
  CtxSetItemValue(ctx_, item::kdmDstResolutionW, 600);
  EXPECT_EQ(ApiGetResolutionForm(ctx_), -1);
}

TEST_F(ApiSettingsOpsTest, ResolutionFormOfAModelWithoutTheWidthSetting) {
  Open("NoWidth", {{"*OpenUI *KPD_DstResolutionW: Numeric\r\n*NumericValue: \"0 600 300 1200\"\r\n*CloseUI\r\n", ""}});
  // 600 gives 1 on the unchanged sample, so the -1 is due to the removed setting and not to the
  // value.
  CtxSetItemValue(ctx_, item::kdmDstResolutionW, 600);
  EXPECT_EQ(ApiGetResolutionForm(ctx_), -1);
}

TEST_F(ApiSettingsOpsTest, CommandOneAppliesThePaperOthersDoNot) {
  Open("Office");
  const ValueNameRow* a4 = CtxFindValueSymbolByName("KDMPAPERSIZE_9");
  ASSERT_NE(a4, nullptr);
  // Selects a known paper, so that command 1 has a size to turn into dots.
  CtxSetItemValueId(ctx_, item::dmPaperSize, a4->valueId);
  struct Case {
    std::uint16_t code;
    bool applied;  // the source paper's size in dots is stored
  };
  const Case cases[] = {{0, false}, {2, false}, {0xFFFF, false}, {1, true}};
  for (const Case& c : cases) {
    // Zeroed in every round, so a non-zero size afterwards was stored by this very command.
    CtxSetItemValue(ctx_, item::kdmSrcPaperLengthDot, 0);
    CtxSetItemValue(ctx_, item::kdmSrcPaperWidthDot, 0);
    ApiApplyCommand(ctx_, c.code);
    EXPECT_EQ(CtxGetItemValue(ctx_, item::kdmSrcPaperWidthDot) != 0, c.applied) << c.code;
    EXPECT_EQ(CtxGetItemValue(ctx_, item::kdmSrcPaperLengthDot) != 0, c.applied) << c.code;
  }
  // A null context must simply return; the test passes if the call does not crash.
  ApiApplyCommand(nullptr, 1);
}

TEST_F(ApiSettingsOpsTest, JobControlMovesOnlyTheMaskedAttributes) {
  Open("Office");
  InstallBesideDriver("QXOJC64.DLL");
  // Attribute bits and their settings: user code, owner name, job
  // password, user id, document name.
  struct Row {
    std::uint32_t bit;
    std::uint16_t setting;
    const char16_t* text;
  };
  const Row rows[] = {{1, 203, u"4711"}, {2, 204, u"Carol"}, {4, 207, u"pw"}, {8, 202, u"cid"}, {16, 206, u"Report"}};
  const auto text = [&](std::uint16_t id) {
    WCHAR buf[64] = {};
    CtxGetItemText(ctx_, CtxFindItem(ctx_, id), buf, 64);
    return std::u16string(buf);
  };
  const auto clear = [&] {
    for (const Row& r : rows) CtxSetItemText(ctx_, CtxFindItem(ctx_, r.setting), u"");
  };
  for (const Row& r : rows) ASSERT_NE(CtxFindItem(ctx_, r.setting), nullptr) << r.setting;
  // Each write hands over its own attribute only.
  for (const Row& r : rows) {
    // Only one text is set at each write. The reads below expect all five back, so a write must
    // also leave the attributes stored earlier alone.
    clear();
    CtxSetItemText(ctx_, CtxFindItem(ctx_, r.setting), r.text);
    ApiWriteJobControl(ctx_, r.bit);
  }
  struct Case {
    std::uint32_t mask;
  };
  // 8 brings back setting 202 alone, and 2 | 16 brings back 204 and 206. 0x389F has all five low
  // bits set (0x389F & 0x1F = 0x1F), so every text returns, and 0 returns none.
  const Case cases[] = {{8}, {2 | 16}, {0x389F}, {0}};
  for (const Case& c : cases) {
    clear();
    ApiReadJobControl(ctx_, c.mask);
    for (const Row& r : rows)
      EXPECT_EQ(text(r.setting), (c.mask & r.bit) != 0 ? std::u16string(r.text) : u"")
          << "mask " << c.mask << " setting " << r.setting;
  }
}

TEST_F(ApiSettingsOpsTest, ColourProfilesOfTheSettingsIni) {
  Open("Office");
  const WCHAR* ini = CtxGetSettingsIniPath(ctx_);
  const WCHAR* counters = IniGetCmmSection(ctx_);
  machine_.WriteFile(ini, "");  // the settings ini of a fresh printer
  WCHAR name[64];
  EXPECT_EQ(ApiGetColourProfileCount(ctx_), 0u);
  // The third name fills 32 characters, so its terminator lands at index 32 and index 33 is the
  // first that must stay untouched.
  const char16_t* profiles[] = {u"Photo", u"Office proof", u"A profile name of exactly 32 chr"};
  for (int i = 0; i < 3; ++i) {
    WCHAR section[64] = {};
    UcfFormatCmmSection(ctx_, section, 64, i);
    IniWriteString(section, u"kdmColorMatchingMode", profiles[i], ini);
  }
  IniWriteString(counters, u"CmmCount", u"3", ini);
  EXPECT_EQ(ApiGetColourProfileCount(ctx_), 3u);
  // A count above the module's capacity is cut to it.
  IniWriteString(counters, u"CmmMax", u"2", ini);
  EXPECT_EQ(ApiGetColourProfileCount(ctx_), 2u);
  // Raised again so that all three profiles count. With a limit of 2, index 2 would already lie
  // past the end.
  IniWriteString(counters, u"CmmMax", u"8", ini);

  struct Case {
    std::int32_t index;
    std::u16string name;
  };
  // Past the end the first profile is read; a negative index reads none.
  const Case cases[] = {{1, u"Office proof"}, {2, profiles[2]}, {0, u"Photo"}, {3, u"Photo"}, {-1, u""}};
  for (const Case& c : cases) {
    std::fill(std::begin(name), std::end(name), u'#');
    // The call returns 1 even for an index outside the list; only the name shows which profile was
    // read. A null name buffer is what makes it return 0.
    EXPECT_EQ(ApiSelectColourProfile(ctx_, c.index, name), 1) << c.index;
    EXPECT_EQ(std::u16string(name), c.name) << c.index;
    // Nothing is written past the name's buffer of 33 characters.
    EXPECT_EQ(name[33], u'#') << c.index;
  }
  EXPECT_EQ(ApiSelectColourProfile(ctx_, 0, nullptr), 0);
}

}  // namespace
}  // namespace kvdltest
