// The document and device sheets' callbacks on a printer of the sample
// model: the reasons answered, the device sheet without permission, the
// device-query refresh captured and put back, the commit steps, the
// display-language defaults, and the sheets through the common UI as
// PrinterProperties and DM_PROMPT run them.
#include "code64/ui64/entry/property_sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/document_properties.h"
#include "code64/ui64/entry/font_tables.h"
#include "code64/ui64/entry/install_defaults.h"
#include "code64/ui64/entry/sheet_commit.h"
#include "code64/ui64/sheet_support.h"
#include "platform/modules/modules.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr std::uint16_t kAuthMode = 10354, kAuthSecureMode = 10355;

// The common UI's side of a sheet callback: pages accepted (and dropped),
// results passed up recorded.
struct FakeCommonUi {
  int pages = 0;
  std::vector<LPARAM> results;
};
FakeCommonUi* g_common = nullptr;

LONG_PTR FakeComPropSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM lParam2) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
    DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
    ++g_common->pages;
    return 1;
  }
  if (function == CPSFUNC_SET_RESULT) {
    g_common->results.push_back(lParam2);
    return 1;
  }
  return 0;
}

class PropertySheetsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // The pages come from the model's language DLL in the driver directory.
    std::filesystem::copy_file(BinDir() + "/QX36L7us.dll", machine_.Host(plat::DriverDirectory() + u"\\QX36L7us.dll"),
                               std::filesystem::copy_options::skip_existing);
    g_common = &common_;
  }
  void TearDown() override {
    g_common = nullptr;
    ui::ResetDriving();
    SheetTest::TearDown();
  }
  PROPSHEETUI_INFO Info(void* header) {
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Flags = PSUIINFO_UNICODE;
    info.hComPropSheet = &common_;
    info.pfnComPropSheet = FakeComPropSheet;
    info.lParamInit = reinterpret_cast<LPARAM>(header);
    return info;
  }
  static LONG Call(PFNPROPSHEETUI fn, PROPSHEETUI_INFO& info, WORD reason, LPARAM lParam = 0) {
    info.Reason = reason;
    return fn(&info, lParam);
  }
  static SettingsContext* Ctx(const PROPSHEETUI_INFO& info) {
    return reinterpret_cast<SettingsContext*>(info.UserData);
  }
  void SetNumber(const std::u16string& name, std::uint32_t value) { SetData(name, &value, sizeof value); }
  // The printer's DEVMODE as the road without a window answers it.
  std::vector<BYTE> Current() {
    std::vector<BYTE> dm(kUiDevmodeSize);
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, nullptr, nullptr,
                                  reinterpret_cast<DEVMODEW*>(dm.data()), kUiDevmodeSize, DM_COPY};
    EXPECT_EQ(UiDocumentPropertiesNoUi(&header, nullptr, 1), 1);
    return dm;
  }
  // A stored device default cover tray, as a device query leaves it.
  void StoreCoverDefault(std::uint64_t tray) {
    UiContext ctx(printer_);
    CtxSetItemValue(ctx, item::kdmCoverDefTray, tray);
    ASSERT_EQ(InstSaveDeviceState(printer_, ctx), 1);
  }
  FakeCommonUi common_;
};

TEST_F(PropertySheetsTest, ReasonsAnsweredByBothSheets) {
  std::u16string name = kName;
  DEVICEPROPERTYHEADER device{sizeof(DEVICEPROPERTYHEADER), 0, printer_, name.data()};
  DOCUMENTPROPERTYHEADER document{sizeof(DOCUMENTPROPERTYHEADER), 0, printer_, name.data(), nullptr, nullptr, 0, 0};
  struct Case {
    const char* name;
    PFNPROPSHEETUI fn;
    void* header;
  };
  const Case cases[] = {{"device", DrvDevicePropertySheets, &device},
                        {"document", UiDocumentSheet, &document}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PROPSHEETUI_INFO info = Info(c.header);
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    EXPECT_EQ(Call(c.fn, info, PROPSHEETUI_REASON_GET_ICON), -1);
    EXPECT_EQ(Call(c.fn, info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)), -1);
    ASSERT_EQ(Call(c.fn, info, PROPSHEETUI_REASON_INIT), 1);
    ASSERT_NE(Ctx(info), nullptr);
    EXPECT_EQ(Call(c.fn, info, PROPSHEETUI_REASON_GET_ICON), -1);
    EXPECT_EQ(Call(c.fn, info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)), 1);
    EXPECT_EQ(header.Flags, 6);
    EXPECT_EQ(header.IconID, 64082u);
    ASSERT_NE(header.pTitle, nullptr);
    EXPECT_EQ(std::u16string(header.pTitle), name);
    SETRESULT_INFO result{sizeof result, 0, nullptr, CPSUI_RESTARTWINDOWS};
    EXPECT_EQ(Call(c.fn, info, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result)), 1);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_RESTARTWINDOWS));
    // Closed without OK: dropped.
    EXPECT_EQ(Call(c.fn, info, PROPSHEETUI_REASON_DESTROY), 1);
    EXPECT_EQ(info.UserData, 0u);
    EXPECT_EQ(info.Result, 0u);
    EXPECT_TRUE(common_.results.empty());
  }
}

TEST_F(PropertySheetsTest, DeviceSheetStampsItsCallerAndPermission) {
  for (WORD flags : {WORD{0}, static_cast<WORD>(DPS_NOPERMISSION)}) {
    SCOPED_TRACE(flags);
    DEVICEPROPERTYHEADER device{sizeof(DEVICEPROPERTYHEADER), flags, printer_, nullptr};
    PROPSHEETUI_INFO info = Info(&device);
    ASSERT_EQ(Call(DrvDevicePropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
    SettingsContext* ctx = Ctx(info);
    EXPECT_EQ(CtxGetFlagByte(ctx, DmFlagByte::NoPermission), flags != 0 ? 1 : 0);
    EXPECT_EQ(CtxGetFlagByte(ctx, DmFlagByte::PropertyType), 1);
    EXPECT_EQ(CtxGetCallSrc(ctx), 1);
    EXPECT_EQ(CtxGetAdmin(ctx), 1);
    EXPECT_EQ(UiRecordOf(ctx)->sheetKind, UiSheetKind::Device);
    EXPECT_EQ(Call(DrvDevicePropertySheets, info, PROPSHEETUI_REASON_DESTROY), 1);
  }
}

// OK on the device sheet with authentication off: the secure mode is
// stored off and an absent network key is written empty.
TEST_F(PropertySheetsTest, DeviceSheetOkWithAuthenticationOff) {
  DEVICEPROPERTYHEADER device{sizeof(DEVICEPROPERTYHEADER), 0, printer_, nullptr};
  PROPSHEETUI_INFO info = Info(&device);
  ASSERT_EQ(Call(DrvDevicePropertySheets, info, PROPSHEETUI_REASON_INIT), 1);
  SettingsContext* ctx = Ctx(info);
  CtxSetItemValue(ctx, kAuthMode, 0);
  CtxSetItemValue(ctx, kAuthSecureMode, 1);
  ctx->work->subDialogAccepted = 1;
  EXPECT_EQ(Call(DrvDevicePropertySheets, info, PROPSHEETUI_REASON_DESTROY), 1);
  EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
  EXPECT_EQ(common_.results, std::vector<LPARAM>{CPSUI_OK});
  UiContext after(printer_);
  EXPECT_EQ(CtxGetItemValue(after, kAuthSecureMode), 0u);

  // The step itself: the key, absent while authentication is off, is
  // emptied.
  UiContext step(printer_);
  CtxSetItemText(step, CtxFindItem(step, item::wdmAuthenticationNetworkKey), u"k3y");
  CtxSetItemValue(step, kAuthMode, 0);
  CtxSetItemValue(step, kAuthSecureMode, 1);
  UiDeviceAuthStep(step);
  WCHAR key[64] = {};
  CtxGetItemText(step, CtxFindItem(step, item::wdmAuthenticationNetworkKey), key, 64);
  EXPECT_EQ(std::u16string(key), u"");
  EXPECT_EQ(CtxGetItemValue(step, kAuthSecureMode), 0u);
}

// A pending device-query refresh: the device's cover tray is taken at the
// start, the settings captured, and closing unchanged puts the capture back,
// commits it and marks the refresh done, so the next start takes nothing.
TEST_F(PropertySheetsTest, DocumentSheetClosedUnchangedAfterACapturedRefresh) {
  SetNumber(kBidiFlagValue, 1);
  SetNumber(kBidiExFlagValue, 0);
  StoreCoverDefault(3);
  std::vector<BYTE> in = Current(), out(kUiDevmodeSize);
  DOCUMENTPROPERTYHEADER document{sizeof(DOCUMENTPROPERTYHEADER), 0, printer_, nullptr,
                                  reinterpret_cast<DEVMODEW*>(in.data()),
                                  reinterpret_cast<DEVMODEW*>(out.data()), kUiDevmodeSize,
                                  DM_IN_BUFFER | DM_OUT_BUFFER};
  PROPSHEETUI_INFO info = Info(&document);
  ASSERT_EQ(Call(UiDocumentSheet, info, PROPSHEETUI_REASON_INIT), 1);
  SettingsContext* ctx = Ctx(info);
  ASSERT_NE(UiRecordOf(ctx)->savedBlock, nullptr);
  EXPECT_EQ(CtxGetItemValue(ctx, item::kdmCoverInputTray), 3u);
  // What the pages did without being accepted goes.
  CtxSetItemValue(ctx, item::kdmCoverInputTray, 1);
  EXPECT_EQ(Call(UiDocumentSheet, info, PROPSHEETUI_REASON_DESTROY), 1);
  EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
  EXPECT_EQ(common_.results, std::vector<LPARAM>{CPSUI_OK});
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmSize, 220);
  EXPECT_EQ(Number(kBidiExFlagValue), 1u);
  {
    UiContext after(printer_);
    EXPECT_EQ(CtxGetItemValue(after, item::kdmCoverInputTray), 3u);
  }
  // Taken over once: a later default is left to the user.
  StoreCoverDefault(2);
  PROPSHEETUI_INFO again = Info(&document);
  ASSERT_EQ(Call(UiDocumentSheet, again, PROPSHEETUI_REASON_INIT), 1);
  EXPECT_EQ(UiRecordOf(Ctx(again))->savedBlock, nullptr);
  EXPECT_NE(CtxGetItemValue(Ctx(again), item::kdmCoverInputTray), 2u);
  EXPECT_EQ(Call(UiDocumentSheet, again, PROPSHEETUI_REASON_DESTROY), 1);
  EXPECT_EQ(again.Result, 0u);
}

// A start that fails after the capture leaves no context and no capture
// (the sanitizer build checks the capture is freed).
TEST_F(PropertySheetsTest, InitialisationFailingAfterTheCapture) {
  SetNumber(kBidiFlagValue, 1);
  SetNumber(kBidiExFlagValue, 0);
  std::vector<BYTE> in = Current(), out(kUiDevmodeSize);
  reinterpret_cast<DEVMODEW*>(in.data())->dmSize = 10;  // no DEVMODE: the merge refuses it
  DOCUMENTPROPERTYHEADER document{sizeof(DOCUMENTPROPERTYHEADER), 0, printer_, nullptr,
                                  reinterpret_cast<DEVMODEW*>(in.data()),
                                  reinterpret_cast<DEVMODEW*>(out.data()), kUiDevmodeSize,
                                  DM_IN_BUFFER | DM_OUT_BUFFER};
  PROPSHEETUI_INFO info = Info(&document);
  EXPECT_EQ(Call(UiDocumentSheet, info, PROPSHEETUI_REASON_INIT), -1);
  EXPECT_EQ(info.UserData, 0u);
  EXPECT_EQ(Call(UiDocumentSheet, info, PROPSHEETUI_REASON_DESTROY), -1);
  EXPECT_EQ(Number(kBidiExFlagValue), 0u);
}

TEST_F(PropertySheetsTest, DisplayLanguageDefaultsAtTheStart) {
  struct Case {
    const char* name;
    const WCHAR* done;  // null: no key
    std::uint64_t language;
    const char16_t* doneAfter;
  };
  const Case cases[] = {
      {"taken", u"1", 5, u"1"},
      {"other marker", u"7", 0, u"7"},
      {"no marker", nullptr, 0, u"<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiContext ctx(printer_);
    WCHAR path[kPathChars] = {};
    ASSERT_EQ(InstGetDefaultsIniPath(path, ctx), 1);
    const WCHAR* section = CtxGetPrinterName(ctx);
    IniWriteString(section, nullptr, nullptr, path);
    IniWriteString(section, u"KvdlInstDone", c.done, path);
    IniWriteString(section, u"DispLang", u"261", path);  // only the low byte counts
    CtxSetItemValue(ctx, item::kdmLanguageID, 0);
    UiApplyDisplayLanguageDefaults(ctx);
    EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLanguageID), c.language);
    EXPECT_EQ(IniText(path, section, u"KvdlInstDone"), c.doneAfter);
  }
  // Pending defaults (marker 0) are applied and marked taken.
  UiContext ctx(printer_);
  WCHAR path[kPathChars] = {};
  ASSERT_EQ(InstGetDefaultsIniPath(path, ctx), 1);
  const WCHAR* section = CtxGetPrinterName(ctx);
  IniWriteString(section, u"KvdlInstDone", u"0", path);
  IniWriteString(section, u"DispLang", u"2", path);
  IniWriteString(section, u"DefPaper", u"9", path);
  IniWriteString(section, u"DefUnit", u"0", path);
  CtxSetItemValue(ctx, item::kdmLanguageID, 7);
  UiApplyDisplayLanguageDefaults(ctx);
  EXPECT_EQ(IniText(path, section, u"KvdlInstDone"), u"1");
  // The help file's language wins over the stored one.
  EXPECT_NE(CtxGetItemValue(ctx, item::kdmLanguageID), 7u);
}

// A save that cannot reach printer data is no save.
TEST_F(PropertySheetsTest, SaveSheetAnswersWhetherTheSettingsWereSaved) {
  std::u16string name = kName;
  for (bool mayWrite : {true, false}) {
    SCOPED_TRACE(mayWrite);
    plat::SetThreadIdentity(mayWrite ? u"admin" : u"user");
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW rights{nullptr, nullptr, mayWrite ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &rights));
    {
      UiContext ctx(printer);
      UiRecordOf(ctx)->sheetKind = UiSheetKind::Device;
      CtxSetItemValue(ctx, item::kdmCoverDefTray, CtxGetItemValue(ctx, item::kdmCoverDefTray) == 3 ? 2 : 3);
      EXPECT_EQ(UiSaveSheet(ctx), mayWrite ? 1 : 0);
    }
    ClosePrinter(printer);
  }
  plat::SetThreadIdentity(u"admin");
}

// ---- Through the common property-sheet UI ----

// The context of the sheet shown.
SettingsContext* ShownContext() {
  HWND sheet = ui::InnermostModal().window;
  auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  return reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

TEST_F(PropertySheetsTest, PrinterPropertiesWithoutTheRightToWritePrinterData) {
  std::u16string name = kName;
  for (bool mayWrite : {true, false}) {
    SCOPED_TRACE(mayWrite);
    Delete(u"Permission");
    plat::SetThreadIdentity(mayWrite ? u"admin" : u"user");
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW rights{nullptr, nullptr, mayWrite ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &rights));
    int noPermission = -1;
    ui::ResetDriving();
    std::vector<ui::Step> steps;
    // The first device sheet a writer opens tells that the shipped presets
    // go in.
    if (mayWrite) steps.push_back({ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)});
    steps.push_back({ui::ModalWindow(ui::ModalKind::PropertySheet),
                     ui::Call([&] { noPermission = CtxGetFlagByte(ShownContext(), DmFlagByte::NoPermission); })});
    steps.push_back({ui::ModalWindow(ui::ModalKind::PropertySheet), ui::PressCancel()});
    ui::SetScript(steps);
    EXPECT_FALSE(UiPrinterProperties(nullptr, printer));
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_EQ(noPermission, mayWrite ? 0 : 1);
    ClosePrinter(printer);
    plat::SetThreadIdentity(u"admin");
    EXPECT_EQ(Has(u"Permission"), mayWrite);
  }
}

TEST_F(PropertySheetsTest, DocumentPropertiesWithAPrompt) {
  std::u16string name = kName;
  std::vector<BYTE> in = Current();
  auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
  dmIn->dmCopies = 4;
  dmIn->dmFields |= DM_COPIES;
  struct Case {
    const char* name;
    bool ok;
    LONG answer;
  };
  for (const Case& c : {Case{"cancelled", false, IDCANCEL}, Case{"OK", true, IDOK}}) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> out(kUiDevmodeSize, 0xEE);
    ui::ResetDriving();
    // A job password typed on the sheet never leaves in the DEVMODE.
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::PropertySheet), ui::Call([] {
                      SettingsContext* ctx = ShownContext();
                      CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmAuthenticationPassword), u"s3cretPW");
                    })},
                   {ui::ModalWindow(ui::ModalKind::PropertySheet), c.ok ? ui::PressOk() : ui::PressCancel()}});
    EXPECT_EQ(UiDrvDocumentProperties(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                      dmIn, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              c.answer);
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
    const auto* dmOut = reinterpret_cast<const DEVMODEW*>(out.data());
    if (c.ok) {
      EXPECT_EQ(dmOut->dmCopies, 4);
      const std::u16string wide = u"s3cretPW";
      const std::string narrow = "s3cretPW";
      const auto* bytes = reinterpret_cast<const char*>(out.data());
      EXPECT_EQ(std::search(bytes, bytes + out.size(), narrow.begin(), narrow.end()), bytes + out.size());
      const auto* wbytes = reinterpret_cast<const char*>(wide.data());
      EXPECT_EQ(std::search(bytes, bytes + out.size(), wbytes, wbytes + wide.size() * 2), bytes + out.size());
    } else {
      EXPECT_EQ(out[0], 0xEE);  // nothing written
    }
  }
}

// A job-control library standing in the driver directory that counts its
// loads: it refuses to load, or loads and offers no interface, or offers
// one whose printer sessions never open.
struct CountingLibrary {
  static inline int loads = 0;
  static inline bool refuses = false;
  static BOOL Main(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    ++loads;
    return refuses ? FALSE : TRUE;
  }
  static std::uint32_t OpenNone(const WCHAR*, std::uint64_t*) { return 0x20000000; }
  // Only the opening is ever asked: nothing goes through a session that
  // did not open.
  static inline JobControlInterface closed{&OpenNone, nullptr, nullptr, nullptr, nullptr,
                                           nullptr,   nullptr, nullptr, nullptr};
  static std::uint32_t NoInterface(std::uint32_t, void** table) {
    *table = nullptr;
    return kJcNotSupported;
  }
  static std::uint32_t ClosedInterface(std::uint32_t, void** table) {
    *table = &closed;
    return 0;
  }
  static std::uint32_t Dispose(void*) { return 0; }
};

// OK on the document sheet reaches the job-control library in three steps
// (the apply's session and its read-back, the destruction's session); a
// library that will not load is looked for once, one that loads at each.
TEST_F(PropertySheetsTest, DocumentSheetOkConnectsToTheJobControlLibrary) {
  struct Case {
    const char* name;
    bool refuses;
    JcGetInterfaceProc getInterface;
    int loads;
  };
  const Case cases[] = {
      {"refusing to load", true, &CountingLibrary::NoInterface, 1},
      {"without the interface", false, &CountingLibrary::NoInterface, 3},
      {"whose sessions never open", false, &CountingLibrary::ClosedInterface, 3},
  };
  std::u16string name = kName;
  std::vector<BYTE> in = Current();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingLibrary::refuses = c.refuses;
    plat::RegisterModule(kJobControlDll,
                         {{kJobControlGetExport, reinterpret_cast<void*>(c.getInterface)},
                          {kJobControlDisposeExport, reinterpret_cast<void*>(&CountingLibrary::Dispose)}},
                         &CountingLibrary::Main, nullptr, 0, plat::DriverDirectory());
    std::vector<BYTE> out(kUiDevmodeSize, 0);
    ui::ResetDriving();
    // Counted from the press on: the sheet's start connects too.
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::PropertySheet), ui::Call([] { CountingLibrary::loads = 0; })},
                   {ui::ModalWindow(ui::ModalKind::PropertySheet), ui::PressOk()}});
    EXPECT_EQ(UiDrvDocumentProperties(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                      reinterpret_cast<DEVMODEW*>(in.data()),
                                      DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
    EXPECT_EQ(CountingLibrary::loads, c.loads);
    plat::UnregisterModule(kJobControlDll);
  }
}

}  // namespace
}  // namespace kvdltest
