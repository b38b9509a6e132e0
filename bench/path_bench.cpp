// Mapping a five-component Windows path onto the machine folder, beside one
// stat() of the host file it maps to. A repeated mapping must cost at most
// three such stat() calls: the counter "stats" of the cached run (argument 1)
// is its thread CPU time over the stat's (the median of five rounds that time
// both side by side). The uncached run (argument 0) is the full mapping,
// every component matched on the host; its counter has no bound.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <string>

#include "bench_check.h"
#include "bench_machine.h"
#include "platform/files/path_cache.h"

namespace {

constexpr const char16_t* kPath = u"c:\\WINDOWS\\system32\\SPOOL\\drivers\\X64";
constexpr int kRounds = 2000;

struct Machine : kvdlbench::TempMachine {
  std::string host;
  Machine() { plat::MapPath(kPath, host); }
};

Machine& TheMachine() {
  static Machine m;
  return m;
}

double TimeMaps() {
  std::string host;
  double start = kvdlbench::ThreadCpuSeconds();
  for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(plat::MapPath(kPath, host));
  return kvdlbench::ThreadCpuSeconds() - start;
}

double TimeStats() {
  const std::string& host = TheMachine().host;
  struct stat st;
  double start = kvdlbench::ThreadCpuSeconds();
  for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(stat(host.c_str(), &st));
  return kvdlbench::ThreadCpuSeconds() - start;
}

// range(0): 1 with the path cache, 0 without.
void BM_MapPath(benchmark::State& state) {
  TheMachine();
  plat::SetLookupCachesEnabled(state.range(0) != 0);
  std::string host;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, plat::MapPath(kPath, host) && host == TheMachine().host, "path not mapped")) break;
  }
  if (state.range(0) != 0) {
    kvdlbench::AtMost(state, "stats", kvdlbench::MedianOfRounds(5, [] { return TimeMaps() / TimeStats(); }), 3,
                      "cached five-component path mapping vs one stat() of its host file, thread CPU");
  } else {
    state.counters["stats"] = TimeMaps() / TimeStats();
  }
  plat::SetLookupCachesEnabled(true);
}
BENCHMARK(BM_MapPath)->Arg(1)->Arg(0);

void BM_StatHostPath(benchmark::State& state) {
  const std::string& host = TheMachine().host;
  struct stat st;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, stat(host.c_str(), &st) == 0, "no host file")) break;
  }
}
BENCHMARK(BM_StatHostPath);

}  // namespace
