// The administrator's lock data of a sample printer as the UI DLL writes
// it: the locked values, the lock-default copy at installation, and a
// connection's take-over of the server's locks.
#include "code64/ui64/entry/lock_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/sample_ui_fixture.h"
#include "platform/gdi/fault_plan.h"

namespace kvdltest {
namespace {

// Calls the lock functions directly on a sample printer and reads back the printer data they
// wrote. Write faults and event codes are captured here, so failures and the order of events can
// be checked.
class LockValuesTest : public SampleUiTest {
 protected:
  void TearDown() override {
    // Disarmed before the base class cleans up, so a fault left over from a test cannot hit the
    // cleanup's own writes or the next test.
    plat::DisarmFault(plat::FaultPoint::SetPrinterData);
    SampleUiTest::TearDown();
  }
  // Static because Record is installed as a plain function and has no fixture object to store
  // into. The list outlives a single case, so it has to be cleared before use.
  static std::vector<std::uint32_t>& Events() {
    static std::vector<std::uint32_t> events;
    return events;
  }
  static void Record(SettingsContext*, std::uint32_t code, void*) { Events().push_back(code); }
};

TEST_F(LockValuesTest, EveryDueValueIsWrittenAndAFailedOneAnswersZero) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> locks;
    // Counts the writes from 1. In the third case tray is written first and media second, so 2
    // makes the media write fail. Colour comes after it and must still be written, while the
    // answer drops to 0.
    std::uint64_t failWrite;  // 0: none
    std::vector<const char16_t*> written;
    int answer;
  } cases[] = {
      {"colour only", {item::kdmLock001InfoBitColor}, 0, {u"LockColorData"}, 1},
      {"tray, media, colour",
       {item::kdmLock000InfoBitTray, item::kdmLock000InfoBitMedia, item::kdmLock001InfoBitColor},
       0,
       {u"LockTrayData", u"LockMediaData", u"LockColorData"},
       1},
      {"the media write failing",
       {item::kdmLock000InfoBitTray, item::kdmLock000InfoBitMedia, item::kdmLock001InfoBitColor},
       2,
       {u"LockTrayData", u"LockColorData"},
       0},
  };
  const char16_t* all[] = {u"LockTrayData", u"LockMediaData", u"LockPrnMethodData", u"LockColorData",
                           u"LockNUPPOSTKindData", u"LockNUPTypeData", u"LockDuplexTypeData"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes values left by the case before, which would otherwise look as if this case had
    // written them.
    for (const char16_t* v : all) Delete(v);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    for (std::uint16_t lock : c.locks) CtxSetItemValue(ctx, lock, 1);
    CtxSetItemValue(ctx, item::dmDefaultSource, 7);
    CtxSetItemValue(ctx, item::dmColor, 2);
    {
      // The fault holds for this block alone and is gone before the results are read.
      plat::ScopedFault fault(plat::FaultPoint::SetPrinterData, plat::FaultRule{c.failWrite});
      EXPECT_EQ(UiWriteLockValues(printer_, ctx), c.answer);
    }
    for (const char16_t* v : all) {
      // Compared as strings, since equal literals in the two lists need not share an address.
      bool due = std::find_if(c.written.begin(), c.written.end(),
                              [&](const char16_t* w) { return std::u16string(w) == v; }) != c.written.end();
      EXPECT_EQ(Has(v), due) << plat::ToUtf8(v);
    }
    if (Has(u"LockTrayData")) {
      EXPECT_EQ(Number(u"LockTrayData"), 7u);
    }
    // Colour is due in all three cases, so this needs no check for presence. The value 2 is stored
    // as four bytes, lowest first.
    EXPECT_EQ(Data(u"LockColorData"), (std::vector<BYTE>{2, 0, 0, 0}));
  }
}

TEST_F(LockValuesTest, LockDefaultCopyAtInstallationHoldsNoSecret) {
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const std::u16string secret = u"4711";
  CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmJOBPassword), secret.c_str());
  // Not due: locks off, the default not locked, or a connection.
  EXPECT_EQ(InstWriteLockDefault(printer_, ctx, 0), 0);
  CtxSetItemValue(ctx, item::kdmLockInfoLockInfo, 1);
  EXPECT_EQ(InstWriteLockDefault(printer_, ctx, 1), 0);
  CtxSetItemValue(ctx, item::kdmLock000InfoBitDefault, 1);
  EXPECT_EQ(InstWriteLockDefault(printer_, ctx, 2), 0);
  EXPECT_FALSE(Has(u"LockDefaultData"));
  CtxSetItemValue(ctx, item::dmDefaultSource, 7);
  EXPECT_EQ(InstWriteLockDefault(printer_, ctx, 0), 1);
  std::vector<BYTE> stored = Data(u"LockDefaultData");
  ASSERT_EQ(stored.size(), std::size_t{kSettingsBlockSize});
  const auto* text = reinterpret_cast<const BYTE*>(secret.data());
  // Looks for the password's raw UTF-16 bytes, two per character, anywhere in the stored block.
  EXPECT_EQ(std::search(stored.begin(), stored.end(), text, text + secret.size() * 2), stored.end());
  // The working copy in the context has to match the live block over its first 1236 bytes, so a
  // change to that copy in this range would show here.
  EXPECT_EQ(std::memcmp(ctx->work->lockDefault, ctx->block, 1236), 0);
}

TEST_F(LockValuesTest, ConnectionTakesTheServersLocks) {
  CtxSeams().ucfSendEvent = Record;
  struct Case {
    const char* name;
    bool serverHasByte;
  } cases[] = {{"no lock byte on the server", false}, {"a locked duplex type", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Delete(u"kdmLock000InfoBit");
    if (c.serverHasByte) {
      // 0x20 is the bit that the checks below read back as the duplex lock.
      BYTE duplex = 0x20;
      SetData(u"kdmLock000InfoBit", &duplex, 1);
      std::uint32_t type = 2;
      SetData(u"LockDuplexTypeData", &type, sizeof type);
    }
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    const std::uint64_t before = CtxGetItemValue(ctx, item::kdmLock000InfoBitDuplex);
    // Not due for a local printer, another kind or a user upgrade.
    Events().clear();
    EXPECT_EQ(InstTakeServerLocks(printer_, ctx, 2, 0), 0);
    // From here on the printer counts as a connection, so the next two refusals come from the
    // arguments: first the kind 0, then the upgrade flag 1.
    ctx->work->serverKind = 1;
    EXPECT_EQ(InstTakeServerLocks(printer_, ctx, 0, 0), 0);
    EXPECT_EQ(InstTakeServerLocks(printer_, ctx, 2, 1), 0);
    EXPECT_TRUE(Events().empty());
    // Deleted a second time because the context has been opened since, and the take-over has to
    // start without the byte.
    if (!c.serverHasByte) Delete(u"kdmLock000InfoBit");
    // Set to 0 so that a 1 found afterwards must come from the take-over.
    CtxSetItemValue(ctx, item::kdmFuncSelectDuplex, 0);
    EXPECT_EQ(InstTakeServerLocks(printer_, ctx, 2, 0), 1);
    // The order counts as well: 60 has to be sent before 59, and the refused calls above must have
    // sent nothing.
    EXPECT_EQ(Events(), (std::vector<std::uint32_t>{60, 59}));
    ASSERT_TRUE(Has(u"kdmLock000InfoBit"));
    if (c.serverHasByte) {
      EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLock000InfoBitDuplex), 1u);
      EXPECT_EQ(CtxGetItemValue(ctx, item::kdmFuncSelectDuplex), 1u);
      EXPECT_EQ(CtxGetItemValue(ctx, item::kdmDuplexType), 2u);
    } else {
      // Without a byte on the server the connection keeps its own duplex lock and writes the byte
      // itself. Bit 0x20 in it must match the value read before the take-over.
      EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLock000InfoBitDuplex), before);
      EXPECT_EQ(Data(u"kdmLock000InfoBit").at(0) & 0x20, before != 0 ? 0x20 : 0);
      EXPECT_EQ(CtxGetItemValue(ctx, item::kdmFuncSelectDuplex), 0u);
    }
  }
}

}  // namespace
}  // namespace kvdltest
