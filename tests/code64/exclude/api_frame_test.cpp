// The settings API's frame on a printer with the sample model: the level
// negotiation, enabling and disabling handles, their last error, what an
// enable leaves in the settings ini and that no printer stays open.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "platform/handles.h"
#include "platform/win32.h"
#include "support/sample_office.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace kvdltest {

class ApiFrameTest : public MachineTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AddSampleOffice(machine_));
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    ApiResetProcessState();
  }
  void TearDown() override {
    ApiResetProcessState();
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
  // The driver-directory ini of the printer.
  std::u16string DriverIni() {
    std::u16string n = u"Office";
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, nullptr));
    WCHAR path[kMaxPathChars] = {};
    ApiGetDriverIniPath(h, path, kMaxPathChars);
    ClosePrinter(h);
    return path;
  }
  void SetIniLevel(const char* level) {
    std::string text = "[KVDLAPI]\r\n";
    if (level != nullptr) text += std::string("KVDLAPIVer=") + level + "\r\n";
    machine_.WriteFile(DriverIni(), text);
  }
  std::u16string SettingsIni(KvdlApiHandle h) {
    ApiHandleRecord* r = ApiFindHandle(h);
    return r != nullptr ? CtxGetSettingsIniPath(r->context) : u"";
  }
};

TEST_F(ApiFrameTest, CheckApiVersionSetsTheLevels) {
  struct Case {
    const char* ini;  // null: no KVDLAPIVer key
    std::int32_t answer;
    std::int32_t requested;
    std::int32_t current;
  };
  const Case cases[] = {
      {nullptr, 3, 3, 3}, {"20", 16, 16, 3}, {"2", 2, 2, 2}, {"12", 12, 12, 3}, {"-5", -5, -5, -5}, {"16", 16, 16, 3},
  };
  for (const Case& c : cases) {
    ApiResetProcessState();
    SetIniLevel(c.ini);
    EXPECT_EQ(KVDLDrvCheckAPIVer("Office"), c.answer) << (c.ini ? c.ini : "none");
    EXPECT_EQ(ApiGetRequestedLevel(), c.requested) << (c.ini ? c.ini : "none");
    EXPECT_EQ(ApiGetCurrentLevel(), c.current) << (c.ini ? c.ini : "none");
  }
  // No ini at all counts as none.
  ApiResetProcessState();
  EXPECT_EQ(KVDLDrvCheckAPIVer("Nobody"), 3);
  // A printer that cannot be opened reads the ini by its bare name, in the
  // Windows folder.
  machine_.WriteFile(u"C:\\Windows\\QX36M759.ini", "[KVDLAPI]\r\nKVDLAPIVer=7\r\n");
  ApiResetProcessState();
  EXPECT_EQ(KVDLDrvCheckAPIVer("Nobody"), 7);
  EXPECT_EQ(ApiGetRequestedLevel(), 7);
  EXPECT_EQ(ApiGetCurrentLevel(), 3);
  EXPECT_EQ(KVDLDrvCheckAPIVer(nullptr), 0);
  EXPECT_EQ(KVDLDrvCheckAPIVer(""), 0);
  // A name longer than the conversion buffer is refused, not cut.
  EXPECT_EQ(KVDLDrvCheckAPIVer(std::string(300, 'O').c_str()), 0);
}

// The current level and the bitmaps are published together, and a call
// keeps the pair it found at its start while another thread publishes
// another.
TEST_F(ApiFrameTest, ACallKeepsOneLevelAndItsBitmapsThroughout) {
  constexpr std::uint32_t kLevelSixStatus = 264;  // supported from level 6 on
  ApiSetCurrentLevel(16);
  ApiBuildSupportedBitmaps(16);
  {
    ApiCallView call;
    std::thread([] {
      ApiSetCurrentLevel(3);
      ApiBuildSupportedBitmaps(3);
    }).join();
    EXPECT_EQ(ApiGetCurrentLevel(), 16);
    EXPECT_EQ(ApiIsItemSupported(ApiItemKind::Status, kLevelSixStatus), 1);
    {
      ApiCallView nested;
      EXPECT_EQ(ApiGetCurrentLevel(), 16);
    }
    EXPECT_EQ(ApiReadProcessView().bitmaps, &ApiSupportedBitmaps());
  }
  EXPECT_EQ(ApiGetCurrentLevel(), 3);
  EXPECT_EQ(ApiIsItemSupported(ApiItemKind::Status, kLevelSixStatus), 0);
}

TEST_F(ApiFrameTest, InitRaisesTheCurrentLevelUpToTheRequestedOne) {
  SetIniLevel("12");
  const KvdlApiHandle h = KVDLDrvEnable("Office");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(ApiGetCurrentLevel(), 3);
  struct Case {
    std::int32_t record;
    std::int32_t current;
  };
  for (const Case c : {Case{10, 10}, Case{40, 12}, Case{2, 2}}) {
    KvdlInitRecord r{0, c.record};
    EXPECT_EQ(KVDLDrvInit(h, &r), 1);
    EXPECT_EQ(ApiGetCurrentLevel(), c.current) << c.record;
  }
  KvdlInitRecord r{0, 10};
  EXPECT_EQ(KVDLDrvInit(0, &r), 0);
  EXPECT_EQ(KVDLDrvInit(h, nullptr), 0);
  EXPECT_EQ(KVDLDrvDisable(h), 1);
  EXPECT_EQ(KVDLDrvInit(h, &r), 0);  // a disabled handle is handle 0
}

TEST_F(ApiFrameTest, LastErrorIsKeptFromLevelNine) {
  SetIniLevel("16");
  const KvdlApiHandle h = KVDLDrvEnable("Office");
  ASSERT_NE(h, 0u);
  KvdlInitRecord r{0, 8};
  KVDLDrvInit(h, &r);
  {
    ApiLastErrorScope scope(h);
    scope.Failed();
  }
  EXPECT_EQ(KVDLDrvGetLastError(h), -1);
  r.level = 9;
  KVDLDrvInit(h, &r);
  EXPECT_EQ(KVDLDrvGetLastError(h), 0);
  {
    ApiLastErrorScope scope(h);
    scope.Failed();
  }
  EXPECT_EQ(KVDLDrvGetLastError(h), 100);
  { ApiLastErrorScope scope(h); }  // a success leaves the failure's code
  EXPECT_EQ(KVDLDrvGetLastError(h), 100);
  EXPECT_EQ(SetApiLastError(h, 7), 1);
  EXPECT_EQ(KVDLDrvGetLastError(h), 7);
  EXPECT_EQ(KVDLDrvGetLastError(0), -1);
  EXPECT_EQ(SetApiLastError(0, 7), 0);
  // The device query reports through the library's seam to the owner.
  ApiStoreContextLastError(ApiFindHandle(h)->context, 201);
  EXPECT_EQ(KVDLDrvGetLastError(h), 201);
  KVDLDrvDisable(h);
  EXPECT_EQ(KVDLDrvGetLastError(h), -1);
}

TEST_F(ApiFrameTest, EnableLeavesNoPrinterOpenAndPreparesTheSettingsIni) {
  // The library's process-wide mutex is made by the first context and kept
  // until the detach; count from after it.
  ASSERT_EQ(KVDLDrvDisable(KVDLDrvEnable("Office")), 1);
  const std::size_t openBefore = plat::OpenHandleCount();
  const KvdlApiHandle h = KVDLDrvEnable("Office");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(plat::OpenHandleCount(), openBefore) << "the handle keeps no printer open";
  ApiHandleRecord* r = ApiFindHandle(h);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ApiHandleOfContext(r->context), h);
  ASSERT_NE(r->context->work->apiState, nullptr);
  EXPECT_EQ(std::u16string(r->context->work->printerName), u"Office");
  const std::u16string ini = SettingsIni(h);
  WCHAR value[300] = {};
  IniGetString(u"Office", u"QualityList0", u"", value, 300, ini.c_str());
  const std::u16string q0 = value;
  IniGetString(u"Office", u"QualityList128", u"", value, 300, ini.c_str());
  if (!q0.empty() && q0.rfind(u'.') != std::u16string::npos && q0.rfind(u'.') > 0) {
    std::u16string want = q0;
    want[want.rfind(u'.') - 1] = u'y';
    EXPECT_EQ(std::u16string(value), want);
  }
  // A second handle on the same printer, and a stale one.
  const KvdlApiHandle h2 = KVDLDrvEnable("Office");
  ASSERT_NE(h2, 0u);
  EXPECT_NE(h2, h);
  EXPECT_EQ(KVDLDrvDisable(h), 1);
  EXPECT_EQ(KVDLDrvDisable(h), 1);
  EXPECT_EQ(ApiFindHandle(h), nullptr);
  EXPECT_NE(ApiFindHandle(h2), nullptr);
  EXPECT_EQ(KVDLDrvDisable(h2), 1);
  EXPECT_EQ(KVDLDrvDisable(0), 1);
  EXPECT_EQ(ApiLiveHandleCount(), 0);
  EXPECT_EQ(plat::OpenHandleCount(), openBefore);
}

// Watermark 256 is written only while the settings ini has none: a value
// put there stays through the next enable.
TEST_F(ApiFrameTest, EnableWritesTheWorkingWatermarkOnlyWhenThereIsNone) {
  KvdlApiHandle h = KVDLDrvEnable("Office");
  ASSERT_NE(h, 0u);
  SettingsContext* ctx = ApiFindHandle(h)->context;
  const std::u16string ini = CtxGetSettingsIniPath(ctx);
  WCHAR section[64] = {};
  PrsFormatStampSection(section, 256, ctx);
  const std::u16string kindKey = CtxGetItemName(ctx, item::kdmWmKind);
  KVDLDrvDisable(h);
  // The settings folder exists from here on.
  machine_.WriteFile(ini, "");
  h = KVDLDrvEnable("Office");
  ASSERT_NE(h, 0u);
  KVDLDrvDisable(h);
  WCHAR value[64] = {};
  IniGetString(section, kindKey.c_str(), u"", value, 64, ini.c_str());
  EXPECT_NE(std::u16string(value), u"") << "watermark 256 written";
  ASSERT_TRUE(IniWriteString(section, kindKey.c_str(), u"2", ini.c_str()));
  h = KVDLDrvEnable("Office");
  ASSERT_NE(h, 0u);
  KVDLDrvDisable(h);
  IniGetString(section, kindKey.c_str(), u"", value, 64, ini.c_str());
  EXPECT_EQ(std::u16string(value), u"2");
}

TEST_F(ApiFrameTest, EnableOfAPrinterThatCannotBeOpenedLeavesNothing) {
  const std::size_t openBefore = plat::OpenHandleCount();
  EXPECT_EQ(KVDLDrvEnable("Nobody"), 0u);
  EXPECT_EQ(KVDLDrvEnable(nullptr), 0u);
  EXPECT_EQ(KVDLDrvEnable(""), 0u);
  EXPECT_EQ(KVDLDrvEnable(std::string(300, 'O').c_str()), 0u);
  EXPECT_EQ(ApiLiveHandleCount(), 0);
  EXPECT_EQ(plat::OpenHandleCount(), openBefore);
}

}  // namespace kvdltest
