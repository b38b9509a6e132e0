// Engine services beside drawing, brush realisation and the fault plan.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/engine_fixture.h"

namespace {

using enginetest::Bitmap;

// Writes a bare ICC header: the total size big-endian in bytes 0 to 3 and the "acsp" signature at
// 36, the rest zero. A size of 300 (0x012C) gives the bytes 00 00 01 2C. The size must be at least
// 40, or the signature lands past the end of the vector. With no colour space and no tags named,
// the result can be opened but describes no device.
std::vector<BYTE> IccProfile(DWORD size) {
  std::vector<BYTE> p(size, 0);
  p[0] = static_cast<BYTE>(size >> 24);
  p[1] = static_cast<BYTE>(size >> 16);
  p[2] = static_cast<BYTE>(size >> 8);
  p[3] = static_cast<BYTE>(size);
  std::memcpy(p.data() + 36, "acsp", 4);
  return p;
}

TEST(EngineServices, ColorProfilesFromMemoryAndTransforms) {
  auto good = IccProfile(200);
  PROFILE mem{PROFILE_MEMBUFFER, good.data(), 200};
  HPROFILE profile = OpenColorProfileW(&mem, PROFILE_READ, 0, 3);
  ASSERT_TRUE(profile);
  LOGCOLORSPACEW space{};
  space.lcsSignature = LCS_SIGNATURE;
  space.lcsCSType = LCS_sRGB;
  HTRANSFORM xf = CreateColorTransformW(&space, profile, nullptr, 0);
  ASSERT_TRUE(xf);
  EXPECT_TRUE(DeleteColorTransform(xf));
  // The first delete ends the handle, so deleting it again has to fail.
  EXPECT_FALSE(DeleteColorTransform(xf));
  EXPECT_TRUE(CloseColorProfile(profile));
  EXPECT_EQ(CreateColorTransformW(&space, profile, nullptr, 0), nullptr);  // closed

  // Malformed: short, no signature, size beyond the buffer, a file name.
  auto noSig = IccProfile(200);
  noSig[36] = 'x';
  auto longer = IccProfile(300);
  struct Case {
    PROFILE p;
    DWORD error;
  };
  // Each row spoils one thing about the good call. In the first and third rows the header claims
  // more bytes than the PROFILE hands over: 200 against 100, and 300 against 200. The last row
  // keeps valid bytes, so its different error can come from the type field alone.
  const Case bad[] = {
      {{PROFILE_MEMBUFFER, good.data(), 100}, ERROR_INVALID_PARAMETER},
      {{PROFILE_MEMBUFFER, noSig.data(), 200}, ERROR_INVALID_PARAMETER},
      {{PROFILE_MEMBUFFER, longer.data(), 200}, ERROR_INVALID_PARAMETER},
      {{PROFILE_FILENAME, good.data(), 200}, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : bad) {
    PROFILE p = c.p;
    // Three rows expect the same error code, so it is cleared first; otherwise a code left by the
    // row before could satisfy the check.
    SetLastError(0);
    EXPECT_EQ(OpenColorProfileW(&p, PROFILE_READ, 0, 3), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// ICC profile pieces, big-endian as the format has them.
void Put32(std::vector<BYTE>& v, std::size_t at, DWORD x) {
  // The shifts run 24, 16, 8, 0, so the high byte comes first. The caller must have sized the
  // vector to at least at + 4 bytes, as nothing is grown here.
  for (int i = 0; i < 4; ++i) v[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(x >> (24 - 8 * i));
}
// Eight bytes of type signature and reserved space, then three signed 16.16 numbers, 20 bytes in
// all. 0.4361 becomes lround(28580.2) = 28580, or 0x6FA4. The cast goes through LONG so that a
// negative value would keep its two's complement bits.
std::vector<BYTE> XyzTag(double x, double y, double z) {
  std::vector<BYTE> t(20, 0);
  std::memcpy(t.data(), "XYZ ", 4);
  const double v[] = {x, y, z};
  for (int i = 0; i < 3; ++i) Put32(t, 8 + 4 * static_cast<std::size_t>(i), static_cast<DWORD>(static_cast<LONG>(std::lround(v[i] * 65536))));
  return t;
}
// A 'curv' tone curve: no samples is the identity, one a u8Fixed8 gamma.
std::vector<BYTE> CurveTag(const std::vector<WORD>& samples) {
  // The sample count sits at offset 8 and the big-endian samples start at 12, so a one-sample
  // gamma takes 14 bytes. The tag is left unpadded; Profile does the aligning.
  std::vector<BYTE> t(12 + 2 * samples.size(), 0);
  std::memcpy(t.data(), "curv", 4);
  Put32(t, 8, static_cast<DWORD>(samples.size()));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    t[12 + 2 * i] = static_cast<BYTE>(samples[i] >> 8);
    t[13 + 2 * i] = static_cast<BYTE>(samples[i]);
  }
  return t;
}
// Samples the sRGB decoding curve, from encoded value to linear light, at 1024 even steps. Entries
// 0 to 41 fall on the straight piece (41/1023 is 0.0401, below 0.04045), the others on the power
// curve. The ends are exactly 0 and 65535.
std::vector<WORD> SrgbCurve() {
  std::vector<WORD> c(1024);
  for (std::size_t i = 0; i < c.size(); ++i) {
    double v = static_cast<double>(i) / 1023;
    double l = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    c[i] = static_cast<WORD>(std::lround(l * 65535));
  }
  return c;
}
// A profile of the device colour space with the tags in order.
std::vector<BYTE> Profile(const char* space, const std::vector<std::pair<const char*, std::vector<BYTE>>>& tags) {
  // A 128-byte header, a 4-byte tag count and 12 bytes per table entry come before the tag data. A
  // gray profile with one 14-byte curve has its data at 144 and is 144 + 16 = 160 bytes long.
  std::size_t size = 132 + 12 * tags.size();
  // Tag data is padded to four bytes. The copy loop below must advance by the same rounding, or
  // the last tags would run past the size reserved here.
  for (const auto& t : tags) size += (t.second.size() + 3) & ~std::size_t{3};
  std::vector<BYTE> p(size, 0);
  Put32(p, 0, static_cast<DWORD>(size));
  std::memcpy(p.data() + 16, space, 4);
  std::memcpy(p.data() + 20, "XYZ ", 4);
  std::memcpy(p.data() + 36, "acsp", 4);
  Put32(p, 128, static_cast<DWORD>(tags.size()));
  std::size_t at = 132 + 12 * tags.size();
  for (std::size_t i = 0; i < tags.size(); ++i) {
    std::memcpy(p.data() + 132 + 12 * i, tags[i].first, 4);
    Put32(p, 136 + 12 * i, static_cast<DWORD>(at));
    // The table records the true length, 14 for a one-sample curve, while the offset moves on by
    // the padded 16.
    Put32(p, 140 + 12 * i, static_cast<DWORD>(tags[i].second.size()));
    std::memcpy(p.data() + at, tags[i].second.data(), tags[i].second.size());
    at += (tags[i].second.size() + 3) & ~std::size_t{3};
  }
  return p;
}
// An RGB device with sRGB's colorants (red and blue swapped when asked)
// and one tone curve for all three channels.
std::vector<BYTE> RgbProfile(const std::vector<WORD>& curve, bool swapRedBlue = false) {
  // The three columns add up to about (0.964, 1.000, 0.825), the D50 white of the ICC connection
  // space, so full red, green and blue together make white.
  auto red = XyzTag(0.4361, 0.2225, 0.0139), green = XyzTag(0.3851, 0.7169, 0.0971), blue = XyzTag(0.1431, 0.0606, 0.7141);
  // Swapping two columns leaves their sum alone: white stays white and just the channels trade
  // places.
  if (swapRedBlue) std::swap(red, blue);
  return Profile("RGB ", {{"rXYZ", red}, {"gXYZ", green}, {"bXYZ", blue}, {"rTRC", CurveTag(curve)},
                          {"gTRC", CurveTag(curve)}, {"bTRC", CurveTag(curve)}});
}

// The colours through a transform to the profile, as 16-bit channels.
std::vector<std::array<int, 3>> Through(std::vector<BYTE> icc, const std::vector<std::array<WORD, 3>>& in,
                                        COLORTYPE out = COLOR_RGB) {
  // PROFILE takes a non-const pointer, which is why the bytes come in by value; that copy lives
  // until the function returns, after the profile is closed.
  PROFILE mem{PROFILE_MEMBUFFER, icc.data(), static_cast<DWORD>(icc.size())};
  HPROFILE profile = OpenColorProfileW(&mem, PROFILE_READ, 0, 3);
  // These checks are EXPECT because ASSERT can't be used in a function that returns a value, so a
  // failure here is recorded and the calls below still run.
  EXPECT_TRUE(profile);
  LOGCOLORSPACEW space{};
  space.lcsSignature = LCS_SIGNATURE;
  space.lcsCSType = LCS_sRGB;
  HTRANSFORM xf = CreateColorTransformW(&space, profile, nullptr, 0);
  EXPECT_TRUE(xf);
  std::vector<COLOR> colors(in.size()), mapped(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) colors[i].rgb = RGBCOLOR{in[i][0], in[i][1], in[i][2]};
  EXPECT_TRUE(TranslateColors(xf, colors.data(), static_cast<DWORD>(in.size()), COLOR_RGB, mapped.data(), out));
  std::vector<std::array<int, 3>> result;
  for (const COLOR& c : mapped) {
    // COLOR is a union, so the output type decides which member is read. Any type but COLOR_RGB is
    // read as gray, and the gray value is repeated three times so that ExpectNear can compare both
    // kinds alike.
    result.push_back(out == COLOR_RGB ? std::array<int, 3>{c.rgb.red, c.rgb.green, c.rgb.blue}
                                      : std::array<int, 3>{c.gray.gray, c.gray.gray, c.gray.gray});
  }
  DeleteColorTransform(xf);
  CloseColorProfile(profile);
  return result;
}

void ExpectNear(const std::vector<std::array<int, 3>>& got, const std::vector<std::array<int, 3>>& want, int slack,
                const char* what) {
  // The loop indexes want by the size of got, so unequal sizes must stop here. The ASSERT leaves
  // this helper, not the test that called it.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[i][c], want[i][c], slack) << what << " colour " << i << " channel " << c;
  }
}

TEST(EngineServices, ColorTransformsMapThroughMatrixAndCurveProfiles) {
  // The order matters: the checks below pick white, mid grey and red by the indexes 1, 2 and 3.
  const std::vector<std::array<WORD, 3>> colors = {
      {0, 0, 0}, {65535, 65535, 65535}, {0x8080, 0x8080, 0x8080}, {65535, 0, 0}, {0x2000, 0x9000, 0xD000}};
  // An sRGB device: the colours come back as they went in.
  std::vector<std::array<int, 3>> same;
  for (const auto& c : colors) same.push_back({c[0], c[1], c[2]});
  ExpectNear(Through(RgbProfile(SrgbCurve()), colors), same, 300, "sRGB device");
  // A linear device (identity curves) takes linear light: sRGB 0x8080 is
  // 21.6 % of full.
  auto linear = Through(RgbProfile({}), colors);
  ExpectNear({linear[1], linear[2]}, {{65535, 65535, 65535}, {14147, 14147, 14147}}, 120, "linear device");
  // A device with red and blue swapped: red ends on the blue channel.
  ExpectNear({Through(RgbProfile({}, true), colors)[3]}, {{0, 0, 65535}}, 120, "swapped device");
  // A gray device with a gamma of 1.0 (u8Fixed8 0x0100) takes the luminance.
  auto gray = Profile("GRAY", {{"kTRC", CurveTag({0x0100})}});
  // The expected grays are the Y row of the colorants applied to linear light. Pure red gives
  // 0.2225 * 65535, about 14582. The last colour decodes to about (0.0144, 0.2765, 0.6253), so Y
  // is 0.0032 + 0.1982 + 0.0379 = 0.2393, or 15684.
  ExpectNear(Through(gray, colors, COLOR_GRAY), {{0, 0, 0}, {65535, 65535, 65535}, {14147, 14147, 14147},
                                                 {14582, 14582, 14582}, {15684, 15684, 15684}},
             150, "gray device");
  // A profile of a kind not modelled hands colours on unchanged.
  ExpectNear(Through(IccProfile(200), colors), same, 1, "unmodelled profile");
}

TEST(EngineServices, TranslateColorsRefusesWhatItCannotMap) {
  auto icc = RgbProfile({});
  PROFILE mem{PROFILE_MEMBUFFER, icc.data(), static_cast<DWORD>(icc.size())};
  HPROFILE profile = OpenColorProfileW(&mem, PROFILE_READ, 0, 3);
  LOGCOLORSPACEW space{};
  space.lcsSignature = LCS_SIGNATURE;
  HTRANSFORM xf = CreateColorTransformW(&space, profile, nullptr, 0);
  ASSERT_TRUE(xf);
  COLOR in{}, out{};
  // Each of the three calls changes one argument of a workable one: the input type, the output
  // type, then the input pointer.
  EXPECT_FALSE(TranslateColors(xf, &in, 1, COLOR_CMYK, &out, COLOR_RGB));
  EXPECT_FALSE(TranslateColors(xf, &in, 1, COLOR_RGB, &out, COLOR_Lab));
  EXPECT_FALSE(TranslateColors(xf, nullptr, 1, COLOR_RGB, &out, COLOR_RGB));
  EXPECT_TRUE(DeleteColorTransform(xf));
  SetLastError(0);
  // Apart from the deleted handle these arguments are acceptable, so the error must come from the
  // handle.
  EXPECT_FALSE(TranslateColors(xf, &in, 1, COLOR_RGB, &out, COLOR_RGB));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Colorants that span no space leave nothing to invert.
  auto flat = Profile("RGB ", {{"rXYZ", XyzTag(0.4, 0.2, 0)}, {"gXYZ", XyzTag(0.4, 0.2, 0)}, {"bXYZ", XyzTag(0.1, 0.1, 0.7)},
                               {"rTRC", CurveTag({})}, {"gTRC", CurveTag({})}, {"bTRC", CurveTag({})}});
  PROFILE flatMem{PROFILE_MEMBUFFER, flat.data(), static_cast<DWORD>(flat.size())};
  HPROFILE flatProfile = OpenColorProfileW(&flatMem, PROFILE_READ, 0, 3);
  ASSERT_TRUE(flatProfile);
  // Red and green are both (0.4, 0.2, 0), which gives the matrix two equal columns and a
  // determinant of 0. The profile itself is well formed and opens; the refusal comes when the
  // transform is built.
  EXPECT_EQ(CreateColorTransformW(&space, flatProfile, nullptr, 0), nullptr);
  CloseColorProfile(flatProfile);
  CloseColorProfile(profile);
}

TEST(EngineServices, TimeCodePagesAndText) {
  ENG_TIME_FIELDS t{};
  // The two clocks are read one after the other, so the comparison keeps to coarse fields that a
  // few milliseconds don't move.
  EngQueryLocalTime(&t);
  SYSTEMTIME st{};
  GetLocalTime(&st);
  EXPECT_EQ(t.usYear, st.wYear);
  EXPECT_EQ(t.usWeekday, st.wDayOfWeek);
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, GetACP());
  EXPECT_EQ(oem, GetOEMCP());
  WCHAR text[] = u"Job 42";
  char out[4];
  ULONG n = 99;
  // Both lengths are in bytes: 12 bytes of UTF-16 go in and four bytes of room cut the text to
  // "Job ". No terminator fits, so the string below is built from n, which starts at 99 to show
  // that the call sets it.
  EngUnicodeToMultiByteN(out, sizeof out, &n, text, 6 * sizeof(WCHAR));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(out, n), "Job ");
}

// The device's DrvRealizeBrush stores a realisation and counts its calls.
int gRealized = 0;
// The count goes up before the allocation, so a failed attempt is counted too. The memory comes
// from the brush object, and the pattern's width is stored in it as a value the test can
// recognise.
BOOL Realize(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ*, ULONG) {
  ++gRealized;
  auto* r = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(ULONG)));
  if (!r) return FALSE;
  *r = static_cast<ULONG>(pattern->sizlBitmap.cx);
  return TRUE;
}

TEST(EngineServices, BrushIsRealisedByTheDriverOnFirstUse) {
  DRVFN fns[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&Realize)}};
  DRVENABLEDATA data{DDI_DRIVER_VERSION_NT5, 1, fns};
  plat::EngineDevice device(nullptr, data);
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_1BPP);
  // The association ties the surface to the device whose function table holds Realize; a brush
  // reaches that function through its target surface.
  ASSERT_TRUE(EngAssociateSurface(hs, device.Handle(), HOOK_BITBLT));
  SURFOBJ* dev = EngLockSurface(hs);
  Bitmap pattern(8, 8, BMF_1BPP);
  {
    plat::BrushObject brush(pattern.so(), nullptr);
    brush.target = dev;
    gRealized = 0;
    auto* r = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(&brush));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 8u);
    // The same pointer and a count still at 1 show that the second request is answered from the
    // stored realisation.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush), r);
    EXPECT_EQ(gRealized, 1);
  }
  {
    // The allocation fails: the driver's realisation fails, nothing is kept.
    plat::ScopedFault fault(plat::FaultPoint::BrushAllocRbrush, {.failAboveSize = 2});
    // A fresh brush is needed, as one already realised would not ask the driver again. Realize
    // wants four bytes, above the limit of 2, so its allocation returns null.
    plat::BrushObject brush(pattern.so(), nullptr);
    brush.target = dev;
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush), nullptr);
    EXPECT_EQ(brush.pvRbrush, nullptr);
  }
  EngUnlockSurface(dev);
  EngDeleteSurface(hs);
}

TEST(EngineServices, FaultPlanFailsTheChosenCallsUntilUndone) {
  {
    // Calls are counted from 1 and just the chosen one fails: a succeeds, b is null, c succeeds.
    // That is why a and c alone are deleted below.
    plat::ScopedFault fault(plat::FaultPoint::EngCreateBitmap, {.failCall = 2});
    HBITMAP a = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
    HBITMAP b = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
    HBITMAP c = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, 0, nullptr);
    EXPECT_TRUE(a && !b && c);
    EngDeleteSurface(reinterpret_cast<HSURF>(a));
    EngDeleteSurface(reinterpret_cast<HSURF>(c));
  }
  {
    plat::ScopedFault fault(plat::FaultPoint::GlobalAlloc, {.failAboveSize = 1000});
    // The limit is exclusive: 1000 bytes still pass and 1001 fail. The 5000 bytes after the block
    // show that the limit ends with the scope.
    HGLOBAL small = GlobalAlloc(GPTR, 1000);
    EXPECT_TRUE(small);
    EXPECT_EQ(GlobalAlloc(GPTR, 1001), nullptr);
    GlobalFree(small);
  }
  HGLOBAL after = GlobalAlloc(GPTR, 5000);
  EXPECT_TRUE(after);
  GlobalFree(after);

  plat::FontObject font(0, 16, 1);
  HGLYPH hg = 'x';
  PVOID glyph = nullptr;
  {
    // The count comes back one short: of the one glyph asked for, 1 - 1 = 0 are reported. The same
    // call after the block gives 1.
    plat::ScopedFault fault(plat::FaultPoint::FontGetGlyphs, {.shortBy = 1});
    EXPECT_EQ(FONTOBJ_cGetGlyphs(&font, FO_GLYPHBITS, 1, &hg, &glyph), 0u);
  }
  EXPECT_EQ(FONTOBJ_cGetGlyphs(&font, FO_GLYPHBITS, 1, &hg, &glyph), 1u);

  const RECTL rects[] = {{0, 0, 2, 2}};
  plat::ClipObject clip(rects);
  {
    plat::ScopedFault fault(plat::FaultPoint::ClipGetPath, {.failCall = 1});
    EXPECT_EQ(CLIPOBJ_ppoGetPath(&clip), nullptr);
  }
  // The path handed out belongs to the caller, who gives it back with EngDeletePath.
  PATHOBJ* path = CLIPOBJ_ppoGetPath(&clip);
  EXPECT_TRUE(path);
  EngDeletePath(path);

  Bitmap src(4, 4, BMF_1BPP), dst(8, 8, BMF_1BPP);
  RECTL d{0, 0, 8, 8}, s{0, 0, 4, 4};
  {
    plat::ScopedFault fault(plat::FaultPoint::EngStretchBlt, {.failCall = 1});
    EXPECT_FALSE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                               COLORONCOLOR));
  }
  // At 128 bytes this is an ICC header with no tag table, which is enough to open. The same
  // PROFILE is refused inside the block and accepted after it, so the fault alone makes the
  // difference.
  auto icc = IccProfile(128);
  PROFILE mem{PROFILE_MEMBUFFER, icc.data(), 128};
  {
    plat::ScopedFault fault(plat::FaultPoint::OpenColorProfile, {.failCall = 1});
    EXPECT_EQ(OpenColorProfileW(&mem, PROFILE_READ, 0, 3), nullptr);
  }
  HPROFILE p = OpenColorProfileW(&mem, PROFILE_READ, 0, 3);
  EXPECT_TRUE(p);
  CloseColorProfile(p);
}

}  // namespace
