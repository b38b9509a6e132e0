// Driver information, the routing of DocumentPropertiesW (to
// DrvDocumentPropertySheets without a sheet), DeviceCapabilitiesW and
// printer events to the printer's configuration DLL, and the identity switches of RevertToPrinterSelf /
// ImpersonatePrinterClient.
#include <cstring>

#include "platform/spooler/driver_upgrade.h"
#include "spooler_fixture.h"

namespace {

using kvdltest::AsUser;
using kvdltest::SpoolerTest;

// What the stand-in configuration DLL saw.
struct Seen {
  int calls = 0;
  bool withInfo = false;
  WORD headerSize = 0;
  HANDLE printer = nullptr;
  std::u16string device;
  DEVMODEW* out = nullptr;
  DEVMODEW* in = nullptr;
  DWORD cbOut = 0;
  DWORD mode = 0;
  WORD cap = 0;
  std::vector<std::pair<std::u16string, INT>> events;
  // Each event overwrites this, so it tells only whether the printer named by the latest event
  // could be opened from inside that event.
  bool openedDuringEvent = false;
  // This switch and the next are set by a test after SetUp, which resets them, and before the call
  // that raises the event.
  bool failInitialize = false;
  bool leaveAsSpooler = false;
};
// The exports are called as plain functions with no context argument of ours, so what they see
// travels to the tests through this global. ConfigDllTest::SetUp clears it for each test.
Seen g_seen;

// The road without a sheet: the size when fMode is 0 or there is no
// output, else done.
LONG FakeDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
  ++g_seen.calls;
  g_seen.withInfo = info != nullptr;
  g_seen.headerSize = header->cbSize;
  g_seen.printer = header->hPrinter;
  g_seen.device = header->pszPrinterName ? header->pszPrinterName : u"";
  g_seen.out = header->pdmOut;
  g_seen.in = header->pdmIn;
  // Taken before the size answer below overwrites the header's cbOut, so it shows what the spooler
  // passed in.
  g_seen.cbOut = header->cbOut;
  g_seen.mode = header->fMode;
  // The size goes out both ways, in cbOut and as the return value. The spooler's second call is
  // then expected to carry the same 1236 in cbOut.
  if (header->fMode == 0 || !header->pdmOut) {
    header->cbOut = 1236;
    return 1236;
  }
  // Equals IDOK, which the tests expect DocumentPropertiesW to hand back unchanged.
  return 1;
}

DWORD FakeDeviceCapabilities(HANDLE h, LPWSTR device, WORD cap, PVOID, DEVMODEW*) {
  g_seen.printer = h;
  g_seen.device = device ? device : u"";
  g_seen.cap = cap;
  // All bits set reads as -1 in a signed 32-bit result, the answer the test expects for capability
  // 99.
  return cap == 18 ? 3 : 0xFFFFFFFFu;
}

BOOL FakePrinterEvent(LPWSTR name, INT event, DWORD, LPARAM) {
  // Recorded before anything can fail, so a refused event is in the list too.
  g_seen.events.emplace_back(name, event);
  HANDLE h = nullptr;
  // Calls back into the spooler while it is still delivering the event. During
  // PRINTER_EVENT_INITIALIZE this works only if the new printer can already be opened by name.
  g_seen.openedDuringEvent = OpenPrinterW(name, &h, nullptr);
  if (h) ClosePrinter(h);
  // The token is dropped, so the thread still runs as the spooler when the event returns and only
  // the event's caller can put the identity back.
  if (g_seen.leaveAsSpooler) RevertToPrinterSelf();
  // Refuses the new printer. The error code set here is the one AddPrinter's caller is expected to
  // find in GetLastError.
  if (event == PRINTER_EVENT_INITIALIZE && g_seen.failInitialize) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

// The conversions and upgrades the stand-in spooler asks of the driver:
// each call's mode, the size it was handed, the input's size, and the
// printers DrvUpgradePrinter saw.
struct ConvertCall {
  DWORD mode;
  LONG size;
  DWORD inSize;
  // Lets a test compare whole lists of calls, so a missing, extra or reordered call fails it.
  bool operator==(const ConvertCall&) const = default;
};
// ConfigDllTest::SetUp does not clear these two lists; a test that reads them clears them first.
std::vector<ConvertCall> g_converts;
std::vector<std::u16string> g_upgrades;

// A driver whose DEVMODE is 100 public and 20 private bytes.
constexpr WORD kFakePublic = 100, kFakeExtra = 20;

BOOL FakeConvertDevMode(LPWSTR, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode) {
  // The size is noted on entry, before the code below replaces it with 120. A call without an
  // input DEVMODE is recorded with an input size of 0.
  g_converts.push_back({mode, *needed, in ? static_cast<DWORD>(in->dmSize) + in->dmDriverExtra : 0u});
  const LONG size = kFakePublic + kFakeExtra;
  // The size query: with 0 handed in, 0 < 120 reports 120 and fails; the next call with 120 passes
  // and fills the buffer.
  if (out == nullptr || *needed < size) {
    *needed = size;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Wipes whatever the caller had put in the output, and nothing is copied from the input, so the
  // fields set below are all the result holds.
  std::memset(out, 0, static_cast<std::size_t>(size));
  out->dmSize = kFakePublic;
  out->dmDriverExtra = kFakeExtra;
  // The paper size marks which mode made the DEVMODE: 11 for a conversion, 1 for anything else,
  // such as the driver's default.
  out->dmPaperSize = mode == CDM_CONVERT ? 11 : 1;
  *needed = size;
  return TRUE;
}

// Must agree with FakeConvertDevMode: DC_SIZE gives 100 and DC_EXTRA 20, together the 120 bytes it
// asks for.
DWORD FakeDevmodeSizes(HANDLE, LPWSTR, WORD cap, PVOID, DEVMODEW*) {
  return cap == DC_SIZE ? kFakePublic : cap == DC_EXTRA ? kFakeExtra : 0xFFFFFFFFu;
}

BOOL FakeUpgradePrinter(DWORD level, LPBYTE info) {
  // The cast holds only for level 1; other levels are accepted without being recorded.
  if (level == 1) g_upgrades.push_back(reinterpret_cast<DRIVER_UPGRADE_INFO_1*>(info)->pPrinterName);
  return TRUE;
}

class ConfigDllTest : public SpoolerTest {
 protected:
  void SetUp() override {
    g_seen = Seen{};
    SpoolerTest::SetUp();
  }
  // The next test must start without a configuration DLL; the one that expects ERROR_MOD_NOT_FOUND
  // depends on it.
  void TearDown() override { plat::UnregisterModule(u"kvdlui.dll"); }
  // Without the exports the DLL is still found but has none of the Drv entry points, which
  // separates ERROR_NOT_SUPPORTED from ERROR_MOD_NOT_FOUND.
  static void Register(bool withExports) {
    std::vector<plat::ModuleExport> exports = {{"Unrelated", reinterpret_cast<void*>(&FakePrinterEvent)}};
    if (withExports)
      exports = {{"DrvDocumentPropertySheets", reinterpret_cast<void*>(&FakeDocumentPropertySheets)},
                 {"DrvDeviceCapabilities", reinterpret_cast<void*>(&FakeDeviceCapabilities)},
                 {"DrvPrinterEvent", reinterpret_cast<void*>(&FakePrinterEvent)}};
    plat::RegisterModule(u"kvdlui.dll", exports, nullptr, nullptr, 0, plat::DriverDirectory());
  }
};

TEST_F(SpoolerTest, DriverInfoNamesTheFilesInTheDriverDirectory) {
  HANDLE h = Open(kPrinter);
  // The fixture registers bare file names; the spooler is expected to report them with this
  // directory in front.
  const std::u16string dir = plat::DriverDirectory() + u"\\";
  auto l2 = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterDriverW(h, nullptr, 2, b, cb, need); });
  ASSERT_FALSE(l2.empty());
  const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(l2.data());
  EXPECT_EQ(d2->cVersion, 3u);
  EXPECT_EQ(std::u16string(d2->pName), kDriver);
  EXPECT_EQ(std::u16string(d2->pDataFile), dir + u"model.kpd");

  std::u16string env = KVDL_SPOOL_ENVIRONMENT;
  auto l3 = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterDriverW(h, env.data(), 3, b, cb, need); });
  ASSERT_FALSE(l3.empty());
  const auto* d3 = reinterpret_cast<const DRIVER_INFO_3W*>(l3.data());
  EXPECT_EQ(std::u16string(d3->pDriverPath), dir + u"kvdlgr.dll");
  EXPECT_EQ(std::u16string(d3->pConfigFile), dir + u"kvdlui.dll");
  std::vector<std::u16string> deps;
  // The list is a run of null-terminated strings closed by an empty one. Each step skips a name
  // and its null, so stsdat64.dll moves the pointer on by 12 + 1 characters.
  for (const WCHAR* f = d3->pDependentFiles; f && *f; f += plat::WLen(f) + 1) deps.push_back(f);
  EXPECT_EQ(deps, (std::vector<std::u16string>{dir + u"stsdat64.dll", dir + u"kvdlexc.dll"}));

  std::u16string other = u"Windows NT x86";
  DWORD need = 0;
  // No buffer is given here, yet the error names the environment, and below the level: both are
  // checked before the size.
  EXPECT_FALSE(GetPrinterDriverW(h, other.data(), 3, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_ENVIRONMENT});
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 1, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_LEVEL});

  auto dirBuf = TwoCall(
      [&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, cb, n); });
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(dirBuf.data())), u"C:\\Windows\\System32\\spool\\drivers\\x64");
  ClosePrinter(h);
}

TEST_F(ConfigDllTest, WithoutTheDriverCallsFailAsWindowsDoes) {
  // No configuration DLL at all.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, std::u16string(kPrinter).data(), nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
  // A DLL without the exports.
  Register(false);
  HANDLE h = Open(kPrinter);
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_SUPPORTED});
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, 18, nullptr, nullptr), -1);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_SUPPORTED});
  ClosePrinter(h);
}

// Without DM_IN_PROMPT the spooler calls DrvDocumentPropertySheets with no
// PROPSHEETUI_INFO: once for the DEVMODE's size, then, when fMode asks for
// more, with the header filled as documented (the buffers fMode names, cbOut
// the size the driver gave).
TEST_F(ConfigDllTest, DocumentPropertiesReachesTheDriver) {
  Register(true);
  HANDLE h = Open(kPrinter);
  DEVMODEW in{}, out{};
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0), 1236);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_FALSE(g_seen.withInfo);
  EXPECT_EQ(g_seen.headerSize, sizeof(DOCUMENTPROPERTYHEADER));
  EXPECT_EQ(g_seen.printer, h);
  // No device name was passed, so the driver gets the name of the printer behind the handle.
  EXPECT_EQ(g_seen.device, kPrinter);
  EXPECT_EQ(g_seen.mode, 0u);
  // Spelled unlike the printer's "Office": the driver must see the caller's spelling, and the open
  // by name further down must ignore case.
  std::u16string device = u"office";
  struct Case {
    DWORD mode;
    DEVMODEW *wantIn, *wantOut;
  } const cases[] = {
      {DM_IN_BUFFER | DM_OUT_BUFFER, &in, &out},
      {DM_OUT_BUFFER, nullptr, &out},
  };
  for (const Case& c : cases) {
    // Starts the count afresh, so the two calls expected below are this case's size query and its
    // real call.
    g_seen = Seen{};
    // Both buffers are passed in either case. Without DM_IN_BUFFER the driver must still see a
    // null input, so the spooler goes by the mode and not by the pointers.
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, device.data(), &out, &in, c.mode), IDOK);
    EXPECT_EQ(g_seen.calls, 2);
    EXPECT_FALSE(g_seen.withInfo);
    EXPECT_EQ(g_seen.device, device);
    EXPECT_EQ(g_seen.out, c.wantOut);
    EXPECT_EQ(g_seen.in, c.wantIn);
    EXPECT_EQ(g_seen.cbOut, 1236u);
    EXPECT_EQ(g_seen.mode, c.mode);
  }
  // Without a handle the spooler opens the printer by name for the call.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, device.data(), nullptr, nullptr, 0), 1236);
  EXPECT_NE(g_seen.printer, nullptr);
  EXPECT_NE(g_seen.printer, h);
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, std::u16string(u"Nobody").data(), nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME});
  ClosePrinter(h);
}

TEST_F(ConfigDllTest, DeviceCapabilitiesReachesTheDriver) {
  Register(true);
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, u"FILE:", 18, nullptr, nullptr), 3);
  EXPECT_EQ(g_seen.cap, 18);
  EXPECT_EQ(g_seen.device, kPrinter);
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, 99, nullptr, nullptr), -1);
}

TEST_F(ConfigDllTest, PrinterEventsReachTheDriver) {
  Register(true);
  AsUser as(u"admin");
  HANDLE h = AddPrinter(u"Lab", kDriver, 0, nullptr, u"LabShare");
  ASSERT_NE(h, nullptr);
  // Checked here because only the initialize event has arrived yet; the later events overwrite the
  // flag.
  EXPECT_TRUE(g_seen.openedDuringEvent);
  std::u16string conn = u"\\\\SRV\\LabShare";
  ASSERT_TRUE(AddPrinterConnectionW(conn.data()));
  ASSERT_TRUE(DeletePrinterConnectionW(conn.data()));
  ASSERT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
  using E = std::pair<std::u16string, INT>;
  // The connection events carry the share's full name as the caller gave it, the other two the
  // printer's own name.
  EXPECT_EQ(g_seen.events, (std::vector<E>{{u"Lab", PRINTER_EVENT_INITIALIZE},
                                           {conn, PRINTER_EVENT_ADD_CONNECTION},
                                           {conn, PRINTER_EVENT_DELETE_CONNECTION},
                                           {u"Lab", PRINTER_EVENT_DELETE}}));
}

TEST_F(ConfigDllTest, ANewPrinterGetsTheDriversDefaultAndADriverUpdateConvertsIt) {
  g_converts.clear();
  g_upgrades.clear();
  // There is no DrvPrinterEvent among these exports, so this also shows that a printer can be
  // added when the driver takes no events.
  plat::RegisterModule(u"kvdlui.dll",
                       {{"DrvConvertDevMode", reinterpret_cast<void*>(&FakeConvertDevMode)},
                        {"DrvDeviceCapabilities", reinterpret_cast<void*>(&FakeDevmodeSizes)},
                        {"DrvUpgradePrinter", reinterpret_cast<void*>(&FakeUpgradePrinter)}},
                       nullptr, nullptr, 0, plat::DriverDirectory());
  AsUser as(u"admin");
  // No DEVMODE is passed, which makes the spooler ask the driver for its default.
  HANDLE h = AddPrinter(u"Lab", kDriver);
  ASSERT_NE(h, nullptr);
  // The size first, then the DEVMODE into a buffer of that size.
  EXPECT_EQ(g_converts, (std::vector<ConvertCall>{{CDM_DRIVER_DEFAULT, 0, 0}, {CDM_DRIVER_DEFAULT, 120, 0}}));
  auto info = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, 120);
  EXPECT_EQ(dm->dmPaperSize, 1);
  ClosePrinter(h);

  g_converts.clear();
  // Adding the driver again upgrades each of its printers and converts the
  // stored DEVMODEs into an output whose header is the driver's own default
  // (asked first, size and DEVMODE), as Windows' spooler fills it.
  ASSERT_TRUE(AddDriver(kDriver));
  EXPECT_EQ(g_upgrades, (std::vector<std::u16string>{kPrinter, u"Lab"}));
  // The first three calls are for Office, whose DEVMODE the fixture stored as a bare DEVMODEW with
  // no private part. The last three are for Lab, whose stored one is the driver's 100 + 20 bytes
  // from its creation.
  EXPECT_EQ(g_converts, (std::vector<ConvertCall>{{CDM_DRIVER_DEFAULT, 0, 0},
                                                  {CDM_DRIVER_DEFAULT, 120, 0},
                                                  {CDM_CONVERT, 120, sizeof(DEVMODEW)},
                                                  {CDM_DRIVER_DEFAULT, 0, 0},
                                                  {CDM_DRIVER_DEFAULT, 120, 0},
                                                  {CDM_CONVERT, 120, 120}}));
  h = Open(u"Lab");
  info = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  // 11 comes only from CDM_CONVERT, so the converted DEVMODE was stored and not just computed.
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode->dmPaperSize, 11);
  ClosePrinter(h);
}

TEST_F(ConfigDllTest, RefusedInitialisationLeavesNoPrinter) {
  Register(true);
  g_seen.failInitialize = true;
  AsUser as(u"admin");
  EXPECT_EQ(AddPrinter(u"Lab", kDriver), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  // The printer could be opened during the event, so a refusal has to take it away again.
  EXPECT_EQ(Open(u"Lab"), nullptr);
}

TEST_F(ConfigDllTest, DriverEventsDoNotChangeTheCallersIdentity) {
  Register(true);
  // Makes each event return with the thread still running as the spooler. Both the initialize
  // event and the delete event must leave the caller as admin.
  g_seen.leaveAsSpooler = true;
  AsUser as(u"admin");
  HANDLE h = AddPrinter(u"Lab", kDriver);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(plat::CurrentUserName(), u"admin");
  EXPECT_TRUE(DeletePrinter(h));
  EXPECT_EQ(plat::CurrentUserName(), u"admin");
  ClosePrinter(h);
}

TEST_F(SpoolerTest, RevertAndImpersonateRestoreTheIdentity) {
  for (const char16_t* start : {u"", u"alice", u"admin"}) {
    SCOPED_TRACE(plat::ToUtf8(start));
    AsUser as(start);
    const std::u16string before = plat::CurrentUserName();
    HANDLE outer = RevertToPrinterSelf();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(plat::CurrentUserName(), u"SYSTEM");
    EXPECT_TRUE(plat::CurrentUserIsAdmin());
    HANDLE inner = RevertToPrinterSelf();  // nested: stays the spooler
    // A token brings back the identity in force when it was taken, which for the inner one is
    // already the spooler. Tokens are therefore given back in reverse order.
    EXPECT_TRUE(ImpersonatePrinterClient(inner));
    EXPECT_EQ(plat::CurrentUserName(), u"SYSTEM");
    EXPECT_TRUE(ImpersonatePrinterClient(outer));
    EXPECT_EQ(plat::CurrentUserName(), before);
    EXPECT_EQ(plat::ThreadIdentity(), std::u16string(start));
    // A token is used once; a made-up one is refused and changes nothing.
    EXPECT_FALSE(ImpersonatePrinterClient(outer));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    EXPECT_FALSE(ImpersonatePrinterClient(nullptr));
    EXPECT_EQ(plat::CurrentUserName(), before);
    // A later token never takes a used one's value.
    HANDLE next = RevertToPrinterSelf();
    EXPECT_NE(next, outer);
    EXPECT_NE(next, inner);
    EXPECT_TRUE(ImpersonatePrinterClient(next));
  }
}

TEST_F(SpoolerTest, RightsFollowTheIdentityAtOpen) {
  // A user's thread that reverts to the spooler opens with administer rights.
  HANDLE token = RevertToPrinterSelf();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  // The identity goes back before h is checked, since a failed ASSERT leaves the test at once and
  // would otherwise leave the thread running as the spooler.
  ASSERT_TRUE(ImpersonatePrinterClient(token));
  ASSERT_NE(h, nullptr);
  BYTE b = 1;
  // Runs as the ordinary user again, so success shows that the rights were fixed when the handle
  // was opened and are not asked anew of the current identity.
  EXPECT_EQ(SetPrinterDataW(h, std::u16string(u"X").data(), REG_BINARY, &b, 1), DWORD{ERROR_SUCCESS});
  ClosePrinter(h);
}

}  // namespace
