// Stand-in of an output filter plug-in (kind "iKVDLFilter"): it passes every
// call and byte on to the next entry of the filter chain - another filter,
// or the output library at the chain's end - and counts the bytes.
//
// A filter finds itself in the chain by its own path and takes the entry
// after it. While it opens the next filter it tells its own copy where it
// stands, so a chain that names the same file twice goes on past it instead
// of looping.
//
// Test settings from KVDLFILT.ini beside the DLL, section "Test": Log=1
// appends a line per document to KVDLFILT.log beside the DLL when it closes:
// "Close P next=NEXT bytes=N writes=W pages=G" (P the filter's place in the
// chain).
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "package/common/module_files.h"
#include "package/kvdlfilt/filter_table.h"
#include "package/qx36l790/output_exports.h"
#include "platform/win32.h"

namespace {

HINSTANCE g_module = nullptr;
// Chain entries before this one are not this filter's (see above).
thread_local std::size_t t_searchFrom = 0;
// Chains longer than this are refused.
constexpr std::size_t kMaxChain = 64;

struct Instance {
  std::size_t position = 0;
  std::string nextPath;
  HMODULE next = nullptr;
  // The next filter.
  void* nextTable = nullptr;
  PFN_IKVDLDisposeInterface dispose = nullptr;
  ULONG_PTR nextHandle = 0;
  // Or the output library.
  bool toOutput = false;
  HANDLE output = nullptr;
  std::uint64_t bytes = 0, writes = 0, pages = 0;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::map<ULONG_PTR, Instance>& Instances() {
  static std::map<ULONG_PTR, Instance> instances;
  return instances;
}
ULONG_PTR g_nextInstance = 1;

// A copy of a live instance's state; false for an unknown handle.
bool Find(ULONG_PTR h, Instance& out) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Instances().find(h);
  if (it == Instances().end()) return false;
  out = it->second;
  return true;
}

std::u16string Normal(std::u16string p) {
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  return p;
}

template <typename Fn>
Fn OutputExport(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(m, name));
}

BOOL Open(ULONG_PTR* output, char** chain) {
  if (output == nullptr || chain == nullptr) return FALSE;
  *output = 0;
  std::size_t count = 0;
  while (count < kMaxChain && chain[count] != nullptr) ++count;
  if (count == kMaxChain) return FALSE;
  WCHAR self[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(g_module, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  std::u16string me = Normal(std::u16string(self, n));
  std::size_t at = t_searchFrom;
  while (at < count && !plat::WEqualI(Normal(plat::Widen(chain[at])), me)) ++at;
  if (at + 1 >= count) return FALSE;  // not in the chain, or nothing after it

  Instance inst;
  inst.position = at;
  inst.nextPath = chain[at + 1];
  inst.next = LoadLibraryA(chain[at + 1]);
  if (inst.next == nullptr) return FALSE;
  inst.toOutput = at + 2 == count;
  if (!inst.toOutput) {
    auto get = reinterpret_cast<PFN_IKVDLGetInterface>(GetProcAddress(inst.next, kFilterGetInterface));
    inst.dispose = reinterpret_cast<PFN_IKVDLDisposeInterface>(GetProcAddress(inst.next, kFilterDisposeInterface));
    BOOL opened = FALSE;
    if (get && inst.dispose && get(kFilterInterfaceVersion, &inst.nextTable) && inst.nextTable) {
      std::size_t saved = t_searchFrom;
      t_searchFrom = at + 1;
      opened = ReadFilterSlot<PFN_FilterOpen>(inst.nextTable, FilterSlot::Open)(&inst.nextHandle, chain);
      t_searchFrom = saved;
      if (!opened) inst.dispose(inst.nextTable);
    }
    if (!opened) {
      FreeLibrary(inst.next);
      return FALSE;
    }
  }
  std::lock_guard<std::mutex> lock(Lock());
  ULONG_PTR id = g_nextInstance++;
  Instances()[id] = inst;
  *output = id;
  return TRUE;
}

void StartDoc(ULONG_PTR h, HANDLE printer, DWORD jobId) {
  Instance inst;
  if (!Find(h, inst)) return;
  if (!inst.toOutput) {
    ReadFilterSlot<PFN_FilterStartDoc>(inst.nextTable, FilterSlot::StartDoc)(inst.nextHandle, printer, jobId);
    return;
  }
  auto start = OutputExport<PFN_DrvSplStartDoc>(inst.next, kOutputStartDocEx);
  if (!start) start = OutputExport<PFN_DrvSplStartDoc>(inst.next, kOutputStartDoc);
  HANDLE out = start ? start(printer, jobId) : nullptr;
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Instances().find(h);
  if (it != Instances().end()) it->second.output = out;
}

// Passes a call without result on: to the next filter's slot, or to the
// output library's export when it has one.
void Forward(ULONG_PTR h, FilterSlot slot, const char* outputExport) {
  Instance inst;
  if (!Find(h, inst)) return;
  if (!inst.toOutput) {
    ReadFilterSlot<PFN_FilterCall>(inst.nextTable, slot)(inst.nextHandle);
  } else if (auto fn = OutputExport<PFN_DrvSplOutputCall>(inst.next, outputExport)) {
    fn(inst.output);
  }
}

void EndDoc(ULONG_PTR h) { Forward(h, FilterSlot::EndDoc, kOutputEndDoc); }

void StartPage(ULONG_PTR h) {
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto it = Instances().find(h);
    if (it != Instances().end()) ++it->second.pages;
  }
  Forward(h, FilterSlot::StartPage, kOutputStartPage);
}

BOOL EndPage(ULONG_PTR h) {
  Instance inst;
  if (!Find(h, inst)) return FALSE;
  if (!inst.toOutput) return ReadFilterSlot<PFN_FilterEndPage>(inst.nextTable, FilterSlot::EndPage)(inst.nextHandle);
  if (auto fn = OutputExport<PFN_DrvSplOutputCall>(inst.next, kOutputEndPage)) fn(inst.output);
  return TRUE;
}

BOOL Write(ULONG_PTR h, LPVOID bytes, DWORD count, LPDWORD written) {
  if (written) *written = 0;
  Instance inst;
  if (written == nullptr || !Find(h, inst)) return FALSE;
  BOOL ok = TRUE;
  if (!inst.toOutput) {
    ok = ReadFilterSlot<PFN_FilterWrite>(inst.nextTable, FilterSlot::Write)(inst.nextHandle, bytes, count, written);
  } else if (auto fn = OutputExport<PFN_DrvSplWritePrinter>(inst.next, kOutputWritePrinter)) {
    ok = fn(inst.output, bytes, count, written);
  } else {
    *written = count;  // an output library without a write drops the bytes
  }
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Instances().find(h);
  if (it != Instances().end()) {
    it->second.bytes += *written;
    ++it->second.writes;
  }
  return ok;
}

void Close(ULONG_PTR h) {
  Instance inst;
  if (!Find(h, inst)) return;
  Forward(h, FilterSlot::Close, kOutputClose);
  if (!inst.toOutput) inst.dispose(inst.nextTable);
  FreeLibrary(inst.next);
  {
    std::lock_guard<std::mutex> lock(Lock());
    Instances().erase(h);
  }
  std::u16string ini = package::BesideModule(g_module, u".ini");
  if (!ini.empty() && GetPrivateProfileIntW(u"Test", u"Log", 0, ini.c_str()) != 0)
    package::AppendLine(package::BesideModule(g_module, u".log"),
                        "Close " + std::to_string(inst.position) + " next=" + inst.nextPath +
                            " bytes=" + std::to_string(inst.bytes) + " writes=" + std::to_string(inst.writes) +
                            " pages=" + std::to_string(inst.pages));
}

// The table handed out: built once, packed as the interface lays it out.
const BYTE* Table() {
  static const auto table = [] {
    std::vector<BYTE> t(kFilterTableBytes);
    DWORD version = kFilterInterfaceVersion;
    std::memcpy(t.data(), &version, sizeof version);
    WriteFilterSlot<PFN_FilterOpen>(t.data(), FilterSlot::Open, Open);
    WriteFilterSlot<PFN_FilterCall>(t.data(), FilterSlot::Close, Close);
    WriteFilterSlot<PFN_FilterStartDoc>(t.data(), FilterSlot::StartDoc, StartDoc);
    WriteFilterSlot<PFN_FilterCall>(t.data(), FilterSlot::EndDoc, EndDoc);
    WriteFilterSlot<PFN_FilterCall>(t.data(), FilterSlot::StartPage, StartPage);
    WriteFilterSlot<PFN_FilterEndPage>(t.data(), FilterSlot::EndPage, EndPage);
    WriteFilterSlot<PFN_FilterWrite>(t.data(), FilterSlot::Write, Write);
    return t;
  }();
  return table.data();
}

}  // namespace

KVDL_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

// Version 256 only.
KVDL_EXPORT BOOL WINAPI IKVDLGetInterface(DWORD version, void** table) {
  if (table == nullptr) return FALSE;
  *table = version == kFilterInterfaceVersion ? const_cast<BYTE*>(Table()) : nullptr;
  return *table != nullptr;
}

KVDL_EXPORT void WINAPI IKVDLDisposeInterface(void*) {}
