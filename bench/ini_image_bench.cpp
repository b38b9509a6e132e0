// Reading a settings-file section key by key: with the read position kept
// between reads (keys asked in the order they were written) every read
// starts where the last one ended; without it each read scans the section
// from its start. Kept, the whole section's read grows with the number of
// keys, not with its square: the time per key of a section of 1000 keys is
// at most twice that of a section of 100 (BM_InOrderReadGrowth).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/settings/context/ini_access.h"

namespace {

constexpr int kKeys = 1000;

// A section of keys keys, kdmItem<i>=7i.
struct Section {
  std::string text = "[Printer]\r\n";
  std::vector<std::u16string> keys;
  const char* section = nullptr;
  explicit Section(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string k = "kdmItem" + std::to_string(i);
      text += k + "=" + std::to_string(i * 7) + "\r\n";
      keys.emplace_back(k.begin(), k.end());
    }
    section = IniImageFindSection(u"Printer", text.c_str());
  }
  long Expected() const { return 7L * static_cast<long>(keys.size()) * static_cast<long>(keys.size() - 1) / 2; }
  // Every key read in the order written; the sum of their values.
  long ReadAll(bool keepPosition) const {
    std::uint32_t pos = 0;
    long sum = 0;
    for (const auto& key : keys) {
      if (!keepPosition) pos = 0;
      sum += IniImageGetInt(key.c_str(), 0, section, &pos);
    }
    return sum;
  }
};

void ReadSection(benchmark::State& state, bool keepPosition) {
  const Section s(kKeys);
  if (!kvdlbench::Check(state, s.section != nullptr, "no section")) return;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, s.ReadAll(keepPosition) == s.Expected(), "keys misread")) break;
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_SectionReadInOrder(benchmark::State& state) { ReadSection(state, true); }
void BM_SectionReadFromStart(benchmark::State& state) { ReadSection(state, false); }

// Sections of 100 and 1000 keys read in order, side by side in each
// iteration (thread CPU time, each side repeated to the same number of
// keys); the median of the iterations' ratios of time per key.
void BM_InOrderReadGrowth(benchmark::State& state) {
  const Section small(100), large(1000);
  if (!kvdlbench::Check(state, small.section != nullptr && large.section != nullptr, "no section")) return;
  constexpr int kRepeats = 50;
  std::vector<double> ratios;
  for (auto _ : state) {
    bool right = true;
    double start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < 10 * kRepeats; ++i) right = small.ReadAll(true) == small.Expected() && right;
    const double smallSeconds = kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kRepeats; ++i) right = large.ReadAll(true) == large.Expected() && right;
    const double largeSeconds = kvdlbench::ThreadCpuSeconds() - start;
    if (!kvdlbench::Check(state, right, "keys misread")) return;
    if (smallSeconds > 0) ratios.push_back(largeSeconds / smallSeconds);
  }
  kvdlbench::AtMost(state, "per_key_1000/100", kvdlbench::Median(ratios), 2,
                    "in-order section read, time per key at 1000 keys vs 100 keys, thread CPU");
}

}  // namespace

BENCHMARK(BM_SectionReadInOrder);
BENCHMARK(BM_SectionReadFromStart);
BENCHMARK(BM_InOrderReadGrowth)->Iterations(9);
