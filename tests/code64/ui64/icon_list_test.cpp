// The preset icon list: its entries bounded by the preset count, and the
// drawing of every entry as its preset's preview leaving the settings as
// they were, a preset whose file does not load included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/pictures.h"
#include "support/print_machine.h"

namespace kvdltest {
namespace {

constexpr std::uint16_t kIconList = 2001;

class IconListTest : public PageWindowTest {
 protected:
  void SetUp() override {
    PageWindowTest::SetUp();
    InstallDll(machine_, "QX36C7XX.dll", u"QX36C7XX.dll");
  }
  // Entry 0 built in, a user file that loads and one that is not there.
  void AddPresets() {
    machine_.WriteFile(u"C:\\_kvdl\\draft.qst", "");
    ASSERT_EQ(PrsAppendPreset(ctx(), u"", u"Standard", u""), 1);
    ASSERT_EQ(PrsAppendPreset(ctx(), u"C:\\_kvdl\\missing.qst", u"Missing", u""), 1);
  }
  static int Entries(const ControlEntry* control) {
    return static_cast<int>(SendMessageW(control->hwnd, LB_GETCOUNT, 0, 0));
  }
};

TEST_F(IconListTest, NeverMoreEntriesThanPresets) {
  for (int presets : {0, 1, 2}) {
    SCOPED_TRACE(presets);
    if (presets > 0) {
      WCHAR name[8] = {u'P', static_cast<WCHAR>(u'0' + presets), 0};
      ASSERT_EQ(PrsAppendPreset(ctx(), u"", name, u""), 1);
    }
    PageDescriptor* page = Open(1001);
    ASSERT_NE(page, nullptr);
    ControlEntry* list = Control(page, kIconList);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->hwnd, nullptr);
    EXPECT_EQ(Entries(list), presets);
    DestroyWindow(page->hwnd);
    page->hwnd = nullptr;
  }
}

TEST_F(IconListTest, DrawingEveryEntryLeavesTheSettingsAsTheyWere) {
  AddPresets();
  PageDescriptor* page = Open(1001);
  ASSERT_NE(page, nullptr);
  ControlEntry* list = Control(page, kIconList);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(Entries(list), 2);
  // A setting the presets do not hold, so any preset applied would show.
  CtxSetItemValue(ctx(), item::kdmBrightness, 7);
  const std::vector<BYTE> before(ctx()->block, ctx()->block + kSettingsBlockSize);
  const std::int32_t face = static_cast<std::int32_t>(record()->buttonFaceColour);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 100);
  DeleteDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (UINT entry = 0; entry < 2; ++entry) {
    for (UINT action : {UINT{ODA_DRAWENTIRE}, UINT{ODA_SELECT}}) {
      SCOPED_TRACE(testing::Message() << "entry " << entry << " action " << action);
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_LISTBOX;
      item.CtlID = kIconList;
      item.itemID = entry;
      item.itemAction = action;
      item.itemState = entry == 1 ? ODS_SELECTED : 0;
      item.hwndItem = list->hwnd;
      item.hDC = dc;
      item.rcItem = RECT{0, 0, 120, 100};
      item.itemData = static_cast<ULONG_PTR>(SendMessageW(list->hwnd, LB_GETITEMDATA, entry, 0));
      EXPECT_EQ(CtlIconListMessage(ctx(), page, list, WM_DRAWITEM, kIconList, reinterpret_cast<LPARAM>(&item)), 1);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), ctx()->block));
      EXPECT_EQ(static_cast<std::int32_t>(record()->buttonFaceColour), face);
    }
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(CtlIconListMessage(ctx(), page, list, WM_MEASUREITEM, 0, 0), 0);
}

// An entry's text is the key its preset is applied by, so every language
// DLL carries strings 119 to 134 as the keys, untranslated.
TEST_F(IconListTest, EveryLanguageDllCarriesThePresetKeysUnchanged) {
  const char16_t* languageDlls[] = {u"QX36L7us.dll"};
  for (const char16_t* name : languageDlls) {
    SCOPED_TRACE(plat::ToUtf8(name));
    HMODULE dll = LoadLibraryW(name);
    ASSERT_NE(dll, nullptr) << "the language DLL beside the test";
    for (int i = 0; i < 16; ++i) {
      WCHAR text[32] = {};
      LoadStringW(dll, static_cast<UINT>(119 + i), text, 32);
      EXPECT_EQ(plat::ToUtf8(text), "PresetList" + std::to_string(i)) << "string " << 119 + i;
    }
    FreeLibrary(dll);
  }
}

}  // namespace
}  // namespace kvdltest
