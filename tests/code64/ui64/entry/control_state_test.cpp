// The control-state tests, items by control and the alert answers, on the
// sample model: controls bound to its nodes as the property-sheet engine
// binds them, in a page table of the test's own.
#include "code64/ui64/entry/control_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_context.h"
#include "code64/ui64/entry/control_items.h"
#include "platform/ui/user.h"

namespace kvdltest {
namespace {

class ControlStateTest : public ::testing::Test {
 protected:
  ControlStateTest() : model_("") {}

  SettingsContext* ctx() { return model_.ctx(); }
  std::uint16_t ItemId(const char* symbol) { return CtxFindSymbolByName(symbol)->itemId; }
  std::uint16_t ValueId(const char* name) { return CtxFindValueSymbolByName(name)->valueId; }
  void Set(const char* symbol, std::uint64_t valueId) {
    CtxWriteItemValueId(ctx(), model_.item(ItemId(symbol)), valueId);
  }
  void Mark(const char* symbol, bool changed) {
    SettingsItem* item = model_.item(ItemId(symbol));
    item->flags = (item->flags & ~kItemFlagChangedMask) | (changed ? kItemFlagChanged : 0);
  }
  // A control bound to a symbol's item and node, as the engine binds it.
  ControlEntry Bound(const char* symbol, std::uint16_t controlId = 5000) {
    ControlEntry c{};
    c.controlId = controlId;
    c.symbol = CtxFindSymbolByName(symbol)->number;
    c.node = model_.Node(symbol);
    c.item = model_.item(ItemId(symbol));
    return c;
  }
  const RuleNode* Rule(const char* symbol) { return MdlNodeRule(model_.Node(symbol)); }

  ModelContext model_;
};

TEST_F(ControlStateTest, ValueDisabled) {
  const ItemNode* staple = model_.Node("KPD_StapleType");
  EXPECT_EQ(UiIsValueDisabled(ctx(), nullptr, kUiAlwaysDisabledValue), 0);
  EXPECT_EQ(UiIsValueDisabled(ctx(), model_.Node("KPD_Copies"), kUiAlwaysDisabledValue), 1);
  // The whole item is disabled while stapling is off, whatever the value.
  Set("KPD_FuncSelectStaple", 0);
  EXPECT_EQ(UiIsValueDisabled(ctx(), staple, ValueId("KDMSTAPLETYPE_66")), 1);
  // Stapling on: a value is disabled by its own rule only.
  Set("KPD_FuncSelectStaple", 1);
  Set("KPD_PaperSize", ValueId("KDMPAPERSIZE_8"));
  EXPECT_EQ(UiIsValueDisabled(ctx(), staple, ValueId("KDMSTAPLETYPE_65")), 1);
  EXPECT_EQ(UiIsValueDisabled(ctx(), staple, ValueId("KDMSTAPLETYPE_66")), 0);
  // A Boolean node asks about the whole item alone.
  Set("KPD_kdmMediaType", ValueId("KDMKDMMEDIATYPE_2"));
  EXPECT_EQ(UiIsValueDisabled(ctx(), model_.Node("KPD_FuncSelectDuplex"), 1), 1);
}

TEST_F(ControlStateTest, LockStateOnlyAnswers) {
  // The punch type is greyed while neither stapling nor punching is on.
  ControlEntry punch = Bound("KPD_PunchType");
  Set("KPD_FuncSelectStaple", 0);
  Set("KPD_FuncSelectPunch", 0);
  for (std::uint16_t state : {0x0, 0x4, 0x7}) {
    punch.state = state;
    EXPECT_EQ(UiEvalLockState(ctx(), nullptr, &punch), 1);
    EXPECT_EQ(punch.state, state) << "the state bits are left alone";
  }
  Set("KPD_FuncSelectStaple", 1);
  EXPECT_EQ(UiEvalLockState(ctx(), nullptr, &punch), 0);
  // Without a node the current greyed bits stand.
  ControlEntry plain{};
  plain.state = 0x4;
  EXPECT_EQ(UiEvalLockState(ctx(), nullptr, &plain), 1);
}

TEST_F(ControlStateTest, LockStateChanged) {
  ControlEntry punch = Bound("KPD_PunchType");
  Set("KPD_FuncSelectStaple", 0);
  Set("KPD_FuncSelectPunch", 0);
  for (const char* s : {"KPD_FuncSelectStaple", "KPD_FuncSelectPunch", "KPD_Copies"}) Mark(s, false);
  punch.state = 0x4;  // greyed, as the rules say
  EXPECT_EQ(UiLockStateChanged(ctx(), nullptr, &punch), 0);
  punch.state = 0x0;
  EXPECT_EQ(UiLockStateChanged(ctx(), nullptr, &punch), 1);
  // The same verdict, but the greying condition reads a changed item.
  punch.state = 0x4;
  Mark("KPD_FuncSelectPunch", true);
  EXPECT_EQ(UiLockStateChanged(ctx(), nullptr, &punch), 1);
  Mark("KPD_FuncSelectPunch", false);
  // A changed item the condition does not read changes nothing.
  Mark("KPD_Copies", true);
  EXPECT_EQ(UiLockStateChanged(ctx(), nullptr, &punch), 0);
  // No node: nothing to change.
  ControlEntry plain{};
  EXPECT_EQ(UiLockStateChanged(ctx(), nullptr, &plain), 0);
}

TEST_F(ControlStateTest, DisableStateChanged) {
  // Duplex is disabled (hidden bits) while transparencies are chosen.
  ControlEntry duplex = Bound("KPD_FuncSelectDuplex");
  Mark("KPD_kdmMediaType", false);
  Set("KPD_kdmMediaType", ValueId("KDMKDMMEDIATYPE_2"));
  Mark("KPD_kdmMediaType", false);
  duplex.state = 0x1;
  EXPECT_EQ(UiDisableStateChanged(ctx(), &duplex), 0);
  duplex.state = 0x4;  // greyed but shown: the hidden bits differ
  EXPECT_EQ(UiDisableStateChanged(ctx(), &duplex), 1);
  duplex.state = 0x1;
  Mark("KPD_kdmMediaType", true);
  EXPECT_EQ(UiDisableStateChanged(ctx(), &duplex), 1);
}

TEST_F(ControlStateTest, ConditionCellsAndChangedMarks) {
  const std::uint16_t copies = ItemId("KPD_Copies");
  const RuleCell cells[] = {RuleMakeCell(RuleCellKind::Constant, copies), RuleMakeCell(RuleCellKind::ItemRef, copies),
                            RuleMakeCell(RuleCellKind::Operator, 1), kRuleEndCell,
                            RuleMakeCell(RuleCellKind::ItemRef, ItemId("KPD_PaperSize"))};
  Mark("KPD_Copies", false);
  Mark("KPD_PaperSize", true);
  EXPECT_EQ(UiConditionUsesChangedItem(ctx(), cells), 0) << "cells after the end cell are not read";
  Mark("KPD_Copies", true);
  EXPECT_EQ(UiConditionUsesChangedItem(ctx(), cells), 1);
  // Mark bits other than 1 are no changed mark.
  SettingsItem* item = model_.item(copies);
  item->flags = (item->flags & ~kItemFlagChangedMask) | 0x3;
  EXPECT_EQ(UiConditionUsesChangedItem(ctx(), cells), 0);
  EXPECT_EQ(UiConditionUsesChangedItem(ctx(), nullptr), 0);
}

TEST_F(ControlStateTest, LockIndicator) {
  // Sorting is locked while more than one copy is asked for.
  ControlEntry sort = Bound("KPD_FuncSelectSort");
  Set("KPD_Copies", 2);
  EXPECT_EQ(UiHasLockIndicator(ctx(), &sort), 0) << "no administrator-lock note";
  sort.adminLockMessageId = 7005;
  EXPECT_EQ(UiHasLockIndicator(ctx(), &sort), 1);
  Set("KPD_Copies", 1);
  EXPECT_EQ(UiHasLockIndicator(ctx(), &sort), 0);
  // Without lock conditions the lock item decides.
  ControlEntry copies = Bound("KPD_Copies");
  copies.adminLockMessageId = 7005;
  EXPECT_EQ(UiHasLockIndicator(ctx(), &copies), 0);
  copies.adminLockItem = ItemId("KPD_FuncSelectStaple");
  Set("KPD_FuncSelectStaple", 1);
  EXPECT_EQ(UiHasLockIndicator(ctx(), &copies), 1);
  Set("KPD_FuncSelectStaple", 0);
  EXPECT_EQ(UiHasLockIndicator(ctx(), &copies), 0);
}

TEST_F(ControlStateTest, RuleLocks) {
  const RuleNode* sort = Rule("KPD_FuncSelectSort");
  Set("KPD_Copies", 3);
  EXPECT_EQ(UiEvalRuleLock(sort, 0, ctx()), 1);
  EXPECT_EQ(UiEvalValueLock(model_.Node("KPD_FuncSelectSort"), 0, ctx()), 1);
  // No value entry, no rule: not locked.
  EXPECT_EQ(UiEvalRuleLock(sort, 1, ctx()), 0);
  EXPECT_EQ(UiEvalRuleLock(nullptr, 0, ctx()), 0);
  // A value entry without a lock condition.
  EXPECT_EQ(UiEvalRuleLock(Rule("KPD_StapleType"), ValueId("KDMSTAPLETYPE_65"), ctx()), 0);
}

TEST_F(ControlStateTest, ResolveOptionValue) {
  const ItemNode* staple = model_.Node("KPD_StapleType");
  const auto* first = static_cast<const ChoiceEntry*>(MdlNodeData(staple));
  const ValueRule* entry = nullptr;
  const std::uint16_t value = UiResolveOptionValue(staple, first, &entry);
  EXPECT_EQ(value, MdlChoiceValueId(first));
  EXPECT_EQ(entry, RuleFindValueEntry(Rule("KPD_StapleType"), value));
  // A Boolean choice has no value id, and so no entry.
  entry = reinterpret_cast<const ValueRule*>(first);
  EXPECT_EQ(UiResolveOptionValue(model_.Node("KPD_FuncSelectSort"), first, &entry), 0);
  EXPECT_EQ(entry, nullptr);
}

// A walk over a page's windows asks whether each is one of the page's
// controls, starting where the last one was found: in every order (the
// array's, reversed, foreign windows between, a control without a window,
// one window shared by two controls) the answer is the search's. A walk
// that met its controls in array order searches only past them; one that
// found a control out of order searches the whole array again.
TEST_F(ControlStateTest, ControlWindowsOfAWalkAnswerAsTheSearch) {
  auto window = [](std::uintptr_t v) { return reinterpret_cast<HWND>(v); };
  ControlEntry controls[5] = {};
  const std::uintptr_t windows[5] = {0x10, 0x12, 0, 0x16, 0x12};
  for (int i = 0; i < 5; ++i) controls[i].hwnd = window(windows[i]);
  PageDescriptor page{};
  page.controls = controls;
  page.controlCount = 5;
  const struct {
    const char* order;
    std::vector<std::uintptr_t> walk;
    std::int16_t start;
  } cases[] = {
      {"the array's", {0x10, 0x12, 0x16}, 0},
      {"reversed", {0x16, 0x12, 0x10}, 0},
      {"foreign windows between", {0x30, 0x10, 0x32, 0x12, 0x16, 0x34}, 0},
      {"in order, then a foreign window past the array", {0x10, 0x12, 0x16, 0x36}, 0},
      {"one found out of order, then one before it", {0x12, 0x10, 0x16}, 0},
      // A start the walk did not reach by passing the controls before it.
      {"a start past the array", {0x12, 0x10, 0x16}, 7},
      {"a start before it", {0x16, 0x10}, -3},
      {"the shared window twice", {0x12, 0x12, 0x16, 0x12}, 3},
  };
  for (const auto& c : cases) {
    PageControlWalk walk = UiStartPageControlWalk(&page);
    walk.next = c.start;
    walk.inOrder = c.start == 0;
    for (std::uintptr_t w : c.walk) {
      const ControlEntry* found = UiFindControlByHwnd(ctx(), &page, window(w));
      EXPECT_EQ(UiIsPageControlWindow(&walk, window(w)), found != nullptr) << c.order << " " << std::hex << w;
      if (found != nullptr) {
        ASSERT_GT(walk.next, 0) << c.order;
        EXPECT_EQ(controls[walk.next - 1].hwnd, window(w)) << c.order << " " << std::hex << w;
      }
    }
  }
  // A walk that met every control in array order meets only foreign
  // windows after them.
  ControlEntry windowed[3] = {};
  for (int i = 0; i < 3; ++i) windowed[i].hwnd = window(0x40 + 2 * i);
  PageDescriptor full{};
  full.controls = windowed;
  full.controlCount = 3;
  PageControlWalk inOrder = UiStartPageControlWalk(&full);
  for (std::uintptr_t w : {0x40, 0x42, 0x44}) EXPECT_TRUE(UiIsPageControlWindow(&inOrder, window(w))) << std::hex << w;
  EXPECT_EQ(inOrder.next, 3);
  for (std::uintptr_t w : {0x30, 0x46, 0x10}) EXPECT_FALSE(UiIsPageControlWindow(&inOrder, window(w))) << std::hex << w;
  EXPECT_TRUE(inOrder.inOrder);
  PageDescriptor negative{};
  negative.controls = windowed;
  negative.controlCount = -2;
  inOrder = UiStartPageControlWalk(&negative);
  EXPECT_FALSE(UiIsPageControlWindow(&inOrder, window(0x40))) << "a negative count holds no control";
  PageControlWalk walk = UiStartPageControlWalk(&page);
  EXPECT_FALSE(UiIsPageControlWindow(&walk, nullptr)) << "controls without a window are no match";
  PageDescriptor empty{};
  walk = UiStartPageControlWalk(&empty);
  EXPECT_FALSE(UiIsPageControlWindow(&walk, window(0x10)));
  walk = UiStartPageControlWalk(nullptr);
  EXPECT_FALSE(UiIsPageControlWindow(&walk, window(0x10)));
}

TEST_F(ControlStateTest, ItemsByControlAndWindow) {
  ControlEntry controls[2] = {Bound("KPD_HFString", 2300), Bound("KPD_Copies", 2301)};
  controls[0].hwnd = reinterpret_cast<HWND>(0x10);
  PageDescriptor page{};
  page.pageId = 1003;
  page.controls = controls;
  page.controlCount = 2;
  page.hwnd = reinterpret_cast<HWND>(0x20);
  PageDescriptor closed{};
  closed.pageId = 1004;
  PageTable table{2, nullptr};
  PageDescriptor rows[2] = {closed, page};
  table.rows = rows;
  ctx()->pages = &table;

  EXPECT_EQ(UiFindPageByHwnd(ctx(), reinterpret_cast<HWND>(0x20)), &rows[1]);
  EXPECT_EQ(UiFindPageByHwnd(ctx(), nullptr), nullptr) << "a closed page has no window to match";
  EXPECT_EQ(UiFindControlByHwnd(ctx(), nullptr, reinterpret_cast<HWND>(0x10)), &controls[0]);
  EXPECT_EQ(UiFindControlByHwnd(ctx(), &rows[0], reinterpret_cast<HWND>(0x10)), nullptr);
  EXPECT_EQ(UiFindControlByHwnd(ctx(), nullptr, nullptr), nullptr);

  UiSetControlValue(ctx(), &controls[1], 4);
  EXPECT_EQ(UiGetControlValue(ctx(), &controls[1]), 4u);
  SettingsItem* item = nullptr;
  EXPECT_EQ(UiGetItemOption(ctx(), controls[1].symbol, &item), 4u);
  EXPECT_EQ(item, controls[1].item);

  // A text longer than the caller's buffer is cut to it, terminated.
  std::u16string longText(260, u'x');
  ASSERT_NE(UiSetControlText(ctx(), 2300, longText.c_str()), nullptr);
  WCHAR buffer[20];
  for (WCHAR& c : buffer) c = u'#';
  ASSERT_EQ(UiGetControlText(ctx(), 2300, buffer, 16), buffer);
  EXPECT_EQ(std::u16string(buffer), std::u16string(15, u'x'));
  EXPECT_EQ(buffer[16], u'#') << "nothing is written past the capacity";
  EXPECT_EQ(UiGetControlText(ctx(), 2399, buffer, 16), nullptr);
  EXPECT_EQ(UiSetControlText(ctx(), 2399, u"a"), nullptr);
  ctx()->pages = CtxGetTemplatePages();
}

TEST_F(ControlStateTest, ConflictRowsAndAnswers) {
  const auto* paperAlerts = reinterpret_cast<const AlertRow*>(
      ImgPtr(Rule("KPD_PaperSize"), offsetof(RuleNode, alerts)));
  Set("KPD_PaperSize", ValueId("KDMPAPERSIZE_8"));
  Set("KPD_TrayLock0", 1);
  const AlertRow* first = UiFirstActiveConflict(paperAlerts, ctx());
  ASSERT_EQ(first, paperAlerts);
  Set("KPD_TrayLock0", 0);
  Set("KPD_DefaultSource", ValueId("KDMDEFAULTSOURCE_1"));
  Set("KPD_SameSizeTray1", 0);
  EXPECT_EQ(UiFirstActiveConflict(paperAlerts, ctx()), reinterpret_cast<const AlertRow*>(ImgPtr(paperAlerts, 0)));
  Set("KPD_DefaultSource", 0);
  EXPECT_EQ(UiFirstActiveConflict(paperAlerts, ctx()), nullptr);

  // Duplex on transparencies: OK turns duplex off, Cancel makes the media
  // plain, and an answer the alert has no action for applies nothing.
  const auto* mediaAlert = reinterpret_cast<const AlertRow*>(
      ImgPtr(Rule("KPD_kdmMediaType"), offsetof(RuleNode, alerts)));
  const ItemNode* media = model_.Node("KPD_kdmMediaType");
  const std::uint16_t transparency = ValueId("KDMKDMMEDIATYPE_2");
  Set("KPD_kdmMediaType", transparency);
  Set("KPD_FuncSelectDuplex", 1);
  ASSERT_EQ(UiFirstActiveConflict(mediaAlert, ctx()), mediaAlert);
  EXPECT_EQ(UiApplyConflictChoice(media, mediaAlert, 6, ctx()), 0);
  EXPECT_EQ(CtxGetItemValueId(ctx(), ItemId("KPD_FuncSelectDuplex")), 1u);
  EXPECT_EQ(CtxGetItemValueId(ctx(), ItemId("KPD_kdmMediaType")), transparency);
  EXPECT_EQ(UiApplyConflictChoice(media, mediaAlert, 2, ctx()), 0);
  EXPECT_EQ(CtxGetItemValueId(ctx(), ItemId("KPD_kdmMediaType")), ValueId("KDMKDMMEDIATYPE_1"));
  Set("KPD_kdmMediaType", transparency);
  UiApplyConflictChoice(media, mediaAlert, 1, ctx());
  EXPECT_EQ(CtxGetItemValueId(ctx(), ItemId("KPD_FuncSelectDuplex")), 0u);
  EXPECT_EQ(UiApplyConflictChoice(media, nullptr, 1, ctx()), 0);
}

}  // namespace
}  // namespace kvdltest
