// The record test every hook starts with, and the module handle of the DLL.
#include <atomic>

#include "code64/gr64/gr_pdev.h"

namespace {

std::atomic<HMODULE> g_module{nullptr};

}  // namespace

void GrSetModule(HMODULE module) { g_module.store(module); }
HMODULE GrGetModule() { return g_module.load(); }

bool GrIsValidPdev(const GrPdev* pdev) {
  return pdev && pdev->headMagic == kGrPdevMagic && pdev->tailMagic == kGrPdevMagic;
}

GrPdev* GrAcceptPdev(DHPDEV dhpdev) {
  auto* pdev = static_cast<GrPdev*>(dhpdev);
  if (GrIsValidPdev(pdev)) return pdev;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

GrPdev* GrAcceptSurface(SURFOBJ* pso) { return GrAcceptPdev(pso ? pso->dhpdev : nullptr); }
