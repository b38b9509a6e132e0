// kvdlhost sheet: opens a printer's document or device property sheet
// headless, as the spooler does (the document sheet through
// DocumentPropertiesW, the device sheet through PrinterProperties, both
// over the common property-sheet UI), pictures its pages, runs a
// UI script on it and shows the outcome. kvdlhost template: pictures one
// dialog template of a DLL by itself.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host.h"
#include "platform/modules/elf_section.h"
#include "platform/files/file_replace.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/render.h"
#include "platform/ui/ui_script.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

namespace ui = plat::ui;

struct SheetOptions {
  std::string printer, script, renderDir, out;
  bool device = false, allPages = false, dump = false;
  bool preferences = false;  // the document sheet as the printer's printing preferences
};

// Closes a printer handle and frees modules however the command ends.
struct Held {
  HANDLE printer = nullptr;
  bool mayChange = false;  // the handle was opened with every right
  std::vector<HMODULE> modules;
  ~Held() {
    for (HMODULE m : modules) FreeLibrary(m);
    if (printer) ClosePrinter(printer);
  }
};

// What the host does while the sheet runs: picture and dump pages; the
// first failure stops the sheet.
struct SheetRun {
  const SheetOptions* options = nullptr;
  std::string error;
  int rendered = 0;
};

std::string TabTitle(HWND tab, int index) {
  WCHAR text[128] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return plat::ToUtf8(text);
}

// Pictures a window into a PNG file; an empty answer, or what failed.
std::string RenderWindow(HWND window, const std::string& file) {
  ui::Image image;
  if (!ui::Render(window, image)) return "cannot render: " + ErrorText(GetLastError());
  if (!ui::WritePng(image, file)) return "cannot write " + file + ": " + ErrorText(GetLastError());
  return {};
}

// Pictures and dumps the sheet's current page (number from 1).
void ShowPage(SheetRun& run, int number) {
  HWND sheet = ui::InnermostModal().window;
  HWND tab = GetDlgItem(sheet, kPropSheetTabId);
  std::string label = "page " + std::to_string(number) + " \"" + TabTitle(tab, number - 1) + "\"";
  if (run.options->dump) std::printf("%s:\n%s", label.c_str(), ui::DumpWindowTree(sheet).c_str());
  if (run.options->renderDir.empty() || !run.error.empty()) return;
  std::string file = run.options->renderDir + "/page-" + std::to_string(number) + ".png";
  std::string failed = RenderWindow(sheet, file);
  if (!failed.empty()) {
    // The rest of the run is dropped and the sheet cancelled.
    run.error = label + ": " + failed;
    ui::SetScript({});
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return;
  }
  ++run.rendered;
  std::printf("%s: %s\n", label.c_str(), file.c_str());
}

// The steps of a run: the first page shown, the other pages with
// --all-pages (then back to the first), the script, and without a script a
// cancel.
void StartRun(SheetRun& run, std::vector<ui::Step> script) {
  ui::Expect sheet = ui::ModalWindow(ui::ModalKind::PropertySheet);
  bool scripted = !run.options->script.empty();
  // The script's leading steps for message boxes and dialogs answer the
  // windows the sheet's start shows before the sheet itself. Those windows
  // belong to a printer's first sheet: a sheet that starts without them
  // passes its leading steps over.
  std::vector<ui::Step> leading;
  auto first = script.begin();
  while (first != script.end() && !first->expect.any && first->expect.kind != ui::ModalKind::PropertySheet) {
    leading.push_back(*first++);
  }
  script.erase(script.begin(), first);
  const ui::Step shown{sheet, ui::Call([&run, sheet, scripted, script]() {
                    ShowPage(run, 1);
                    if (!run.error.empty()) return;
                    HWND tab = GetDlgItem(ui::InnermostModal().window, kPropSheetTabId);
                    auto pages = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
                    if (run.options->allPages && pages > 1) {
                      for (int n = 2; n <= pages; ++n) {
                        ui::AddStep({sheet, ui::Select(kPropSheetTabId, n - 1)});
                        ui::AddStep({sheet, ui::Call([&run, n]() { ShowPage(run, n); })});
                      }
                      ui::AddStep({sheet, ui::Select(kPropSheetTabId, 0)});
                    }
                    for (const ui::Step& s : script) ui::AddStep(s);
                    if (!scripted) ui::AddStep({sheet, ui::PressCancel()});
                  })};
  if (leading.empty()) {
    ui::SetScript({shown});
    return;
  }
  ui::SetScript({{ui::AnyWindow(), ui::Call([leading, shown]() {
                   if (ui::InnermostModal().kind != ui::ModalKind::PropertySheet) {
                     for (const ui::Step& s : leading) ui::AddStep(s);
                   }
                   ui::AddStep(shown);
                 })}});
}

int ParseSheetArgs(const Args& a, SheetOptions& o) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto value = [&](std::string& into) {
      if (i + 1 >= a.size() || !into.empty()) return false;
      into = a[++i];
      return !into.empty();
    };
    bool ok = true;
    if (a[i] == "--script") ok = value(o.script);
    else if (a[i] == "--render") ok = value(o.renderDir);
    else if (a[i] == "--out") ok = value(o.out);
    else if (a[i] == "--device") o.device = true;
    else if (a[i] == "--preferences") o.preferences = true;
    else if (a[i] == "--all-pages") o.allPages = true;
    else if (a[i] == "--dump") o.dump = true;
    else if (o.printer.empty() && !a[i].empty() && a[i][0] != '-') o.printer = a[i];
    else ok = false;
    if (!ok) return Usage("sheet: bad argument " + a[i]);
  }
  if (o.printer.empty()) return Usage("sheet needs a printer name");
  if (o.device && o.preferences) return Usage("sheet: --preferences opens the document sheet, not with --device");
  if (o.allPages && o.renderDir.empty() && !o.dump) return Usage("sheet: --all-pages needs --render DIR or --dump");
  if (!o.out.empty())
    if (int rc = RequireRegularFile(o.out, "output file " + o.out, true)) return rc;
  return kOk;
}

// The driver's modules whose strings a script's "expect msgbox ID" may name:
// the interface DLL, then the dependent files that are DLLs.
int LoadDriverModules(const SheetOptions& o, Held& held, std::u16string& configFile) {
  DWORD need = 0;
  GetPrinterDriverW(held.printer, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> buffer(need ? need : 1);
  if (!GetPrinterDriverW(held.printer, nullptr, 3, buffer.data(), need, &need))
    return Fail("printer " + o.printer + ": cannot read its driver", GetLastError());
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  configFile = info->pConfigFile ? info->pConfigFile : u"";
  HMODULE config = LoadLibraryW(configFile.c_str());
  if (!config)
    return Fail("printer " + o.printer + ": cannot load its interface DLL " + plat::ToUtf8(configFile),
                GetLastError());
  held.modules.push_back(config);
  for (LPCWSTR f = info->pDependentFiles; f && *f; f += std::char_traits<char16_t>::length(f) + 1) {
    std::u16string name = f;
    if (name.size() > 4 && plat::WEqualI(name.substr(name.size() - 4), u".dll"))
      if (HMODULE m = LoadLibraryExW(f, nullptr, LOAD_LIBRARY_AS_DATAFILE)) held.modules.push_back(m);
  }
  return kOk;
}

int ParseScriptFile(const SheetOptions& o, const Held& held, std::vector<ui::Step>& steps) {
  if (o.script.empty()) return kOk;
  std::string text;
  if (int rc = ReadScriptFile(o.script, text)) return rc;
  ui::ScriptError error;
  auto strings = [&held](int id, std::u16string& out) {
    WCHAR buffer[1024];
    for (HMODULE m : held.modules)
      if (int n = LoadStringW(m, static_cast<UINT>(id), buffer, 1024)) {
        out.assign(buffer, static_cast<std::size_t>(n));
        return true;
      }
    return false;
  };
  if (!ui::ParseUiScript(text, strings, steps, error))
    return Fail("script " + o.script + ": line " + std::to_string(error.line) + ": " + error.message);
  return kOk;
}

// A DEVMODE of the printer as the driver answers it without a prompt.
int DriverDevmode(const SheetOptions& o, HANDLE printer, const DEVMODEW* in, std::vector<BYTE>& out) {
  std::u16string name = plat::FromUtf8(o.printer);
  LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  if (size <= 0) return Fail("printer " + o.printer + ": cannot size its DEVMODE", GetLastError());
  out.assign(static_cast<std::size_t>(size), 0);
  DWORD mode = DM_OUT_BUFFER | (in ? DM_IN_BUFFER : 0);
  if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                          const_cast<DEVMODEW*>(in), mode) < 0)
    return Fail("printer " + o.printer + ": cannot read its DEVMODE", GetLastError());
  return kOk;
}

// With --out, the DEVMODE the sheet leaves written to a host file.
int WriteDevmodeOut(const SheetOptions& o, const std::vector<BYTE>& dm) {
  if (o.out.empty()) return kOk;
  if (int rc = RequireRegularFile(o.out, "output file " + o.out, true)) return rc;
  DWORD err = 0;
  if (!plat::ReplaceHostFile(o.out, std::string(dm.begin(), dm.end()), err)) return Fail("cannot write " + o.out, err);
  std::printf("%zu bytes written to %s\n", dm.size(), o.out.c_str());
  return kOk;
}

// Reports what went wrong in a run; kOk when nothing did.
int RunVerdict(const SheetRun& run) {
  std::vector<std::string> failures = ui::Failures();
  if (!run.error.empty()) return Fail("sheet of " + run.options->printer + ": " + run.error);
  if (!failures.empty()) {
    for (std::size_t i = 1; i < failures.size(); ++i) std::fprintf(stderr, "kvdlhost: %s\n", failures[i].c_str());
    return Fail("sheet of " + run.options->printer + ": " + failures[0]);
  }
  if (std::size_t left = ui::StepsLeft())
    return Fail("sheet of " + run.options->printer + ": the sheet closed with " + std::to_string(left) +
                " script step(s) not run; " + ui::PendingStep());
  return kOk;
}

int RunDocumentSheet(const SheetOptions& o, Held& held, SheetRun& run) {
  std::vector<BYTE> in, out;
  if (int rc = DriverDevmode(o, held.printer, nullptr, in)) return rc;
  out.assign(in.size(), 0);
  std::u16string name = plat::FromUtf8(o.printer);
  // The printers folder asks for the user's defaults: the driver then
  // counts the caller as its own (the first-use steps run), where an
  // application's request does not.
  const DWORD mode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER | (o.preferences ? DM_USER_DEFAULT : 0);
  LONG answer = DocumentPropertiesW(nullptr, held.printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                    reinterpret_cast<DEVMODEW*>(in.data()), mode);
  DWORD err = GetLastError();
  if (int rc = RunVerdict(run)) return rc;
  if (answer < 0) return Fail("printer " + o.printer + ": the document sheet failed", err);
  bool ok = answer == IDOK;
  // The printers folder keeps the preferences confirmed with OK as the
  // user's own defaults of the printer, which the next sheet starts from.
  if (ok && o.preferences) {
    PRINTER_INFO_9W own{reinterpret_cast<DEVMODEW*>(out.data())};
    if (!SetPrinterW(held.printer, 9, reinterpret_cast<LPBYTE>(&own), 0))
      return Fail("printer " + o.printer + ": cannot keep the printing preferences", GetLastError());
  }
  std::printf("result: %s\n", ok ? "ok" : "cancelled");
  PrintDevmode(ok ? out : in, in.size());
  return WriteDevmodeOut(o, ok ? out : in);
}

// The device sheet as the spooler shows it (PrinterProperties): the
// spooler's own function heads the sheet, so its buttons (Apply among them)
// are the spooler's, and the driver's pages sit below it. A handle without
// the right to administer the printer shows it without permission.
int RunDeviceSheet(const SheetOptions& o, Held& held, SheetRun& run, const std::u16string& configFile) {
  if (!GetProcAddress(held.modules[0], "DrvDevicePropertySheets"))
    return Fail("interface DLL " + plat::ToUtf8(configFile) + ": no DrvDevicePropertySheets", GetLastError());
  const BOOL taken = plat::SpoolPrinterProperties(nullptr, held.printer);
  if (int rc = RunVerdict(run)) return rc;
  std::printf("result: %s\n", taken ? "ok" : "cancelled");
  if (!held.mayChange) std::printf("permission: none (the sheet was shown without permission)\n");
  std::vector<BYTE> dm;
  if (int rc = DriverDevmode(o, held.printer, nullptr, dm)) return rc;
  PrintDevmode(dm, dm.size());
  return WriteDevmodeOut(o, dm);
}

}  // namespace

bool SheetAsksForDialog(const Args& a);
int SheetDialog(const Args& a);

int Sheet(const Args& a) {
  if (SheetAsksForDialog(a)) return SheetDialog(a);
  SheetOptions o;
  if (int rc = ParseSheetArgs(a, o)) return rc;
  if (!o.renderDir.empty()) {
    // The folder is made when missing, as kvdldump --png does.
    std::error_code ec;
    std::filesystem::create_directories(o.renderDir, ec);
    if (ec) return Fail("cannot make the render folder " + o.renderDir + ": " + ec.message());
    if (!std::filesystem::is_directory(o.renderDir, ec))
      return Fail("render folder " + o.renderDir + " is not a folder", ERROR_PATH_NOT_FOUND);
  }
  Held held;
  std::u16string name = plat::FromUtf8(o.printer);
  // The device sheet and the printing preferences change the printer when
  // the user may: their handle asks for every right first.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  held.mayChange = (o.device || o.preferences) && OpenPrinterW(name.data(), &held.printer, &all);
  if (!held.mayChange && !OpenPrinterW(name.data(), &held.printer, nullptr))
    return Fail("printer " + o.printer + ": cannot open the printer", GetLastError());
  std::u16string configFile;
  if (int rc = LoadDriverModules(o, held, configFile)) return rc;
  // Both sheets need the DEVMODE answers of DrvDocumentPropertySheets (the
  // spooler's DocumentPropertiesW calls it); the device sheet its own entry
  // point too.
  for (const char* entry : {"DrvDocumentPropertySheets", o.device ? "DrvDevicePropertySheets" : nullptr}) {
    if (entry && !GetProcAddress(held.modules[0], entry))
      return Fail("printer " + o.printer + ": its interface DLL " + plat::ToUtf8(configFile) +
                  " does not offer property sheets yet (it has no " + entry + ")");
  }
  std::vector<ui::Step> script;
  if (int rc = ParseScriptFile(o, held, script)) return rc;

  SheetRun run;
  run.options = &o;
  ui::ResetDriving();
  ui::SetStrict(true);
  // A script's "render NAME" pictures the innermost window as DIR/NAME.png.
  ui::SetRenderHook([&o, &run](const std::u16string& picture) {
    const std::string name = plat::ToUtf8(picture);
    if (o.dump) std::printf("%s:\n%s", name.c_str(), ui::DumpWindowTree(ui::InnermostModal().window).c_str());
    if (o.renderDir.empty() || !run.error.empty()) return;
    const std::string file = o.renderDir + "/" + name + ".png";
    const std::string failed = RenderWindow(ui::InnermostModal().window, file);
    if (failed.empty()) std::printf("%s: %s\n", name.c_str(), file.c_str());
    else run.error = name + ": " + failed;
  });
  StartRun(run, std::move(script));
  int rc = o.device ? RunDeviceSheet(o, held, run, configFile) : RunDocumentSheet(o, held, run);
  ui::ResetDriving();
  return rc;
}

// The module name a host file's resources are loaded under.
constexpr std::u16string_view kTemplateModule = u"kvdlhost-template.dll";

// A dialog procedure that only lets the template make its controls.
INT_PTR CALLBACK QuietDialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

int Template(const Args& a) {
  std::string dll, id, out;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--out" && i + 1 < a.size() && out.empty()) out = a[++i];
    else if (dll.empty() && !a[i].empty() && a[i][0] != '-') dll = a[i];
    else if (id.empty() && !a[i].empty() && a[i][0] != '-') id = a[i];
    else return Usage("template: bad argument " + a[i]);
  }
  if (dll.empty() || id.empty()) return Usage("template needs a DLL and a template id");
  if (out.empty()) return Usage("template needs --out FILE.png");
  char* end = nullptr;
  unsigned long number = std::strtoul(id.c_str(), &end, 10);
  if (*end || number == 0 || number > 0xFFFF) return Usage("template: bad template id " + id);
  if (int rc = RequireRegularFile(out, "output file " + out, true)) return rc;

  // A host file (a DLL of the build) lends its resources to a module of
  // its own; anything else is a DLL of the machine, found as LoadLibrary
  // finds it.
  std::error_code ec;
  HMODULE m = nullptr;
  // A host path that exists must be a DLL file: a folder or FIFO is refused
  // here rather than searched for as a module of the machine.
  if (std::filesystem::exists(std::filesystem::status(dll, ec)))
    if (int rc = RequireRegularFile(dll, "DLL " + dll)) return rc;
  if (std::filesystem::is_regular_file(dll, ec)) {
    std::vector<char> blob;
    if (!plat::ReadElfSection(dll, plat::kResourceSection, blob))
      return Fail(dll + " carries no resources", ERROR_RESOURCE_DATA_NOT_FOUND);
    plat::RegisterModule(kTemplateModule, {}, nullptr, blob.data(), blob.size());
    m = LoadLibraryW(std::u16string(kTemplateModule).c_str());
  } else {
    m = LoadLibraryExW(plat::FromUtf8(dll).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  if (!m) return Fail("cannot load " + dll, GetLastError());
  Held held;
  held.modules.push_back(m);
  std::string what = "template " + id + " of " + dll;
  HRSRC found = FindResourceW(m, MAKEINTRESOURCE(number), RT_DIALOG);
  if (!found) return Fail(what, GetLastError());
  ui::DialogTemplate t;
  if (!ui::ReadDialogTemplate(static_cast<const BYTE*>(LockResource(LoadResource(m, found))),
                              SizeofResource(m, found), t))
    return Fail(what + ": the template is damaged", ERROR_INVALID_DATA);
  // A page template (a child window) is shown inside a plain frame of its
  // size, as a sheet would hold it.
  HWND frame = nullptr;
  if (t.style & WS_CHILD) {
    RECT r{0, 0, t.cx, t.cy};
    frame = CreateWindowExW(0, WC_STATICW, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr);
    if (!frame) return Fail(what + ": cannot make a frame for it", GetLastError());
    HWND probe = CreateDialogParamW(m, MAKEINTRESOURCE(number), frame, QuietDialog, 0);
    if (!probe) {
      DWORD err = GetLastError();
      DestroyWindow(frame);
      return Fail(what + ": cannot create the dialog", err);
    }
    // A page template is not visible by itself: a sheet shows the page.
    ShowWindow(probe, SW_SHOWNORMAL);
    GetWindowRect(probe, &r);
    MoveWindow(frame, 0, 0, r.right - r.left, r.bottom - r.top, FALSE);
    std::string failed = RenderWindow(frame, out);
    DestroyWindow(frame);
    if (!failed.empty()) return Fail(what + ": " + failed);
  } else {
    HWND dlg = CreateDialogParamW(m, MAKEINTRESOURCE(number), nullptr, QuietDialog, 0);
    if (!dlg) return Fail(what + ": cannot create the dialog", GetLastError());
    std::string failed = RenderWindow(dlg, out);
    DestroyWindow(dlg);
    if (!failed.empty()) return Fail(what + ": " + failed);
  }
  std::printf("%s: %s\n", what.c_str(), out.c_str());
  return kOk;
}

}  // namespace kvdlhost
