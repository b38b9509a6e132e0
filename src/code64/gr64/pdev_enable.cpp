// Creation, completion and destruction of the device record.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_pdev.h"
#include "code64/settings/jobsettings/devmode_merge.h"

namespace {

// The merge flags of the application's DEVMODE at enable.
constexpr std::uint32_t kEnableMergeFlags = DmMergeNoLockPrnMethod | DmMergeTake;  // 0x10008
// A caller's DEVMODE is taken only when its header claims at least the
// smallest public DEVMODE (DM_SPECVERSION 0x320) and its whole size stays
// within this bound; otherwise enable runs as without one. This differs from
// the UI DLL's bounded copy (DmBoundedDevmode) on purpose: the record keeps
// the caller's DEVMODE whole for the job, so it is neither cut nor refused,
// and the merge itself reads it only up to the driver's size.
constexpr std::uint32_t kMinDevmodeSize = 188;
constexpr std::uint32_t kMaxDevmodeBytes = 64 * 1024;
// A record of a DLL that saw no process attach has no module handle.
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;

const DEVMODEW* UsableDevmode(const DEVMODEW* dm) {
  if (!dm || dm->dmSize < kMinDevmodeSize) return nullptr;
  if (std::uint32_t{dm->dmSize} + dm->dmDriverExtra > kMaxDevmodeBytes) return nullptr;
  return dm;
}

// Frees everything a record holds and the pool with the record in it. A
// record whose enable did not finish has its context destroyed rather than
// parked, so that a half-merged context is never handed to another job.
void FreePdev(GrPdev* pdev, bool finished) {
  GrClipCacheFree(pdev, pdev->clipCache);
  pdev->clipCache = nullptr;
  if (pdev->palette) EngDeletePalette(pdev->palette);
  pdev->palette = nullptr;
  GrFreeDeviceFontTable(pdev, pdev->fontTable);
  pdev->fontTable = nullptr;
  PlugFreeList(pdev->filterList);
  pdev->filterList = nullptr;
  PlugFreeIdList(pdev->filterChain);
  pdev->filterChain = nullptr;
  if (pdev->devmode) GrPoolFree(pdev->pool, pdev->devmode);
  pdev->devmode = nullptr;
  pdev->module = nullptr;
  if (finished) {
    CtxClose(pdev->settings);
  } else {
    CtxRelease(pdev->settings, CtxReleaseDestroy);
  }
  pdev->settings = nullptr;
  pdev->headMagic = pdev->tailMagic = 0;
  GrPoolDestroy(pdev->pool);
}

// A record being enabled: freed, its half-built context destroyed, however
// the enable ends short of Finish, memory running out in a callee included.
// The error the failure set is kept.
class UnfinishedPdev {
 public:
  explicit UnfinishedPdev(GrPdev* pdev) : pdev_(pdev) {}
  ~UnfinishedPdev() {
    if (pdev_ == nullptr) return;
    const DWORD error = GetLastError();
    FreePdev(pdev_, false);
    SetLastError(error);
  }
  UnfinishedPdev(const UnfinishedPdev&) = delete;
  UnfinishedPdev& operator=(const UnfinishedPdev&) = delete;
  GrPdev* Finish() { return std::exchange(pdev_, nullptr); }

 private:
  GrPdev* pdev_;
};

DHPDEV FailEnable(DWORD error) {
  if (error) SetLastError(error);
  return nullptr;
}

}  // namespace

DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns, ULONG capsSize,
                     ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV, LPWSTR, HANDLE printer) {
  // The record, zeroed, in its own pool.
  GrPool* pool = GrPoolCreate();
  auto* pdev = pool ? static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev))) : nullptr;
  if (!pdev) {
    GrPoolDestroy(pool);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memset(pdev, 0, sizeof *pdev);
  pdev->pool = pool;
  UnfinishedPdev unfinished(pdev);
  pdev->headMagic = pdev->tailMagic = kGrPdevMagic;
  pdev->printer = printer;
  pdev->stream.printer = printer;
  pdev->module = GrGetModule();
  if (!pdev->module) return FailEnable(ERROR_DLL_INIT_FAILED);

  // The job's settings with the application's DEVMODE merged in.
  const DEVMODEW* dm = UsableDevmode(devmode);
  pdev->settings = CtxOpen(printer, printer, nullptr, CallerKindGraphics);
  if (!pdev->settings) return FailEnable(0);
  if (!DmMergePrivate(pdev->settings, dm, kEnableMergeFlags)) return FailEnable(ERROR_NOT_ENOUGH_MEMORY);
  if (dm) {
    std::size_t bytes = std::size_t{dm->dmSize} + dm->dmDriverExtra;
    pdev->devmode = static_cast<DEVMODEW*>(GrPoolAlloc(pool, bytes));
    if (!pdev->devmode) return FailEnable(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(pdev->devmode, dm, bytes);
  }

  GrLoadPdevSettings(pdev);
  ULONG gdi[kGrGdiInfoSize / sizeof(ULONG)] = {};
  GrFillGdiInfo(pdev, kGrGdiInfoSize, gdi);
  if (gdiInfo) std::memcpy(gdiInfo, gdi, std::min<ULONG>(capsSize, kGrGdiInfoSize));
  const ULONG halftone = reinterpret_cast<const GDIINFO*>(gdi)->ulHTPatternSize;
  if (!GrFillDevInfo(pdev, devInfoSize, devInfo, halftone)) return FailEnable(ERROR_NOT_ENOUGH_MEMORY);

  pdev->fontTable = nullptr;
  if (devInfo && devInfoSize >= offsetof(DEVINFO, cFonts) + sizeof(ULONG)) devInfo->cFonts = 0;
  for (ULONG i = 0; patterns && i < patternCount; ++i) patterns[i] = nullptr;
  pdev->clipCache = GrClipCacheCreate(pdev);
  if (!pdev->clipCache) return FailEnable(ERROR_NOT_ENOUGH_MEMORY);
  pdev->osVersion.dwOSVersionInfoSize = sizeof pdev->osVersion;
  GetVersionExW(&pdev->osVersion);
  return unfinished.Finish();
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice) {
  if (GrPdev* pdev = GrAcceptPdev(dhpdev)) pdev->engineDevice = engineDevice;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  if (GrPdev* pdev = GrAcceptPdev(dhpdev)) FreePdev(pdev, true);
}
