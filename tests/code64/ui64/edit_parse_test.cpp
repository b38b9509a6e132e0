// The numeric edits' decimal parser: signs, skipped characters, the decimals
// of each divisor, the decimal mark of the display language, and values
// beyond the signed 32-bit range.
#include <gtest/gtest.h>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/sheet/edit_controls.h"
#include "code64/ui64/sheet_support.h"

namespace kvdltest {
namespace {

struct ParseCase {
  const char16_t* text;
  std::int32_t divisor;
  std::int32_t want;
};

TEST(EditParseTest, DotMarkTable) {
  const ParseCase cases[] = {
      {u"12.5", 100, 1250},     {u"12.345", 100, 1234}, {u"-3", 10, -30},         {u"abc", 10, 0},
      {u"1,5", 10, 10},         {u"x7y8", 1, 7},         {u"-", 10, 0},            {u"--5", 1, -5},
      {u"5-", 1, 5},            {u"99999999999", 1, 0},  {u"", 100, 0},            {u"12.", 100, 1200},
      {u"0.0001", 10000, 1},    {u"3", 0, 3},            {u"2147483647", 1, 2147483647},
      {u"2147483648", 1, 0},    {u"214748364.8", 10, 0}, {u"-2147483647", 1, -2147483647},
      {u"21474836.47", 100, 2147483647},                 {u"4294967296", 1, 0},
      {u"210.05", 10, 2100},    {u"8.50mm", 100, 850},   {u" - 7", 1, -7},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(CtlParseDecimalMark(c.text, c.divisor, u'.'), c.want)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " / " << c.divisor;
  }
}

// The mark follows the display language: in a decimal-comma language 12,5
// is twelve and a half, 12.5 stops at the point.
class EditParseLanguageTest : public SheetTest {};

TEST_F(EditParseLanguageTest, CommaLanguage) {
  UiContext c(printer_);
  ASSERT_NE(c.ctx, nullptr);
  EXPECT_EQ(CtlParseDecimal(u"12,5", 10, c), 10 * 12);
  EXPECT_EQ(CtlParseDecimal(u"12.5", 10, c), 125);
  CtxSetItemValueId(c, item::kdmLanguageID, 3);
  EXPECT_EQ(CtlParseDecimal(u"12,5", 10, c), 125);
  EXPECT_EQ(CtlParseDecimal(u"12.5", 10, c), 120);
  EXPECT_EQ(CtlParseDecimal(u"12,5", 10, nullptr), 120) << "without a context the mark is the point";
}

}  // namespace
}  // namespace kvdltest
