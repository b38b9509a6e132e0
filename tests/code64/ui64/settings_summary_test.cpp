// Row 7 of the UI's module table on the sample printer: the summary panes'
// lines under the display conditions, their texts, the budget, the panes'
// own texts with line breaks, and the status dialog's refresh.
#include "code64/ui64/pages/settings_summary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/edit_controls.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/text/text.h"

namespace kvdltest {
namespace {

constexpr int kRow = 7;
constexpr std::uint16_t kPageMaintenance = 1007, kPaneMaintenance = 2148, kPageStatus = 1020, kPaneStatus = 2248;

using Setting = std::pair<std::uint16_t, std::int64_t>;
// A written line: its label and its occurrence of the label in the list.
using Line = std::pair<std::uint16_t, int>;

std::string Utf8(const std::u16string& s) { return plat::ToUtf8(s.c_str()); }

// What a failing text comparison shows: the text with its line breaks.
std::string Shown(const std::u16string& s) {
  std::string out = Utf8(s);
  for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 4)) {
    out.replace(at, 2, "\\r\\n");
  }
  return out;
}

class SettingsSummaryTest : public PageWindowTest {
 protected:
  const SummaryList* ListOf(std::uint16_t pageId, std::uint16_t paneId) {
    const ControlEntry* pane = Control(CtxFindPage(ctx(), static_cast<std::int16_t>(pageId)), paneId);
    return pane != nullptr ? static_cast<const SummaryList*>(CtlGetExtraData(pane, ExtraKind::Refusal)) : nullptr;
  }
  void Set(const std::vector<Setting>& settings) {
    for (const auto& [item, value] : settings) CtxSetItemValue(ctx(), item, static_cast<std::uint64_t>(value));
  }
  std::set<Line> Written(const SummaryList* list) {
    std::set<Line> out;
    std::vector<std::uint16_t> seen;
    for (int i = 0; i < list->count; ++i) {
      const std::uint16_t label = list->lines[i].labelStringId;
      int occurrence = 0;
      for (std::uint16_t l : seen) occurrence += l == label ? 1 : 0;
      seen.push_back(label);
      if (SummaryLineApplies(ctx(), list, i) != 0) out.insert({label, occurrence});
    }
    return out;
  }
  std::u16string Text(const SummaryList* list, std::size_t capacity = kSummaryChars) {
    std::u16string text(capacity + 8, u'#');
    const std::size_t n = SummaryBuildText(ctx(), list, text.data(), capacity);
    EXPECT_EQ(text[n], u'\0');
    EXPECT_EQ(text[capacity], u'#') << "written past the buffer";
    text.resize(n);
    return text;
  }
  std::uint16_t Symbol(const char* name) {
    const SymbolRow* row = CtxFindSymbolByName(name);
    return row != nullptr ? static_cast<std::uint16_t>(row->number) : 0;
  }
};

// The labels of a range, every occurrence.
std::vector<Line> Labels(std::uint16_t first, std::uint16_t last, int occurrences = 1) {
  std::vector<Line> out;
  for (std::uint16_t l = first; l <= last; ++l) {
    for (int o = 0; o < occurrences; ++o) out.push_back({l, o});
  }
  return out;
}

struct ConditionCase {
  const char* name;
  std::uint16_t pageId, paneId;
  std::vector<Setting> settings;
  std::vector<Line> written;
  std::vector<Line> omitted;
};

// The stamp, margin, shift and operating-system cases of both panes.
TEST_F(SettingsSummaryTest, LinesFollowTheDisplayConditions) {
  const std::vector<Line> textStamp = {{1021, 0}, {1022, 0}, {1023, 0}, {1024, 0}, {1025, 0}, {1026, 0}, {1027, 0},
                                       {1028, 0}, {1029, 0}, {1030, 0}, {1031, 0}, {1032, 0}, {1033, 0}};
  const std::vector<Line> imageStamp = {{1021, 1}, {1030, 1}, {1031, 1}, {1032, 1}, {1033, 1}, {1034, 0}};
  std::vector<Line> margins = Labels(1037, 1053);
  margins.push_back({1043, 1});
  margins.push_back({1043, 2});
  margins.push_back({1044, 1});
  margins.push_back({1044, 2});
  const ConditionCase cases[] = {
      {"stamp off",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmFuncSelectWaterMark, 0}, {item::kdmWmKind, 1}},
       {},
       Labels(1021, 1036, 3)},
      {"text stamp",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmFuncSelectWaterMark, 1}, {item::kdmWmKind, 1}},
       textStamp,
       {{1021, 1}, {1030, 1}, {1033, 1}, {1033, 2}, {1034, 0}, {1035, 0}, {1036, 0}}},
      {"image stamp",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmFuncSelectWaterMark, 1}, {item::kdmWmKind, 2}},
       imageStamp,
       {{1021, 0}, {1022, 0}, {1029, 0}, {1030, 0}, {1033, 0}, {1033, 2}, {1035, 0}}},
      {"overlay",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmFuncSelectWaterMark, 1}, {item::kdmWmKind, 3}},
       {{1035, 0}, {1036, 0}, {1033, 2}},
       {{1021, 0}, {1021, 1}, {1033, 0}, {1033, 1}, {1034, 0}}},
      {"margins off",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmFuncSelectMargin, 0}, {item::kdmShiftDir, 1}, {100, 1}, {101, 1}},
       {{258, 0}},
       margins},
      {"shift direction 3",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmFuncSelectMargin, 1}, {item::kdmShiftDir, 3}},
       {{1037, 0}, {1045, 0}, {1047, 0}, {1050, 0}},
       {{1048, 0}, {1049, 0}}},
      {"header date only",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmFuncSelectMargin, 1}, {100, 1}, {101, 0}, {102, 0}},
       {{1043, 0}, {1044, 0}},
       {{1043, 1}, {1043, 2}, {1044, 1}, {1044, 2}}},
      {"N-up off",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmFuncSelectNup, 0}},
       {{254, 0}},
       {{1201, 0}, {1201, 1}, {1020, 0}}},
      {"N-up on",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmFuncSelectNup, 1}},
       {{1201, 0}, {1201, 1}, {1020, 0}},
       {}},
      {"old system: maintenance",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmOSKind, 1}},
       {{1057, 0}, {13040, 0}},
       {}},
      {"newer system: maintenance",
       kPageMaintenance,
       kPaneMaintenance,
       {{item::kdmOSKind, 2}},
       {{13040, 0}},
       {{1057, 0}}},
      {"old system: status",
       kPageStatus,
       kPaneStatus,
       {{item::kdmOSKind, 1}, {item::kdmColorMatching, 1}, {item::kdmICMType, 1}},
       {{1136, 0}, {240, 0}},
       {{1103, 0}, {1104, 0}, {1113, 0}, {1113, 3}, {1125, 0}, {1125, 3}}},
      {"newer system: ICM",
       kPageStatus,
       kPaneStatus,
       {{item::kdmOSKind, 3}, {item::kdmColorMatching, 1}, {item::kdmICMType, 1}},
       {{1103, 0}, {1113, 0}, {1113, 3}, {1125, 0}, {1125, 3}},
       {{1104, 0}, {243, 0}, {243, 3}}},
      {"newer system: ICM of the system",
       kPageStatus,
       kPaneStatus,
       {{item::kdmOSKind, 2}, {item::kdmColorMatching, 1}, {item::kdmICMType, 0}},
       {{1103, 0}, {1104, 0}, {1113, 0}},
       {{1125, 0}}},
      {"driver's colour matching",
       kPageStatus,
       kPaneStatus,
       {{item::kdmOSKind, 2}, {item::kdmColorMatching, 0}},
       {{243, 0}, {243, 1}, {243, 2}, {243, 3}},
       {{1113, 0}, {1125, 0}, {1104, 0}}},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SummaryList* list = ListOf(c.pageId, c.paneId);
    ASSERT_NE(list, nullptr);
    Set(c.settings);
    const std::set<Line> written = Written(list);
    for (const Line& l : c.written) EXPECT_TRUE(written.count(l)) << "label " << l.first << " #" << l.second;
    for (const Line& l : c.omitted) EXPECT_FALSE(written.count(l)) << "label " << l.first << " #" << l.second;
  }
}

// The cover and inserted-sheet media lines share label 1145; each follows its
// own switch by its value symbol.
TEST_F(SettingsSummaryTest, SharedMediaLabelFollowsItsValueSymbol) {
  const SummaryList* list = ListOf(kPageMaintenance, kPaneMaintenance);
  ASSERT_NE(list, nullptr);
  const std::pair<std::int64_t, std::int64_t> switches[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (auto [cover, mark] : switches) {
    Set({{65, cover}, {64, mark}});
    const std::set<Line> written = Written(list);
    EXPECT_EQ(written.count({1145, 0}), static_cast<std::size_t>(cover)) << cover << mark;
    EXPECT_EQ(written.count({1145, 1}), static_cast<std::size_t>(mark)) << cover << mark;
  }
}

// Every switch of a line that has a value too is a setting whose "on" is
// value id 1, so the line's value shows while it is on (a switch of a mapped
// item would hide it for good). A line with a switch only shows the switch's
// own text whatever it is.
TEST_F(SettingsSummaryTest, SwitchesAreOnAtValueIdOne) {
  for (auto [pageId, paneId] : {std::pair{kPageMaintenance, kPaneMaintenance}, std::pair{kPageStatus, kPaneStatus}}) {
    const SummaryList* list = ListOf(pageId, paneId);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count; ++i) {
      const std::uint16_t symbol = list->lines[i].switchSymbol;
      if (symbol == 0 || list->lines[i].valueSymbol == 0) continue;
      const SettingsItem* item = CtxFindItemBySymbol(ctx(), symbol);
      if (item == nullptr) {
        ADD_FAILURE() << "pane " << paneId << " line " << i << ": " << CtxFindSymbol(symbol)->name << " binds no item";
        continue;
      }
      EXPECT_EQ(CtxMapValueToId(ctx(), item, 1), 1u) << "pane " << paneId << " line " << i << " item " << item->id;
    }
  }
}

// No line of either list shows a secret setting: the summary is printed by
// kvdlhost and shown in panes as it is.
TEST_F(SettingsSummaryTest, NoLineShowsASecret) {
  for (auto [pageId, paneId] : {std::pair{kPageMaintenance, kPaneMaintenance}, std::pair{kPageStatus, kPaneStatus}}) {
    const SummaryList* list = ListOf(pageId, paneId);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count; ++i) {
      for (std::uint16_t symbol : {list->lines[i].switchSymbol, list->lines[i].valueSymbol}) {
        const SettingsItem* item = symbol != 0 ? CtxFindItemBySymbol(ctx(), symbol) : nullptr;
        if (item == nullptr) continue;
        EXPECT_FALSE(CtxIsSecretItem(item->id)) << "pane " << paneId << " line " << i;
      }
    }
  }
}

// A line is its label and the value item's text while the switch is on, the
// switch's text while it is off; a missing label leaves the value alone; the
// last written line has no line break.
TEST_F(SettingsSummaryTest, LineTexts) {
  const std::uint16_t stampSwitch = Symbol("KPD_IDC_EDIT_CHOICE_STAMP"), stampText = Symbol("KPD_IDC_STAMP_CHAR_EDIT_CHAR");
  ASSERT_NE(stampSwitch, 0);
  ASSERT_NE(stampText, 0);
  ASSERT_NE(CtxFindItemBySymbol(ctx(), stampText), nullptr);
  ASSERT_NE(CtxSetItemText(ctx(), CtxFindItemBySymbol(ctx(), stampText), u"DRAFT"), nullptr);
  const SummaryLine lines[] = {
      {1001, 0, stampText},           // a label and the value item's text
      {256, stampSwitch, stampText},  // the switch: on shows the text, off its own text
      {65000, 0, stampText},          // a label the language DLL lacks
      {1037, 0, 0},                   // a heading (while margins are on)
      {1006, 0, stampText},           // a line whose condition fails (scale type 3)
  };
  const SummaryList list{ExtraKind::Refusal, 5, lines};
  Set({{item::kdmFuncSelectWaterMark, 1}, {item::kdmFuncSelectMargin, 1}, {87, 1}});
  EXPECT_EQ(Shown(Text(&list)), "Paper Source: DRAFT\\r\\nStamp: DRAFT\\r\\nDRAFT\\r\\n[Header and Footer]");
  Set({{item::kdmFuncSelectWaterMark, 0}, {item::kdmFuncSelectMargin, 0}});
  EXPECT_EQ(Shown(Text(&list)), "Paper Source: DRAFT\\r\\nStamp: Off\\r\\nDRAFT");
  // A small buffer is filled and terminated, never passed.
  EXPECT_EQ(Text(&list, 8), u"Paper S");
}

// A summary over the budget ends after its last complete line with the five
// middle dots and "etc"; one that fits has no mark.
TEST_F(SettingsSummaryTest, BudgetEndsWithTheMark) {
  const std::u16string heading = u"[Color Adjustment]";
  const std::vector<SummaryLine> lines(1000, SummaryLine{1112, 0, 0});
  const SummaryList list{ExtraKind::Refusal, 1000, lines.data()};
  const std::u16string text = Text(&list);
  const std::u16string mark = u"\r\n\u30FB\u30FB\u30FB\u30FB\u30FBetc";
  ASSERT_GT(text.size(), mark.size());
  EXPECT_LT(text.size(), kSummaryChars);
  EXPECT_EQ(text.substr(text.size() - mark.size()), mark);
  const std::u16string body = text.substr(0, text.size() - mark.size());
  // Complete lines only, and no more room than the reserve left after them.
  std::size_t count = 0;
  for (std::size_t at = 0; at <= body.size(); at += heading.size() + 2, ++count) {
    ASSERT_EQ(body.substr(at, heading.size()), heading) << "line " << count;
  }
  EXPECT_EQ(body.size() + 2, count * (heading.size() + 2));
  EXPECT_LT(kSummaryChars - (body.size() + 2), kSummaryReserveChars);
  EXPECT_GE(kSummaryChars - (body.size() + 2 - heading.size() - 2), kSummaryReserveChars);
  // Ten lines fit whole.
  const SummaryList ten{ExtraKind::Refusal, 10, lines.data()};
  EXPECT_EQ(Text(&ten).size(), 10 * heading.size() + 9 * 2);
}

// Both panes' texts for the sample printer's defaults, as the fixtures hold
// them.
TEST_F(SettingsSummaryTest, GoldenTextsOfTheDefaults) {
  const std::pair<const char*, std::pair<std::uint16_t, std::uint16_t>> panes[] = {
      {"maintenance.txt", {kPageMaintenance, kPaneMaintenance}}, {"status.txt", {kPageStatus, kPaneStatus}}};
  for (const auto& [file, ids] : panes) {
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/tests/code64/ui64/summary_golden/" + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream golden;
    golden << in.rdbuf();
    // The fixtures keep one line per line; the pane parts them with CR LF.
    std::string want = golden.str();
    if (!want.empty() && want.back() == '\n') want.pop_back();
    for (std::size_t at = want.find('\n'); at != std::string::npos; at = want.find('\n', at + 2)) {
      want.replace(at, 1, "\r\n");
    }
    const SummaryList* list = ListOf(ids.first, ids.second);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Utf8(Text(list)), want) << file << ":\n" << Shown(Text(list));
  }
}

// Counts the texts set on a window.
int g_setTexts = 0;
WNDPROC g_spied = nullptr;
LRESULT SpyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) ++g_setTexts;
  return CallWindowProcW(g_spied, hwnd, message, wParam, lParam);
}

// The row's hook builds the status list whenever it is refreshed, and sets
// its text only when the settings changed it, however long it is.
TEST_F(SettingsSummaryTest, StatusListRefreshSetsChangedTextsOnly) {
  Set({{item::kdmOSKind, 2}, {item::kdmColorMatching, 1}, {item::kdmICMType, 1}});
  PageDescriptor* page = Open(kPageStatus);
  ASSERT_NE(page, nullptr);
  ControlEntry* pane = Control(page, kPaneStatus);
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->hwnd, nullptr);
  EXPECT_NE(GetWindowLongW(pane->hwnd, GWL_STYLE) & ES_MULTILINE, 0);
  g_spied = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(pane->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProc)));
  g_setTexts = 0;
  CtlRefreshControl(ctx(), page, pane);
  EXPECT_EQ(g_setTexts, 1);
  const std::u16string first = CtlWholeWindowText(pane->hwnd);
  EXPECT_GT(first.size(), 1025u) << "a text longer than a fixed read would take";
  EXPECT_NE(first.find(u"Rendering Intent: "), std::u16string::npos);
  CtlRefreshControl(ctx(), page, pane);
  EXPECT_EQ(g_setTexts, 1) << "unchanged settings set no text";
  Set({{item::kdmColorMatching, 0}});
  CtlRefreshControl(ctx(), page, pane);
  EXPECT_EQ(g_setTexts, 2);
  EXPECT_EQ(CtlWholeWindowText(pane->hwnd).find(u"Rendering Intent: "), std::u16string::npos);
  SetWindowLongPtrW(pane->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_spied));
}

// The hook answers 0 whatever it is offered, and builds only the status
// list on its refresh.
TEST_F(SettingsSummaryTest, HookAnswersNothing) {
  PageDescriptor* page = Open(kPageStatus);
  ASSERT_NE(page, nullptr);
  ExpectForeignCommandsIgnored(ctx(), kRow, page);
  ControlEntry* pane = Control(page, kPaneStatus);
  ASSERT_NE(pane, nullptr);
  SetWindowTextW(pane->hwnd, u"old");
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, pane, kHookInitControl, 0, 0), 0);
  EXPECT_EQ(CtlWholeWindowText(pane->hwnd), u"old");
  EXPECT_EQ(OfferToRow(ctx(), kRow, page, pane, kHookRefreshControl, 0, 0), 0);
  EXPECT_NE(CtlWholeWindowText(pane->hwnd).find(u"Resolution: "), std::u16string::npos);
  // The maintenance pane is the presets module's, not the row's.
  PageDescriptor* maintenance = Open(kPageMaintenance);
  ControlEntry* other = Control(maintenance, kPaneMaintenance);
  ASSERT_NE(other, nullptr);
  SetWindowTextW(other->hwnd, u"old");
  EXPECT_EQ(OfferToRow(ctx(), kRow, maintenance, other, kHookRefreshControl, 0, 0), 0);
  EXPECT_EQ(CtlWholeWindowText(other->hwnd), u"old");
}

// The limitation and version panes carry no list: their own text shows, with
// backslash-n as a line break (a lone backslash at the end stays); a window
// that is no multi-line edit keeps backslash-n as it is.
TEST_F(SettingsSummaryTest, PanesWithoutAListShowLineBreaks) {
  const std::pair<std::uint16_t, std::uint16_t> panes[] = {{4032, 3164}, {4027, 3086}, {1025, 3086}};
  for (auto [pageId, paneId] : panes) {
    SCOPED_TRACE(pageId);
    PageDescriptor* page = Open(pageId);
    ASSERT_NE(page, nullptr);
    ControlEntry* pane = Control(page, paneId);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->hwnd, nullptr);
    SetWindowTextW(pane->hwnd, u"Driver 1.0\\nModel KX\\n\\");
    BuildSettingsSummary(ctx(), page, pane);
    EXPECT_EQ(Shown(CtlWholeWindowText(pane->hwnd)), "Driver 1.0\\r\\nModel KX\\r\\n\\");
  }
  PageDescriptor* page = Open(4032);
  ControlEntry* pane = Control(page, 3164);
  HWND single = CreateWindowExW(0, u"EDIT", u"a\\nb", WS_CHILD, 0, 0, 50, 20, page->hwnd, nullptr, nullptr, nullptr);
  ASSERT_NE(single, nullptr);
  ControlEntry probe = *pane;
  probe.hwnd = single;
  BuildSettingsSummary(ctx(), page, &probe);
  EXPECT_EQ(CtlWholeWindowText(single), u"a\\nb");
  DestroyWindow(single);
}

// The version dialogs' pane lists the driver's parts from its own text, one
// line each, so a person reading it to support sees what is installed.
TEST_F(SettingsSummaryTest, VersionPanesListTheDriversParts) {
  for (std::uint16_t pageId : {std::uint16_t{1025}, std::uint16_t{4027}}) {
    SCOPED_TRACE(pageId);
    PageDescriptor* page = Open(pageId);
    ASSERT_NE(page, nullptr);
    ControlEntry* pane = Control(page, 3086);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->hwnd, nullptr);
    BuildSettingsSummary(ctx(), page, pane);
    EXPECT_EQ(Shown(CtlWholeWindowText(pane->hwnd)),
              "kvdlui.dll: the printer interface\\r\\nkvdlgr.dll: the printer graphics\\r\\n"
              "kvdlexc.dll: the settings API\\r\\nstsdat64.dll: the printer status data");
  }
}

}  // namespace
}  // namespace kvdltest
