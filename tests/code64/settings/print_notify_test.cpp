// The print-notification client against in-process stand-ins that answer as
// a case says, and against the package's stand-in DLL.
#include "code64/settings/context/print_notify.h"

#include <gtest/gtest.h>

#include <string>

#include "code64/settings/outside_fixture.h"

namespace {

using kvdltest::AsUser;

constexpr std::uint16_t kSupportComplete = 562, kSupportError = 563, kComplete = 530, kError = 531;

struct FakeNotify {
  std::uint32_t capabilityResult = 0;
  std::uint32_t capability = 0;
  std::uint32_t valueResult = 0;
  std::uint32_t value = 0;
  int capabilityCalls = 0;
  int valueCalls = 0;
  std::string printerName;
};
FakeNotify g_fake;

std::uint32_t FakeCapability(const char* name, std::uint32_t* flags) {
  ++g_fake.capabilityCalls;
  g_fake.printerName = name;
  *flags = g_fake.capability;
  return g_fake.capabilityResult;
}
std::uint32_t FakeValue(std::uint32_t* flags) {
  ++g_fake.valueCalls;
  *flags = g_fake.value;
  return g_fake.valueResult;
}

class PrintNotifyTest : public kvdltest::OutsideTest {
 protected:
  void SetUp() override {
    OutsideTest::SetUp();
    g_fake = FakeNotify{};
    // The four items start at 1 so that a write of 0 shows.
    for (std::uint16_t id : {kSupportComplete, kSupportError, kComplete, kError}) CtxSetItemValue(ctx(), id, 1);
  }
  void TearDown() override {
    plat::UnregisterModule(kPrintNotifyDll);
    OutsideTest::TearDown();
  }
  static void RegisterFake(bool withValueExport = true) {
    std::vector<plat::ModuleExport> exports = {
        {kPrintNotifyCapabilityExport, reinterpret_cast<void*>(&FakeCapability)}};
    if (withValueExport) exports.push_back({kPrintNotifyValueExport, reinterpret_cast<void*>(&FakeValue)});
    plat::RegisterModule(kPrintNotifyDll, exports);
  }
  void ExpectItems(std::uint64_t sc, std::uint64_t se, std::uint64_t c, std::uint64_t e) {
    EXPECT_EQ(Value(kSupportComplete), sc);
    EXPECT_EQ(Value(kSupportError), se);
    EXPECT_EQ(Value(kComplete), c);
    EXPECT_EQ(Value(kError), e);
  }
};

TEST_F(PrintNotifyTest, WithoutTheDllAvailabilityIsZeroAndChoicesStay) {
  CtxLoadPrintNotifyFlags(ctx(), 0);
  ExpectItems(0, 0, 1, 1);
}

TEST_F(PrintNotifyTest, AMissingExportCountsAsNoDll) {
  RegisterFake(/*withValueExport=*/false);
  CtxLoadPrintNotifyFlags(ctx(), 0);
  ExpectItems(0, 0, 1, 1);
  EXPECT_EQ(g_fake.capabilityCalls, 0);
}

TEST_F(PrintNotifyTest, AnswersMapToTheItems) {
  struct Case {
    const char* what;
    std::uint32_t capResult, cap, valResult, val, flags;
    std::uint64_t sc, se, c, e;
    int valueCalls;
  } cases[] = {
      {"both offered, user chose errors", 0, 3, 0, 2, 0, 1, 1, 0, 1, 1},
      {"complete only, user chose both", 0, 1, 0, 3, 0, 1, 0, 1, 1, 1},
      {"availability only skips the value call", 0, 3, 0, 0, kPrintNotifyAvailabilityOnly, 1, 1, 1, 1, 0},
      {"a failed value call keeps the choices", 0, 2, 5, 0, 0, 0, 1, 1, 1, 1},
      {"a failed capability call: unavailable, no value call", 5, 3, 0, 0, 0, 0, 0, 1, 1, 0},
  };
  RegisterFake();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (std::uint16_t id : {kSupportComplete, kSupportError, kComplete, kError}) CtxSetItemValue(ctx(), id, 1);
    g_fake = FakeNotify{k.capResult, k.cap, k.valResult, k.val, 0, 0, {}};
    CtxLoadPrintNotifyFlags(ctx(), k.flags);
    ExpectItems(k.sc, k.se, k.c, k.e);
    EXPECT_EQ(g_fake.capabilityCalls, 1);
    EXPECT_EQ(g_fake.valueCalls, k.valueCalls);
    EXPECT_EQ(g_fake.printerName, "Office");
  }
}

TEST_F(PrintNotifyTest, TheDllIsReleasedAfterTheCall) {
  RegisterFake();
  CtxLoadPrintNotifyFlags(ctx(), 0);
  EXPECT_EQ(GetModuleHandleW(kPrintNotifyDll), nullptr);
}

TEST_F(PrintNotifyTest, PackageDllReadsAvailabilityAndTheUsersChoice) {
  Install("QMPNInf.dll", plat::SystemDirectory(), kPrintNotifyDll);
  {
    AsUser admin(u"admin");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\PrintNotification", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD cap = 1;
    RegSetValueExW(key, u"Office", 0, REG_DWORD, reinterpret_cast<BYTE*>(&cap), sizeof cap);
    RegCloseKey(key);
  }
  // The user has not chosen yet: the choices stay.
  CtxLoadPrintNotifyFlags(ctx(), 0);
  ExpectItems(1, 0, 1, 1);

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\TARVO\\PrintNotification", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD choice = 2;
  RegSetValueExW(key, u"Notify", 0, REG_DWORD, reinterpret_cast<BYTE*>(&choice), sizeof choice);
  RegCloseKey(key);
  CtxLoadPrintNotifyFlags(ctx(), 0);
  ExpectItems(1, 0, 0, 1);
}

TEST_F(PrintNotifyTest, DeviceValuesAreStoredAsGiven) {
  BidiStoreItemValue(1, kComplete, 0, ctx());
  EXPECT_EQ(Value(kComplete), 0u);
  BidiStoreItemValue(1, kComplete, 1, ctx());
  EXPECT_EQ(Value(kComplete), 1u);
}

}  // namespace
