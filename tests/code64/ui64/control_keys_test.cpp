// Key filters of the edit controls on a printer of the sample model.
#include "code64/ui64/sheet/control_keys.h"

#include <gtest/gtest.h>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/sample_ui_fixture.h"

namespace kvdltest {
namespace {

using ControlKeysTest = SampleUiTest;

// The decimal mark follows the display language: "," in languages 2 to 15,
// "." in the others; digits and backspace always pass, nothing else does.
TEST_F(ControlKeysTest, NumericKeyFollowsTheDecimalMark) {
  Context c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  struct Case {
    std::uint64_t language;
    bool comma;
  };
  for (const Case& k : {Case{1, false}, Case{2, true}, Case{9, true}, Case{15, true}, Case{16, false},
                        Case{0, false}}) {
    CtxSetItemValue(c, item::kdmLanguageID, k.language);
    SCOPED_TRACE(testing::Message() << "language " << k.language);
    EXPECT_EQ(CtlIsNumericKey(c, u','), k.comma ? 1 : 0);
    EXPECT_EQ(CtlIsNumericKey(c, u'.'), k.comma ? 0 : 1);
    for (WCHAR digit = u'0'; digit <= u'9'; ++digit) EXPECT_EQ(CtlIsNumericKey(c, digit), 1);
    EXPECT_EQ(CtlIsNumericKey(c, 8), 1);
    for (WCHAR other : {u'a', u'-', u'+', u' ', u'/', u':', u'\t', u'\r', static_cast<WCHAR>(0xFF10)}) {
      EXPECT_EQ(CtlIsNumericKey(c, other), 0) << static_cast<int>(other);
    }
  }
}

}  // namespace
}  // namespace kvdltest
