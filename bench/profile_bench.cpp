// Reading 1,000 keys from a 1,000-key ini file: through the parse cache, and
// with the parse cache turned off so that each read reads and parses the
// file again (the path mapping stays cached both ways). The cached read must
// be at least 50 times faster; the ratio is reported as the counter
// "speedup" of the cached run (thread CPU time per read, the median of five
// rounds that each time both ways side by side).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "bench_check.h"
#include "bench_machine.h"
#include "platform/profile/profile_cache.h"

namespace {

constexpr int kKeys = 1000;
constexpr const char16_t* kIni = u"C:\\Windows\\bench.ini";

struct Machine : kvdlbench::TempMachine {
  Machine() {
    std::u16string text;
    for (int i = 0; i < kKeys; ++i)
      text += u"Key" + plat::FromUtf8(std::to_string(i)) + u"=Value number " + plat::FromUtf8(std::to_string(i)) + u'\0';
    text += u'\0';
    WritePrivateProfileSectionW(u"Settings", text.c_str(), kIni);
    // Let the file's time stamp age past the window in which a cached copy is
    // not yet trusted, so the cached run measures the steady state.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
};

Machine& TheMachine() {
  static Machine m;
  return m;
}

std::u16string KeyName(int i) { return u"Key" + plat::FromUtf8(std::to_string(i)); }

// Thread CPU seconds for reading the first count keys, with the parse
// cache or parsing the file for every read; -1 when a key's value did not
// come back.
double ReadAll(bool reparse, int count = kKeys) {
  WCHAR buf[64];
  bool all = true;
  plat::detail::SetProfileParseCacheEnabled(!reparse);
  double start = kvdlbench::ThreadCpuSeconds();
  for (int i = 0; i < count; ++i) {
    std::u16string key = KeyName(i);
    DWORD n = GetPrivateProfileStringW(u"Settings", key.c_str(), u"", buf, 64, kIni);
    all = all && n > 13 && buf[0] == u'V';  // "Value number " and the key's number
  }
  const double seconds = kvdlbench::ThreadCpuSeconds() - start;
  plat::detail::SetProfileParseCacheEnabled(true);
  return all ? seconds : -1;
}

void BM_ReadKeysCached(benchmark::State& state) {
  TheMachine();
  if (!kvdlbench::Check(state, ReadAll(false) >= 0, "keys not read")) return;  // warms the cache
  for (auto _ : state) {
    if (!kvdlbench::Check(state, ReadAll(false) >= 0, "keys not read")) return;
  }
  // Re-parsing reads for comparison, so the ratio is printed beside the time:
  // each round times every key cached and a tenth of them re-parsed.
  bool read = true;
  const double speedup = kvdlbench::MedianOfRounds(5, [&] {
    ReadAll(false, 1);  // the cache holds the file again
    const double cached = ReadAll(false) / kKeys;
    const double reparsed = ReadAll(true, kKeys / 10) / (kKeys / 10);
    read = read && cached > 0 && reparsed >= 0;
    return read ? reparsed / cached : 0;
  });
  if (!kvdlbench::Check(state, read, "keys not read")) return;
  state.counters["keys"] = kKeys;
  kvdlbench::AtLeast(state, "speedup", speedup, 50, "ini key read parsing the file vs through the parse cache, thread CPU");
}
BENCHMARK(BM_ReadKeysCached)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ReadKeysReparsing(benchmark::State& state) {
  TheMachine();
  for (auto _ : state) {
    if (!kvdlbench::Check(state, ReadAll(true) >= 0, "keys not read")) return;
  }
  state.counters["keys"] = kKeys;
}
BENCHMARK(BM_ReadKeysReparsing)->Unit(benchmark::kMillisecond);

}  // namespace
