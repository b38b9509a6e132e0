// The job-owner session of the UI DLL against the package's job-control
// library: values written through an open session reach the library, values
// the library holds come back into the items, and closing releases it.
#include "code64/ui64/pages/job_owner_session.h"

#include <gtest/gtest.h>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/outside_fixture.h"

namespace kvdltest {
namespace {

class JobOwnerSessionTest : public OutsideTest {
 protected:
  void SetUp() override {
    OutsideTest::SetUp();
    Install("QXOJC64.DLL", DriverDir(), kJobControlDll);
  }
  void TearDown() override {
    CtxSeams() = saved_;
    OutsideTest::TearDown();
  }
  SettingsSeams saved_ = CtxSeams();
};

TEST_F(JobOwnerSessionTest, TransfersRunThroughOneOpenSession) {
  SetText(item::kdmOwnerName, u"Carol");
  SetText(item::kdmUserCode, u"4711");
  JobOwnerOpenSession(ctx());
  ASSERT_NE(ctx()->work->jobControl.module, nullptr);
  JobOwnerWriteAttributes(ctx(), 0x2);  // the owner name only
  JobOwnerCloseSession(ctx());
  EXPECT_EQ(ctx()->work->jobControl.module, nullptr);
  EXPECT_EQ(GetModuleHandleW(kJobControlDll), nullptr);

  // Another context of the same user reads what the session wrote.
  ItemContext other;
  other.get()->printer = printer_;
  SettingsContext* o = other.get();
  auto text = [&](std::uint16_t id) {
    WCHAR buf[64] = {};
    CtxGetItemText(o, other.item(id), buf, 64);
    return std::u16string(buf);
  };
  JobOwnerOpenSession(o);
  JobOwnerReadAttributes(o, 0x3);
  JobOwnerCloseSession(o);
  EXPECT_EQ(text(item::kdmOwnerName), u"Carol");
  EXPECT_EQ(text(item::kdmUserCode), u"");  // never written

  // Without an open session a transfer moves nothing.
  SetText(item::kdmOwnerName, u"Dave");
  JobOwnerWriteAttributes(ctx(), 0x2);
  JobOwnerOpenSession(o);
  JobOwnerReadAttributes(o, 0x2);
  JobOwnerCloseSession(o);
  EXPECT_EQ(text(item::kdmOwnerName), u"Carol");
}

TEST_F(JobOwnerSessionTest, TheSettingsLibraryReachesThemThroughItsSeams) {
  JobOwnerInstallSeams();
  SetText(item::kdmOwnerName, u"Erin");
  CtxSeams().jobOwnerOpenSession(ctx());
  CtxSeams().jobOwnerWriteAttributes(ctx(), 0x2);
  CtxSeams().jobOwnerCloseSession(ctx());
  ItemContext other;
  other.get()->printer = printer_;
  CtxSeams().jobOwnerOpenSession(other.get());
  CtxSeams().jobOwnerReadAttributes(other.get(), 0x2);
  CtxSeams().jobOwnerCloseSession(other.get());
  WCHAR buf[64] = {};
  CtxGetItemText(other.get(), other.item(item::kdmOwnerName), buf, 64);
  EXPECT_EQ(std::u16string(buf), u"Erin");
}

}  // namespace
}  // namespace kvdltest
