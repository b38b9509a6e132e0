// The list repair of installation (InstRepairFreeSizeAndStamps) on a
// settings ini whose ten custom sizes and three stamps are complete, so
// nothing is repaired, against reading those thirteen sections with
// GetPrivateProfileSectionW, in one run, as a ratio of thread CPU time: at
// most 1.5 times. Each run checks that the settings ini was left as it was.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/list_migration.h"
#include "platform/profile/profile.h"

// Copies a model ini into the driver directory, opens a context on a sample printer and migrates
// the ini's custom sizes and stamps into the settings ini. The text of those sections, read once
// after the migration, is the reference for the whole run. Each iteration times one repair and
// then one read of the same sections, and compares that read with the reference. The DLL must be
// attached before the context is opened, and the context is released before the detach.
KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID);

namespace {

constexpr double kMostSlowDown = 1.5;
constexpr int kStamps = 3;
constexpr DWORD kSectionBufferChars = 4096;

// The base class is built first and destroyed last, so the attach and the detach both run while
// the base object still exists.
struct LoadedUiDll : kvdlbench::SampleModelPrinter {
  LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
  ~LoadedUiDll() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }
};

bool CopyFile(const std::string& from, const std::u16string& to) {
  std::ifstream in(std::string(KVDL_SOURCE_DIR "/") + from, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  HANDLE h = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  // A source file that cannot be opened leaves text empty, which counts as failure here even
  // though the target has already been created.
  const bool ok = !text.empty() && WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
                  done == text.size();
  CloseHandle(h);
  return ok;
}

// The thirteen sections' text, in order.
std::u16string ReadSections(const std::vector<std::u16string>& sections, const WCHAR* ini) {
  std::u16string all;
  std::vector<WCHAR> buf(kSectionBufferChars);
  for (const std::u16string& s : sections) {
    const DWORD n = GetPrivateProfileSectionW(s.c_str(), buf.data(), kSectionBufferChars, ini);
    // Appends by count, because the section text holds a NUL after each entry; appending it as a C
    // string would keep only the first entry.
    all.append(buf.data(), n);
  }
  return all;
}

void BM_RepairOfCompleteListsAgainstSectionReads(benchmark::State& state) {
  LoadedUiDll dll;
  if (!dll.Ready(state)) return;
  bool ok = CopyFile("models/QX36M759.ini", plat::DriverDirectory() + u"\\QX36M759.ini");
  WCHAR dir[kMaxPathChars] = {};
  if (ok && PrnFindSettingsDir(dir, kMaxPathChars, dll.printer) > 0) CreateDirectoryW(dir, nullptr);
  SettingsContext* ctx = nullptr;
  if (ok) ctx = CtxOpenWithInfo(dll.printer, dll.printer, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr);
  // ctx is null whenever this returns, as it is opened only while ok holds, so there is nothing to
  // release.
  if (!kvdlbench::Check(state, ok && ctx != nullptr, "no context of the printer or no driver-directory ini")) return;
  const std::u16string ini = CtxGetSettingsIniPath(ctx), driverIni = CtxGetDriverIniPath(ctx);
  // The package's lists in the settings ini: complete.
  ok = InstMigrateFreeSizeAndStamps(ini.c_str(), driverIni.c_str(), ctx) == 1;
  std::vector<std::u16string> sections;
  WCHAR name[64] = {};
  for (int i = 0; i < kStoredFreeSizeCount; ++i) {
    PrsFormatFreeSizeSection(name, i, ctx);
    sections.emplace_back(name);
  }
  for (int i = 0; i < kStamps; ++i) {
    PrsFormatStampSection(name, i, ctx);
    sections.emplace_back(name);
  }
  const std::u16string expected = ReadSections(sections, ini.c_str());
  // Without this search, sections that were all missing would give an empty reference, and every
  // later read would match it.
  ok = ok && expected.find(u"wdmWMFuncSelectOrder") != std::u16string::npos;
  if (!kvdlbench::Check(state, ok, "the package's lists were not migrated")) {
    CtxReleaseAs(ctx, CtxReleaseDestroy);
    return;
  }
  double repair = 0, plain = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    // Overwriting ok loses no earlier failure, since a failed check below ends the loop at once.
    ok = InstRepairFreeSizeAndStamps(ctx) == 1;
    repair += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    // This read serves twice: its time is the yardstick, and its text shows whether the repair
    // just timed changed anything.
    const std::u16string read = ReadSections(sections, ini.c_str());
    plain += kvdlbench::ThreadCpuSeconds() - start;
    if (!kvdlbench::Check(state, ok && read == expected, "the repair failed or changed a complete list")) break;
  }
  CtxReleaseAs(ctx, CtxReleaseDestroy);
  if (!ok) return;
  // The sums cover all iterations: 3 ms of repair against 2 ms of reading gives 1.5. A zero
  // reading time gives 0 instead of a division by zero.
  const double ratio = plain > 0 ? repair / plain : 0;
  kvdlbench::AtMost(state, "ratio", ratio, kMostSlowDown, "InstRepairFreeSizeAndStamps vs reading the 13 sections, thread CPU");
}
BENCHMARK(BM_RepairOfCompleteListsAgainstSectionReads)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
