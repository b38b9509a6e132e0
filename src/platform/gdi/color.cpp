// Colour management in memory: ICC profiles of the matrix/TRC kind (RGB
// devices: three colorants and three tone curves; gray devices: one tone
// curve) and transforms from a logical colour space to such a device.
//
// A transform takes an sRGB colour (the logical colour space's; LCS_sRGB,
// or LCS_CALIBRATED_RGB read as sRGB) to the profile connection space,
// CIE XYZ under D50, through the sRGB primaries and tone curve, then into
// the device through the inverse of the destination's colorant matrix and
// tone curves (a gray device takes Y). Tone curves are ICC 'curv' tables
// (no entry: identity; one: a u8Fixed8 gamma; more: samples) or 'para'
// curves of function type 0 (a gamma). Profiles of other kinds (device
// links, tables of samples, CMYK) open, and their transforms hand colours
// on unchanged.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gdi/fault_plan.h"
#include "platform/gdi/services.h"
#include "platform/lasterror.h"

namespace {

// A tone curve: device value (0..1) to linear light (0..1), increasing.
struct Curve {
  double gamma = 1;            // used when samples is empty
  std::vector<double> samples;  // evenly spaced from 0 to 1
  double Apply(double v) const {
    v = std::clamp(v, 0.0, 1.0);
    if (samples.empty()) return std::pow(v, gamma);
    double pos = v * static_cast<double>(samples.size() - 1);
    std::size_t i = std::min(static_cast<std::size_t>(pos), samples.size() - 2);
    double f = pos - static_cast<double>(i);
    return samples[i] + (samples[i + 1] - samples[i]) * f;
  }
  // The device value giving linear light y: bisection on the increasing curve.
  double Invert(double y) const {
    y = std::clamp(y, 0.0, 1.0);
    if (samples.empty()) return std::pow(y, 1 / gamma);
    double lo = 0, hi = 1;
    for (int i = 0; i < 24; ++i) {
      double mid = (lo + hi) / 2;
      (Apply(mid) < y ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
  }
};

// What a transform needs of a profile.
struct Profile {
  std::vector<BYTE> bytes;
  bool modelled = false;  // a matrix/TRC RGB or gray profile
  bool gray = false;
  std::array<std::array<double, 3>, 3> toXyz{};  // columns: the red, green and blue colorants
  std::array<Curve, 3> curves;                   // gray: curves[0]
};

DWORD Be32(const BYTE* p) { return DWORD{p[0]} << 24 | DWORD{p[1]} << 16 | DWORD{p[2]} << 8 | p[3]; }
double S15Fixed16(const BYTE* p) { return static_cast<LONG>(Be32(p)) / 65536.0; }

// The tag's data, or null when the tag is missing or lies outside.
const BYTE* FindTag(const std::vector<BYTE>& icc, const char* sig, DWORD* size) {
  if (icc.size() < 132) return nullptr;
  DWORD count = Be32(&icc[128]);
  if (count > (icc.size() - 132) / 12) return nullptr;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* e = &icc[132 + 12 * static_cast<std::size_t>(i)];
    if (std::memcmp(e, sig, 4) != 0) continue;
    DWORD offset = Be32(e + 4), length = Be32(e + 8);
    if (offset > icc.size() || length > icc.size() - offset) return nullptr;
    *size = length;
    return &icc[offset];
  }
  return nullptr;
}

bool ReadXyz(const std::vector<BYTE>& icc, const char* sig, std::array<double, 3>* out) {
  DWORD size = 0;
  const BYTE* p = FindTag(icc, sig, &size);
  if (!p || size < 20 || std::memcmp(p, "XYZ ", 4) != 0) return false;
  for (int i = 0; i < 3; ++i) (*out)[static_cast<std::size_t>(i)] = S15Fixed16(p + 8 + 4 * i);
  return true;
}

bool ReadCurve(const std::vector<BYTE>& icc, const char* sig, Curve* out) {
  DWORD size = 0;
  const BYTE* p = FindTag(icc, sig, &size);
  if (!p || size < 12) return false;
  if (std::memcmp(p, "curv", 4) == 0) {
    DWORD n = Be32(p + 8);
    if (n > (size - 12) / 2) return false;
    if (n == 0) {
      out->gamma = 1;
    } else if (n == 1) {
      out->gamma = (p[12] << 8 | p[13]) / 256.0;
    } else {
      out->samples.resize(n);
      for (DWORD i = 0; i < n; ++i) out->samples[i] = (p[12 + 2 * i] << 8 | p[13 + 2 * i]) / 65535.0;
      // Tone curves rise; a falling sample is held at the one before it.
      for (DWORD i = 1; i < n; ++i) out->samples[i] = std::max(out->samples[i], out->samples[i - 1]);
    }
  } else if (std::memcmp(p, "para", 4) == 0 && size >= 16 && p[8] == 0 && p[9] == 0) {
    out->gamma = S15Fixed16(p + 12);
  } else {
    return false;
  }
  return std::isfinite(out->gamma) && out->gamma > 0.01 && out->gamma < 100;
}

// The profile's description: modelled when it is a matrix/TRC RGB or gray
// profile with XYZ connection space.
Profile ReadProfile(std::vector<BYTE> icc) {
  Profile p;
  const BYTE* h = icc.data();
  if (std::memcmp(h + 20, "XYZ ", 4) == 0 && std::memcmp(h + 16, "GRAY", 4) == 0) {
    p.gray = true;
    p.modelled = ReadCurve(icc, "kTRC", &p.curves[0]);
  } else if (std::memcmp(h + 20, "XYZ ", 4) == 0 && std::memcmp(h + 16, "RGB ", 4) == 0) {
    const char* colorants[] = {"rXYZ", "gXYZ", "bXYZ"};
    const char* curves[] = {"rTRC", "gTRC", "bTRC"};
    std::array<double, 3> column;
    p.modelled = true;
    for (std::size_t c = 0; c < 3 && p.modelled; ++c) {
      p.modelled = ReadXyz(icc, colorants[c], &column) && ReadCurve(icc, curves[c], &p.curves[c]);
      for (std::size_t r = 0; r < 3; ++r) p.toXyz[r][c] = column[r];
    }
  }
  p.bytes = std::move(icc);
  return p;
}

using Matrix = std::array<std::array<double, 3>, 3>;

std::optional<Matrix> Inverse(const Matrix& m) {
  double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-9) return std::nullopt;
  Matrix inv;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The cofactor of (c, r) over the determinant.
      int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
          (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  }
  return inv;
}

// sRGB to XYZ under D50 (the primaries adapted from D65).
constexpr Matrix kSrgbToXyz = {{{0.4361, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7141}}};

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

struct Transform {
  bool identity = false;  // the destination is of a kind not modelled
  bool gray = false;
  Matrix fromXyz{};  // unused for gray
  std::array<Curve, 3> curves;
  // An sRGB colour (0..1 per channel) in device values.
  std::array<double, 3> Map(const std::array<double, 3>& rgb) const {
    if (identity) return rgb;
    std::array<double, 3> linear, xyz{};
    for (std::size_t i = 0; i < 3; ++i) linear[i] = SrgbToLinear(std::clamp(rgb[i], 0.0, 1.0));
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t c = 0; c < 3; ++c) xyz[r] += kSrgbToXyz[r][c] * linear[c];
    }
    if (gray) {
      double v = curves[0].Invert(xyz[1]);
      return {v, v, v};
    }
    std::array<double, 3> out{};
    for (std::size_t r = 0; r < 3; ++r) {
      double l = 0;
      for (std::size_t c = 0; c < 3; ++c) l += fromXyz[r][c] * xyz[c];
      out[r] = curves[r].Invert(l);
    }
    return out;
  }
};

struct ColorTables {
  std::mutex mutex;
  std::map<HPROFILE, Profile> profiles;
  std::map<HTRANSFORM, Transform> transforms;
  UINT_PTR nextId = 0x3000;
};

ColorTables& Colors() {
  static ColorTables tables;
  return tables;
}

// Files the object under a new handle of the tables (locked by the caller).
template <class Map, class Object>
void* AddObject(ColorTables& t, Map& map, Object&& object) {
  void* handle = reinterpret_cast<void*>(t.nextId);
  t.nextId += 4;
  map.emplace(handle, std::forward<Object>(object));
  return handle;
}

}  // namespace

extern "C" HPROFILE OpenColorProfileW(PROFILE* pProfile, DWORD dwDesiredAccess, DWORD dwShareMode,
                                      DWORD dwCreationMode) {
  (void)dwDesiredAccess;
  (void)dwShareMode;
  (void)dwCreationMode;
  if (!pProfile || (pProfile->dwType == PROFILE_MEMBUFFER && !pProfile->pProfileData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (pProfile->dwType != PROFILE_MEMBUFFER) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (plat::FaultHits(plat::FaultPoint::OpenColorProfile, pProfile->cbDataSize)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const BYTE* data = static_cast<const BYTE*>(pProfile->pProfileData);
  DWORD declared = pProfile->cbDataSize >= 4 ? Be32(data) : 0;
  if (pProfile->cbDataSize < 128 || std::memcmp(data + 36, "acsp", 4) != 0 || declared < 128 ||
      declared > pProfile->cbDataSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Profile profile = ReadProfile(std::vector<BYTE>(data, data + declared));
  auto& t = Colors();
  std::lock_guard lock(t.mutex);
  return AddObject(t, t.profiles, std::move(profile));
}

extern "C" BOOL CloseColorProfile(HPROFILE hProfile) {
  auto& t = Colors();
  std::lock_guard lock(t.mutex);
  return t.profiles.erase(hProfile) ? TRUE : FALSE;
}

extern "C" HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* pLogColorSpace, HPROFILE hDestProfile,
                                            HPROFILE hTargetProfile, DWORD dwFlags) {
  (void)dwFlags;
  auto& t = Colors();
  std::lock_guard lock(t.mutex);
  bool profilesKnown = (!hDestProfile || t.profiles.count(hDestProfile)) && (!hTargetProfile || t.profiles.count(hTargetProfile));
  if (!pLogColorSpace || pLogColorSpace->lcsSignature != LCS_SIGNATURE || !profilesKnown ||
      (!hDestProfile && !hTargetProfile)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The colours end on the destination device (on the target when only it
  // is given; proofing through a target is not modelled).
  const Profile& dest = t.profiles.at(hDestProfile ? hDestProfile : hTargetProfile);
  Transform xf;
  xf.identity = !dest.modelled;
  xf.gray = dest.gray;
  xf.curves = dest.curves;
  if (dest.modelled && !dest.gray) {
    // Colorants that span no space cannot be inverted.
    std::optional<Matrix> inverse = Inverse(dest.toXyz);
    if (!inverse) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    xf.fromXyz = *inverse;
  }
  return AddObject(t, t.transforms, std::move(xf));
}

extern "C" BOOL DeleteColorTransform(HTRANSFORM hxform) {
  auto& t = Colors();
  std::lock_guard lock(t.mutex);
  return t.transforms.erase(hxform) ? TRUE : FALSE;
}

extern "C" BOOL TranslateColors(HTRANSFORM hColorTransform, COLOR* paInputColors, DWORD nColors,
                                COLORTYPE ctInput, COLOR* paOutputColors, COLORTYPE ctOutput) {
  if ((nColors && (!paInputColors || !paOutputColors)) || (ctInput != COLOR_RGB && ctInput != COLOR_GRAY) ||
      (ctOutput != COLOR_RGB && ctOutput != COLOR_GRAY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& t = Colors();
  std::lock_guard lock(t.mutex);
  auto it = t.transforms.find(hColorTransform);
  if (it == t.transforms.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (DWORD i = 0; i < nColors; ++i) {
    const COLOR& in = paInputColors[i];
    std::array<double, 3> rgb = ctInput == COLOR_RGB
                                    ? std::array<double, 3>{in.rgb.red / 65535.0, in.rgb.green / 65535.0, in.rgb.blue / 65535.0}
                                    : std::array<double, 3>{in.gray.gray / 65535.0, in.gray.gray / 65535.0, in.gray.gray / 65535.0};
    std::array<double, 3> device = it->second.Map(rgb);
    auto word = [](double v) { return static_cast<WORD>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
    COLOR out{};
    if (ctOutput == COLOR_RGB) {
      out.rgb = RGBCOLOR{word(device[0]), word(device[1]), word(device[2])};
    } else {
      // One channel: the device's own gray, or the mean of its three.
      out.gray.gray = word((device[0] + device[1] + device[2]) / 3);
    }
    paOutputColors[i] = out;
  }
  return TRUE;
}
