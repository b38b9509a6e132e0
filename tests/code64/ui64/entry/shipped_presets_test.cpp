// The shipped presets at a sheet's first use (the notice, the options
// dialog, the once-per-printer mark, the callers that show nothing) and the
// custom-setup save into the driver's default settings file and the text
// settings file, only with the administrator's switch on.
#include "code64/ui64/entry/shipped_presets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/sheet/value_change.h"
#include "code64/ui64/sheet_support.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr const char16_t* kSetupKey = u"Software\\TARVO\\KvdlDrvCustomSetup";

class ShippedPresetsTest : public SheetTest {
 protected:
  void TearDown() override {
    ui::ResetDriving();
    SheetTest::TearDown();
  }
  std::u16string DriverDir() {
    WCHAR dir[kMaxPathChars] = {};
    PrnGetDriverDir(printer_, dir);
    std::u16string d = dir;
    if (!d.empty() && d.back() != u'\\') d += u'\\';
    return d;
  }
  void Ship(const std::string& leaf, const std::u16string& folder) {
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/" + leaf, std::ios::binary);
    ASSERT_TRUE(in) << leaf;
    machine_.WriteFile(folder + plat::Widen(leaf),
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  // The sample preset list and its files in the driver folder, named by
  // the printer's DefaultQst.
  void ShipList(SettingsContext* ctx) {
    for (const char* leaf : {"KX55PRST.INI", "KX55STD.QSD", "KX55DRFT.QSD", "KX55FINE.QSD"}) Ship(leaf, DriverDir());
    const std::u16string list = DriverDir() + u"KX55PRST.INI";
    IniWriteString(CtxGetPrinterName(ctx), u"DefaultQst", list.c_str(), CtxGetSettingsIniPath(ctx));
  }
  static std::u16string PrinterKey(SettingsContext* ctx, const char16_t* key) {
    return IniText(CtxGetSettingsIniPath(ctx), CtxGetPrinterName(ctx), key);
  }
  void ExpectMarked(SettingsContext* ctx, bool marked) {
    EXPECT_EQ(PrinterKey(ctx, u"PresetRefresh"), marked ? u"1" : u"<absent>");
    EXPECT_EQ(Has(u"PresetRefresh"), marked);
    if (marked) {
      EXPECT_EQ(Number(u"PresetRefresh"), 1u);
    }
  }
  static void ExpectNoFailures() {
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
  }
  static void SetSwitch(DWORD value) {
    ASSERT_EQ(RegWriteHklmValue(kSetupKey, u"SaveDeviceSetup", &value, 4, REG_DWORD), 1);
  }
};

// Bidirectional communication on: the document sheet asks nothing, the
// shipped presets go in and the printer is marked; a second start adds
// nothing.
TEST_F(ShippedPresetsTest, DocumentSheetWithBidiTakesThePresetsSilently) {
  UiContext c(printer_);
  ShipList(c);
  const std::int32_t before = PrsGetPresetCount(c);
  CtxSetBiDirectOn(c);
  ui::SetScript({});
  EXPECT_EQ(InstInstallShippedPresetsOnce(c, ShippedPresetCaller::DocumentSheet), 1);
  EXPECT_TRUE(ui::MessageBoxes().empty());
  const std::int32_t after = PrsGetPresetCount(c);
  EXPECT_GT(after, before);
  ExpectMarked(c, true);
  EXPECT_EQ(InstInstallShippedPresetsOnce(c, ShippedPresetCaller::DeviceSaved), 1);
  EXPECT_EQ(PrsGetPresetCount(c), after);
  ExpectNoFailures();
}

// Without bidirectional communication the notice and the options dialog come
// first: closed other than with OK, nothing goes in and nothing is marked;
// with OK the presets go in.
TEST_F(ShippedPresetsTest, DocumentSheetAsksThroughTheOptionsDialog) {
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    UiContext c(printer_);
    ShipList(c);
    CtxSetBiDirectOff(c);
    const std::int32_t before = PrsGetPresetCount(c);
    bool dialogFlag = false;
    ui::ResetDriving();
    ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)},
                   {ui::ModalWindow(ui::ModalKind::Dialog, 1011),
                    ui::Call([&] { dialogFlag = UiRecordOf(c)->installOptionDialog == 1; })},
                   {ui::ModalWindow(ui::ModalKind::Dialog, 1011),
                    // The page template has no Cancel button of its own.
                    ok ? ui::PressOk() : ui::Call([&] { PostMessageW(c.page(1011)->hwnd, WM_COMMAND, IDCANCEL, 0); })}});
    EXPECT_EQ(InstInstallShippedPresetsOnce(c, ShippedPresetCaller::DocumentSheet), 1);
    ASSERT_EQ(ui::MessageBoxes().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_TRUE(dialogFlag);
    EXPECT_EQ(UiRecordOf(c)->installOptionDialog, 0);
    if (ok) {
      EXPECT_GT(PrsGetPresetCount(c), before);
    } else {
      EXPECT_EQ(PrsGetPresetCount(c), before);
    }
    ExpectMarked(c, ok);
    ExpectNoFailures();
  }
}

// The callers that return at once: a device sheet of a printer set up by a
// batch package, and the sheets in terminal-server mode.
TEST_F(ShippedPresetsTest, CallersThatShowNothing) {
  struct Case {
    const char* name;
    ShippedPresetCaller caller;
    bool packDone;
    bool terminalServer;
  };
  const Case cases[] = {{"device sheet, package installed", ShippedPresetCaller::DeviceSheet, true, false},
                        {"document sheet, terminal server", ShippedPresetCaller::DocumentSheet, false, true},
                        {"device sheet, terminal server", ShippedPresetCaller::DeviceSheet, false, true}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    UiContext c(printer_);
    ShipList(c);
    CtxSetBiDirectOff(c);
    IniWriteString(CtxGetPrinterName(c), u"PackInstallDone", t.packDone ? u"1" : u"0", CtxGetSettingsIniPath(c));
    CtxSetTSE(c, t.terminalServer ? 1 : 0);
    const std::int32_t before = PrsGetPresetCount(c);
    ui::ResetDriving();
    ui::SetScript({});
    EXPECT_EQ(InstInstallShippedPresetsOnce(c, t.caller), 1);
    EXPECT_TRUE(ui::MessageBoxes().empty());
    EXPECT_EQ(PrsGetPresetCount(c), before);
    ExpectMarked(c, false);
    ExpectNoFailures();
  }
}

// The device sheet shows the notice and takes the presets; the save of the
// device settings takes them without a word.
TEST_F(ShippedPresetsTest, DeviceCallers) {
  for (ShippedPresetCaller caller : {ShippedPresetCaller::DeviceSheet, ShippedPresetCaller::DeviceSaved}) {
    const bool sheet = caller == ShippedPresetCaller::DeviceSheet;
    SCOPED_TRACE(sheet);
    UiContext c(printer_);
    ShipList(c);
    CtxSetBiDirectOff(c);
    IniWriteString(CtxGetPrinterName(c), u"PresetRefresh", nullptr, CtxGetSettingsIniPath(c));
    Delete(u"PresetRefresh");
    ui::ResetDriving();
    if (sheet) ui::SetScript({{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(IDOK)}});
    EXPECT_EQ(InstInstallShippedPresetsOnce(c, caller), 1);
    EXPECT_EQ(ui::MessageBoxes().size(), sheet ? 1u : 0u);
    EXPECT_GT(PrsGetPresetCount(c), 1);
    ExpectMarked(c, true);
    ExpectNoFailures();
  }
}

class CustomSetupTest : public ShippedPresetsTest {
 protected:
  // The driver-directory ini names a default settings file.
  std::u16string NameDefaultFile(SettingsContext* ctx, const std::u16string& path) {
    IniWriteString(IniGetLangSection(ctx), u"DefaultQst", path.c_str(), CtxGetDriverIniPath(ctx));
    return path;
  }
  static std::u16string TextFile(SettingsContext* ctx) {
    WCHAR path[kMaxPathChars] = {};
    EXPECT_GT(EnvMakeSettingsPath(path, kMaxPathChars, kQstDeviceItemFile, ctx), 0);
    return path;
  }
  static std::u16string KeyOf(SettingsContext* ctx, std::uint16_t id) {
    SettingsItem* item = CtxFindItem(ctx, id);
    return item != nullptr && item->side != nullptr && item->side->name != nullptr ? item->side->name : u"";
  }
  bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
};

// Without the switch nothing is written; with it the device items go into
// the default settings file's language section (its header first, the
// device record's first three items left out) and into the text file's
// device section.
TEST_F(CustomSetupTest, OnlyWithTheSwitch) {
  UiContext c(printer_);
  const std::u16string file = NameDefaultFile(c, DriverDir() + u"KXDEF.QST");
  const std::u16string text = TextFile(c);
  InstSaveDeviceSetupIfOn(c);
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(text));
  SetSwitch(0);
  InstSaveDeviceSetupIfOn(c);
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(text));

  SetSwitch(1);
  InstSaveDeviceSetupIfOn(c);
  const std::u16string lang = IniGetLangSection(c);
  EXPECT_NE(IniText(file, lang, u"QstVersion"), u"<absent>");
  EXPECT_NE(IniText(file, lang, u"QstMachine"), u"<absent>");
  const std::u16string first = KeyOf(c, 10001), fourth = KeyOf(c, 10004), ranged = KeyOf(c, 1453);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(fourth.empty());
  ASSERT_FALSE(ranged.empty());
  EXPECT_EQ(IniText(file, lang, first), u"<absent>");
  EXPECT_NE(IniText(file, lang, fourth), u"<absent>") << plat::Narrow(fourth);
  EXPECT_NE(IniText(file, lang, ranged), u"<absent>") << plat::Narrow(ranged);
  EXPECT_NE(IniText(text, kQstPrnSection, fourth), u"<absent>");
}

// The default settings file is written only inside the driver or settings
// folders, never by a ".." step out of them.
TEST_F(CustomSetupTest, DefaultFileOutsideTheFoldersIsNotWritten) {
  UiContext c(printer_);
  SetSwitch(1);
  for (const std::u16string& path : {std::u16string(u"C:\\elsewhere\\KXDEF.QST"), DriverDir() + u"..\\KXDEF.QST"}) {
    SCOPED_TRACE(plat::Narrow(path));
    NameDefaultFile(c, path);
    CreateDirectoryW(u"C:\\elsewhere", nullptr);
    EXPECT_EQ(InstSaveDefaultQst(c), 0);
    EXPECT_FALSE(Exists(path));
  }
  NameDefaultFile(c, u"KXDEF.QST");
  EXPECT_EQ(InstSaveDefaultQst(c), 1) << "a bare name is the driver folder's";
  EXPECT_TRUE(Exists(DriverDir() + u"KXDEF.QST"));
}

// A saved settings file's items go into the text file's own section.
TEST_F(CustomSetupTest, TextSettingsOfASavedFile) {
  UiContext c(printer_);
  const std::u16string text = TextFile(c);
  EXPECT_EQ(UiTransferTextSettings(printer_, nullptr, 0, c), 1);
  ASSERT_TRUE(Exists(text));
  WCHAR buf[64] = {};
  EXPECT_GT(GetPrivateProfileSectionW(u"KVDLQsdSection", buf, 64, text.c_str()), 0u);
}

}  // namespace
}  // namespace kvdltest
