// Colour profiles from memory: the bytes are the profile; a profile that
// opens gets a transform and a few colours through it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  PROFILE mem{PROFILE_MEMBUFFER, bytes.data(), static_cast<DWORD>(bytes.size())};
  HPROFILE profile = OpenColorProfileW(&mem, PROFILE_READ, 0, 3);
  if (!profile) return 0;
  LOGCOLORSPACEW space{};
  space.lcsSignature = LCS_SIGNATURE;
  space.lcsCSType = LCS_sRGB;
  if (HTRANSFORM xf = CreateColorTransformW(&space, profile, nullptr, 0)) {
    COLOR in[4]{}, out[4]{};
    in[1].rgb = RGBCOLOR{65535, 65535, 65535};
    in[2].rgb = RGBCOLOR{0x8000, 0x1000, 0xF000};
    in[3].rgb = RGBCOLOR{1, 65534, 2};
    TranslateColors(xf, in, 4, COLOR_RGB, out, COLOR_RGB);
    TranslateColors(xf, in, 4, COLOR_RGB, out, COLOR_GRAY);
    DeleteColorTransform(xf);
  }
  CloseColorProfile(profile);
  return 0;
}
