// Row 2 of the UI's module table on the sample printer: re-binding by object
// kind, the follow-ups of a manual adjustment, the UI's part of the profile
// commands, the profile selector, the user's quality sets on the
// print-quality page and the row's hook codes.
#include "code64/ui64/pages/quality_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// The row index given to OfferToRow and ExpectForeignCommandsIgnored, so that those tests address
// this row's hook directly and not the whole chain.
constexpr int kRow = 2;

std::u16string Digits(int n) { return plat::FromUtf8(std::to_string(n)); }

// Drives the row in two ways: through QualityCommand with a command code, and through window
// messages offered to the row. The results are read back from the item bound to a control, the
// sample picture's slots, the settings ini file or the control windows.
class QualityPageTest : public PageWindowTest {
 protected:
  void SetUp() override {
    PageWindowTest::SetUp();
    DlgInstallItemEvents();
  }
  void TearDown() override {
    // The rule sources are reached through a reference and outlive the fixture, so the hook is
    // emptied before the base class takes the context down. Otherwise a function set during one
    // test would still be there in the next.
    RuleGetSources().builtInFunc = nullptr;
    PageWindowTest::TearDown();
  }
  // Answers 0 both for a control that is not found and for one without an item, so a wrong page or
  // control id shows up as a failed comparison and not as a crash.
  std::uint16_t BoundItem(std::uint16_t pageId, std::uint16_t controlId) {
    const ControlEntry* c = Control(CtxFindPage(ctx(), static_cast<std::int16_t>(pageId)), controlId);
    return c != nullptr && c->item != nullptr ? static_cast<std::uint16_t>(c->item->id) : 0;
  }
  // Returns a copy of the slots, so a vector taken before a command is not changed by a later
  // re-binding. Without a picture block it is empty and unequal to every expected list.
  std::vector<std::uint16_t> SampleSlots() {
    const auto* block = static_cast<const SamplePictureBlock*>(
        CtlGetExtraData(Control(CtxFindPage(ctx(), 1038), 2249), ExtraKind::SamplePicture));
    if (block == nullptr) return {};
    return std::vector<std::uint16_t>(std::begin(block->slots), std::end(block->slots));
  }
  void Put(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    // A failing ASSERT leaves only this helper: the test is marked failed but runs on, and later
    // checks may then fail as a consequence.
    ASSERT_TRUE(IniWriteString(section.c_str(), key.c_str(), value.c_str(), CtxGetSettingsIniPath(ctx())));
  }
  std::u16string Get(const std::u16string& section, const std::u16string& key) {
    WCHAR text[300] = {};
    // The default text tells a missing key from one that is stored with another value.
    IniGetString(section.c_str(), key.c_str(), u"<none>", text, 300, CtxGetSettingsIniPath(ctx()));
    return text;
  }
  // Profiles P0 .. P<count-1> of the user's list, at most max.
  void Profiles(int count, int max = 16) {
    // Each profile has a section of its own, such as ColorMatching0us, while the count and the
    // limit stand in section us. Calling this again with a smaller count removes no section; only
    // CmmCount says how many are in use.
    for (int i = 0; i < count; ++i) {
      Put(u"ColorMatching" + Digits(i) + u"us", u"kdmColorMatchingMode", u"P" + Digits(i));
      Put(u"ColorMatching" + Digits(i) + u"us", u"wdmColorProfilePath", u"F" + Digits(i));
    }
    Put(u"us", u"CmmCount", Digits(count));
    Put(u"us", u"CmmMax", Digits(max));
  }
  // Eight quality sets "Set 0" .. "Set 7" whose files lie in the settings
  // directory.
  void QualitySets() {
    // Only ini entries are written here; the .qsr files they name are not created. Calling it
    // again puts back names that a save command has overwritten.
    const std::u16string printer = CtxGetPrinterName(ctx());
    Put(printer, u"QualityCount", u"8");
    WCHAR dir[kMaxPathChars] = {};
    PrnFindSettingsDir(dir, kMaxPathChars, printer_);
    for (int i = 0; i < 8; ++i) {
      Put(printer, u"QualityList" + Digits(i), std::u16string(dir) + u"\\set" + Digits(i) + u".qsr");
      Put(printer, u"QualityList" + Digits(i) + u"Name", u"Set " + Digits(i));
    }
  }
  std::u16string Text(std::uint16_t item) {
    WCHAR text[300] = {};
    CtxGetItemText(ctx(), CtxFindItem(ctx(), item), text, 300);
    return text;
  }
  std::u16string String(std::uint16_t id) {
    WCHAR text[1025] = {};
    ResLoadString(ctx(), id, text, 1025, 0);
    return text;
  }
  std::vector<std::u16string> ComboTexts(HWND combo) {
    std::vector<std::u16string> texts;
    // The count is read once before the loop, which is enough because nothing changes the list
    // while the texts are fetched.
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[300] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.emplace_back(text);
    }
    return texts;
  }
};

// ---- Re-binding ----

TEST_F(QualityPageTest, EveryTableControlFollowsTheKind) {
  struct Kind {
    std::uint16_t code;
    int column;  // 0 base, 1 text, 2 line, 3 image
    std::vector<std::uint16_t> sample;
  };
  // The kinds run in turn on the same context, so each command must replace the binding left by
  // the one before, and 107 must lead back from the image items to the base items. In the samples
  // each kind is one id further on: slot 0 is 970 for text, 971 for line, 972 for image.
  const Kind kinds[] = {
      {101, 1, {970, 973, 976, 979, 982, 985}},
      {102, 2, {971, 974, 977, 980, 983, 986}},
      {103, 3, {972, 975, 978, 981, 984, 987}},
      {107, 0, {138, 139, 140, 141, 142, 143}},
  };
  for (const Kind& k : kinds) {
    EXPECT_EQ(QualityCommand(ctx(), k.code, nullptr), 1u);
    for (const QualityRebindRow& row : kQualityRebindRows) {
      if (row.baseItem == 0) continue;
      // The order must match Kind::column: command 103 has column 3 and so expects row.imageItem.
      const std::uint16_t items[] = {row.baseItem, row.textItem, row.lineItem, row.imageItem};
      EXPECT_EQ(BoundItem(row.pageId, row.controlId), items[k.column])
          << "command " << k.code << " page " << row.pageId << " control " << row.controlId;
      // A re-bound item must also carry a changed mark, not just be attached to the control.
      EXPECT_NE(CtxFindItem(ctx(), items[k.column])->flags & kItemFlagChangedMask, 0u);
    }
    EXPECT_EQ(SampleSlots(), k.sample) << "command " << k.code;
  }
}

// The user switches the kind from text to image: command 109 raises the
// image re-binding and its follow-ups.
TEST_F(QualityPageTest, SwitchingFromTextToImage) {
  CtxSetItemValue(ctx(), item::kdmAdjustMode, 1);
  CtxSetItemValue(ctx(), item::kdmAdjustObject, 0);
  QualityCommand(ctx(), 109, nullptr);
  EXPECT_EQ(BoundItem(1021, 2258), 967);
  CtxSetItemValue(ctx(), item::kdmAdjustObject, 2);
  QualityCommand(ctx(), 109, nullptr);
  for (const QualityRebindRow& row : kQualityRebindRows) {
    // Control 2574 is left out because its item depends on the matching type as well as on the
    // kind; IntentChoiceByMatchingTypeAndKind covers it.
    if (row.baseItem != 0 && row.controlId != 2574) {
      EXPECT_EQ(BoundItem(row.pageId, row.controlId), row.imageItem);
    }
  }
  EXPECT_EQ(SampleSlots(), (std::vector<std::uint16_t>{972, 975, 978, 981, 984, 987}));
  // Two contexts keep their own copies of the sample's extra data.
  UiContext other(printer_);
  // Binding the second context to text must leave this one on its image slots. Were the block
  // shared, the slots would now start with 970.
  QualityCommand(other, 101, nullptr);
  EXPECT_EQ(SampleSlots(), (std::vector<std::uint16_t>{972, 975, 978, 981, 984, 987}));
}

// The user quality dialog opens bound to the kind being adjusted: the
// whole page's items while one adjustment serves the page.
TEST_F(QualityPageTest, UserQualityDialogOpensBoundToTheKind) {
  struct Case {
    std::uint64_t mode, object;
    std::uint16_t dithering;
  };
  // With mode 0 the object is ignored: object 2 still gives item 137. With mode 1 the item is 967
  // plus the object, so object 2 gives 969.
  for (const Case& c : {Case{0, 2, 137}, Case{1, 0, 967}, Case{1, 1, 968}, Case{1, 2, 969}}) {
    CtxSetItemValue(ctx(), item::kdmAdjustMode, c.mode);
    CtxSetItemValue(ctx(), item::kdmAdjustObject, c.object);
    EXPECT_EQ(OfferToRow(ctx(), kRow, CtxFindPage(ctx(), 1021), nullptr, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(BoundItem(1021, 2258), c.dithering) << c.mode << " " << c.object;
  }
}

TEST_F(QualityPageTest, ManualAdjustmentClearsTheModeChoice) {
  PageDescriptor* page = Open(1021);
  ControlEntry* mode = Control(page, 2632);
  ASSERT_NE(mode->hwnd, nullptr);
  // A selection is made first, so that the empty one found afterwards can only come from command
  // 100. The page has to be open for this, since the selection lives in the combo box window.
  SendMessageW(mode->hwnd, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(QualityCommand(ctx(), 100, nullptr), 1u);
  EXPECT_EQ(SendMessageW(mode->hwnd, CB_GETCURSEL, 0, 0), CB_ERR);
  // The id is read as an unsigned number; the cast turns the all-ones value back into -1, the mark
  // for no choice.
  EXPECT_EQ(static_cast<std::int32_t>(CtxReadItemValueId(ctx(), mode->item)), -1);
}

TEST_F(QualityPageTest, IntentChoiceByMatchingTypeAndKind) {
  struct Case {
    std::uint64_t mode, type, object;
    std::uint16_t item;
  };
  const Case cases[] = {
      {1, 0, 2, 132}, {1, 1, 0, 958}, {1, 1, 1, 959}, {1, 2, 2, 960},
      {1, 3, 0, 111},  // another type leaves the binding
      {0, 1, 2, 111},  // one adjustment for the page leaves it too
  };
  for (const Case& c : cases) {
    QualityCommand(ctx(), 107, nullptr);
    ControlEntry* intent = Control(CtxFindPage(ctx(), 1021), 2574);
    // The control is first bound to an unrelated item, 111, so a command that leaves the binding
    // alone can be told from one that binds anew. Type 1 gives 958 plus the object, so object 1
    // gives 959.
    intent->item = CtxFindItem(ctx(), item::kdmHFPageForm);
    CtxSetItemValue(ctx(), item::kdmAdjustMode, c.mode);
    CtxSetItemValue(ctx(), item::kdmICMType, c.type);
    CtxSetItemValue(ctx(), item::kdmAdjustObject, c.object);
    EXPECT_EQ(QualityCommand(ctx(), 110, nullptr), 1u);
    EXPECT_EQ(BoundItem(1021, 2574), c.item) << c.mode << " " << c.type << " " << c.object;
  }
}

// ---- Quality sets ----

TEST_F(QualityPageTest, QualitySetCommandsByUserPrintMacro) {
  QualitySets();
  struct Case {
    std::uint64_t macro;
    int set;  // -1: none
  };
  // The set is the macro value less 32: 32 is set 0 and 39 is set 7. The values 31 and 40 lie just
  // outside and must neither apply nor save anything.
  for (const Case& c : {Case{31, -1}, Case{32, 0}, Case{39, 7}, Case{40, -1}}) {
    CtxSetItemValue(ctx(), item::kdmUseUserMacro, 1);
    CtxSetItemValue(ctx(), item::kdmUserPrintMacro, c.macro);
    CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmUserSetName), u"before");
    EXPECT_EQ(QualityCommand(ctx(), 310, nullptr), 1u);
    EXPECT_EQ(Text(item::wdmUserSetName), c.set < 0 ? u"before" : u"Set " + Digits(c.set)) << c.macro;
    CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmUserSetName), u"saved");
    EXPECT_EQ(QualityCommand(ctx(), 325, nullptr), 1u);
    for (int i = 0; i < 8; ++i) {
      const std::u16string name = Get(CtxGetPrinterName(ctx()), u"QualityList" + Digits(i) + u"Name");
      // Compares two truth values, so it checks both that the chosen set was renamed and that the
      // other seven were not. With set -1 no index matches, and no name may have changed.
      EXPECT_EQ(name == u"saved", i == c.set) << c.macro << " set " << i;
    }
    QualitySets();
  }
  // While the user's sets are off nothing is applied or saved.
  CtxSetItemValue(ctx(), item::kdmUseUserMacro, 0);
  // 33 would select set 1, so the name of set 1 is the one to look at for an unwanted save.
  CtxSetItemValue(ctx(), item::kdmUserPrintMacro, 33);
  CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmUserSetName), u"off");
  QualityCommand(ctx(), 310, nullptr);
  QualityCommand(ctx(), 325, nullptr);
  EXPECT_EQ(Text(item::wdmUserSetName), u"off");
  EXPECT_EQ(Get(CtxGetPrinterName(ctx()), u"QualityList1Name"), u"Set 1");
}

TEST_F(QualityPageTest, ShowingASetSelectsItInTheList) {
  QualitySets();
  PageDescriptor* page = Open(1006);
  ControlEntry* list = Control(page, 2134);
  ASSERT_NE(list->hwnd, nullptr);
  // The list follows the macro value even while the user's sets are off: 34 less 32 gives row 2.
  CtxSetItemValue(ctx(), item::kdmUseUserMacro, 0);
  CtxSetItemValue(ctx(), item::kdmUserPrintMacro, 34);
  QualityCommand(ctx(), 310, nullptr);
  EXPECT_EQ(SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0), 2);
}

// Owner drawing reads each set's name by applying it: the sheet's settings
// are put back after every row, also when a set's file does not load.
TEST_F(QualityPageTest, DrawingTheListLeavesTheSettingsAlone) {
  QualitySets();
  PageDescriptor* page = Open(1006);
  ControlEntry* list = Control(page, 2134);
  ASSERT_NE(list->hwnd, nullptr);
  // These two values stand for the sheet's own settings. A row drawn without putting them back
  // would leave a set's name, such as Set 7, in place of mine.
  CtxSetItemText(ctx(), CtxFindItem(ctx(), item::wdmUserSetName), u"mine");
  CtxSetItemValue(ctx(), item::kdmBrightness, 7);
  HDC dc = GetDC(list->hwnd);
  for (UINT i = 0; i < 8; ++i) {
    DRAWITEMSTRUCT item{};
    item.CtlID = 2134;
    item.itemID = i;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = list->hwnd;
    item.hDC = dc;
    item.rcItem = RECT{0, static_cast<LONG>(i * 20), 150, static_cast<LONG>(i * 20 + 20)};
    item.itemData = 135 + i;
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, list, WM_DRAWITEM, 2134, reinterpret_cast<std::int64_t>(&item)), 1);
    // A change of focus alone is not drawn by the row, which answers 0 to pass the message on.
    item.itemAction = ODA_FOCUS;
    EXPECT_EQ(OfferToRow(ctx(), kRow, page, list, WM_DRAWITEM, 2134, reinterpret_cast<std::int64_t>(&item)), 0);
  }
  ReleaseDC(list->hwnd, dc);
  EXPECT_EQ(Text(item::wdmUserSetName), u"mine");
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmBrightness), 7u);
}

TEST_F(QualityPageTest, ListRowsAreTwiceAsHigh) {
  MEASUREITEMSTRUCT measure{};
  measure.CtlID = 2134;
  measure.itemHeight = 16;
  // The context, page and control are null because Windows sends WM_MEASUREITEM for a fixed-height
  // owner-drawn list before WM_INITDIALOG. The hook must therefore decide by the control id alone,
  // and leaves 2135 as it is.
  EXPECT_EQ(OfferToChain(nullptr, nullptr, nullptr, WM_MEASUREITEM, 2134, reinterpret_cast<std::int64_t>(&measure)), 1);
  EXPECT_EQ(measure.itemHeight, 32u);
  measure.itemHeight = 16;
  EXPECT_EQ(OfferToChain(nullptr, nullptr, nullptr, WM_MEASUREITEM, 2135, reinterpret_cast<std::int64_t>(&measure)), 0);
  EXPECT_EQ(measure.itemHeight, 16u);
}

// ---- Profiles ----

TEST_F(QualityPageTest, SelectorListsBuiltInModesThenTheUsersProfiles) {
  struct Case {
    int count;
    std::vector<std::u16string> profiles;
  };
  for (const Case& c : {Case{0, {}}, Case{2, {u"P0", u"P1"}}}) {
    Profiles(c.count);
    PageDescriptor* page = Open(4010);
    ControlEntry* selector = Control(page, 2256);
    ASSERT_NE(selector->hwnd, nullptr);
    const std::vector<std::u16string> texts = ComboTexts(selector->hwnd);
    ASSERT_GE(texts.size(), c.profiles.size());
    // The user's profiles must be the last entries. For a count of 0 the tail is empty and matches
    // trivially, so the count of profile values below is what proves that no profile is listed.
    const std::vector<std::u16string> tail(texts.end() - static_cast<std::ptrdiff_t>(c.profiles.size()), texts.end());
    EXPECT_EQ(tail, c.profiles) << c.count;
    for (const std::u16string& t : texts) EXPECT_EQ(t.find(u"Profile "), std::u16string::npos) << c.count;
    // Profile values (565 on) only for the profiles the list holds.
    int profiles = 0;
    for (LRESULT i = 0; i < static_cast<LRESULT>(texts.size()); ++i) {
      const LRESULT value = SendMessageW(selector->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
      if (value >= 565 && value < 581) ++profiles;
    }
    EXPECT_EQ(profiles, c.count);
    // The window is destroyed and its handle cleared so that the next case opens the page afresh
    // and fills the selector from the new profile count.
    DestroyWindow(page->hwnd);
    page->hwnd = nullptr;
  }
}

TEST_F(QualityPageTest, AddingAtTheLimitWarnsAndChangesNothing) {
  Profiles(2, 2);
  ui::ResetDriving();
  EXPECT_EQ(QualityCommand(ctx(), 111, nullptr), 1u);
  EXPECT_EQ(UcfGetCmmCount(ctx()), 2);
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  EXPECT_EQ(ui::MessageBoxes()[0].text, String(10079));
  EXPECT_EQ(ui::MessageBoxes()[0].caption, CtxGetPrinterName(ctx()));
  // Below the limit the profile is added without a word.
  Profiles(1, 2);
  ui::ResetDriving();
  UcfSendCommand(ctx(), 123);
  EXPECT_EQ(UcfGetCmmCount(ctx()), 2);
  EXPECT_TRUE(ui::MessageBoxes().empty());
  // The added profile becomes the selected one. Profile values start at 200, so 201 is the second
  // profile, at index 1.
  EXPECT_EQ(CtxReadItemValue(ctx(), Control(CtxFindPage(ctx(), 4010), 2256)->item), 201u);
}

TEST_F(QualityPageTest, DeletingTheLastProfileSelectsTheFirstEntry) {
  Profiles(3);
  PageDescriptor* page = Open(4010);
  ControlEntry* selector = Control(page, 2256);
  ASSERT_NE(selector->hwnd, nullptr);
  // Taken before the deletion as item data, which is a value id; it is therefore compared with
  // CtxReadItemValueId, while the profile numbers from 200 on go through CtxReadItemValue.
  const auto first = static_cast<std::uint64_t>(SendMessageW(selector->hwnd, CB_GETITEMDATA, 0, 0));
  // With three profiles the values are 200 to 202, so 202 is the last. Once it is deleted the
  // value would name no profile, hence the move to the first entry.
  CtxWriteItemValue(ctx(), selector->item, 202);
  EXPECT_EQ(QualityCommand(ctx(), 112, nullptr), 1u);
  EXPECT_EQ(UcfGetCmmCount(ctx()), 2);
  EXPECT_EQ(CtxReadItemValueId(ctx(), selector->item), first);
  // A profile before the last keeps the selector's value.
  CtxWriteItemValue(ctx(), selector->item, 200);
  QualityCommand(ctx(), 112, nullptr);
  EXPECT_EQ(UcfGetCmmCount(ctx()), 1);
  EXPECT_EQ(CtxReadItemValue(ctx(), selector->item), 200u);
}

// ---- The row's hook codes ----

TEST_F(QualityPageTest, ForeignCommandsAreIgnored) {
  for (std::uint16_t id : {1006, 1021, 1033, 1038, 4010, 4011, 4012, 4024}) {
    ExpectForeignCommandsIgnored(ctx(), kRow, CtxFindPage(ctx(), static_cast<std::int16_t>(id)));
  }
}

TEST_F(QualityPageTest, CodesOutsideTheRowAnswerZero) {
  // Codes next to handled ones, such as 99 below 100 and 309 below 310, as well as some further
  // away. The answer 0 sets them apart from handled commands, which answer 1.
  for (std::uint16_t code : {99, 125, 200, 307, 309, 312, 324, 326}) {
    EXPECT_EQ(QualityCommand(ctx(), code, nullptr), 0u) << code;
  }
}

TEST_F(QualityPageTest, AnAddedProfileStartsBlank) {
  PageDescriptor* page = CtxFindPage(ctx(), 4011);
  UiSetControlText(ctx(), 2823, u"old");
  UiSetControlText(ctx(), 2825, u"old.qcm");
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_INITDIALOG, 0, 0), 0);
  // The first opening, without the change flag, must keep the text. It also proves that the text
  // reached item 1559, so the empty text found later is the work of the flag.
  EXPECT_EQ(Text(1559), u"old");
  CtxAddChangeFlags(ctx(), 0x10000000);
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, nullptr, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(Text(1559), u"");
  EXPECT_EQ(Text(1560), u"");
  // The flag is used up by the opening, so a later opening of the dialog does not blank the fields
  // again.
  EXPECT_EQ(CtxGetChangeFlags(ctx()) & 0x10000000, 0u);
}

}  // namespace
}  // namespace kvdltest
