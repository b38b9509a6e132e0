// The shared steps of the set handlers on a printer of the sample model: a
// plan writes nothing unless every value passed, then writes the values,
// the dmFields bits and the stored-at-once settings; the adjusted colour
// setting; the bounded record text; the handlers plugged into rows by id.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "api_printer_fixture.h"
#include "code64/exclude/api_choices.h"
#include "code64/exclude/api_set_kit.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/win32.h"

namespace kvdltest {
namespace {

class ApiSetKitTest : public ApiPrinterTest {
 protected:
  void Reopen() { ASSERT_EQ(ApiReopenPrinter(ApiFindHandle(handle_), &printer_, nullptr), 1); }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    ApiPrinterTest::TearDown();
  }
  std::u16string IniValue(const WCHAR* key) {
    WCHAR buf[64] = {};
    IniGetString(u"Office", key, u"<none>", buf, 64, CtxGetSettingsIniPath(ctx_));
    return buf;
  }
  DWORD DmFields() const { return reinterpret_cast<const DEVMODEW*>(ctx_->block)->dmFields; }
  HANDLE printer_ = nullptr;
};

TEST_F(ApiSetKitTest, AFailedTestWritesNothing) {
  Open("Office");
  CtxSetItemValue(ctx_, item::dmCopies, 1);
  CtxSetItemValue(ctx_, item::kdmBrightness, 50);
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx_->block);
  dm->dmFields &= ~static_cast<DWORD>(DM_COPIES);
  // The first value passes, the second (copies above the range) does not:
  // neither is written, no bit is set, and later steps are refused too.
  ApiSetPlan plan(ctx_);
  EXPECT_TRUE(plan.Test(138, 70));
  EXPECT_FALSE(plan.Test(12, 100000));
  EXPECT_FALSE(plan.PutDmFields(DM_COPIES));
  EXPECT_FALSE(plan.Test(12, 2));
  EXPECT_FALSE(plan.ok());
  EXPECT_EQ(plan.Commit(), -1);
  EXPECT_EQ(CtxGetItemValue(ctx_, item::kdmBrightness), 50u);
  EXPECT_EQ(CtxGetItemValue(ctx_, item::dmCopies), 1u);
  EXPECT_EQ(DmFields() & DM_COPIES, 0u);
}

TEST_F(ApiSetKitTest, ValueTestAnswers) {
  Open("Office");
  struct Case {
    std::uint16_t setting;
    std::uint32_t value;
    bool ok;
  };
  const Case cases[] = {
      {12, 1, true},   {12, 999, true},  {12, 1000, false},  // in and out of the model's range
      {138, 0, true},  {138, 101, false},
      {9999, 1, false},  // no such setting
  };
  for (const Case& c : cases) EXPECT_EQ(ApiSetValueOk(ctx_, c.setting, c.value), c.ok) << c.setting << "=" << c.value;
}

TEST_F(ApiSetKitTest, CommitWritesValuesThenBitsThenStoredPlaces) {
  Open("Office");
  Reopen();
  machine_.WriteFile(CtxGetSettingsIniPath(ctx_), "");
  auto* dm = reinterpret_cast<DEVMODEW*>(ctx_->block);
  dm->dmFields &= ~static_cast<DWORD>(DM_COPIES);
  CtxSetItemValue(ctx_, item::kdmActionProof, 0);
  ApiSetPlan plan(ctx_);
  // The stored write is queued first yet stores the value written after it.
  EXPECT_TRUE(plan.PutStored(212, ApiStoredKind::ActionWord));
  EXPECT_TRUE(plan.Test(12, 3));
  EXPECT_TRUE(plan.PutDmFields(DM_COPIES));
  EXPECT_TRUE(plan.Put(212, 1));
  EXPECT_EQ(IniValue(u"kdmAction"), u"<none>");
  EXPECT_EQ(plan.Commit(), 1);
  EXPECT_EQ(CtxGetItemValue(ctx_, item::dmCopies), 3u);
  EXPECT_NE(DmFields() & DM_COPIES, 0u);
  const std::u16string word = IniValue(u"kdmAction");
  EXPECT_NE(word, u"<none>");
  EXPECT_NE(word, u"0");
}

TEST_F(ApiSetKitTest, AdjustedSettingIsTestedOnItsBase) {
  Open("Office");
  const std::uint16_t image = ApiObjectItem(ctx_, item::kdmBrightness, static_cast<int>(ApiColourObject::Image));
  ASSERT_NE(image, 138);
  CtxSetItemValue(ctx_, item::kdmBrightness, 50);
  CtxSetItemValue(ctx_, image, 50);
  CtxSetItemValue(ctx_, item::kdmAdjustMode, 1);
  CtxSetItemValue(ctx_, item::kdmAdjustObject, 2);
  ApiSetPlan refused(ctx_);
  EXPECT_FALSE(refused.TestAdjusted(138, 101));
  ApiSetPlan plan(ctx_);
  EXPECT_TRUE(plan.TestAdjusted(138, 80));
  EXPECT_EQ(plan.Commit(), 1);
  EXPECT_EQ(CtxGetItemValue(ctx_, image), 80u);
  EXPECT_EQ(CtxGetItemValue(ctx_, item::kdmBrightness), 50u);
  // Without the adjust mode the base setting itself is written.
  CtxSetItemValue(ctx_, item::kdmAdjustMode, 0);
  ApiSetPlan direct(ctx_);
  EXPECT_TRUE(direct.TestAdjusted(138, 20));
  EXPECT_EQ(direct.Commit(), 1);
  EXPECT_EQ(CtxGetItemValue(ctx_, item::kdmBrightness), 20u);
  EXPECT_EQ(CtxGetItemValue(ctx_, image), 80u);
}

TEST_F(ApiSetKitTest, TextWritesAndRefusals) {
  Open("Office");
  SettingsItem* item = CtxFindItem(ctx_, item::kdmUserID);
  ASSERT_NE(item, nullptr);
  ApiSetPlan plan(ctx_);
  EXPECT_TRUE(plan.PutText(202, "Abc123"));
  EXPECT_EQ(plan.Commit(), 1);
  WCHAR text[32] = {};
  ASSERT_NE(CtxGetItemText(ctx_, item, text, 32), nullptr);
  EXPECT_EQ(std::u16string(text), u"Abc123");
  // A control byte refuses the text and the plan.
  ApiSetPlan bad(ctx_);
  EXPECT_FALSE(bad.PutText(202, "Ab\x1b" "c"));
  EXPECT_EQ(bad.Commit(), -1);
  ASSERT_NE(CtxGetItemText(ctx_, item, text, 32), nullptr);
  EXPECT_EQ(std::u16string(text), u"Abc123");
}

TEST(ApiSetKit, RecordTextIsBoundedAndStorable) {
  struct Case {
    const char* what;
    std::array<char, 12> record;
    const char* text;  // null: refused
  };
  const Case cases[] = {
      {"ends inside", {'x', 'x', 'x', 'x', 'A', 'b', 0}, "Ab"},
      {"empty", {'x', 'x', 'x', 'x', 0}, ""},
      {"fills the field", {'x', 'x', 'x', 'x', 'A', 'B', 'C', 'D', 0}, nullptr},
      {"control byte", {'x', 'x', 'x', 'x', 'A', '\t', 0}, nullptr},
      {"delete byte", {'x', 'x', 'x', 'x', 0x7F, 0}, nullptr},
  };
  for (const Case& c : cases) {
    // A field of four bytes at offset 4: the byte at 8 is the next field's.
    const char* got = ApiSetRecordText(c.record.data(), 4, 4);
    if (c.text == nullptr) {
      EXPECT_EQ(got, nullptr) << c.what;
    } else {
      ASSERT_NE(got, nullptr) << c.what;
      EXPECT_STREQ(got, c.text) << c.what;
    }
  }
}

std::int32_t SetA(SettingsContext*, std::uint32_t, void*, void*, std::int32_t) { return 1; }
std::int32_t SetB(SettingsContext*, std::uint32_t, void*, void*, std::int32_t) { return 2; }

TEST(ApiSetKit, HandlersArePluggedByIdAndTheFirstStays) {
  constexpr std::array<StatusItemRow, 3> rows = {{{2, 1, 1, 13, nullptr, nullptr, nullptr, {}},
                                                  {9, 1, 1, 12, SetB, nullptr, nullptr, {}},
                                                  {257, 1, 1, 129, nullptr, nullptr, nullptr, {}}}};
  constexpr StatusSetRow first[] = {{257, SetA}, {9, SetA}};
  constexpr StatusSetRow second[] = {{257, SetB}, {2, SetB}};
  constexpr auto plugged = ApiWithSetHandlers(rows, first, second);
  static_assert(plugged[0].set == SetB);
  static_assert(plugged[1].set == SetB);  // a row's own handler stays
  static_assert(plugged[2].set == SetA);  // the first list to name an id wins
  EXPECT_EQ(plugged[2].mainSetting, 129u);
}

}  // namespace
}  // namespace kvdltest
