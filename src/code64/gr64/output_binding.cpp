// The job's output: the output library, or the first registered output
// filter handed the chain of the others and of the output library. Bound and
// started at the document's start, told of each page, ended, closed and
// unloaded at the document's end.
#include <cstring>

#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/mem_helpers.h"
#include "package/qx36l790/output_exports.h"

namespace {

// The output library's path in the ANSI code page, as the chain carries it:
// at most this many bytes.
constexpr ULONG kChainPathBytes = 128;

char* CopyText(const char* s) {
  std::size_t n = std::strlen(s);
  auto* p = static_cast<char*>(MemAllocZero(n + 1));
  if (p) std::memcpy(p, s, n);
  return p;
}

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

void DropFilters(GrPdev* pdev) {
  PlugFreeList(pdev->filterList);
  pdev->filterList = nullptr;
  PlugFreeIdList(pdev->filterChain);
  pdev->filterChain = nullptr;
  pdev->filtersPresent = 0;
}

}  // namespace

PluginIdList* GrBuildFilterChain(const PluginList* filters, const char* outputPath) {
  if (!outputPath) return nullptr;
  std::uint32_t paths = 0;
  for (std::uint32_t i = 0; filters && i < filters->count; ++i)
    if (filters->rows[i] && filters->rows[i]->installPath) ++paths;
  auto* chain = static_cast<PluginIdList*>(MemAllocZero(sizeof(PluginIdList)));
  if (!chain) return nullptr;
  // Filters, the output library, the null entry.
  chain->ids = static_cast<char**>(MemAllocZero((std::size_t{paths} + 2) * sizeof(char*)));
  if (!chain->ids) {
    PlugFreeIdList(chain);
    return nullptr;
  }
  chain->count = 0;
  for (std::uint32_t i = 0; filters && i < filters->count; ++i) {
    if (!filters->rows[i] || !filters->rows[i]->installPath) continue;
    if (!(chain->ids[chain->count] = CopyText(filters->rows[i]->installPath))) {
      PlugFreeIdList(chain);
      return nullptr;
    }
    ++chain->count;
  }
  if (!(chain->ids[chain->count] = CopyText(outputPath))) {
    PlugFreeIdList(chain);
    return nullptr;
  }
  // The null entry counts too; freeing it is freeing null.
  chain->count += 2;
  return chain;
}

int GrBindFilterInterface(GrPdev* pdev) {
  HMODULE module = pdev->stream.outputModule;
  auto get = Export<PFN_IKVDLGetInterface>(module, kFilterGetInterface);
  auto dispose = Export<PFN_IKVDLDisposeInterface>(module, kFilterDisposeInterface);
  if (!get || !dispose) return 0;
  void* table = nullptr;
  if (!get(kFilterInterfaceVersion, &table) || !table) return 0;
  pdev->filterGetInterface = get;
  pdev->filterDisposeInterface = dispose;
  pdev->filterInterface = table;
  pdev->stream.writeFunction = ReadFilterSlot<GrWriteFunction>(table, FilterSlot::Write);
  return 1;
}

int GrBindOutput(GrPdev* pdev, DWORD jobId) {
  GrOutputStream* s = &pdev->stream;
  WCHAR path[kGrPathChars] = {};
  bool havePath = GrGetSpoolDllPath(pdev, pdev->printer, path, 1) != 0;
  bool filters = havePath && pdev->filtersPresent && pdev->filterList;

  // The chain names the output library by its ANSI path; a path that does
  // not fit whole, or has no ANSI form, builds no chain.
  if (filters) {
    char narrow[kChainPathBytes + 1] = {};
    if (GrPathToAnsi(path, narrow, sizeof narrow) > 0) pdev->filterChain = GrBuildFilterChain(pdev->filterList, narrow);
    if (!pdev->filterChain) {
      DropFilters(pdev);
      filters = false;
    }
  }
  // The first filter, or the output library when there is none or it will
  // not load.
  if (filters) {
    const char* first = pdev->filterChain->ids[0];
    s->outputModule = first != nullptr && pdev->filterChain->count > 2 ? LoadLibraryA(first) : nullptr;
    if (!s->outputModule) {
      DropFilters(pdev);
      filters = false;
    }
  }
  if (!filters && havePath) s->outputModule = LoadLibraryW(path);
  if (!s->outputModule) return 0;

  if (filters) {
    if (!GrBindFilterInterface(pdev)) {
      DropFilters(pdev);
      GrUnbindOutput(pdev);
      return 0;
    }
    ULONG_PTR handle = 0;
    auto open = ReadFilterSlot<PFN_FilterOpen>(pdev->filterInterface, FilterSlot::Open);
    if (!open || !open(&handle, pdev->filterChain->ids)) {
      GrUnbindOutput(pdev);
      return 0;
    }
    s->outputHandle = handle;
    if (auto start = ReadFilterSlot<PFN_FilterStartDoc>(pdev->filterInterface, FilterSlot::StartDoc))
      start(handle, pdev->printer, jobId);
    return 1;
  }

  // An output library that cannot take bytes would drop the whole job while
  // every write reported success: refuse it here.
  s->libraryWrite = Export<PFN_DrvSplWritePrinter>(s->outputModule, kOutputWritePrinter);
  if (!s->libraryWrite) {
    GrUnbindOutput(pdev);
    return 0;
  }
  auto start = Export<PFN_DrvSplStartDoc>(s->outputModule, kOutputStartDocEx);
  if (!start) start = Export<PFN_DrvSplStartDoc>(s->outputModule, kOutputStartDoc);
  s->outputHandle = start ? reinterpret_cast<std::uint64_t>(start(s->printer, jobId)) : 0;
  return 1;
}

void GrOutputStartPage(GrPdev* pdev) {
  if (pdev->filterInterface) {
    if (auto call = ReadFilterSlot<PFN_FilterCall>(pdev->filterInterface, FilterSlot::StartPage))
      call(static_cast<ULONG_PTR>(pdev->stream.outputHandle));
  } else if (auto call = Export<PFN_DrvSplOutputCall>(pdev->stream.outputModule, kOutputStartPage)) {
    call(reinterpret_cast<HANDLE>(pdev->stream.outputHandle));
  }
}

int GrOutputEndPage(GrPdev* pdev) {
  if (pdev->filterInterface) {
    auto call = ReadFilterSlot<PFN_FilterEndPage>(pdev->filterInterface, FilterSlot::EndPage);
    return call && call(static_cast<ULONG_PTR>(pdev->stream.outputHandle)) ? 1 : 0;
  }
  if (auto call = Export<PFN_DrvSplOutputCall>(pdev->stream.outputModule, kOutputEndPage))
    call(reinterpret_cast<HANDLE>(pdev->stream.outputHandle));
  return 1;
}

void GrOutputEndDoc(GrPdev* pdev) {
  GrOutputStream* s = &pdev->stream;
  if (pdev->filterInterface) {
    auto handle = static_cast<ULONG_PTR>(s->outputHandle);
    if (auto end = ReadFilterSlot<PFN_FilterCall>(pdev->filterInterface, FilterSlot::EndDoc)) end(handle);
    if (auto close = ReadFilterSlot<PFN_FilterCall>(pdev->filterInterface, FilterSlot::Close)) close(handle);
  } else if (s->outputModule) {
    auto handle = reinterpret_cast<HANDLE>(s->outputHandle);
    if (auto end = Export<PFN_DrvSplOutputCall>(s->outputModule, kOutputEndDoc)) end(handle);
    if (auto close = Export<PFN_DrvSplOutputCall>(s->outputModule, kOutputClose)) close(handle);
  }
  GrUnbindOutput(pdev);
}

void GrUnbindOutput(GrPdev* pdev) {
  GrOutputStream* s = &pdev->stream;
  if (pdev->filterInterface && pdev->filterDisposeInterface) pdev->filterDisposeInterface(pdev->filterInterface);
  pdev->filterInterface = nullptr;
  pdev->filterGetInterface = nullptr;
  pdev->filterDisposeInterface = nullptr;
  if (s->outputModule && FreeLibrary(s->outputModule)) s->outputModule = nullptr;
  s->outputHandle = 0;
  s->writeFunction = nullptr;
  s->libraryWrite = nullptr;
}
