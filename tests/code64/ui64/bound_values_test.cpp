// Every page and dialog of the page table opened on the sample printer as a
// page opens it over itself: each shown control bound to a setting shows a
// value (a combo box its chosen entry, a list its entries, a number edit its
// number). A control that shows nothing on the sample means its item has no
// node in the sample's description, or its page does not fill it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/installer_presets.h"
#include "code64/ui64/entry/list_migration.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"
#include "platform/ui/modal.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr std::uint16_t kComboFirst = 43, kComboList = 48;
constexpr std::uint16_t kListFirst = 42, kPictureList = 47, kCheckList = 49;
constexpr std::uint16_t kNumberEdit = 63;
// Bound controls the sample printer cannot fill, as "page/control", each
// with why. The walk fails on a blank control not listed here and on a
// listed one that shows a value now, so the list only shrinks.
const char* const kNotYetDescribed[] = {
    // Settings without a symbol: the model cannot describe them (no node),
    // and the item table gives them no value map either, so a list has no
    // offered values to show: rotation (602), edge corner (690), chapter
    // media type, kind and print (407, 1002, 1004), reverse cover tray,
    // media type and type (408-410), copy-protect colour, pattern, font
    // style and position (512, 522, 526, 523), toner-save density type
    // (603), disk limit (681), the locked resolution (10434) and folding
    // (693-696, 511).
    "1012/3803", "4026/4097", "4028/4105", "1024/3184", "1044/2867", "1044/2781", "1044/2791", "4014/2846",
    "4014/2855", "4014/4016", "4017/2937", "4017/2941", "4017/2950", "4017/2914", "4024/3029", "4029/3110",
    "4031/3148", "4034/4152", "4034/4154", "4034/4156", "4034/4158", "4034/4160",
    // Values of the dialogs themselves: the hidden functions (1557) and the
    // quality mode (1558) have no symbol, so no node lists their choices.
    "1065/2817", "1021/2632",
    // Items the sample describes but whose values have no value names: the
    // item table gives image print (174), the ICM method (27), the chapter
    // tray (1003, a number on the sample, although the chapter list maps its
    // codes through a value map) and the stamp's page (941) no value map, so a list of them cannot name an entry (a value id is the
    // stored value, and 0 ends a list).
    "1021/2253", "1021/2709", "1044/2771", "4025/4091",
};
// Pages that are the driver's parts of the common file dialogs.
constexpr std::uint32_t kFileDialogPages = 0xFF00;

class BoundValuesTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    DlgInstallItemEvents();
    caller_ = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                              nullptr, nullptr);
    InstallShippedPresets();
  }
  void TearDown() override {
    ui::ResetDriving();
    if (caller_ != nullptr) DestroyWindow(caller_);
    SheetTest::TearDown();
  }

  // The presets, custom sizes and stamps the sample's package ships,
  // installed as adding the printer and its first sheet install them, so the
  // preset selectors and the stamp and size lists have entries to show.
  void InstallShippedPresets() {
    const std::u16string driver = plat::DriverDirectory() + u"\\";
    for (const char* leaf : {"KX55PRST.INI", "KX55STD.QSD", "KX55DRFT.QSD", "KX55FINE.QSD", "QX36M759.ini", "KX55LOGO.BMP"}) {
      std::ifstream in(std::string(KVDL_SOURCE_DIR "/models/") + leaf, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      machine_.WriteFile(driver + plat::FromUtf8(leaf), bytes.str());
    }
    UiContext c(printer_);
    ASSERT_NE(c.ctx, nullptr);
    const std::u16string list = driver + u"KX55PRST.INI";
    ASSERT_TRUE(IniWriteString(CtxGetPrinterName(c.ctx), u"DefaultQst", list.c_str(), CtxGetSettingsIniPath(c.ctx)));
    ASSERT_NE(QstInstallShippedPresets(c.ctx, 0), 0);
    ASSERT_EQ(InstMigrateFreeSizeAndStamps(CtxGetSettingsIniPath(c.ctx), CtxGetDriverIniPath(c.ctx), c.ctx), 1);
  }

  static std::u16string TextOf(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
  }

  // The shown controls of the page's window that are bound to a setting and
  // show no value, as "page/control SYMBOL".
  static void CollectBlank(SettingsContext* ctx, PageDescriptor* page, std::vector<std::string>& blank) {
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      const ControlEntry& c = page->controls[i];
      if (c.item == nullptr || c.hwnd == nullptr || IsWindowVisible(c.hwnd) == 0) continue;
      bool empty = false;
      switch (c.controlType) {
        case kComboFirst:
        case kComboList:
          empty = SendMessageW(c.hwnd, CB_GETCURSEL, 0, 0) < 0 || TextOf(c.hwnd).empty();
          break;
        case kListFirst:
        case kPictureList:
        case kCheckList:
          empty = SendMessageW(c.hwnd, LB_GETCOUNT, 0, 0) <= 0;
          break;
        case kNumberEdit:
          empty = TextOf(c.hwnd).empty();
          break;
        default:
          break;
      }
      if (!empty) continue;
      const SymbolRow* symbol = CtxFindSymbol(c.symbol);
      blank.push_back(std::to_string(page->pageId) + "/" + std::to_string(c.controlId) + " " +
                      (symbol != nullptr ? symbol->name : "?"));
    }
    (void)ctx;
  }
  HWND caller_ = nullptr;
};

// The walk: each page of the table opened by itself on a fresh context of
// the sample printer, its shown windows looked at at the first idle point
// and the window cancelled. The list of blank controls must be empty.
TEST_F(BoundValuesTest, EveryBoundControlOfEveryPageShowsAValue) {
  std::vector<std::uint16_t> pages;
  {
    UiContext probe(printer_);
    ASSERT_NE(probe.ctx, nullptr);
    for (int i = 0; i < probe.ctx->pages->count; ++i) pages.push_back(probe.ctx->pages->rows[i].pageId);
  }
  ASSERT_EQ(pages.size(), 79u);
  std::vector<std::string> blank, unopened;
  for (std::uint16_t id : pages) {
    UiContext c(printer_);
    // The file dialogs' own controls bind no setting; they are not opened.
    PageDescriptor* own = CtxFindPage(c.ctx, static_cast<std::int16_t>(id));
    ASSERT_NE(own, nullptr);
    if ((own->flags & kFileDialogPages) != 0) {
      for (std::int16_t i = 0; i < own->controlCount; ++i)
        EXPECT_EQ(CtxFindItemBySymbol(c.ctx, own->controls[i].symbol), nullptr) << id << "/" << own->controls[i].controlId;
      continue;
    }
    ASSERT_NE(c.ctx, nullptr);
    DlgInitPage(c.ctx, nullptr);
    bool looked = false;
    ui::ResetDriving();
    ui::SetStrict(false);
    ui::SetScript({{ui::AnyWindow(), ui::Call([&]() {
                      looked = true;
                      bool any = false;
                      for (int i = 0; i < c.ctx->pages->count; ++i) {
                        PageDescriptor* page = &c.ctx->pages->rows[i];
                        if (page->hwnd == nullptr || IsWindow(page->hwnd) == 0) continue;
                        any = true;
                        CollectBlank(c.ctx, page, blank);
                      }
                      if (!any) unopened.push_back(std::to_string(id));
                      PostMessageW(ui::InnermostModal().window, WM_COMMAND, IDCANCEL, 0);
                    })}});
    DlgOpenSubDialog(c.ctx, 4, id, caller_);
    if (!looked) unopened.push_back(std::to_string(id) + " (no window)");
  }
  std::string list, described;
  std::vector<std::string> open(std::begin(kNotYetDescribed), std::end(kNotYetDescribed));
  for (const std::string& b : blank) {
    const auto known = std::find(open.begin(), open.end(), b.substr(0, b.find(' ')));
    if (known != open.end()) {
      open.erase(known);
    } else {
      list += "  " + b + "\n";
    }
  }
  for (const std::string& o : open) described += " " + o;
  EXPECT_TRUE(list.empty()) << "bound controls show no value:\n" << list;
  EXPECT_TRUE(open.empty()) << "listed as not yet described but showing a value:" << described;
  std::string missing;
  for (const std::string& u : unopened) missing += " " + u;
  EXPECT_TRUE(unopened.empty()) << "pages not looked at:" << missing;
}

}  // namespace
}  // namespace kvdltest
