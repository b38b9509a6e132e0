// The font page's substitution list filled from 200 enumerated faces, each
// looked up in a table of 50 rows, against enumerating the same faces with
// EnumFontFamiliesW into a plain vector, measured in the same run: the fill
// runs at least half as fast.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/font_subst.h"
#include "platform/fonts/font_library.h"

namespace {

// Each iteration times twenty list fills, then twenty bare enumerations, and adds their thread CPU
// time to two totals whose quotient is judged once at the end. Both sides see one set of faces,
// prepared before the timing, and the substitution table reaches the fill through the settings
// context. The results are checked outside the timed stretches, and a failed check is held in a
// flag until the window, faces and context are released.
constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
constexpr std::uint16_t kSubstList = 2385;
constexpr int kFaces = 200, kRows = 50, kRounds = 20;

// Three digits with leading zeros: 7 gives "Bench Face 007".
std::u16string FaceName(int i) {
  std::u16string name = u"Bench Face ";
  for (int d = 100; d > 0; d /= 10) name += static_cast<char16_t>(u'0' + (i / d) % 10);
  return name;
}

// param carries the address of the caller's vector; returning 0 instead of 1 would end the
// enumeration early.
int CollectFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM param) {
  reinterpret_cast<std::vector<std::u16string>*>(param)->emplace_back(lf->lfFaceName);
  return 1;
}

void BM_SubstListFillAgainstEnumeration(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr && UiRecordOf(ctx) != nullptr, "context creation failed")) return;
  // The machine's faces and test faces up to 200; a table naming 50 of them.
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  std::vector<std::u16string> machine;
  EnumFontFamiliesW(dc, nullptr, CollectFace, reinterpret_cast<LPARAM>(&machine));
  // Numbering starts at the count already found, so with 30 machine faces 030 to 199 are added.
  // More than 200 machine faces would fail the counts below.
  for (int i = static_cast<int>(machine.size()); i < kFaces; ++i) plat::fonts::AddTestFamily(FaceName(i), 4);
  const std::uint32_t ref = FontBufAlloc(kRows * kFontSubstEntrySize);
  auto* rows = static_cast<BYTE*>(FontBufGet(ref, nullptr));
  for (int i = 0; i < kRows; ++i) {
    // Every second face from the top down: row 0 names 199, row 1 names 197, row 49 names 101.
    // Face 199 has to be among them for the check of the list's last line.
    const std::u16string face = FaceName(kFaces - 1 - 2 * i);
    std::memcpy(rows + i * kFontSubstEntrySize, face.data(), face.size() * sizeof(WCHAR));
    std::memcpy(rows + i * kFontSubstEntrySize + 64, u"Univers", 7 * sizeof(WCHAR));
  }
  FontSetSubstTable(ctx, kRows, ref);
  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_HASSTRINGS, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  bool ok = dc != nullptr && list != nullptr;
  double fill = 0, plain = 0;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    for (int r = 0; r < kRounds; ++r) {
      // Emptied each round, so the count checked afterwards is that of one fill.
      SendMessageW(list, LB_RESETCONTENT, 0, 0);
      FontEnumFaces({ctx, list, kSubstList});
    }
    fill += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && SendMessageW(list, LB_GETCOUNT, 0, 0) == kFaces;
    WCHAR last[80] = {};
    SendMessageW(list, LB_GETTEXT, kFaces - 1, reinterpret_cast<LPARAM>(last));
    ok = ok && std::u16string(last).ends_with(u" > Univers");
    start = kvdlbench::ThreadCpuSeconds();
    std::size_t seen = 0;
    for (int r = 0; r < kRounds; ++r) {
      // A fresh vector each round keeps seen to a single enumeration.
      std::vector<std::u16string> faces;
      EnumFontFamiliesW(dc, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
      seen = faces.size();
    }
    plain += kvdlbench::ThreadCpuSeconds() - start;
    ok = ok && seen == static_cast<std::size_t>(kFaces);
  }
  DestroyWindow(list);
  ReleaseDC(desktop, dc);
  plat::fonts::ClearTestFamilies();
  CtxRelease(ctx, CtxReleaseDestroy);
  if (!kvdlbench::Check(state, ok, "the list did not hold a line per face")) return;
  // Plain over fill: 20 ms against 40 ms gives 0.5, which just passes.
  const double rate = fill > 0 ? plain / fill : 0;
  kvdlbench::AtLeast(state, "rate", rate, 0.5, "substitution list fill vs EnumFontFamiliesW, rate");
}
BENCHMARK(BM_SubstListFillAgainstEnumeration)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
