// The document sheet through the spooler's DocumentPropertiesW, driven by UI
// scripts: a tooltip shown after the pointer rests on the printer picture's
// tray, a check box that changes the DEVMODE that comes back, and the preset
// page's buttons with their fixed captions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/driving.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/ui_script.h"
#include "platform/win32.h"
#include "support/print_machine.h"
#include "support/sample_printer.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr int kPrinterPicture = 2067;
constexpr int kCheckDuplex = 3418;

class SheetButtonsDllTest : public MachineTest {
 protected:
  void SetUp() override {
    InstallDll(machine_, "kvdlui.dll", u"kvdlui.dll");
    InstallDll(machine_, "QX36L7us.dll", u"QX36L7us.dll");
    printer_ = AddSamplePrinter(machine_, u"Office");
    ASSERT_NE(printer_, nullptr);
    ui::ResetDriving();
  }
  void TearDown() override {
    ui::ResetDriving();
    if (printer_) ClosePrinter(printer_);
  }
  static DEVMODEW* Dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
  static std::vector<ui::Step> Script(const char* text) {
    std::vector<ui::Step> steps;
    ui::ScriptError error;
    EXPECT_TRUE(ui::ParseUiScript(text, [](int, std::u16string&) { return false; }, steps, error))
        << error.line << ": " << error.message;
    return steps;
  }
  static ui::Step Do(std::function<void()> call) { return {ui::AnyWindow(), ui::Call(std::move(call))}; }
  // The sheet shown with the steps; the DEVMODE that comes back.
  std::vector<BYTE> Show(std::vector<ui::Step> steps) {
    ui::SetScript(std::move(steps));
    std::vector<BYTE> out(1236);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, Dm(out), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
    EXPECT_EQ(ui::StepsLeft(), 0u);
    return out;
  }
  HANDLE printer_ = nullptr;
};

// The window tree's line of a top-level window: its class and text first.
std::string TopLevelLine(const std::string& tree, const std::string& head) {
  std::size_t at = 0;
  while ((at = tree.find(head, at)) != std::string::npos) {
    if (at == 0 || tree[at - 1] == '\n') return tree.substr(at, tree.find('\n', at) - at);
    at += head.size();
  }
  return {};
}

// The pointer rests on an output bin of the printer picture: the tip waits
// hidden, and one second later it shows in the window tree with the bin's
// name.
TEST_F(SheetButtonsDllTest, HoverAndWaitShowTheTip) {
  std::string before, after;
  std::vector<ui::Step> steps = Script("expect sheet\ntab 2\n");
  steps.push_back(Do([] {
    RECT r{};
    GetWindowRect(ui::ControlById(kPrinterPicture), &r);
    ui::MouseMove(POINT{r.left + 78, r.top + 30});
  }));
  steps.push_back(Do([&] { before = ui::DumpWindowTree(); }));
  for (ui::Step& s : Script("wait 1000\n")) steps.push_back(std::move(s));
  steps.push_back(Do([&] { after = ui::DumpWindowTree(); }));
  for (ui::Step& s : Script("ok\n")) steps.push_back(std::move(s));
  Show(std::move(steps));
  const std::string pending = TopLevelLine(before, "Static \"Main Tray\"");
  const std::string shown = TopLevelLine(after, "Static \"Main Tray\"");
  ASSERT_FALSE(pending.empty()) << before;
  ASSERT_FALSE(shown.empty()) << after;
  EXPECT_NE(pending.find(" hidden"), std::string::npos) << pending;
  EXPECT_EQ(shown.find(" hidden"), std::string::npos) << shown;
}

// "check ID off" and "check ID on" on the preset page's two-sided box (off by
// default: the sample prints one-sided unless asked) change the DEVMODE that
// comes back.
TEST_F(SheetButtonsDllTest, ACheckedBoxChangesTheDevmode) {
  std::vector<BYTE> plain = Show(Script("expect sheet\nok\n"));
  UINT was = 99, now = 99;
  std::vector<ui::Step> steps = Script("expect sheet\n");
  steps.push_back(Do([&] { was = ui::ControlCheck(kCheckDuplex); }));
  for (ui::Step& s : Script("check 3418 on\n")) steps.push_back(std::move(s));
  steps.push_back(Do([&] { now = ui::ControlCheck(kCheckDuplex); }));
  for (ui::Step& s : Script("ok\n")) steps.push_back(std::move(s));
  std::vector<BYTE> cleared = Show(std::move(steps));
  EXPECT_EQ(was, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(now, static_cast<UINT>(BST_CHECKED));
  EXPECT_NE(cleared, plain);
  // Saving toner, off by default, on.
  std::vector<BYTE> saving = Show(Script("expect sheet\ncheck 3425 on\nok\n"));
  EXPECT_NE(saving, plain);
}

// The rendered preset page: the change button shows its fixed caption, the
// maintenance button none, the default button its template's title.
TEST_F(SheetButtonsDllTest, ThePresetPageShowsTheFixedCaptions) {
  std::string tree;
  ui::SetRenderHook([&](const std::u16string&) { tree = ui::DumpWindowTree(ui::InnermostModal().window); });
  Show(Script("expect sheet\nrender preset\nok\n"));
  ui::SetRenderHook(nullptr);
  EXPECT_NE(tree.find("Button id=2003 \"Change...\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("Button id=2002 \"\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("Button id=2034 \"Default\""), std::string::npos) << tree;
}

}  // namespace
}  // namespace kvdltest
