// Closing the document sheet that DocumentPropertiesW's prompt opens: OK
// (apply, commit into the caller's DEVMODE and the stored settings) is to
// cost at most three times Cancel (the settings dropped), measured from the
// button press to the return, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/ui64/entry/document_properties.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/ui/driving.h"

namespace {

namespace ui = plat::ui;

std::string BinDir() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  return std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string();
}

// The English language DLL, whose templates are the sheet's pages, in the
// machine's driver directory.
bool InstallLanguageDll() {
  std::string host;
  std::error_code ec;
  return plat::MapPath(plat::DriverDirectory() + u"\\QX36L7us.dll", host) &&
         std::filesystem::copy_file(BinDir() + "/QX36L7us.dll", host,
                                    std::filesystem::copy_options::overwrite_existing, ec);
}

// One prompt closed by ok or cancel: the CPU seconds from the press to the
// return, or a negative value when the sheet did not answer as asked.
double CloseOnce(HANDLE printer, std::vector<BYTE>& in, std::vector<BYTE>& out, bool ok) {
  double pressed = 0;
  ui::ResetDriving();
  ui::SetScript({{ui::ModalWindow(ui::ModalKind::PropertySheet),
                  ui::Call([&pressed] { pressed = kvdlbench::ThreadCpuSeconds(); })},
                 {ui::ModalWindow(ui::ModalKind::PropertySheet), ok ? ui::PressOk() : ui::PressCancel()}});
  std::u16string name = u"P";
  const LONG answer = UiDrvDocumentProperties(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                              reinterpret_cast<DEVMODEW*>(in.data()),
                                              DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
  const double closed = kvdlbench::ThreadCpuSeconds();
  const bool answered = answer == (ok ? IDOK : IDCANCEL) && ui::Failures().empty() && pressed > 0;
  ui::ResetDriving();
  return answered ? closed - pressed : -1;
}

void BM_DocumentSheetOkAgainstCancel(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  if (!kvdlbench::Check(state, InstallLanguageDll(), "language DLL not installed")) return;
  // OK saves into the settings ini, whose folder installation makes.
  CreateDirectoryW(u"C:\\_kvdl", nullptr);
  JobOwnerInstallSeams();
  UiInstallSeams();
  UiInstallModuleTable();
  std::vector<BYTE> in(kUiDevmodeSize), out(kUiDevmodeSize);
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, p.printer, nullptr, nullptr,
                                reinterpret_cast<DEVMODEW*>(in.data()), kUiDevmodeSize, DM_COPY};
  if (!kvdlbench::Check(state, UiDocumentPropertiesNoUi(&header, nullptr, 1) == 1, "no DEVMODE of the printer")) {
    return;
  }
  // One untimed OK and Cancel first: the first OK also creates the settings
  // ini and its section, which later closes only rewrite. Then each button is
  // pressed first in every other iteration, so neither gains from the other
  // having warmed the caches.
  if (!kvdlbench::Check(state, CloseOnce(p.printer, in, out, true) >= 0 && CloseOnce(p.printer, in, out, false) >= 0,
                        "the sheet did not close as its button asked")) {
    return;
  }
  double okSeconds = 0, cancelSeconds = 0;
  bool okFirst = true;
  for (auto _ : state) {
    const double first = CloseOnce(p.printer, in, out, okFirst);
    const double second = CloseOnce(p.printer, in, out, !okFirst);
    if (!kvdlbench::Check(state, first >= 0 && second >= 0, "the sheet did not close as its button asked")) break;
    okSeconds += okFirst ? first : second;
    cancelSeconds += okFirst ? second : first;
    okFirst = !okFirst;
  }
  if (state.error_occurred()) return;
  const double ratio = cancelSeconds > 0 ? okSeconds / cancelSeconds : 0;
  state.counters["ok_ms"] = okSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["cancel_ms"] = cancelSeconds * 1e3 / static_cast<double>(state.iterations());
  kvdlbench::AtMost(state, "ok_per_cancel", ratio, 3, "sheet OK vs Cancel, time");
}
BENCHMARK(BM_DocumentSheetOkAgainstCancel)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
