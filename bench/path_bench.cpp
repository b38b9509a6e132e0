// Mapping a five-component Windows path onto the machine folder, beside one
// stat() of the host file it maps to. A repeated mapping must cost at most
// three such stat() calls: the counter "stats" of the cached run is its time
// over the stat's. The uncached run is the full mapping, every component
// matched on the host.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/path_cache.h"
#include "platform/win32.h"

namespace {

constexpr const char16_t* kPath = u"c:\\WINDOWS\\system32\\SPOOL\\drivers\\X64";
constexpr int kRounds = 2000;

struct Machine {
  std::string root, host;
  Machine() {
    char tmpl[] = "/tmp/kvdl-bench-XXXXXX";
    root = mkdtemp(tmpl) ? tmpl : "/tmp/kvdl-bench";
    plat::MachineInit(root);
    plat::MapPath(kPath, host);
  }
  ~Machine() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Machine& TheMachine() {
  static Machine m;
  return m;
}

double TimeMaps() {
  std::string host;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(plat::MapPath(kPath, host));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TimeStats() {
  const std::string& host = TheMachine().host;
  struct stat st;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(stat(host.c_str(), &st));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MapPathCached(benchmark::State& state) {
  TheMachine();
  plat::SetLookupCachesEnabled(true);
  std::string host;
  for (auto _ : state) benchmark::DoNotOptimize(plat::MapPath(kPath, host));
  state.counters["stats"] = TimeMaps() / TimeStats();
}
BENCHMARK(BM_MapPathCached);

void BM_MapPathUncached(benchmark::State& state) {
  TheMachine();
  plat::SetLookupCachesEnabled(false);
  std::string host;
  for (auto _ : state) benchmark::DoNotOptimize(plat::MapPath(kPath, host));
  state.counters["stats"] = TimeMaps() / TimeStats();
  plat::SetLookupCachesEnabled(true);
}
BENCHMARK(BM_MapPathUncached);

void BM_StatHostPath(benchmark::State& state) {
  const std::string& host = TheMachine().host;
  struct stat st;
  for (auto _ : state) benchmark::DoNotOptimize(stat(host.c_str(), &st));
}
BENCHMARK(BM_StatHostPath);

}  // namespace
