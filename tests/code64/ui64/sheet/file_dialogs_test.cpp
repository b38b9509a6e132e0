// The pages' file dialogs run through the sub-dialog launcher on the
// headless window system: the hook's name checks and confirmations, the
// launcher's save, load and delete, the spool folder, the in-use test and
// the name handling the hook builds on.
#include "code64/ui64/sheet/file_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/pages/lists/user_lists.h"
#include "code64/ui64/sheet/file_dialog_names.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "code64/ui64/sheet_support.h"
#include "platform/files/links.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"
#include "support/sample_printer.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr const char16_t* kFolder = u"C:\\files";

class FileDialogTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    CreateDirectoryW(kFolder, nullptr);
  }
  void TearDown() override {
    ui::ResetDriving();
    SheetTest::TearDown();
  }
  // The page's dialog opens in the test folder.
  static void OpenIn(SettingsContext* ctx, std::uint16_t pageId) {
    const WCHAR* key = DlgGetFolderKey(CtxFindPage(ctx, static_cast<std::int16_t>(pageId)));
    ASSERT_NE(key, nullptr);
    IniWriteString(CtxGetPrinterName(ctx), key, kFolder, CtxGetSettingsIniPath(ctx));
  }
  static std::u16string In(const std::u16string& name) { return std::u16string(kFolder) + u"\\" + name; }
  static std::u16string Text(SettingsContext* ctx, std::uint16_t id) {
    WCHAR text[1025] = {};
    ResLoadString(ctx, id, text, 1025, 0);
    return text;
  }
  // The texts of the message boxes shown, as string ids of the language DLL
  // (0 for a text that is none of the candidates).
  static std::vector<int> Shown(SettingsContext* ctx) {
    static constexpr std::uint16_t kIds[] = {374,   375,   10023, 10024, 10025, 10026,
                                             10027, 10028, 10043, 10049, 10060};
    std::vector<int> ids;
    for (const ui::MessageBoxRecord& box : ui::MessageBoxes()) {
      int found = 0;
      for (std::uint16_t id : kIds) {
        if (box.text == Text(ctx, id)) found = id;
      }
      ids.push_back(found);
    }
    return ids;
  }
  static ui::Expect Dialog(int pageId) { return ui::ModalWindow(ui::ModalKind::FileDialog, pageId); }
  static ui::Expect Box() { return ui::ModalWindow(ui::ModalKind::MessageBox); }
  static void ExpectNoFailures() {
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
  }
  bool Exists(const std::u16string& path) const { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  std::string Bytes(const std::u16string& path) const {
    std::ifstream in(machine_.Host(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A settings file of the printer that loads back.
  void SaveSettings(SettingsContext* ctx, const std::u16string& path) {
    ASSERT_EQ(QstSaveSettings(printer_, path.c_str(), 0, ctx), 1);
  }
  // The driver-wide lists a scenario copies: custom sizes and stamps.
  static void SaveLists(SettingsContext* ctx) {
    for (std::int32_t i = 0; i < PrsCountFreeSizeSlots(); ++i) {
      FreeSizeLoadDefaultEntry(ctx, i);
      PrsSaveFreeSize(ctx, i);
    }
    for (std::int32_t i = 0; i < StampReadDefaultCount(ctx); ++i) {
      StampLoadDefaultEntry(ctx, i);
      PrsSaveStamp(ctx, i);
    }
  }
  void AddPresets(SettingsContext* ctx, int count) {
    PrsClearPresets(ctx);
    for (int i = 0; i < count; ++i) {
      const std::u16string path = In(u"preset" + plat::FromUtf8(std::to_string(i)) + u".qst");
      SaveSettings(ctx, path);
      ASSERT_EQ(PrsAppendPreset(ctx, path.c_str(), (u"P" + plat::FromUtf8(std::to_string(i))).c_str(), u""), 1);
    }
    ASSERT_EQ(PrsGetPresetCount(ctx), count);
  }
};

// ---- Name handling ----

TEST(FileDialogNames, DefaultExtensionAndFix) {
  struct Case {
    const char16_t* name;
    const char16_t* withDefault;
    const char16_t* fixed;
  };
  const Case cases[] = {
      {u"office", u"office.qst", u"office.qst"},
      {u"office.", u"office.qst", u"office.qst"},
      {u"office.txt", u"office.txt", u"office.qst"},
      {u"a.b\\office", u"a.b\\office.qst", u"a.qst"},
      {u".hidden", u".hidden.qst", u".hidden.qst"},
      {u"my office.QST", u"my office.QST", u"my office.qst"},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name;
    EXPECT_TRUE(FdAddDefaultExtension(name, u"qst"));
    EXPECT_EQ(name, c.withDefault) << plat::ToUtf8(c.name);
    name = c.name;
    EXPECT_TRUE(FdFixExtension(name, u"qst"));
    EXPECT_EQ(name, c.fixed) << plat::ToUtf8(c.name);
  }
}

TEST(FileDialogNames, FullPathFromTheFolderList) {
  const std::vector<std::u16string> folders{u"C:\\", u"kvdl", u"sets"};
  std::u16string out;
  ASSERT_TRUE(FdFullPath(folders, u"a.qst", out));
  EXPECT_EQ(out, u"C:\\kvdl\\sets\\a.qst");
  ASSERT_TRUE(FdFullPath(folders, u"D:\\x.qst", out));
  EXPECT_EQ(out, u"D:\\x.qst");
  ASSERT_TRUE(FdFullPath(folders, u"\\x.qst", out));
  EXPECT_EQ(out, u"\\x.qst");
  EXPECT_EQ(FdFolderPath(folders, true), u"C:\\kvdl\\sets");
  EXPECT_EQ(FdFolderPath({u"C:\\"}, true), u"C:\\");
  // Nothing grows beyond the text buffer.
  const std::u16string longName(kFileDialogChars - 3, u'n');
  EXPECT_FALSE(FdFullPath(folders, longName, out));
  std::u16string name(kFileDialogChars - 2, u'n');
  EXPECT_FALSE(FdAddDefaultExtension(name, u"qst"));
  EXPECT_EQ(name.size(), kFileDialogChars - 2);
}

// ---- Setup ----

TEST_F(FileDialogTest, SetupByKind) {
  UiContext c(printer_);
  struct Case {
    std::uint16_t page;
    DWORD flags;
    const char16_t* pattern;
    std::uint16_t filterName, title;
  };
  const Case cases[] = {{4001, 0x40264, u"*.qst", 376, 5002}, {4002, 0x64, u"*.qst", 376, 5003},
                        {4003, 0x64, u"*.bmp", 377, 5004},    {4007, 0x64, u"*.qpo", 433, 5008},
                        {4008, 0x64, u"*.qpo", 433, 5009},    {4009, 0x64, u"*.qst", 376, 5010}};
  for (const Case& k : cases) {
    PageDescriptor* page = c.page(k.page);
    ASSERT_NE(page, nullptr) << k.page;
    FileDialogBlock block{};
    DlgInitFileDialogRecord(&block, c, page, nullptr);
    SetupPageFileDialog(c, page, &block.ofn);
    EXPECT_EQ(block.ofn.Flags, k.flags) << k.page;
    EXPECT_EQ(std::u16string(block.filter), Text(c, k.filterName)) << k.page;
    EXPECT_EQ(std::u16string(block.filter + std::u16string(block.filter).size() + 1), k.pattern) << k.page;
    EXPECT_EQ(std::u16string(block.title), Text(c, k.title)) << k.page;
    EXPECT_EQ(std::u16string(block.file), k.pattern) << k.page;
    EXPECT_EQ(std::u16string(block.ofn.lpstrDefExt), std::u16string(k.pattern + 2)) << k.page;
    EXPECT_NE(block.folder[0], 0) << k.page;
  }
  EXPECT_EQ(sizeof(FileDialogBlock), kFileDialogBlockBytes);
}

// ---- Settings files ----

// OK on page 4009 saves the typed name with its extension, which the load
// reads back; a name ending in its dot gets the letters after it, another
// extension is replaced once the user agrees.
TEST_F(FileDialogTest, SaveGivesTheExtension) {
  struct Case {
    const char16_t* typed;
    std::vector<int> answers;
    const char16_t* saved;
    std::vector<int> asked;
  };
  const Case cases[] = {{u"office", {}, u"office.qst", {}},
                        {u"dot.", {}, u"dot.qst", {}},
                        {u"other.txt", {IDOK}, u"other.qst", {10025}}};
  for (const Case& k : cases) {
    UiContext c(printer_);
    OpenIn(c, 4009);
    ui::ResetDriving();
    std::vector<ui::Step> steps{{Dialog(4009), ui::Type(1152, k.typed)}, {Dialog(4009), ui::PressOk()}};
    for (int a : k.answers) steps.push_back({Box(), ui::Press(a)});
    ui::SetScript(steps);
    EXPECT_EQ(DlgOpenSubDialog(c, 4, 4009, nullptr), 1) << plat::ToUtf8(k.typed);
    ExpectNoFailures();
    EXPECT_EQ(Shown(c), k.asked) << plat::ToUtf8(k.typed);
    EXPECT_TRUE(Exists(In(k.saved))) << plat::ToUtf8(k.saved);
    EXPECT_EQ(QstLoadSettings(printer_, In(k.saved).c_str(), 0, c), 1) << plat::ToUtf8(k.saved);
  }
}

// OK on page 4002 is its Save: after the user cancelled the replace
// question, a second OK asks again.
TEST_F(FileDialogTest, OkOnTheSettingsPageSavesAndAsksAgain) {
  UiContext c(printer_);
  OpenIn(c, 4002);
  SaveSettings(c, In(u"old.qst"));
  const std::string before = Bytes(In(u"old.qst"));
  CtxSetItemValue(c, item::kdmFuncSelectDuplex, 1);
  ui::SetScript({{Dialog(4002), ui::Type(1152, u"old")},
                 {Dialog(4002), ui::PressOk()},
                 {Box(), ui::Press(IDCANCEL)},
                 {Dialog(4002), ui::PressOk()},
                 {Box(), ui::Press(IDOK)}});
  EXPECT_EQ(DlgOpenSubDialog(c, 4, 4002, nullptr), 1);
  ExpectNoFailures();
  EXPECT_EQ(Shown(c), (std::vector<int>{10026, 10026}));
  EXPECT_NE(Bytes(In(u"old.qst")), before) << "the second OK saved";
}

// A cancelled dialog saves, loads and deletes nothing.
TEST_F(FileDialogTest, CancelDoesNothing) {
  for (std::uint16_t page : {4002, 4009}) {
    UiContext c(printer_);
    OpenIn(c, page);
    ui::ResetDriving();
    ui::SetScript({{Dialog(page), ui::Type(1152, u"never")}, {Dialog(page), ui::PressCancel()}});
    EXPECT_EQ(DlgOpenSubDialog(c, 4, page, nullptr), 0) << page;
    ExpectNoFailures();
    EXPECT_FALSE(Exists(In(u"never.qst"))) << page;
    EXPECT_EQ(UiRecordOf(c)->fileAction, 0) << page;
  }
}

// A save that fails through page 4009 shows the system's text; through
// page 4002 it shows nothing and the launcher answers 0.
TEST_F(FileDialogTest, FailedSave) {
  struct Case {
    std::uint16_t page;
    std::size_t boxes;  // after the replace question
  };
  for (const Case& k : {Case{4009, 1}, Case{4002, 0}}) {
    UiContext c(printer_);
    OpenIn(c, k.page);
    const std::u16string path = In(u"locked.qst");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    SaveSettings(c, path);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    ui::ResetDriving();
    std::vector<ui::Step> steps{{Dialog(k.page), ui::Type(1152, u"locked.qst")},
                                {Dialog(k.page), ui::PressOk()},
                                {Box(), ui::Press(IDOK)}};
    if (k.boxes != 0) steps.push_back({Box(), ui::Press(IDOK)});
    ui::SetScript(steps);
    EXPECT_EQ(DlgOpenSubDialog(c, 4, k.page, nullptr), 0) << k.page;
    ExpectNoFailures();
    ASSERT_EQ(ui::MessageBoxes().size(), 1 + k.boxes) << k.page;
    EXPECT_EQ(Shown(c)[0], 10026);
    if (k.boxes != 0) {
      EXPECT_EQ(Shown(c)[1], 0) << "the system's text";
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Load reads the chosen file into the context; Delete removes the file and
// its scenario folder.
TEST_F(FileDialogTest, LoadAndDelete) {
  UiContext c(printer_);
  OpenIn(c, 4002);
  SaveLists(c);
  CtxSetItemValue(c, item::kdmFuncSelectDuplex, 1);
  ui::SetScript({{Dialog(4002), ui::Type(1152, u"kept")}, {Dialog(4002), ui::Press(5001)}});
  ASSERT_EQ(DlgOpenSubDialog(c, 4, 4002, nullptr), 1);
  ASSERT_TRUE(Exists(In(u"kept.qst")));
  ASSERT_TRUE(Exists(In(u"kept.lst")));
  WCHAR scenarioList[MAX_PATH] = {};
  IniGetString(u"ScenarioInstallData", u"DefaultQst", u"", scenarioList, MAX_PATH, In(u"kept.lst").c_str());
  const std::u16string scenario = scenarioList;
  ASSERT_FALSE(scenario.empty());
  ASSERT_TRUE(Exists(scenario));

  CtxSetItemValue(c, item::kdmFuncSelectDuplex, 0);
  ui::ResetDriving();
  ui::SetScript({{Dialog(4002), ui::Type(1152, u"kept.qst")}, {Dialog(4002), ui::Press(5002)}});
  EXPECT_EQ(DlgOpenSubDialog(c, 4, 4002, nullptr), 1);
  EXPECT_EQ(CtxGetItemValue(c, item::kdmFuncSelectDuplex), 1u);

  ui::ResetDriving();
  ui::SetScript({{Dialog(4002), ui::Type(1152, u"kept.qst")}, {Dialog(4002), ui::Press(5003)}, {Box(), ui::Press(IDOK)}});
  EXPECT_EQ(DlgOpenSubDialog(c, 4, 4002, nullptr), 1);
  ExpectNoFailures();
  EXPECT_EQ(Shown(c), std::vector<int>{10028});
  EXPECT_FALSE(Exists(In(u"kept.qst")));
  EXPECT_FALSE(Exists(scenario));
  EXPECT_FALSE(Exists(scenario.substr(0, scenario.rfind(u'\\'))));
}

// The controls initialised while the re-initialisation spy is on, as
// {page id, control id}.
std::vector<std::pair<int, int>> g_inits;
bool g_recordInits = false;
std::uint32_t RecordInit(SettingsContext*, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                         std::uint64_t, std::int64_t, void*) {
  if (g_recordInits && message == kHookInitControl && page != nullptr && control != nullptr) {
    g_inits.emplace_back(page->pageId, control->controlId);
  }
  return 0;
}

// After a settings file is loaded, the controls whose value lists the file
// may change are initialised again, list by list in this order: the stamp
// combo (a watermark is on), n-up and duplex, trays, presets, output, paper.
TEST_F(FileDialogTest, LoadInitialisesTheSixListsInOrder) {
  UcfModule spy[kUcfModuleCount];
  std::copy(UiGetModuleTable(), UiGetModuleTable() + kUcfModuleCount, spy);
  spy[0].onUi = &RecordInit;
  UcfSetModuleTable(spy, kUcfModuleCount);
  UiContext c(printer_);
  OpenIn(c, 4002);
  CtxSetItemValue(c, item::kdmFuncSelectWaterMark, 1);
  SaveSettings(c, In(u"lists.qst"));
  // Every page of the lists has a window, so each of its controls is reached.
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const std::uint16_t pages[] = {1001, 1002, 1003, 1004, 1005, 1007, 1042, 4016, 4030};
  for (std::uint16_t id : pages) {
    ASSERT_NE(c.page(id), nullptr) << id;
    c.page(id)->hwnd = window;
  }
  g_inits.clear();
  g_recordInits = true;
  ui::SetScript({{Dialog(4002), ui::Type(1152, u"lists.qst")}, {Dialog(4002), ui::Press(5002)}});
  EXPECT_EQ(DlgOpenSubDialog(c, 4, 4002, nullptr), 1);
  g_recordInits = false;
  for (std::uint16_t id : pages) c.page(id)->hwnd = nullptr;
  DestroyWindow(window);
  ExpectNoFailures();
  const std::vector<std::pair<int, int>> want = {
      {1003, 2089},                                                              // stamp
      {1003, 2085}, {1003, 2087},                                                // n-up and duplex
      {1001, 2007}, {1002, 2007},                                                // trays
      {1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388}, {1003, 2078},      // presets
      {1003, 2389}, {1004, 2095}, {1004, 2390}, {4016, 2921}, {4016, 2924},
      {4030, 3112}, {4030, 3113}, {1005, 2109}, {1005, 2391}, {1042, 2713},
      {1042, 2733},
      {1001, 2011}, {1002, 2066},                                                // output
      {1001, 2017}, {1001, 2023}, {1002, 2017}, {1002, 2053},                    // paper
  };
  std::vector<std::pair<int, int>> got;
  for (const auto& init : g_inits) {
    if (init.first != 4002) got.push_back(init);
  }
  EXPECT_EQ(got, want);
}

// A file a preset registers is not deleted: 375, and the file keeps its
// bytes and its time (the test writes nothing into it).
TEST_F(FileDialogTest, DeletingAPresetsFileIsRefused) {
  UiContext c(printer_);
  OpenIn(c, 4002);
  AddPresets(c, 2);
  const std::u16string path = In(u"preset1.qst");
  const std::string bytes = Bytes(path);
  WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
  ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before));
  ui::SetScript({{Dialog(4002), ui::Type(1152, u"PRESET1.QST")},
                 {Dialog(4002), ui::Press(5003)},
                 {Box(), ui::Press(IDOK)},
                 {Dialog(4002), ui::PressCancel()}});
  EXPECT_EQ(DlgOpenSubDialog(c, 4, 4002, nullptr), 0);
  ExpectNoFailures();
  EXPECT_EQ(Shown(c), std::vector<int>{375});
  EXPECT_EQ(Bytes(path), bytes);
  ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(after.ftLastWriteTime.dwLowDateTime, before.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(after.ftLastWriteTime.dwHighDateTime, before.ftLastWriteTime.dwHighDateTime);
}

// The in-use test compares names as the file system does, finds another
// name of the same file, and writes nothing.
TEST_F(FileDialogTest, InUseComparesPathsAndWritesNothing) {
  UiContext c(printer_);
  AddPresets(c, 2);
  const std::string bytes = Bytes(In(u"preset0.qst"));
  SaveSettings(c, In(u"free.qst"));
  ASSERT_TRUE(CreateHardLinkW(In(u"alias.qst").c_str(), In(u"preset1.qst").c_str(), nullptr));
  struct Case {
    std::u16string path;
    int used;
  };
  const Case cases[] = {{In(u"preset0.qst"), 1},
                        {u"c:\\FILES\\Preset1.QST", 1},
                        {u"C:\\files\\sub\\..\\preset0.qst", 1},
                        {In(u"alias.qst"), 1},
                        {In(u"free.qst"), 0},
                        {In(u"missing.qst"), 0}};
  for (const Case& k : cases) EXPECT_EQ(DlgIsSettingsFileInUse(c, k.path.c_str()), k.used) << plat::ToUtf8(k.path);
  EXPECT_EQ(Bytes(In(u"preset0.qst")), bytes);
  EXPECT_FALSE(Exists(In(u"missing.qst")));
}

// Page 4001 imports several files while the presets with them stay within
// 16.
TEST_F(FileDialogTest, SeveralFilesWithinSixteenPresets) {
  struct Case {
    int presets;
    const char16_t* typed;
    int result;
    std::vector<int> shown;
  };
  const Case cases[] = {{15, u"a.qst", 1, {}}, {15, u"a.qst b.qst", 0, {10049}}, {14, u"a.qst b", 1, {}}};
  for (const Case& k : cases) {
    UiContext c(printer_);
    OpenIn(c, 4001);
    AddPresets(c, k.presets);
    // Files to import are saved as presets are.
    ASSERT_EQ(QstSaveSettings(printer_, In(u"a.qst").c_str(), QstFlagPreset, c), 1);
    ASSERT_EQ(QstSaveSettings(printer_, In(u"b.qst").c_str(), QstFlagPreset, c), 1);
    ui::ResetDriving();
    std::vector<ui::Step> steps{{Dialog(4001), ui::Type(1152, k.typed)}, {Dialog(4001), ui::PressOk()}};
    if (!k.shown.empty()) {
      steps.push_back({Box(), ui::Press(IDOK)});
      steps.push_back({Dialog(4001), ui::PressCancel()});
    }
    ui::SetScript(steps);
    EXPECT_EQ(DlgOpenSubDialog(c, 4, 4001, nullptr), k.result) << plat::ToUtf8(k.typed);
    ExpectNoFailures();
    EXPECT_EQ(Shown(c), k.shown) << plat::ToUtf8(k.typed);
    EXPECT_EQ(PrsGetPresetCount(c), k.presets) << "the dialog itself registers nothing";
  }
}

// ---- Bitmaps ----

// A bitmap whose info header is not 40 bytes long is refused with 10043.
TEST_F(FileDialogTest, BitmapNeedsTheFortyByteHeader) {
  struct Case {
    const char16_t* name;
    std::uint8_t headerSize;
    int result;
  };
  for (const Case& k : {Case{u"os2.bmp", 12, 0}, Case{u"good.bmp", 40, 1}}) {
    UiContext c(printer_);
    OpenIn(c, 4003);
    std::string bmp(64, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = static_cast<char>(k.headerSize);
    machine_.WriteFile(In(k.name), bmp);
    ui::ResetDriving();
    std::vector<ui::Step> steps{{Dialog(4003), ui::Type(1152, k.name)}, {Dialog(4003), ui::PressOk()}};
    if (k.result == 0) {
      steps.push_back({Box(), ui::Press(IDOK)});
      steps.push_back({Dialog(4003), ui::PressCancel()});
    }
    ui::SetScript(steps);
    EXPECT_EQ(DlgOpenSubDialog(c, 4, 4003, nullptr), k.result) << plat::ToUtf8(k.name);
    ExpectNoFailures();
    EXPECT_EQ(Shown(c), k.result == 0 ? std::vector<int>{10043} : std::vector<int>{});
  }
}

// ---- Spool folder ----

class SpoolFolderTest : public FileDialogTest {
 protected:
  std::u16string MachineValue() {
    WCHAR value[MAX_PATH] = {};
    return RegReadDriverValue(u"SpoolDirectory", value, sizeof value) != 0 ? value : u"<none>";
  }
  std::u16string PrinterValue() {
    WCHAR value[MAX_PATH] = {};
    return PrnGetData(printer_, value, sizeof value, u"SpoolDirectory") != 0 ? value : u"<none>";
  }
  // Opens page 4015, ticks the box for all printers when asked and it is
  // enabled, enters folder and chooses it; the box's enabled state.
  bool Choose(SettingsContext* ctx, const std::u16string& folder, bool allPrinters) {
    bool enabled = false;
    std::vector<ui::Step> steps{
        {Dialog(4015), ui::Call([&enabled]() { enabled = IsWindowEnabled(ui::ControlById(2897)) != 0; })}};
    if (allPrinters) steps.push_back({Dialog(4015), ui::Click(2897)});
    steps.push_back({Dialog(4015), ui::Type(1152, folder)});
    steps.push_back({Dialog(4015), ui::PressOk()});
    steps.push_back({Dialog(4015), ui::PressOk()});
    ui::SetScript(steps);
    EXPECT_EQ(DlgOpenSubDialog(ctx, 4, 4015, nullptr), 0) << "the spool folder reports cancellation";
    ExpectNoFailures();
    EXPECT_EQ(ui::StepsLeft(), 0u);
    return enabled;
  }
};

TEST_F(SpoolFolderTest, WindowsTempIsStoredEmpty) {
  UiContext c(printer_);
  CreateDirectoryW(u"C:\\Windows\\temp", nullptr);
  Choose(c, u"C:\\Windows\\Temp", false);
  EXPECT_EQ(PrinterValue(), u"");
  Choose(c, kFolder, false);
  EXPECT_EQ(PrinterValue(), kFolder);
  EXPECT_EQ(MachineValue(), u"<none>") << "opening the dialog creates nothing";
}

// An administrator sets the folder of all printers; a user finds the box
// disabled and sets only the printer's.
TEST_F(SpoolFolderTest, OnlyAnAdministratorSetsTheFolderOfAllPrinters) {
  {
    UiContext c(printer_);
    EXPECT_TRUE(Choose(c, kFolder, true));
    EXPECT_EQ(MachineValue(), kFolder);
  }
  ui::ResetDriving();
  CreateDirectoryW(u"C:\\mine", nullptr);
  plat::SetThreadIdentity(u"user");
  UiContext c(printer_);
  EXPECT_FALSE(Choose(c, u"C:\\mine", false));
  EXPECT_EQ(MachineValue(), kFolder);
  EXPECT_EQ(PrinterValue(), u"C:\\mine");
  plat::SetThreadIdentity(u"admin");
}

}  // namespace
}  // namespace kvdltest
