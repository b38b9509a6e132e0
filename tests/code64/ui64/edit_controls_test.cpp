// Text and numeric edits on the sample model's pages: typing stored in dots
// from display units, the field kept while it still means the item's value,
// the custom-size clamp, the rewrite after a unit switch, the kind's range
// guard of plain numbers, passwords and blank trimming.
#include "code64/ui64/sheet/edit_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/units.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

class EditControlsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    ctx_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(ctx_->ctx, nullptr);
    DlgInitPage(*ctx_, nullptr);
    frame_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    for (ControlEntry* c : made_) c->hwnd = nullptr;
    DestroyWindow(frame_);
    ctx_.reset();
    plat::ui::ResetDriving();
    SheetTest::TearDown();
  }
  SettingsContext* ctx() { return ctx_->ctx; }
  // The page's control with an edit window of its own.
  ControlEntry* Edit(std::uint16_t pageId, std::uint16_t controlId, DWORD style = 0) {
    PageDescriptor* page = ctx_->page(pageId);
    if (page == nullptr) return nullptr;
    ControlEntry* c = CtxFindControlById(ctx(), page, static_cast<std::int16_t>(controlId));
    if (c == nullptr) return nullptr;
    c->hwnd = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | style, 0, 0, 80, 20, frame_, nullptr, nullptr, nullptr);
    c->state = 0;
    made_.push_back(c);
    return c;
  }
  static std::u16string Text(const ControlEntry* c) {
    WCHAR text[256] = {};
    GetWindowTextW(c->hwnd, text, 256);
    return text;
  }
  // Types the text: the edit's text and its EN_CHANGE.
  int Type(ControlEntry* c, const char16_t* text) {
    SetWindowTextW(c->hwnd, text);
    return CtlNumEditCommand(ctx(), nullptr, c, static_cast<WPARAM>(EN_CHANGE) << 16, 0);
  }
  std::int32_t Value(const ControlEntry* c) { return static_cast<std::int32_t>(CtxReadItemValueId(ctx(), c->item)); }
  void Leave(std::uint16_t pageId, ControlEntry* c) {
    CtlNumEditMessage(ctx(), ctx_->page(pageId), c, WM_KILLFOCUS, 0, 0);
  }

  std::unique_ptr<UiContext> ctx_;
  HWND frame_ = nullptr;
  std::vector<ControlEntry*> made_;
};

// Millimetres: 210.0 stores 9920 dots and stays as typed; 210.05 means the
// same dots; inches: 8.50 stores 10200.
TEST_F(EditControlsTest, DisplayUnitsTypedIntoDots) {
  ControlEntry* length = Edit(1017, 2220);
  ASSERT_NE(length, nullptr);
  ASSERT_NE(length->item, nullptr);
  ASSERT_NE(length->flags & kCtlFlagDisplayUnits, 0u);
  CtxSetItemValueId(ctx(), item::kdmDspUnit, 0);
  length->item->flags &= ~kItemFlagChangedMask;
  CtxFindItem(ctx(), item::kdmDspUnit)->flags &= ~kItemFlagChangedMask;
  SetFocus(length->hwnd);
  EXPECT_EQ(Type(length, u"210.0"), 1);
  EXPECT_EQ(Value(length), 9920);
  length->item->flags &= ~kItemFlagChangedMask;
  CtlNumEditRefresh(ctx(), nullptr, length);
  EXPECT_EQ(Text(length), u"210.0") << "a text that still means the value stays";
  EXPECT_EQ(Type(length, u"210.05"), 0);
  EXPECT_EQ(Value(length), 9920);

  CtxSetItemValueId(ctx(), item::kdmDspUnit, 1);
  CtxFindItem(ctx(), item::kdmDspUnit)->flags &= ~kItemFlagChangedMask;
  EXPECT_EQ(Type(length, u"8.50"), 1);
  EXPECT_EQ(Value(length), 10200);
}

// A switched display unit rewrites the field on the next refresh, even one
// whose text still parses to the same dots.
TEST_F(EditControlsTest, UnitSwitchRewritesTheField) {
  ControlEntry* length = Edit(1017, 2220);
  ASSERT_NE(length, nullptr);
  CtxSetItemValueId(ctx(), item::kdmDspUnit, 0);
  CtxWriteItemValueId(ctx(), length->item, 9920);
  CtlNumEditRefresh(ctx(), nullptr, length);
  EXPECT_EQ(Text(length), u"210.0");
  CtxSetItemValueId(ctx(), item::kdmDspUnit, 1);
  CtlNumEditRefresh(ctx(), nullptr, length);
  EXPECT_EQ(Text(length), u"8.27");
  // Back to millimetres while the text would stand for the same dots.
  SetWindowTextW(length->hwnd, u"210.0");
  length->item->flags &= ~kItemFlagChangedMask;
  CtxSetItemValueId(ctx(), item::kdmDspUnit, 0);
  CtxWriteItemValueId(ctx(), length->item, 9920);
  length->item->flags &= ~kItemFlagChangedMask;
  SetWindowTextW(length->hwnd, u"210.00");
  CtlNumEditRefresh(ctx(), nullptr, length);
  EXPECT_EQ(Text(length), u"210.0");
}

// Leaving a custom-size field with a size outside the limits stores the
// limit, and the refresh shows it.
TEST_F(EditControlsTest, CustomSizeClampedWhenLeft) {
  for (std::uint16_t pageId : {1017, 1041}) {
    PageDescriptor* page = ctx_->page(pageId);
    ASSERT_NE(page, nullptr);
    ControlEntry* edit = nullptr;
    for (std::uint16_t id : {2220, 2682, 2683, 2684}) {
      if (CtxFindControlById(ctx(), page, static_cast<std::int16_t>(id)) != nullptr) {
        edit = Edit(pageId, id);
        break;
      }
    }
    ASSERT_NE(edit, nullptr) << pageId;
    CtxSetItemValueId(ctx(), item::kdmDspUnit, 0);
    std::int32_t lo = -1, hi = -1;
    CtxGetControlRange(ctx(), edit, &lo, &hi);
    ASSERT_LT(lo, hi) << pageId;
    for (const auto& [typed, limit] : {std::pair{u"1.0", lo}, std::pair{u"99999.0", hi}}) {
      SetWindowTextW(edit->hwnd, typed);
      Leave(pageId, edit);
      EXPECT_EQ(Value(edit), CtxDisplayUnitsToItem(ctx(), 0, limit)) << pageId << " " << limit;
      CtlNumEditRefresh(ctx(), nullptr, edit);
      WCHAR want[32];
      ResFormatFixedPoint(want, 10, limit, ctx(), 32);
      EXPECT_EQ(Text(edit), std::u16string(want)) << pageId;
    }
  }
}

// 99999 typed into the 16-bit copies never stores a wrapped number; leaving
// the field stores the node's maximum.
TEST_F(EditControlsTest, PlainNumberKeepsTheItemsKind) {
  ControlEntry* copies = Edit(1002, 3431);
  ASSERT_NE(copies, nullptr);
  ASSERT_EQ(copies->item->id, item::dmCopies);
  CtlNumberRecord record{};
  ASSERT_TRUE(CtlReadNumberRecord(copies, &record));
  ASSERT_EQ(ItemTypeKind(copies->item->type), ValueKind::Signed16);
  CtxWriteItemValueId(ctx(), copies->item, 3);
  EXPECT_EQ(Type(copies, u"7"), 1);
  EXPECT_EQ(Value(copies), 7);
  EXPECT_EQ(Type(copies, u"99999"), 0);
  EXPECT_EQ(Value(copies), 7) << "the item keeps its last value";
  Leave(1002, copies);
  EXPECT_EQ(Value(copies), record.maximum);
  CtlNumEditRefresh(ctx(), nullptr, copies);
  EXPECT_EQ(Text(copies), std::u16string(u"999"));
}

// The refresh reads a field's text up to the UI's text size (1024
// characters): a text read whole that still means the value stays as it
// is, one cut at the size loses its last digit and is rewritten, and so is
// an empty field.
TEST_F(EditControlsTest, FieldTextReadUpToTheTextSize) {
  ControlEntry* copies = Edit(1002, 3431);
  ASSERT_NE(copies, nullptr);
  ASSERT_EQ(copies->item->id, item::dmCopies);
  CtxWriteItemValueId(ctx(), copies->item, 7);
  const auto zerosThen7 = [](std::size_t zeros) { return std::u16string(zeros, u'0') + u"7"; };
  struct Case {
    std::u16string typed;
    bool kept;
  };
  const Case cases[] = {
      {u"", false},
      {u"7", true},
      {u" 7", true},
      {u"8", false},
      {zerosThen7(1022), true},
      {zerosThen7(1023), true},   // 1024 characters: read whole
      {zerosThen7(1024), false},  // 1025: the 7 is past the size
      {zerosThen7(1500), false},
  };
  for (const Case& c : cases) {
    SetWindowTextW(copies->hwnd, c.typed.c_str());
    copies->item->flags &= ~kItemFlagChangedMask;
    CtlNumEditRefresh(ctx(), nullptr, copies);
    const int length = GetWindowTextLengthW(copies->hwnd);
    std::u16string shown(static_cast<std::size_t>(length) + 1, u'\0');
    shown.resize(static_cast<std::size_t>(GetWindowTextW(copies->hwnd, shown.data(), length + 1)));
    const std::u16string want = c.kept ? c.typed : std::u16string(u"7");
    EXPECT_TRUE(shown == want) << c.typed.size() << " characters typed, " << shown.size() << " shown";
  }
}

// A password item shows "*" and takes the record's length.
TEST_F(EditControlsTest, PasswordEdit) {
  ControlEntry* password = Edit(1019, 2245);
  ASSERT_NE(password, nullptr);
  CtlTextRecord record{};
  ASSERT_TRUE(CtlReadTextRecord(password, &record));
  EXPECT_EQ(CtlTextEditInit(ctx(), nullptr, password), 0);
  EXPECT_EQ(SendMessageW(password->hwnd, EM_GETPASSWORDCHAR, 0, 0), u'*');
  EXPECT_EQ(SendMessageW(password->hwnd, EM_GETLIMITTEXT, 0, 0), record.maxLength);
}

// Leaving a text edit trims blanks unless the control keeps them.
TEST_F(EditControlsTest, BlanksTrimmedWhenLeft) {
  ControlEntry* name = Edit(1002, 2388);
  ASSERT_NE(name, nullptr);
  for (bool keep : {false, true}) {
    const std::uint32_t saved = name->flags;
    if (keep) name->flags |= kCtlFlagKeepBlanks;
    SetWindowTextW(name->hwnd, u"  abc  ");
    EXPECT_EQ(CtlTextEditCommand(ctx(), nullptr, name, static_cast<WPARAM>(EN_CHANGE) << 16, 0), 1);
    EXPECT_EQ(CtlTextEditCommand(ctx(), nullptr, name, static_cast<WPARAM>(EN_KILLFOCUS) << 16, 0), 0);
    WCHAR stored[64] = {};
    CtxGetItemText(ctx(), name->item, stored, 64);
    EXPECT_EQ(std::u16string(stored), keep ? u"  abc  " : u"abc");
    EXPECT_EQ(Text(name), keep ? u"  abc  " : u"abc");
    name->flags = saved;
  }
}

// Typing is fitted to the item's ANSI size; a multi-line edit keeps line
// breaks as backslash-n in the item.
TEST_F(EditControlsTest, TextFittedAndLinesKept) {
  ControlEntry* name = Edit(1002, 2388, ES_MULTILINE);
  ASSERT_NE(name, nullptr);
  const std::size_t size = name->item->type & 0xFFFF;
  std::u16string longText(size * 2, u'x');
  SetWindowTextW(name->hwnd, longText.c_str());
  CtlTextEditCommand(ctx(), nullptr, name, static_cast<WPARAM>(EN_CHANGE) << 16, 0);
  WCHAR stored[1100] = {};
  CtxGetItemText(ctx(), name->item, stored, 1100);
  EXPECT_LT(std::u16string(stored).size(), size);
  SetWindowTextW(name->hwnd, u"a\r\nb");
  CtlTextEditCommand(ctx(), nullptr, name, static_cast<WPARAM>(EN_CHANGE) << 16, 0);
  CtxGetItemText(ctx(), name->item, stored, 1100);
  EXPECT_EQ(std::u16string(stored), u"a\\nb");
  SetWindowTextW(name->hwnd, u"");
  CtlTextEditRefresh(ctx(), nullptr, name);
  EXPECT_EQ(Text(name), u"a\r\nb");
}

}  // namespace
}  // namespace kvdltest
