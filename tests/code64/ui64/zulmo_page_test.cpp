// The ZulmoUI plug-in's page in the device sheet, against the plug-in's
// stand-in (ZULMOUI.DLL) installed on the test machine: the cases that leave
// the sheet without the page and with nothing loaded, the page added and
// released, the parameter record the plug-in receives, the device sheet
// through the common property-sheet UI, and "QCapability" at installation.
// Model feature bit 8 is off in this build: these tests switch it on.
#include "code64/ui64/pages/zulmo_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/plugins.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/entry/convert_devmode_install.h"
#include "code64/ui64/entry/printer_event.h"
#include "code64/ui64/entry/property_sheets.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet_support.h"
#include "package/zulmoui/zulmo_switches.h"
#include "platform/modules/modules.h"
#include "platform/ui/driving.h"
#include "platform/ui/modal.h"
#include "platform/ui/render.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// A printer whose driver name has a row in the model list.
constexpr const char16_t* kOffice = u"Office";
constexpr const char16_t* kListedDriver = u"TARVO KVDL P5200";
constexpr const char16_t* kPluginDir = u"C:\\Program Files\\TARVO\\ZulmoUI";
constexpr const char16_t* kPluginDll = u"ZULMOUI.DLL";

// The common UI's side: pages accepted (and destroyed) or refused.
struct FakeSheet {
  int pages = 0;
  bool refuse = false;
  LPARAM lastExtra = 0;
};
LONG_PTR FakeComPropSheet(HANDLE handle, UINT function, LPARAM page, LPARAM extra) {
  auto* sheet = static_cast<FakeSheet*>(handle);
  if (function != CPSFUNC_ADD_HPROPSHEETPAGE || page == 0) return 0;
  sheet->lastExtra = extra;
  if (sheet->refuse) return 0;
  DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(page));
  ++sheet->pages;
  return page;
}

std::string HexDump(const std::vector<BYTE>& bytes) {
  std::string text;
  char two[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(two, sizeof two, "%02x%c", bytes[i], i % 16 == 15 ? '\n' : ' ');
    text += two;
  }
  return text;
}

class ZulmoPageTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    bitWas_ = EnvSwitchFeatureBit(kZulmoFeatureBit, 1);
    std::filesystem::copy_file(BinDir() + "/QX36L7us.dll", machine_.Host(plat::DriverDirectory() + u"\\QX36L7us.dll"),
                               std::filesystem::copy_options::skip_existing);
    // The same driver files under a name of the model list.
    std::u16string driver = kListedDriver, gr = u"kvdlgr.dll", data = u"KX5500AA.KPD", ui = u"kvdlui.dll";
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = driver.data();
    di.pDriverPath = gr.data();
    di.pDataFile = data.data();
    di.pConfigFile = ui.data();
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di)));
    office_ = AddPrinter(kOffice);
    ASSERT_NE(office_, nullptr);
    std::filesystem::create_directories(machine_.Host(kPluginDir));
    InstallPlugin(PluginPath());
  }
  void TearDown() override {
    ui::ResetDriving();
    if (office_ != nullptr) ClosePrinter(office_);
    EnvSwitchFeatureBit(kZulmoFeatureBit, bitWas_);
    SheetTest::TearDown();
  }
  HANDLE AddPrinter(const std::u16string& name) {
    std::u16string p = name, port = u"FILE:", driver = kListedDriver;
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = p.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  }
  static std::u16string PluginPath() { return std::u16string(kPluginDir) + u"\\" + kPluginDll; }
  void InstallPlugin(const std::u16string& at) {
    std::filesystem::copy_file(BinDir() + "/ZULMOUI.DLL", machine_.Host(at),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The printer's plug-in list: one identifier.
  static void ListOn(HANDLE printer, const std::string& id) {
    DWORD count = 1;
    std::u16string countName = kPluginIdCountValue, idName = u"PluginID0", text = plat::Widen(id);
    ASSERT_EQ(SetPrinterDataW(printer, countName.data(), REG_DWORD, reinterpret_cast<BYTE*>(&count), sizeof count),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(printer, idName.data(), REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<WCHAR*>(text.c_str())),
                              static_cast<DWORD>((text.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // The plug-in registry's ZulmoUI entry.
  static void Register(const std::string& id, const std::u16string& installPath) {
    HKEY key = nullptr;
    std::u16string path = std::u16string(kPluginRegKey) + u"\\ZulmoUI\\" + plat::Widen(id);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(installPath.c_str()),
                   static_cast<DWORD>((installPath.size() + 1) * 2));
    RegCloseKey(key);
  }
  // The plug-in listed and registered as shipped.
  void Enable(HANDLE printer) {
    ListOn(printer, kZulmoPluginId);
    Register(kZulmoPluginId, PluginPath());
  }
  static void SetSwitch(const WCHAR* name, DWORD on) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kZulmoSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
  }
  // The plug-in's journal since the last call, one entry a line; a page
  // line without its record.
  std::vector<std::string> TakeJournal() {
    const std::string file = machine_.Host(std::u16string(kPluginDir) + u"\\ZULMOUI.log");
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t record = line.find(" record=");
      if (record != std::string::npos) {
        lastRecord_ = line.substr(record + 8, line.find(' ', record + 8) - record - 8);
        line.erase(record, line.find(" -> ") - record);
      }
      lines.push_back(line);
    }
    in.close();
    std::filesystem::remove(file);
    return lines;
  }
  static bool PluginLoaded() { return GetModuleHandleW(kPluginDll) != nullptr; }
  // A UI context of the printer whose sheet is the fake one.
  struct SheetContext : UiContext {
    SheetContext(HANDLE printer, FakeSheet* sheet) : UiContext(printer) {
      if (ctx == nullptr) return;
      record()->sheetCallback = reinterpret_cast<void*>(&FakeComPropSheet);
      record()->sheetHandle = sheet;
    }
  };

  HANDLE office_ = nullptr;
  int bitWas_ = 0;
  std::string lastRecord_;
};

const std::vector<std::string> kBound = {"attach", "GetInterface 256 -> 0", "create -> instance"};

// Each case leaves the sheet without the page and nothing loaded; the
// journal shows how far the plug-in was taken and that all of it went.
TEST_F(ZulmoPageTest, CasesThatLeaveTheSheetWithoutThePage) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    bool onSample;  // the sample printer, whose driver name has no model-list row
    bool refuse;    // the sheet refuses the page
    std::vector<std::string> journal;
  };
  std::string upper = kZulmoPluginId;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::u16string unheld = std::u16string(u"C:\\Program Files\\\u63D2\u4EF6\\") + kPluginDll;
  const Case cases[] = {
      {"printer lists nothing", [] { Register(kZulmoPluginId, PluginPath()); }, false, false, {}},
      {"printer lists the id in another case",
       [&] {
         ListOn(office_, upper);
         Register(kZulmoPluginId, PluginPath());
       },
       false, false, {}},
      {"plug-in not registered", [this] { ListOn(office_, kZulmoPluginId); }, false, false, {}},
      {"registered without a safe path",
       [this] {
         ListOn(office_, kZulmoPluginId);
         Register(kZulmoPluginId, u"ZulmoUI\\ZULMOUI.DLL");
       },
       false, false, {}},
      // Narrowed, the path reads "C:\Program Files\??\ZULMOUI.DLL": not the
      // file the registry names.
      {"path the code page cannot hold",
       [&] {
         ListOn(office_, kZulmoPluginId);
         Register(kZulmoPluginId, unheld);
       },
       false, false, {}},
      {"DLL does not load",
       [this] {
         ListOn(office_, kZulmoPluginId);
         Register(kZulmoPluginId, std::u16string(kPluginDir) + u"\\MISSING.DLL");
       },
       false, false, {}},
      {"driver name without a model-list row", [this] { Enable(printer_); }, true, false,
       {"attach", "detach"}},
      {"missing exports",
       [this] {
         Enable(office_);
         std::filesystem::copy_file(BinDir() + "/KVDLUICT.DLL",
                                    machine_.Host(std::u16string(kPluginDir) + u"\\KVDLUICT.DLL"));
         Register(kZulmoPluginId, std::u16string(kPluginDir) + u"\\KVDLUICT.DLL");
       },
       false, false, {}},
      {"version refused",
       [this] {
         Enable(office_);
         SetSwitch(kZulmoSwitchRefuseVersion, 1);
       },
       false, false, {"attach", "GetInterface 256 -> 536870913", "detach"}},
      {"null instance",
       [this] {
         Enable(office_);
         SetSwitch(kZulmoSwitchNullInstance, 1);
       },
       false, false, {"attach", "GetInterface 256 -> 0", "create -> null", "dispose", "detach"}},
      {"entry 3 fails",
       [this] {
         Enable(office_);
         SetSwitch(kZulmoSwitchFailPage, 1);
       },
       false, false,
       {"attach", "GetInterface 256 -> 0", "create -> instance", "page printer=\"Office\" -> 31", "release", "dispose",
        "detach"}},
      {"the sheet refuses the page", [this] { Enable(office_); }, false, true,
       {"attach", "GetInterface 256 -> 0", "create -> instance", "page printer=\"Office\" -> 0", "release", "dispose",
        "detach"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A clean machine state for each case.
    for (const std::string& id : {std::string(kZulmoPluginId), upper})
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::u16string(kPluginRegKey) + u"\\ZulmoUI\\" + plat::Widen(id)).c_str());
    for (const WCHAR* name : {kZulmoSwitchRefuseVersion, kZulmoSwitchNullInstance, kZulmoSwitchFailPage})
      SetSwitch(name, 0);
    for (HANDLE p : {printer_, office_}) {
      std::u16string count = kPluginIdCountValue;
      DeletePrinterDataW(p, count.data());
    }
    SetSwitch(kZulmoSwitchJournal, 1);
    c.setup();
    TakeJournal();
    FakeSheet sheet;
    sheet.refuse = c.refuse;
    {
      SheetContext ctx(c.onSample ? printer_ : office_, &sheet);
      ASSERT_NE(ctx.ctx, nullptr);
      EXPECT_EQ(ZulmoPageAdd(ctx), 0);
      EXPECT_EQ(sheet.pages, 0);
      const ZulmoPageState& s = ctx.record()->plugInPage;
      EXPECT_EQ(s.module, nullptr);
      EXPECT_EQ(s.table, nullptr);
      EXPECT_EQ(s.instance, nullptr);
      EXPECT_EQ(s.getInterface, nullptr);
      EXPECT_EQ(s.disposeInterface, nullptr);
      EXPECT_FALSE(PluginLoaded());
      EXPECT_EQ(GetModuleHandleW(u"KVDLUICT.DLL"), nullptr);
    }
    EXPECT_EQ(TakeJournal(), c.journal);
  }
}

// The registry's identifier is compared without regard to case; the page is
// added after a zero word and the plug-in stays until the release, which
// gives back everything once.
TEST_F(ZulmoPageTest, ThePageIsAddedAndThePluginReleasedWithTheSheet) {
  std::string upper = kZulmoPluginId;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ListOn(office_, kZulmoPluginId);
  Register(upper, PluginPath());
  SetSwitch(kZulmoSwitchJournal, 1);
  FakeSheet sheet;
  SheetContext ctx(office_, &sheet);
  ASSERT_NE(ctx.ctx, nullptr);
  ASSERT_EQ(ZulmoPageAdd(ctx), 1);
  EXPECT_EQ(sheet.pages, 1);
  ASSERT_NE(sheet.lastExtra, 0);
  EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(sheet.lastExtra), 0u);
  const ZulmoPageState& s = ctx.record()->plugInPage;
  EXPECT_EQ(s.listed, 1);
  EXPECT_EQ(s.installed, 1);
  EXPECT_NE(s.instance, nullptr);
  EXPECT_TRUE(PluginLoaded());
  std::vector<std::string> expected = kBound;
  expected.push_back("page printer=\"Office\" -> 0");
  EXPECT_EQ(TakeJournal(), expected);

  ZulmoPageRelease(ctx);
  EXPECT_FALSE(PluginLoaded());
  EXPECT_EQ(s.module, nullptr);
  EXPECT_EQ(s.table, nullptr);
  EXPECT_EQ(s.instance, nullptr);
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"release", "dispose", "detach"}));
  ZulmoPageRelease(ctx);
  EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(ZulmoPageTest, ReleasingWhenNothingWasLoadedDoesNothing) {
  SetSwitch(kZulmoSwitchJournal, 1);
  FakeSheet sheet;
  SheetContext ctx(office_, &sheet);
  ASSERT_NE(ctx.ctx, nullptr);
  ZulmoPageRelease(ctx);
  // Listed and registered, but the add stopped before loading.
  ZulmoPageState& s = ctx.record()->plugInPage;
  s.listed = 1;
  s.installed = 1;
  ZulmoPageRelease(ctx);
  EXPECT_EQ(s.module, nullptr);
  EXPECT_FALSE(PluginLoaded());
  EXPECT_TRUE(TakeJournal().empty());
  // Without a UI record neither call does anything.
  EXPECT_EQ(ZulmoPageAdd(nullptr), 0);
  ZulmoPageRelease(nullptr);
}

// The 40 bytes the plug-in received for the printer: size, reserved, the
// printer name's address, permission, colour, authentication mode, the
// model-list row's three values (all 0 in this build), 17, 1, reserved.
TEST_F(ZulmoPageTest, TheParameterRecordThePluginGets) {
  Enable(office_);
  SetSwitch(kZulmoSwitchJournal, 1);
  FakeSheet sheet;
  SheetContext ctx(office_, &sheet);
  ASSERT_NE(ctx.ctx, nullptr);
  CtxSetNoPermission(ctx, 1);
  CtxSetItemValue(ctx, item::kdmMachineTypeColor, 0);
  CtxSetItemValue(ctx, item::kdmPrnFuncAuthenticationMode, 1);
  ASSERT_EQ(ZulmoPageAdd(ctx), 1);
  TakeJournal();
  ZulmoPageRelease(ctx);
  ASSERT_EQ(lastRecord_.size(), 80u) << lastRecord_;
  std::vector<BYTE> got(40);
  for (std::size_t i = 0; i < got.size(); ++i)
    got[i] = static_cast<BYTE>(std::stoul(lastRecord_.substr(2 * i, 2), nullptr, 16));
  std::vector<BYTE> golden = {0x28, 0, 0, 0, 0, 0, 0, 0,  // size, reserved
                              0,    0, 0, 0, 0, 0, 0, 0,  // the name's address, below
                              0,    0, 0, 0,              // may not change
                              0,    0, 0, 0,              // monochrome
                              1,    0, 0, 0,              // authentication on
                              0,    0, 0, 0, 0, 0,        // model-list values
                              0x11, 0, 1, 0, 0, 0};
  const WCHAR* name = CtxGetPrinterName(ctx);
  std::memcpy(golden.data() + 8, &name, sizeof name);
  EXPECT_EQ(got, golden) << "got:\n" << HexDump(got) << "golden:\n" << HexDump(golden);
  EXPECT_EQ(std::u16string(name), kOffice);

  // A user who may change the printer is told so.
  CtxSetNoPermission(ctx, 0);
  ASSERT_EQ(ZulmoPageAdd(ctx), 1);
  ZulmoPageRelease(ctx);
  TakeJournal();
  EXPECT_EQ(lastRecord_.substr(32, 8), "01000000");
}

// The device sheet through the common UI: the plug-in's page follows the
// driver's four, shows the printer, and the plug-in goes with the sheet.
TEST_F(ZulmoPageTest, TheDeviceSheetShowsThePluginsPageAfterItsOwn) {
  Enable(office_);
  SetSwitch(kZulmoSwitchJournal, 1);
  std::u16string name = kOffice;
  // Without permission to change the printer: no notice of the shipped
  // presets comes first, and the page is offered all the same.
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), DPS_NOPERMISSION, office_, name.data()};
  std::vector<std::uint16_t> driverPages;
  std::u16string shownPrinter, tabText;
  ui::Image picture;
  const std::string png = machine_.root() + "/zulmo-device-sheet.png";
  auto onSheet = [&] {
    HWND sheet = ui::InnermostModal().window;
    SettingsContext* ctx = nullptr;
    for (WPARAM i = 0; i < 4; ++i) {
      SendMessageW(sheet, PSM_SETCURSEL, i, 0);
      auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER));
      if (ctx != nullptr) driverPages.push_back(UiRecordOf(ctx)->currentPage);
    }
    EXPECT_TRUE(PluginLoaded());
    SendMessageW(sheet, PSM_SETCURSEL, 4, 0);
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(page, nullptr);
    WCHAR text[128] = {};
    GetDlgItemTextW(page, 1001, text, 128);
    shownPrinter = text;
    ASSERT_TRUE(ui::Render(sheet, picture));
    ASSERT_TRUE(ui::WritePng(picture, png));
  };
  ui::ResetDriving();
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::PropertySheet), ui::Call(onSheet)},
                 {ui::ModalWindow(ui::ModalKind::PropertySheet), ui::PressCancel()}});
  DWORD result = 0;
  EXPECT_EQ(DlgRunCommonSheet(nullptr, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result),
            CPSUI_OK);
  EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
  EXPECT_EQ(driverPages, (std::vector<std::uint16_t>{1011, 1009, 1008, 1015}));
  EXPECT_EQ(shownPrinter, kOffice);
  EXPECT_GT(picture.width, 0);
  std::ifstream in(png, std::ios::binary);
  char signature[4] = {};
  in.read(signature, 4);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  // Destroying the sheet unloaded the plug-in.
  EXPECT_FALSE(PluginLoaded());
  std::vector<std::string> journal = TakeJournal();
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(journal.end() - 3, journal.end()),
            (std::vector<std::string>{"release", "dispose", "detach"}));

  // As shipped (bit 8 off) the plug-in is not even loaded.
  EnvSwitchFeatureBit(kZulmoFeatureBit, 0);
  ui::ResetDriving();
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::PropertySheet), ui::PressCancel()}});
  EXPECT_EQ(DlgRunCommonSheet(nullptr, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result),
            CPSUI_OK);
  EXPECT_TRUE(TakeJournal().empty());
}

// The spooler's printer installation through this binary's copy of the UI
// DLL: with the conditions met the first installation stores "QCapability"
// as the 32-bit number 1; as shipped it stores nothing.
TEST_F(ZulmoPageTest, TheFirstInstallationWritesTheCapabilityFlag) {
  plat::RegisterModule(u"kvdlui.dll",
                       {{"DrvPrinterEvent", reinterpret_cast<void*>(&DrvPrinterEvent)},
                        {"DrvConvertDevMode", reinterpret_cast<void*>(&DrvConvertDevMode)}},
                       nullptr, nullptr, 0, plat::DriverDirectory());
  for (int bit : {1, 0}) {
    SCOPED_TRACE(bit);
    EnvSwitchFeatureBit(kZulmoFeatureBit, bit);
    const std::u16string name = bit != 0 ? u"Front Desk" : u"Back Office";
    HANDLE added = AddPrinter(name);
    ASSERT_NE(added, nullptr);
    std::u16string value = kZulmoCapabilityValue;
    DWORD type = 0, needed = 0, flag = 0;
    const DWORD rc = GetPrinterDataW(added, value.data(), &type, reinterpret_cast<BYTE*>(&flag), sizeof flag, &needed);
    if (bit != 0) {
      EXPECT_EQ(rc, static_cast<DWORD>(ERROR_SUCCESS));
      EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
      EXPECT_EQ(needed, 4u);
      EXPECT_EQ(flag, 1u);
    } else {
      EXPECT_NE(rc, static_cast<DWORD>(ERROR_SUCCESS));
    }
    ClosePrinter(added);
  }
  plat::UnregisterModule(u"kvdlui.dll");
}

// The flag's write is checked: a handle that may not change the printer
// stores nothing and answers 0.
TEST_F(ZulmoPageTest, TheCapabilityFlagWriteIsChecked) {
  const std::uint32_t one = 1;
  EXPECT_EQ(InstWriteCapabilityFlag(office_, &one), 1);
  EXPECT_EQ(InstWriteCapabilityFlag(office_, nullptr), 0);
  plat::SetThreadIdentity(u"user");
  std::u16string name = kOffice;
  HANDLE reader = nullptr;
  PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(name.data(), &reader, &rights));
  const std::uint32_t two = 2;
  EXPECT_EQ(InstWriteCapabilityFlag(reader, &two), 0);
  ClosePrinter(reader);
  plat::SetThreadIdentity(u"admin");
  std::u16string value = kZulmoCapabilityValue;
  DWORD type = 0, needed = 0, flag = 0;
  ASSERT_EQ(GetPrinterDataW(office_, value.data(), &type, reinterpret_cast<BYTE*>(&flag), sizeof flag, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(flag, 1u);
}

}  // namespace
}  // namespace kvdltest
