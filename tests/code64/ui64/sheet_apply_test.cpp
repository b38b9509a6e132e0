// PSN_APPLY of the sheet pages: the refusal that asks for the preset first,
// the sheet-level apply run once by the first page, the small-paper-tray
// lock, item 989 around the commit, and the result the document sheet's
// Apply passes up only for a caller that asked for an update or a copy.
#include "code64/ui64/sheet/sheet_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/sheet/preset_command.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"
#include "platform/ui/propsheet.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

// The save-preset dialog's name field.
constexpr int kSaveNameField = 2452;
constexpr std::int16_t kPresetNameEdit = 2145;

// Commands and events the feature modules were sent, by a spy in front of
// row 0.
std::vector<std::uint32_t> g_commands, g_events;
UcfModule g_spyTable[kUcfModuleCount];
std::uint32_t SpyCommand(SettingsContext* ctx, std::uint16_t code, void* buffer) {
  g_commands.push_back(code);
  auto next = UiGetModuleTable()[0].onCommand;
  return next != nullptr ? next(ctx, code, buffer) : 0;
}
std::uint32_t SpyEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  g_events.push_back(code);
  auto next = UiGetModuleTable()[0].onEvent;
  return next != nullptr ? next(ctx, code, payload, buffer) : 0;
}

// The common UI's side: results passed up.
std::vector<LPARAM> g_results;
LONG_PTR FakeComPropSheet(HANDLE, UINT function, LPARAM, LPARAM lParam2) {
  if (function == CPSFUNC_SET_RESULT) g_results.push_back(lParam2);
  return 1;
}

class SheetApplyTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    std::copy(UiGetModuleTable(), UiGetModuleTable() + kUcfModuleCount, g_spyTable);
    g_spyTable[0].onCommand = &SpyCommand;
    g_spyTable[0].onEvent = &SpyEvent;
    UcfSetModuleTable(g_spyTable, kUcfModuleCount);
    g_commands.clear();
    g_events.clear();
    g_results.clear();
    sheet_ = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
    // The page keeps its answer in the dialog's extra bytes.
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = u"ApplyPage";
    RegisterClassW(&wc);
    page_ = CreateWindowExW(0, u"ApplyPage", u"", WS_CHILD, 0, 0, 300, 200, sheet_, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(sheet_);
    ui::ResetDriving();
    SheetTest::TearDown();
  }
  // A context prepared as a sheet of the kind with its first page.
  void Prepare(SettingsContext* ctx, UiSheetKind kind, std::uint16_t firstPage, std::uint32_t callerMode = 0) {
    DlgInitPage(ctx, nullptr);
    UiRecord* record = UiRecordOf(ctx);
    record->sheetKind = kind;
    record->firstPageId = firstPage;
    record->callerMode = callerMode;
    record->sheetCallback = reinterpret_cast<void*>(&FakeComPropSheet);
  }
  INT_PTR Apply(SettingsContext* ctx, std::uint16_t pageId) {
    PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(pageId));
    EXPECT_NE(page, nullptr) << pageId;
    if (page == nullptr) return -1;
    page->hwnd = page_;
    return DlgApplySheet(ctx, page, page_);
  }
  LONG_PTR Answer() { return GetWindowLongPtrW(page_, DWLP_MSGRESULT); }
  // The preset command the refusal posted to the page, 0 when none.
  int PostedCommand() {
    MSG msg{};
    int id = 0;
    while (PeekMessageW(&msg, page_, WM_COMMAND, WM_COMMAND, PM_REMOVE) != 0) id = LOWORD(msg.wParam);
    return id;
  }
  static int Count(const std::vector<std::uint32_t>& codes, std::uint32_t code) {
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
  }
  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
};

// While OK must store the preset first, Apply is refused and turned into the
// update command when the sheet has one, else the register command; nothing
// is committed. That command stores the preset and presses OK, and the
// apply that follows commits once.
TEST_F(SheetApplyTest, PresetFirstRefusesAndPostsTheCommand) {
  for (bool hasUpdate : {true, false}) {
    SCOPED_TRACE(hasUpdate);
    UiContext c(printer_);
    Prepare(c, UiSheetKind::Document, 1001);
    if (PrsGetPresetCount(c) == 0) {
      ASSERT_EQ(PrsAppendPreset(c, u"", u"Standard", u""), 1);
    }
    HWND update = hasUpdate ? CreateWindowExW(0, WC_BUTTONW, u"", WS_CHILD, 0, 0, 10, 10, sheet_,
                                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPresetUpdateId)),
                                              nullptr, nullptr)
                            : nullptr;
    CtxAddChangeFlags(c, kChangePresetBeforeOk);
    EXPECT_EQ(Apply(c, 1001), TRUE);
    EXPECT_EQ(Answer(), PSNRET_INVALID_NOCHANGEPAGE);
    const int command = PostedCommand();
    EXPECT_EQ(command, hasUpdate ? kPresetUpdateId : kPresetRegisterId);
    EXPECT_EQ(Count(g_commands, 326), 0);
    EXPECT_EQ(UiRecordOf(c)->applyInProgress, 0);
    // A name of its own each round, given where each command reads it.
    const std::u16string name = hasUpdate ? u"Updated" : u"Registered";
    ui::ResetDriving();
    if (command == kPresetUpdateId) {
      ASSERT_NE(UiSetControlText(c, kPresetNameEdit, name.c_str()), nullptr);
    } else {
      const ui::Expect dialog = ui::ModalWindow(ui::ModalKind::Dialog, 1032);
      ui::SetScript({{dialog, ui::Type(kSaveNameField, name)}, {dialog, ui::PressOk()}});
    }
    const std::int32_t count = PrsGetPresetCount(c);
    EXPECT_EQ(DlgOnPresetCommand(c, CtxFindPage(c, 1001), page_, static_cast<WORD>(command)), 0);
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_EQ(PrsGetPresetCount(c), count + 1);
    EXPECT_EQ(PostedCommand(), kCommandPressOk);
    EXPECT_EQ(Apply(c, 1001), FALSE);
    EXPECT_EQ(Answer(), PSNRET_NOERROR);
    EXPECT_EQ(Count(g_commands, 326), 1);
    g_commands.clear();
    if (update != nullptr) DestroyWindow(update);
  }
}

// Every page of the seven-page document sheet answers the apply, only the
// first runs the sheet-level apply: one command 326, one event 28; the
// caller asked for neither an update nor a copy, so no result is passed up.
// Item 989 is 1 again afterwards.
TEST_F(SheetApplyTest, DocumentSheetAppliesOnce) {
  UiContext c(printer_);
  Prepare(c, UiSheetKind::Document, 1001);
  for (std::uint16_t id : {1001, 1002, 1003, 1004, 1005, 1006, 1010}) {
    EXPECT_EQ(Apply(c, id), FALSE) << id;
    EXPECT_EQ(Answer(), PSNRET_NOERROR) << id;
  }
  EXPECT_EQ(Count(g_commands, 326), 1);
  EXPECT_EQ(Count(g_events, 28), 1);
  EXPECT_EQ(CtxGetItemValueId(c, item::wdmUIStart), 1u);
  EXPECT_EQ(c->work->subDialogAccepted, 1u);
  EXPECT_EQ(UiRecordOf(c)->appliedMark, 1);
  EXPECT_TRUE(g_results.empty());
}

// A caller that asked for an update gets the result passed up.
TEST_F(SheetApplyTest, DocumentSheetOfAnUpdatingCallerPassesTheResult) {
  UiContext c(printer_);
  Prepare(c, UiSheetKind::Document, 1001, DM_UPDATE);
  EXPECT_EQ(Apply(c, 1001), FALSE);
  ASSERT_EQ(g_results.size(), 1u);
  EXPECT_EQ(g_results[0], CPSUI_OK);
}

// The small-paper-tray lock: on when a size-limit row names the locked tray
// and its item is on; a row of another tray or with its item off changes
// nothing, nor does any row while bit 1 of the printer's lock byte is set;
// off whenever the tray is not locked.
TEST_F(SheetApplyTest, SmallTrayLock) {
  UiContext c(printer_);
  SettingsItem* source = CtxFindItem(c, item::dmDefaultSource);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->side, nullptr);
  ASSERT_NE(source->side->valueMap, nullptr);
  // Two trays of the source item and an item that is on.
  const std::uint16_t trayA = static_cast<std::uint16_t>(source->side->valueMap[1].id);
  const std::uint16_t trayB = static_cast<std::uint16_t>(source->side->valueMap[2].id);
  ASSERT_NE(trayA, 0);
  ASSERT_NE(trayB, 0);
  constexpr std::uint16_t kOnItem = item::kdmLock000InfoBitTray;
  const SizeLimitTrayRow rows[] = {{trayB, 0, static_cast<std::int16_t>(kOnItem)},
                                   {trayA, 0, 0},
                                   {trayA, 0, static_cast<std::int16_t>(kOnItem)},
                                   {0, 0, 0}};
  const SizeLimitTrayRow otherTray[] = {{trayB, 0, static_cast<std::int16_t>(kOnItem)}, {0, 0, 0}};
  CtxSetItemValue(c, item::kdmLock000InfoBitTray, 1);
  CtxSetItemValue(c, item::wdmLock001Info, CtxMapIdToValue(c, source, trayA));

  CtxSetItemValue(c, item::kdmLockInfoLockSmallPaperTray, 0);
  DlgApplySmallTrayLock(c, otherTray);
  EXPECT_EQ(CtxGetItemValue(c, item::kdmLockInfoLockSmallPaperTray), 0u);
  DlgApplySmallTrayLock(c, rows);
  EXPECT_EQ(CtxGetItemValue(c, item::kdmLockInfoLockSmallPaperTray), 1u);

  // A lock byte whose bit 1 is set leaves the small-tray lock as it is.
  std::u16string lockByte = u"kdmLock000InfoBit";
  BYTE fixed = 0x02;
  ASSERT_EQ(SetPrinterDataW(printer_, lockByte.data(), REG_BINARY, &fixed, 1), static_cast<DWORD>(ERROR_SUCCESS));
  CtxSetItemValue(c, item::kdmLockInfoLockSmallPaperTray, 0);
  DlgApplySmallTrayLock(c, rows);
  EXPECT_EQ(CtxGetItemValue(c, item::kdmLockInfoLockSmallPaperTray), 0u);

  CtxSetItemValue(c, item::kdmLockInfoLockSmallPaperTray, 1);
  CtxSetItemValue(c, item::kdmLock000InfoBitTray, 0);
  DlgApplySmallTrayLock(c, rows);
  EXPECT_EQ(CtxGetItemValue(c, item::kdmLockInfoLockSmallPaperTray), 0u);
}

// The device sheet's apply with edited locks: the lock pages' events, the
// lock values in printer data, the edit mark cleared, item 989 back at 1.
TEST_F(SheetApplyTest, DeviceSheetStoresTheLocks) {
  UiContext c(printer_);
  Prepare(c, UiSheetKind::Device, 1011);
  UiRecordOf(c)->lockSettingsChanged = 1;
  CtxSetItemValue(c, item::kdmLock000InfoBitTray, 1);
  EXPECT_EQ(Apply(c, 1011), FALSE);
  EXPECT_EQ(Answer(), PSNRET_NOERROR);
  EXPECT_EQ(Count(g_commands, 326), 0);
  EXPECT_EQ(Count(g_events, 60), 1);
  EXPECT_EQ(Count(g_events, 59), 1);
  EXPECT_EQ(Count(g_events, 61) + Count(g_events, 62), 1);
  EXPECT_TRUE(Has(u"LockTrayData"));
  EXPECT_EQ(UiRecordOf(c)->lockSettingsChanged, 0);
  EXPECT_EQ(CtxGetItemValueId(c, item::wdmUIStart), 1u);
  ASSERT_EQ(g_results.size(), 1u);
  EXPECT_TRUE(ui::MessageBoxes().empty());
}

}  // namespace
}  // namespace kvdltest
