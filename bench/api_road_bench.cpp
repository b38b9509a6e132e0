// The road an application takes through the settings API (the level asked,
// a handle made and set to level 16, N-up and duplex read, each changed
// with the changed-items bitmap and the changed items read again, the
// handle's DEVMODE fetched, the handle freed) through kvdlexc.dll loaded as
// an application loads it, against the same calls through the linked
// objects, in one run, as a ratio of thread CPU time: the loaded DLL is to
// run at least 0.8 times as fast as the linked calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/exclude/api_handles.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/context/settings_block.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

constexpr std::int32_t kLevel = 16;
constexpr std::uint32_t kNupStatus = 14, kDuplexStatus = 15, kDevmodeInHandle = 4;
// N-up kinds and duplex types the rounds switch between (0: off).
constexpr std::uint32_t kNupKinds[] = {2, 1};
constexpr std::uint32_t kDuplexTypes[] = {0, 2};

// The exports the road calls, bound from the loaded DLL or the linked
// objects.
struct RoadCalls {
  decltype(&KVDLDrvCheckAPIVer) checkVer;
  decltype(&KVDLDrvEnable) enable;
  decltype(&KVDLDrvInit) init;
  decltype(&KVDLDrvDisable) disable;
  decltype(&KVDLDrvGetStatus) get;
  decltype(&KVDLDrvSetStatus) set;
  decltype(&KVDLDrvGetDevmode) devmode;
};

constexpr RoadCalls kLinked{KVDLDrvCheckAPIVer, KVDLDrvEnable,    KVDLDrvInit,      KVDLDrvDisable,
                            KVDLDrvGetStatus,   KVDLDrvSetStatus, KVDLDrvGetDevmode};

template <typename F>
bool Bind(HMODULE dll, F& f, const char* name) {
  f = reinterpret_cast<F>(GetProcAddress(dll, name));
  return f != nullptr;
}

bool BindAll(HMODULE dll, RoadCalls& c) {
  return Bind(dll, c.checkVer, "KVDLDrvCheckAPIVer") && Bind(dll, c.enable, "KVDLDrvEnable") &&
         Bind(dll, c.init, "KVDLDrvInit") && Bind(dll, c.disable, "KVDLDrvDisable") &&
         Bind(dll, c.get, "KVDLDrvGetStatus") && Bind(dll, c.set, "KVDLDrvSetStatus") &&
         Bind(dll, c.devmode, "KVDLDrvGetDevmode");
}

// The item's version-1 record read with the two-call pattern; empty when
// either call fails.
std::vector<BYTE> Read(const RoadCalls& c, KvdlApiHandle h, std::uint32_t id) {
  const std::int32_t size = c.get(h, id, nullptr, 1);
  if (size <= 0) return {};
  std::vector<BYTE> r(static_cast<std::size_t>(size));
  r[0] = 1;
  return c.get(h, id, r.data(), 1) == size ? r : std::vector<BYTE>{};
}

// The item's value (offset 4, kept when value is 0) and switch (offset 28)
// set, and every changed item read again; false when a call fails.
bool Change(const RoadCalls& c, KvdlApiHandle h, std::uint32_t id, std::uint32_t value) {
  std::vector<BYTE> r = Read(c, h, id);
  if (r.size() < 32) return false;
  const std::uint32_t on = value != 0 ? 1 : 0;
  if (value != 0) std::memcpy(r.data() + 4, &value, sizeof value);
  std::memcpy(r.data() + 28, &on, sizeof on);
  ChangedItemsBitmap bits{};
  if (c.set(h, id, r.data(), bits.bits, 0) != 0) return false;
  for (std::uint32_t item = 1; KvdlBitmapHasBit(item); ++item)
    if ((bits.bits[KvdlBitmapByte(item)] & KvdlBitmapMask(item)) != 0 && c.get(h, item, nullptr, 0) > 0 &&
        Read(c, h, item).empty())
      return false;
  return true;
}

// One road on printer P; round picks the values set. The DEVMODE fetched
// must carry the duplex set.
bool Road(const RoadCalls& c, int round) {
  if (c.checkVer("P") != kLevel) return false;
  const KvdlApiHandle h = c.enable("P");
  if (h == 0) return false;
  const KvdlInitRecord init{0, kLevel};
  bool ok = c.init(h, &init) == 1 && !Read(c, h, kNupStatus).empty() && !Read(c, h, kDuplexStatus).empty() &&
            Change(c, h, kNupStatus, kNupKinds[round & 1]) && Change(c, h, kDuplexStatus, kDuplexTypes[round & 1]);
  std::vector<BYTE> dm(kDmTotalSize);
  ok = ok && c.devmode(h, kDevmodeInHandle, nullptr) == static_cast<std::int32_t>(kDmTotalSize) &&
       c.devmode(h, kDevmodeInHandle, reinterpret_cast<DEVMODEW*>(dm.data())) ==
           static_cast<std::int32_t>(kDmTotalSize);
  const short simplex = 1;
  ok = ok && (reinterpret_cast<const DEVMODEW*>(dm.data())->dmDuplex == simplex) == (kDuplexTypes[round & 1] == 0);
  return c.disable(h) == 1 && ok;
}

struct RoadBench : kvdlbench::SampleModelPrinter {
  HMODULE dll = nullptr;
  RoadCalls loaded{};
  RoadBench() {
    if (!error.empty()) return;
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    // The driver directory's ini offers level 16.
    WCHAR path[MAX_PATH] = {};
    ApiGetDriverIniPath(printer, path, MAX_PATH);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string ini = "[KVDLAPI]\r\nKVDLAPIVer=" + std::to_string(kLevel) + "\r\n";
    DWORD written = 0;
    const bool wrote = file != INVALID_HANDLE_VALUE &&
                       WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr) &&
                       written == ini.size();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!wrote) error = "the driver directory's ini not written";
    // The DLL built beside this program, found there by its bare name.
    dll = LoadLibraryW(u"kvdlexc.dll");
    if (error.empty() && (dll == nullptr || !BindAll(dll, loaded))) error = "kvdlexc.dll not loaded or not bound";
    kvdlbench::LetWritesSettle();
  }
  ~RoadBench() {
    if (dll != nullptr) FreeLibrary(dll);
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
};

void BM_RoadLoadedAgainstLinked(benchmark::State& state) {
  RoadBench b;
  if (!b.Ready(state)) return;
  // Both warm.
  bool ok = Road(b.loaded, 0) && Road(kLinked, 0);
  double loaded = 0, linked = 0;
  int round = 1;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    ok = ok && Road(b.loaded, round);
    loaded += kvdlbench::ThreadCpuSeconds() - start;
    start = kvdlbench::ThreadCpuSeconds();
    ok = ok && Road(kLinked, round);
    linked += kvdlbench::ThreadCpuSeconds() - start;
    ++round;
  }
  const double speed = loaded > 0 ? linked / loaded : 0;
  if (!kvdlbench::Check(state, ok, "a call of the road failed")) return;
  kvdlbench::AtLeast(state, "loaded speed/linked", speed, 0.8, "API road through loaded kvdlexc.dll vs linked calls, speed");
}
BENCHMARK(BM_RoadLoadedAgainstLinked)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
