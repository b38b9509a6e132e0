// kvdlhost layout: the layout check of a printer's property sheets. Every page
// of the document and the device sheet is shown in its sheet as the spooler
// shows it, and every other page of the page table is opened as a page opens
// it over itself; each is checked as a person would see it (texts that fit,
// controls inside and apart, titled tabs, drop-down lists with a value) and
// every finding names the page, the control and the overflow in pixels.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"
#include "platform/ui/layout_check.h"
#include "platform/ui/propsheet.h"
#include "platform/win32.h"
#include "printer_context.h"
#include "ui_library.h"

namespace kvdlhost {
namespace {

namespace ui = plat::ui;

struct Report {
  std::vector<std::string> lines;
  int checked = 0;
  // The findings of one window, each line starting with what the window is.
  void Check(const std::string& what, HWND window) {
    ++checked;
    for (const ui::LayoutFinding& f : ui::CheckLayout(window)) lines.push_back(what + " " + ui::DescribeFinding(f));
  }
};

std::string PageName(HWND page) { return "page " + std::to_string(ui::DialogTemplateOf(page)); }

// Shows every page of the sheet in turn and checks it, then the sheet's own
// frame (its tabs and buttons), and cancels.
void ScriptSheetCheck(Report& report, const std::string& sheetName) {
  const ui::Expect sheet = ui::ModalWindow(ui::ModalKind::PropertySheet);
  auto checkPage = [&report]() {
    HWND frame = ui::InnermostModal().window;
    auto page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page != nullptr) report.Check(PageName(page), page);
  };
  ui::SetScript({{sheet, ui::Call([&report, sheet, sheetName, checkPage]() {
                    checkPage();
                    HWND frame = ui::InnermostModal().window;
                    const auto pages =
                        static_cast<int>(SendMessageW(GetDlgItem(frame, kPropSheetTabId), TCM_GETITEMCOUNT, 0, 0));
                    for (int n = 1; n < pages; ++n) {
                      ui::AddStep({sheet, ui::Select(kPropSheetTabId, n)});
                      ui::AddStep({sheet, ui::Call(checkPage)});
                    }
                    ui::AddStep({sheet, ui::Call([&report, sheetName]() {
                                   report.Check(sheetName, ui::InnermostModal().window);
                                 })});
                    ui::AddStep({sheet, ui::PressCancel()});
                  })}});
}

int CheckDocumentSheet(const std::string& printer, Report& report) {
  OpenPrinter p(printer, PRINTER_ACCESS_USE);
  if (p.h == nullptr) return Fail("printer " + printer + ": cannot open the printer", GetLastError());
  std::u16string name = plat::FromUtf8(printer);
  const LONG size = DocumentPropertiesW(nullptr, p.h, name.data(), nullptr, nullptr, 0);
  if (size <= 0) return Fail("printer " + printer + ": cannot size its DEVMODE", GetLastError());
  std::vector<BYTE> in(static_cast<std::size_t>(size)), out(in.size());
  auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
  if (DocumentPropertiesW(nullptr, p.h, name.data(), dmIn, nullptr, DM_OUT_BUFFER) < 0)
    return Fail("printer " + printer + ": cannot read its DEVMODE", GetLastError());
  ScriptSheetCheck(report, "document sheet");
  const LONG answer = DocumentPropertiesW(nullptr, p.h, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), dmIn,
                                          DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  if (answer < 0) return Fail("printer " + printer + ": the document sheet failed", GetLastError());
  return kOk;
}

int CheckDeviceSheet(const std::string& printer, Report& report) {
  // A user who may not change the printer sees the same sheet, greyed.
  OpenPrinter all(printer, PRINTER_ALL_ACCESS);
  if (all.h == nullptr) {
    OpenPrinter use(printer, PRINTER_ACCESS_USE);
    if (use.h == nullptr) return Fail("printer " + printer + ": cannot open the printer", GetLastError());
    ScriptSheetCheck(report, "device sheet");
    plat::SpoolPrinterProperties(nullptr, use.h);
    return kOk;
  }
  ScriptSheetCheck(report, "device sheet");
  plat::SpoolPrinterProperties(nullptr, all.h);
  return kOk;
}

// Every page of the table that is not only a page of a sheet, opened over
// itself on one UI context of the printer.
int CheckDialogs(const std::string& printer, Report& report, int only) {
  OpenPrinter p(printer, PRINTER_ACCESS_USE);
  if (p.h == nullptr) return Fail("printer " + printer + ": cannot open the printer", GetLastError());
  UiLibrary library;
  UiContext c(p.h);
  if (c.ctx == nullptr) return Fail("printer " + printer + ": cannot build its settings", GetLastError());
  if (ResLoadResourceDll(c.ctx) == nullptr)
    return Fail("printer " + printer + ": its language DLL cannot be loaded", GetLastError());
  DlgInitPage(c.ctx, nullptr);
  HWND frame = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
  const PageTable* table = c.ctx->pages;
  for (int i = 0; i < table->count; ++i) {
    const PageDescriptor& page = table->rows[i];
    constexpr std::uint32_t kSheetOnly = 0x1 | 0x2;
    if ((page.flags & kSheetOnly) != 0 && (page.flags & ~kSheetOnly & ~0x10u) == 0) continue;
    if (only != 0 && page.pageId != only) continue;
    const std::string what = "page " + std::to_string(page.pageId);
    ui::SetScript({{ui::AnyWindow(), ui::Call([&report, what]() {
                      HWND window = ui::InnermostModal().window;
                      report.Check(what, window);
                      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                    })}});
    if (DlgOpenSubDialog(c.ctx, 4, page.pageId, frame) < 0) report.lines.push_back(what + ": cannot be opened");
  }
  if (frame != nullptr) DestroyWindow(frame);
  return kOk;
}

}  // namespace

int Layout(const Args& a) {
  std::string printer;
  int only = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--dialog" && i + 1 < a.size() && only == 0) {
      char* end = nullptr;
      const unsigned long n = std::strtoul(a[++i].c_str(), &end, 10);
      if (*end != 0 || n == 0 || n > 0xFFFF) return Usage("layout: bad page id " + a[i]);
      only = static_cast<int>(n);
    } else if (printer.empty() && !a[i].empty() && a[i][0] != '-') {
      printer = a[i];
    } else {
      return Usage("layout: bad argument " + a[i]);
    }
  }
  if (printer.empty()) return Usage("layout needs a printer name");
  Report report;
  ui::ResetDriving();
  ui::SetStrict(true);
  int rc = only != 0 ? kOk : CheckDocumentSheet(printer, report);
  if (rc == kOk && only == 0) rc = CheckDeviceSheet(printer, report);
  if (rc == kOk) rc = CheckDialogs(printer, report, only);
  const std::vector<std::string> failures = ui::Failures();
  ui::ResetDriving();
  if (rc != kOk) return rc;
  for (const std::string& f : failures) report.lines.push_back("script: " + f);
  for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
  std::printf("layout of %s: %d windows checked, %zu findings\n", printer.c_str(), report.checked,
              report.lines.size());
  return report.lines.empty() ? kOk : kFailed;
}

}  // namespace kvdlhost
