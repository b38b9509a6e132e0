// Engine surfaces: bitmaps with rows of their own or the caller's, device
// surfaces the driver manages, and the devices they are associated with.
#include <cstring>
#include <map>
#include <new>

#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fault_plan.h"
#include "platform/lasterror.h"

namespace plat {
namespace {

struct SurfaceTable {
  std::mutex mutex;
  std::map<UINT_PTR, std::unique_ptr<engine::Surface>> surfaces;
  UINT_PTR nextId = 0x1000;
  ULONG nextUniq = 1;
};

SurfaceTable& Surfaces() {
  static SurfaceTable table;
  return table;
}

struct DeviceTable {
  std::mutex mutex;
  std::map<HDEV, EngineDevice*> devices;
  UINT_PTR nextId = 0x100;
};

DeviceTable& Devices() {
  static DeviceTable table;
  return table;
}

// Stores the surface and gives it its handle.
HSURF AddSurface(std::unique_ptr<engine::Surface> surface) {
  auto& t = Surfaces();
  std::lock_guard lock(t.mutex);
  UINT_PTR id = t.nextId;
  t.nextId += 4;
  HSURF handle = reinterpret_cast<HSURF>(id);
  surface->hsurf = handle;
  surface->iUniq = t.nextUniq++;
  t.surfaces.emplace(id, std::move(surface));
  return handle;
}

engine::Surface* LookUp(HSURF hsurf) {
  auto& t = Surfaces();
  auto it = t.surfaces.find(reinterpret_cast<UINT_PTR>(hsurf));
  return it == t.surfaces.end() ? nullptr : it->second.get();
}

// The largest surface the engine makes. Each side lies within the 28.4
// fixed-point coordinates GDI hands drivers (2^27 pixels either way), and
// the pixels, in the surface's own format or a device surface's compatible
// one, take at most 4 GB - 1 (cjBits is 32 bits). Products are computed in
// 64 bits: a 0x7FFFFFFF-wide 32-bit row alone is 8 GB.
constexpr std::uint64_t kMaxSurfaceSide = std::uint64_t{1} << 27;
constexpr std::uint64_t kMaxSurfaceBytes = 0xFFFFFFFFull;

// The bytes of a whole surface of minimal rows: 0 when a side or the
// format is refused, or when it would take more than the cap.
std::uint64_t SurfaceBytes(SIZEL sizl, ULONG bits) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || bits == 0) return 0;
  auto cx = static_cast<std::uint64_t>(sizl.cx), cy = static_cast<std::uint64_t>(sizl.cy);
  if (cx > kMaxSurfaceSide || cy > kMaxSurfaceSide) return 0;
  std::uint64_t stride = ((cx * bits + 31) / 32) * 4;  // at most 2^27 * 32 / 8 = 2^29
  std::uint64_t total = stride * cy;                     // at most 2^56
  return total <= kMaxSurfaceBytes ? total : 0;
}

}  // namespace

std::size_t LiveSurfaceCount() {
  auto& t = Surfaces();
  std::lock_guard lock(t.mutex);
  return t.surfaces.size();
}

ULONG FormatBits(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

EngineDevice::EngineDevice(DHPDEV dhpdev, const DRVENABLEDATA& functions)
    : dhpdev_(dhpdev), functions_(INDEX_LAST, nullptr) {
  for (ULONG i = 0; functions.pdrvfn && i < functions.c; ++i) {
    if (functions.pdrvfn[i].iFunc < INDEX_LAST) functions_[functions.pdrvfn[i].iFunc] = functions.pdrvfn[i].pfn;
  }
  auto& t = Devices();
  std::lock_guard lock(t.mutex);
  handle_ = reinterpret_cast<HDEV>(t.nextId);
  t.nextId += 4;
  t.devices.emplace(handle_, this);
}

EngineDevice::~EngineDevice() {
  auto& t = Devices();
  std::lock_guard lock(t.mutex);
  t.devices.erase(handle_);
}

PFN EngineDevice::Function(ULONG index) const { return index < functions_.size() ? functions_[index] : nullptr; }

EngineDevice* EngineDevice::Find(HDEV hdev) {
  auto& t = Devices();
  std::lock_guard lock(t.mutex);
  auto it = t.devices.find(hdev);
  return it == t.devices.end() ? nullptr : it->second;
}

namespace engine {

Surface* FindSurface(const SURFOBJ* pso) {
  if (!pso) return nullptr;
  auto& t = Surfaces();
  std::lock_guard lock(t.mutex);
  Surface* s = LookUp(pso->hsurf);
  return s == pso ? s : nullptr;
}

}  // namespace engine
}  // namespace plat

using plat::engine::Surface;

// Refusals return null and, as on Windows, log no error code.
extern "C" HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  ULONG bits = plat::FormatBits(iFormat);
  std::uint64_t minTotal = plat::SurfaceBytes(sizl, bits);
  if (minTotal == 0 || lWidth < 0) return nullptr;
  std::uint64_t minStride = minTotal / static_cast<std::uint64_t>(sizl.cy);
  std::uint64_t stride = static_cast<std::uint64_t>(lWidth);
  if (pvBits) {
    if (stride < (static_cast<std::uint64_t>(sizl.cx) * bits + 7) / 8) return nullptr;
  } else if (stride < minStride) {
    stride = minStride;
  }
  std::uint64_t total = stride * static_cast<std::uint64_t>(sizl.cy);  // at most 2^31 * 2^27
  if (stride > 0x7FFFFFFF || total > plat::kMaxSurfaceBytes) return nullptr;
  if (plat::FaultHits(plat::FaultPoint::EngCreateBitmap, total)) return nullptr;
  auto surface = std::make_unique<Surface>();
  std::memset(static_cast<SURFOBJ*>(surface.get()), 0, sizeof(SURFOBJ));
  if (!pvBits) {
    surface->owned.reset(new (std::nothrow) BYTE[total]);
    if (!surface->owned) return nullptr;
    // Zeroed unless the caller asked for the bits as they come.
    if (!(fl & BMF_NOZEROINIT)) std::memset(surface->owned.get(), 0, total);
    pvBits = surface->owned.get();
  }
  surface->sizlBitmap = sizl;
  surface->cjBits = static_cast<ULONG>(total);
  surface->pvBits = pvBits;
  surface->iBitmapFormat = iFormat;
  surface->iType = STYPE_BITMAP;
  surface->fjBitmap = static_cast<USHORT>(fl & BMF_TOPDOWN);
  LONG delta = static_cast<LONG>(stride);
  if (fl & BMF_TOPDOWN) {
    surface->pvScan0 = pvBits;
    surface->lDelta = delta;
  } else {
    surface->pvScan0 = static_cast<BYTE*>(pvBits) + (total - stride);
    surface->lDelta = -delta;
  }
  return reinterpret_cast<HBITMAP>(plat::AddSurface(std::move(surface)));
}

// A device surface has no pixels of the engine's, but the engine may need
// its compatible format's worth of them to simulate a drawing call: a size
// whose bitmap the engine could not make is refused, with an error code as
// Windows logs one.
extern "C" HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  ULONG bits = plat::FormatBits(iFormatCompat);
  if (plat::SurfaceBytes(sizl, bits ? bits : 32) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_unique<Surface>();
  std::memset(static_cast<SURFOBJ*>(surface.get()), 0, sizeof(SURFOBJ));
  surface->dhsurf = dhsurf;
  surface->sizlBitmap = sizl;
  surface->iBitmapFormat = iFormatCompat;
  surface->iType = STYPE_DEVICE;
  return plat::AddSurface(std::move(surface));
}

extern "C" BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  plat::EngineDevice* device = plat::EngineDevice::Find(hdev);
  auto& t = plat::Surfaces();
  std::lock_guard lock(t.mutex);
  Surface* s = plat::LookUp(hsurf);
  if (!s || !device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  s->hdev = hdev;
  s->dhpdev = device->Pdev();
  s->hooks = flHooks & HOOK_FLAGS;
  return TRUE;
}

extern "C" BOOL EngMarkBandingSurface(HSURF hsurf) {
  auto& t = plat::Surfaces();
  std::lock_guard lock(t.mutex);
  Surface* s = plat::LookUp(hsurf);
  if (!s) return FALSE;
  s->banding = true;
  return TRUE;
}

extern "C" SURFOBJ* EngLockSurface(HSURF hsurf) {
  auto& t = plat::Surfaces();
  std::lock_guard lock(t.mutex);
  Surface* s = plat::LookUp(hsurf);
  if (!s) return nullptr;
  ++s->locks;
  return s;
}

extern "C" void EngUnlockSurface(SURFOBJ* pso) {
  if (!pso) return;
  auto& t = plat::Surfaces();
  std::lock_guard lock(t.mutex);
  Surface* s = plat::LookUp(pso->hsurf);
  if (s == pso && s->locks > 0) --s->locks;
}

extern "C" BOOL EngDeleteSurface(HSURF hsurf) {
  auto& t = plat::Surfaces();
  std::lock_guard lock(t.mutex);
  return t.surfaces.erase(reinterpret_cast<UINT_PTR>(hsurf)) ? TRUE : FALSE;
}

extern "C" BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (!plat::engine::IsDrawable(pso) || !prcl) return FALSE;
  RECTL r;
  if (!plat::engine::Intersect(*prcl, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy}, &r)) return TRUE;
  for (LONG y = r.top; y < r.bottom; ++y) {
    BYTE* row = plat::engine::Row(pso, y);
    for (LONG x = r.left; x < r.right; ++x) plat::engine::WritePixel(row, pso->iBitmapFormat, x, iColor);
  }
  return TRUE;
}
