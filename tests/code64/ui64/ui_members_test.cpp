// The UI DLL's members of the settings library: private flag bytes,
// authentication fields, printer names into caller buffers and the
// custom-size tray lookup.
#include "code64/ui64/entry/ui_members.h"

#include <gtest/gtest.h>

#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/ui_fixture.h"

namespace kvdltest {
namespace {

using UiMembersTest = UiPrinterTest;

// Each byte starts at 7, a value no case expects, so a setter that writes nothing fails the check
// whether its target is 1 or 0.
TEST_F(UiMembersTest, PrivateFlagBytes) {
  struct Case {
    void (*set)(SettingsContext*);
    int (*get)(SettingsContext*);  // null: no getter
    DmFlagByte byte;
    BYTE value;
  } cases[] = {
      {CtxSetPrintLogOn, CtxGetPrintLog, DmFlagByte::PrintLog, 1},
      {CtxSetNoPermissionOn, CtxGetNoPermission, DmFlagByte::NoPermission, 1},
      {CtxSetUserCodeGetOn, CtxGetUserCodeGet, DmFlagByte::UserCodeGet, 1},
      {CtxSetPropertyTypeOn, nullptr, DmFlagByte::PropertyType, 1},
      {CtxSetUserCodeDllOn, nullptr, DmFlagByte::UserCodeDLL, 1},
      {CtxSetCallSrcOff, nullptr, DmFlagByte::CallSrc, 0},
      {CtxSetBatchInstOff, nullptr, DmFlagByte::BatchInst, 0},
  };
  for (const Case& c : cases) {
    // A DmFlagByte enumerator serves as a byte offset into the settings block, so adding it to the
    // block pointer gives the flag's address.
    BYTE* b = ctx()->block + static_cast<std::uint32_t>(c.byte);
    *b = 7;
    c.set(ctx());
    EXPECT_EQ(*b, c.value) << static_cast<std::uint32_t>(c.byte);
    if (c.get != nullptr) {
      EXPECT_EQ(c.get(ctx()), c.value);
    }
  }
  // These two getters are fed by writing the block directly. The values differ, 1 and 2, so a
  // getter that read the other one's byte would be caught.
  ctx()->block[static_cast<std::uint32_t>(DmFlagByte::BiDirect)] = 1;
  ctx()->block[static_cast<std::uint32_t>(DmFlagByte::PresentUIMode)] = 2;
  EXPECT_EQ(CtxGetBiDirect(ctx()), 1);
  EXPECT_EQ(CtxGetPresentUIMode(ctx()), 2);

  auto* dm = reinterpret_cast<DEVMODEW*>(ctx()->block);
  // dmColor is a signed short, and the getter has to keep the sign: widened as unsigned, -2 would
  // come back as 65534.
  dm->dmColor = static_cast<short>(-2);
  EXPECT_EQ(DmGetColor(dm), -2);
  EXPECT_EQ(DmGetPrivatePart(dm), ctx()->block + 220);
}

// In the mask, 1 stands for the user, 2 for the password and 4 for the key. The answer holds the
// wanted bits whose field has text: wanted 3 with only a password gives 2. With authentication off
// it is 0 whatever the fields hold.
TEST_F(UiMembersTest, AuthenticationFieldsMask) {
  struct Case {
    int mode, secure;
    const char16_t *user, *password, *key;
    std::uint16_t wanted, mask;
  } cases[] = {
      {0, 1, u"carol", u"pw", u"k", 3, 0},  // authentication off
      {1, 0, u"carol", u"", u"", 3, 1},
      {1, 0, u"", u"pw", u"", 3, 2},
      {1, 0, u"carol", u"pw", u"k", 7, 3},  // the key counts in secure mode only
      {1, 1, u"carol", u"pw", u"k", 7, 7},
      {1, 1, u"carol", u"pw", u"k", 4, 4},
      {1, 1, u"carol", u"pw", u"", 4, 0},
  };
  // All cases share one context, so every round writes both modes and all three texts; an empty
  // text clears what the round before left there.
  for (const Case& c : cases) {
    CtxSetItemValue(ctx(), item::kdmPrnFuncAuthenticationMode, c.mode);
    CtxSetItemValue(ctx(), item::kdmPrnFuncAuthenticationSecureMode, c.secure);
    CtxSetItemText(ctx(), ctx_.item(1112), c.user);
    CtxSetItemText(ctx(), ctx_.item(1113), c.password);
    CtxSetItemText(ctx(), ctx_.item(1114), c.key);
    EXPECT_EQ(UiGetAuthFieldsMask(ctx(), c.wanted), c.mask) << c.mode << c.secure << " wanted " << c.wanted;
  }
}

// The size counts characters with the terminating null, so the six letters of "Office" need 7; at
// 6 the call answers 0.
TEST_F(UiMembersTest, PrinterNameCopiedOnlyWhenShorterThanTheBuffer) {
  struct Case {
    int size;
    bool copied;
  } cases[] = {{6, false}, {7, true}, {1, false}};  // "Office" has 6 characters
  for (const Case& c : cases) {
    WCHAR buf[16];
    // The filler has no null in it, which is why the refused case compares all 16 characters by
    // length: not even a terminator may be written.
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(UiGetPrinterName(printer_, buf, c.size), c.copied ? 1 : 0) << c.size;
    if (c.copied) {
      EXPECT_EQ(std::u16string(buf), u"Office");
    } else {
      EXPECT_EQ(std::u16string(buf, 16), std::u16string(16, u'#')) << c.size;
    }
  }
  WCHAR driver[64] = {};
  EXPECT_EQ(UiGetPrinterDriverName(printer_, driver, 64), 1);
  EXPECT_EQ(std::u16string(driver), kDriver);
}

TEST_F(UiMembersTest, DriverDirectoryPaths) {
  WCHAR dir[260] = {};
  ASSERT_EQ(UiGetDriverDirectory(printer_, dir, 260), dir);
  std::u16string d(dir);
  ASSERT_FALSE(d.empty());
  // The directory ends in a backslash, so a file name is appended to it with no separator, as the
  // two paths below expect.
  EXPECT_EQ(d.back(), u'\\');
  EXPECT_EQ(UiGetDriverDirectory(printer_, nullptr, 260), nullptr);
  WCHAR file[260] = {};
  EXPECT_EQ(UiMakeDriverFilePath(printer_, file, u"QXINST.INI"), 1);
  EXPECT_EQ(std::u16string(file), d + u"QXINST.INI");
  EXPECT_EQ(std::u16string(UiGetInstallerIniPath(ctx())), d + CtxGetConstText(nullptr, DrvConstInstallerIniName));
  // Too small a buffer gives an empty text, never a cut path.
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  UiGetDriverDirectory(printer_, small, 4);
  EXPECT_EQ(small[0], 0);
}

// The copy of the block taken first shows that the lookup only reads: both calls answer 0 and
// leave every byte as it was.
TEST_F(UiMembersTest, FreeSizeTrayOfAPaperThatIsNoCustomSize) {
  std::vector<BYTE> before(ctx()->block, ctx()->block + kSettingsBlockSize);
  EXPECT_EQ(UiGetFreeSizeTray(ctx(), 9, 0), 0);
  EXPECT_EQ(UiGetFreeSizeTray(ctx(), 9, 1), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), ctx()->block));
}

TEST_F(UiMembersTest, ConstantAnswers) {
  EXPECT_EQ(UiUseAltTraySuffix(), 0);
  for (int i = 0; i <= 9; ++i) EXPECT_EQ(UiIsSlotFlagOn(i), i == 1 ? 1 : 0) << i;
  EXPECT_EQ(UiDialogMarksChanged(1020), 0);
  EXPECT_EQ(UiDialogMarksChanged(1025), 0);
  EXPECT_EQ(UiDialogMarksChanged(1021), 1);
  // Only bits 0 to 7 can be tested: 0x80 has bit 7 set and gives 1, while 0x100 has bit 8 set and
  // still gives 0.
  EXPECT_EQ(UiTestBit(0x80, 7), 1);
  EXPECT_EQ(UiTestBit(0x100, 8), 0);
  EXPECT_EQ(UiIsExplorerProcess(), 0);
}

}  // namespace
}  // namespace kvdltest
