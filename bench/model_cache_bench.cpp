// Getting a printer model three ways, for the sample description and for
// generated descriptions of 25 KB, 1 MB and 8 MB: compiling the description
// file (read, parse, flatten, relocate), loading the cache file as the model
// load does (read, probe of the description's FileVersion, check,
// relocate), and a hit in the process cache. Compiling reports MB/s of
// description text. The cache-file load has
// to stay at least 20 times faster than compiling; the ratio is reported as
// the counter "compile/load" of the load benchmark: the median of five
// rounds that each time both ways in processor time, side by side, so a
// change in the machine's load between the two counts less. Beside it,
// "compile/bare_read" puts the compile against a bare read of the cache
// file alone (open, size, one ReadFile into a fresh block, close).
// For a small model the file calls themselves decide: a 25 KB description
// compiles in about 150 us, while opening, reading and closing its 37 KB
// cache file costs some 8 us even through bare system calls on a virtual
// machine whose system call costs about 1.5 us, so no load that reads the
// file can be 20 times faster there. For that model the bound is on what the
// load adds to its file read: a status look at the description (whose
// FileVersion probe is kept while the file is unchanged), the two files'
// times, the header checks and the relocation pass, about as many calls
// again as the bare read makes; the load costs at most 2.5 times the bare
// read ("load/bare_read").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/model/model_cache.h"
#include "code64/settings/model/model_compiler.h"
#include "sample_model.h"

namespace {

std::string Sample() { return kvdlbench::SampleModelText(); }

// Declarations going round the item symbols, up to bytes of text: choice
// items with their named values and command texts, the others numeric
// ranges.
std::string Generated(std::size_t bytes) {
  std::map<std::uint16_t, std::vector<const char*>> values;
  const ValueNameTable* names = TblGetValueNames();
  for (std::uint64_t i = 0; i < names->count; ++i) {
    if (names->rows[i].isValue && names->rows[i].itemId > 0)
      values[static_cast<std::uint16_t>(names->rows[i].itemId)].push_back(names->rows[i].name);
  }
  std::vector<const SymbolRow*> items;
  const SymbolTable* symbols = TblGetSymbols();
  for (std::uint64_t i = 0; i < symbols->count; ++i) {
    if (symbols->rows[i].itemId != 0) items.push_back(&symbols->rows[i]);
  }
  std::string text = "*FileVersion: 7.62\r\n";
  for (std::size_t n = 0; text.size() < bytes; ++n) {
    const SymbolRow& s = *items[n % items.size()];
    const std::string key = s.name;
    auto it = values.find(s.itemId);
    if (it == values.end()) {
      text += "*OpenUI *" + key + ": Numeric\r\n*NumericValue: 1 \"0 10 0 100 0 0 0 0\"\r\n*CloseUI\r\n";
      continue;
    }
    text += "*OpenUI *" + key + ": PickOne\r\n*Default" + key + ": " + it->second.front() + "\r\n";
    for (const char* v : it->second) text += "*" + key + " " + v + ": \"@PJL SET " + v + "=ON<0D 0A>\"\r\n";
    text += "*OptionCommand: { \"<1B>E\" \"<1B>%-12345X\" }\r\n*CloseUI\r\n";
  }
  return text;
}

// A machine holding the description and its cache file.
struct CacheFixture {
  kvdlbench::BenchMachine machine;
  std::u16string path = u"C:\\models\\BENCH.KPD";
  SettingsContext ctx{};

  explicit CacheFixture(const std::string& text) {
    CreateDirectoryW(u"C:\\models", nullptr);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    // The cache file, written as a compile of the driver's version would.
    ModelParseResult* r = MdlParseDataFile(path.c_str());
    const std::uint64_t size = MdlImageSize(r);
    void* block = MemAllocZero(size);
    r->header.imageSize = static_cast<std::uint32_t>(size);
    MdlFlattenModel(block, r);
    MdlWriteCacheFile(block, path.c_str());
    MemFree(block);
  }
  double CompileSeconds(int times) {
    const std::clock_t start = std::clock();
    for (int i = 0; i < times; ++i) MemFree(MdlCompileModel(&ctx, path.c_str(), false));
    return double(std::clock() - start) / CLOCKS_PER_SEC / times;
  }
  // The cache-file road of the model load (MdlLoadModel's own) for a
  // driver of the description's version: the image, null when refused.
  void* Load() {
    bool mayWrite = false;
    return MdlLoadCacheFile(path.c_str(), u"7.62", &mayWrite);
  }
  // The cache file read whole and nothing else; false when it was not.
  bool BareRead() {
    WCHAR name[kCacheNameChars];
    if (!MdlMakeCacheFileName(name, path.c_str())) return false;
    HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(h, nullptr);
    void* block = MemAllocUnzeroed(size);
    DWORD read = 0;
    const bool whole = block != nullptr && ReadFile(h, block, size, &read, nullptr) && read == size;
    MemFree(block);
    CloseHandle(h);
    return whole;
  }
  double BareReadSeconds(int times) {
    const std::clock_t start = std::clock();
    for (int i = 0; i < times; ++i) BareRead();
    return double(std::clock() - start) / CLOCKS_PER_SEC / times;
  }
  double LoadSeconds(int times) {
    const std::clock_t start = std::clock();
    for (int i = 0; i < times; ++i) MemFree(Load());
    return double(std::clock() - start) / CLOCKS_PER_SEC / times;
  }
};

void BM_Compile(benchmark::State& state, const std::string& text) {
  CacheFixture f(text);
  for (auto _ : state) {
    void* image = MdlCompileModel(&f.ctx, f.path.c_str(), false);
    if (!kvdlbench::Check(state, image != nullptr, "no model")) break;
    MemFree(image);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// What a load is held to: the compile, or the bare read of its own file.
enum class LoadBound { kAgainstCompile, kAgainstBareRead };

void BM_LoadCacheFile(benchmark::State& state, const std::string& text, LoadBound bound) {
  CacheFixture f(text);
  for (auto _ : state) {
    void* image = f.Load();
    const bool valid = image != nullptr;
    MemFree(image);
    if (!kvdlbench::Check(state, valid, "cache file refused")) return;
  }
  // The ratio in processor time (the machine is shared): five rounds of a
  // few compiles beside a few loads, the median round reported.
  const double ratio = kvdlbench::MedianOfRounds(5, [&] {
    const double compile = f.CompileSeconds(2);
    return compile / f.LoadSeconds(10);
  });
  if (!kvdlbench::Check(state, f.BareRead(), "cache file not read")) return;
  state.counters["compile/bare_read"] = kvdlbench::MedianOfRounds(5, [&] {
    const double compile = f.CompileSeconds(2);
    return compile / f.BareReadSeconds(10);
  });
  // Every load above was refused if the cache file was: the loop checked one.
  if (bound == LoadBound::kAgainstBareRead) {
    state.counters["compile/load"] = ratio;
    const double overRead = kvdlbench::MedianOfRounds(5, [&] { return f.LoadSeconds(20) / f.BareReadSeconds(20); });
    kvdlbench::AtMost(state, "load/bare_read", overRead, 2.5,
                      "cache-file load road vs a bare read of the same file, processor time");
    return;
  }
  kvdlbench::AtLeast(state, "compile/load", ratio, 20, "model compile from the description vs the cache-file load road, processor time");
}

void BM_ProcessCacheHit(benchmark::State& state, const std::string& text) {
  CacheFixture f(text);
  void* image = MdlCompileModel(&f.ctx, f.path.c_str(), false);
  if (!kvdlbench::Check(state, image != nullptr, "no model")) return;
  MdlCacheInsert(image, f.path.c_str());
  for (auto _ : state) {
    if (!kvdlbench::Check(state, MdlCacheLookup(f.path.c_str()) != nullptr, "cache missed")) break;
  }
  MdlFreeModelCache();
}

}  // namespace

BENCHMARK_CAPTURE(BM_Compile, sample, Sample())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Compile, kb25, Generated(25 << 10))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Compile, mb1, Generated(1 << 20))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Compile, mb8, Generated(8 << 20))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCacheFile, sample, Sample(), LoadBound::kAgainstCompile)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCacheFile, kb25, Generated(25 << 10), LoadBound::kAgainstBareRead)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCacheFile, mb1, Generated(1 << 20), LoadBound::kAgainstCompile)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadCacheFile, mb8, Generated(8 << 20), LoadBound::kAgainstCompile)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ProcessCacheHit, sample, Sample());
BENCHMARK_CAPTURE(BM_ProcessCacheHit, mb1, Generated(1 << 20));
