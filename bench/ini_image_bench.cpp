// Reading a settings-file section key by key: with the read position kept
// between reads (keys asked in the order they were written) every read
// starts where the last one ended; without it each read scans the section
// from its start.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "code64/settings/context/ini_access.h"

namespace {

constexpr int kKeys = 1000;

std::string SectionText() {
  std::string text = "[Printer]\r\n";
  for (int i = 0; i < kKeys; ++i) text += "kdmItem" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
  return text;
}

std::vector<std::u16string> Keys() {
  std::vector<std::u16string> keys;
  for (int i = 0; i < kKeys; ++i) {
    std::string k = "kdmItem" + std::to_string(i);
    keys.emplace_back(k.begin(), k.end());
  }
  return keys;
}

void ReadSection(benchmark::State& state, bool keepPosition) {
  const std::string image = SectionText();
  const std::vector<std::u16string> keys = Keys();
  const char* section = IniImageFindSection(u"Printer", image.c_str());
  if (!kvdlbench::Check(state, section != nullptr, "no section")) return;
  const long expected = 7L * kKeys * (kKeys - 1) / 2;
  for (auto _ : state) {
    std::uint32_t pos = 0;
    long sum = 0;
    for (const auto& key : keys) {
      if (!keepPosition) pos = 0;
      sum += IniImageGetInt(key.c_str(), 0, section, &pos);
    }
    if (!kvdlbench::Check(state, sum == expected, "keys misread")) break;
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_SectionReadInOrder(benchmark::State& state) { ReadSection(state, true); }
void BM_SectionReadFromStart(benchmark::State& state) { ReadSection(state, false); }

}  // namespace

BENCHMARK(BM_SectionReadInOrder);
BENCHMARK(BM_SectionReadFromStart);
