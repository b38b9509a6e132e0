// kvdlhost sheet PRINTER --dialog ID: opens one page of the property sheets'
// page table as a page would open it over itself (the sub-dialog launcher,
// mode 4) on a UI context of the printer, pictures and dumps it, runs a UI
// script on it and shows the result and the settings it changed. The host
// runs the UI DLL's engine in-process for this: a viewer of the pages, not a
// road into the DLL.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "host.h"
#include "platform/ui/render.h"
#include "platform/ui/ui_script.h"
#include "printer_context.h"
#include "ui_library.h"

namespace kvdlhost {
namespace {

namespace ui = plat::ui;

struct DialogOptions {
  std::string printer, script, renderDir;
  std::uint16_t dialog = 0;
  bool dump = false;
};

int ParseDialogArgs(const Args& a, DialogOptions& o) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto value = [&](std::string& into) {
      if (i + 1 >= a.size() || !into.empty()) return false;
      into = a[++i];
      return !into.empty();
    };
    bool ok = true;
    std::string id;
    if (a[i] == "--dialog") {
      ok = value(id);
      char* end = nullptr;
      const unsigned long n = ok ? std::strtoul(id.c_str(), &end, 10) : 0;
      ok = ok && *end == 0 && n > 0 && n <= 0xFFFF && o.dialog == 0;
      o.dialog = static_cast<std::uint16_t>(n);
    } else if (a[i] == "--script") {
      ok = value(o.script);
    } else if (a[i] == "--render") {
      ok = value(o.renderDir);
    } else if (a[i] == "--dump") {
      o.dump = true;
    } else if (o.printer.empty() && !a[i].empty() && a[i][0] != '-') {
      o.printer = a[i];
    } else {
      ok = false;
    }
    if (!ok) return Usage("sheet: bad argument " + a[i]);
  }
  if (o.printer.empty()) return Usage("sheet needs a printer name");
  return kOk;
}

int ParseScript(const DialogOptions& o, SettingsContext* ctx, std::vector<ui::Step>& steps) {
  if (o.script.empty()) return kOk;
  std::string text;
  if (int rc = ReadScriptFile(o.script, text)) return rc;
  auto strings = [ctx](int id, std::u16string& out) {
    WCHAR buffer[1025] = {};
    ResLoadString(ctx, static_cast<std::uint32_t>(id), buffer, 1025, 0);
    out = buffer;
    return !out.empty();
  };
  ui::ScriptError error;
  if (!ui::ParseUiScript(text, strings, steps, error))
    return Fail("script " + o.script + ": line " + std::to_string(error.line) + ": " + error.message);
  return kOk;
}

// Pictures (and dumps) the innermost modal window as DIR/NAME.png; an empty
// answer, or what failed.
std::string Picture(const DialogOptions& o, const std::string& name) {
  HWND window = ui::InnermostModal().window;
  if (o.dump) std::printf("%s:\n%s", name.c_str(), ui::DumpWindowTree(window).c_str());
  if (o.renderDir.empty()) return {};
  const std::string file = o.renderDir + "/" + name + ".png";
  ui::Image image;
  if (!ui::Render(window, image)) return name + ": cannot render: " + ErrorText(GetLastError());
  if (!ui::WritePng(image, file)) return name + ": cannot write " + file + ": " + ErrorText(GetLastError());
  std::printf("%s: %s\n", name.c_str(), file.c_str());
  return {};
}

// Cancels the innermost window as its Cancel would; a page template has no
// button of its own for it.
ui::Action CloseWindow() {
  return ui::Call([]() { PostMessageW(ui::InnermostModal().window, WM_COMMAND, IDCANCEL, 0); });
}

}  // namespace

bool SheetAsksForDialog(const Args& a) {
  for (const std::string& arg : a) {
    if (arg == "--dialog") return true;
  }
  return false;
}

int SheetDialog(const Args& a) {
  DialogOptions o;
  if (int rc = ParseDialogArgs(a, o)) return rc;
  if (!o.renderDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.renderDir, ec);
    if (ec || !std::filesystem::is_directory(o.renderDir, ec))
      return Fail("cannot make the render folder " + o.renderDir, ERROR_PATH_NOT_FOUND);
  }
  OpenPrinter printer(o.printer, PRINTER_ACCESS_USE);
  if (printer.h == nullptr) return Fail("printer " + o.printer + ": cannot open the printer", GetLastError());
  UiLibrary library;
  UiContext c(printer.h);
  if (c.ctx == nullptr)
    return Fail("printer " + o.printer + ": cannot build its settings (is its model description installed?)",
                GetLastError());
  const std::string what = "dialog " + std::to_string(o.dialog) + " of " + o.printer;
  if (CtxFindPage(c.ctx, static_cast<std::int16_t>(o.dialog)) == nullptr)
    return Fail(what + ": no page of the page table has this id");
  if (ResLoadResourceDll(c.ctx) == nullptr)
    return Fail(what + ": the printer's language DLL cannot be loaded", GetLastError());
  std::vector<ui::Step> script;
  if (int rc = ParseScript(o, c.ctx, script)) return rc;
  // As under a sheet, the page engine is initialised before the window
  // opens, so the changes listed are the window's own.
  DlgInitPage(c.ctx, nullptr);

  // The first idle point of the window pictures it; the script follows,
  // and without one the window is cancelled.
  std::string error;
  const std::string name = "dialog-" + std::to_string(o.dialog);
  ui::ResetDriving();
  ui::SetStrict(true);
  ui::SetRenderHook([&o, &error](const std::u16string& picture) {
    if (error.empty()) error = Picture(o, plat::ToUtf8(picture));
  });
  const bool scripted = !o.script.empty();
  ui::SetScript({{ui::AnyWindow(), ui::Call([&o, &error, name, script, scripted]() {
                    error = Picture(o, name);
                    if (!error.empty()) {
                      ui::SetScript({{ui::AnyWindow(), CloseWindow()}});
                      return;
                    }
                    for (const ui::Step& s : script) ui::AddStep(s);
                    if (!scripted) ui::AddStep({ui::AnyWindow(), CloseWindow()});
                  })}});
  const std::vector<BYTE> before(c.ctx->block, c.ctx->block + CtxGetSettingsBlockSize());
  // A frame stands for the caller's window: the page templates of the
  // sheets are child windows and need one.
  HWND frame = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
  const int result = DlgOpenSubDialog(c.ctx, 4, o.dialog, frame);
  if (frame != nullptr) DestroyWindow(frame);
  const std::vector<std::string> failures = ui::Failures();
  const std::size_t left = ui::StepsLeft();
  const std::string pending = ui::PendingStep();
  ui::SetRenderHook(nullptr);
  ui::ResetDriving();
  if (!error.empty()) return Fail(what + ": " + error);
  if (!failures.empty()) {
    for (std::size_t i = 1; i < failures.size(); ++i) std::fprintf(stderr, "kvdlhost: %s\n", failures[i].c_str());
    return Fail(what + ": " + failures[0]);
  }
  if (left != 0)
    return Fail(what + ": the window closed with " + std::to_string(left) + " script step(s) not run; " + pending);
  if (result < 0) return Fail(what + ": the window could not be opened");
  std::printf("result: %d (%s)\n", result, c.ctx->work->subDialogAccepted != 0 ? "kept" : "undone");
  ListChanges(c.ctx, before);
  return kOk;
}

}  // namespace kvdlhost
