// The colour-management hooks: the record holds one transform to the
// printer's profile, made from the profile bytes GDI hands over and
// released when GDI deletes it (or asks for another).
#include "code64/gr64/gr_image.h"
#include "platform/files/files.h"
#include "platform/gdi/services.h"

namespace {

constexpr DWORD kBestMode = 3;  // the transform's quality: best

void ReleaseTransform(GrPdev* pdev) {
  if (pdev->colorTransform) DeleteColorTransform(pdev->colorTransform);
  if (pdev->colorProfile) CloseColorProfile(pdev->colorProfile);
  pdev->colorTransform = nullptr;
  pdev->colorProfile = nullptr;
}

}  // namespace

HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* colorSpace, PVOID, ULONG, PVOID destProfile,
                                  ULONG destSize, PVOID, ULONG, DWORD) {
  GrPdev* pdev = GrAcceptPdev(dhpdev);
  if (!pdev) return nullptr;
  ReleaseTransform(pdev);
  // The source profile is not used: the logical colour space stands for it.
  PROFILE profile{PROFILE_MEMBUFFER, destProfile, destSize};
  pdev->colorProfile = OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (pdev->colorProfile) pdev->colorTransform = CreateColorTransformW(colorSpace, pdev->colorProfile, nullptr, kBestMode);
  return pdev->colorTransform;
}

BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE) {
  GrPdev* pdev = GrAcceptPdev(dhpdev);
  if (!pdev) return FALSE;
  ReleaseTransform(pdev);
  return TRUE;
}
