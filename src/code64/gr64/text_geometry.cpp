// Text geometry in integers: a tangent table searched for angles in tenths
// of a degree, a quarter-wave sine table in 2.14 fixed point, and the sizes,
// escapement and cell offsets the text path derives from a font transform.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "code64/gr64/gr_text.h"

// Turns a font transform into the integer measures text output needs: sizes along and across the
// baseline, the escapement in whole degrees and the offset of a glyph's top. Float entries enter
// through GrScaleFloat, which clamps them to int, and the rest is integer work apart from the
// first guess of a square root. Angles go from vector to degrees through the tangent table, which
// lists 0 to 44.9 degrees in tenths scaled by 32767, so the angle code must fold its input below
// 45 degrees first. The way back, from degrees to sine and cosine, reads the quarter-wave table.
// Both tables are constant and the functions keep no state between calls.
const std::int16_t kGrTanTable[kGrTanEntries] = {
    0, 57, 114, 172, 229, 286, 343, 400, 458, 515, 572, 629,
    686, 744, 801, 858, 915, 973, 1030, 1087, 1144, 1202, 1259, 1316,
    1373, 1431, 1488, 1545, 1603, 1660, 1717, 1775, 1832, 1889, 1947, 2004,
    2062, 2119, 2176, 2234, 2291, 2349, 2406, 2464, 2521, 2579, 2636, 2694,
    2752, 2809, 2867, 2924, 2982, 3040, 3097, 3155, 3213, 3271, 3328, 3386,
    3444, 3502, 3560, 3618, 3675, 3733, 3791, 3849, 3907, 3965, 4023, 4081,
    4139, 4198, 4256, 4314, 4372, 4430, 4489, 4547, 4605, 4663, 4722, 4780,
    4839, 4897, 4956, 5014, 5073, 5131, 5190, 5248, 5307, 5366, 5425, 5483,
    5542, 5601, 5660, 5719, 5778, 5837, 5896, 5955, 6014, 6073, 6132, 6191,
    6251, 6310, 6369, 6429, 6488, 6547, 6607, 6667, 6726, 6786, 6845, 6905,
    6965, 7025, 7084, 7144, 7204, 7264, 7324, 7384, 7444, 7505, 7565, 7625,
    7685, 7746, 7806, 7867, 7927, 7988, 8048, 8109, 8170, 8231, 8291, 8352,
    8413, 8474, 8535, 8596, 8657, 8719, 8780, 8841, 8903, 8964, 9026, 9087,
    9149, 9210, 9272, 9334, 9396, 9458, 9520, 9582, 9644, 9706, 9768, 9831,
    9893, 9955, 10018, 10080, 10143, 10206, 10269, 10331, 10394, 10457, 10520, 10583,
    10647, 10710, 10773, 10837, 10900, 10964, 11027, 11091, 11155, 11219, 11283, 11347,
    11411, 11475, 11539, 11603, 11668, 11732, 11797, 11861, 11926, 11991, 12056, 12121,
    12186, 12251, 12316, 12382, 12447, 12513, 12578, 12644, 12709, 12775, 12841, 12907,
    12973, 13040, 13106, 13172, 13239, 13305, 13372, 13439, 13506, 13573, 13640, 13707,
    13774, 13841, 13909, 13976, 14044, 14112, 14180, 14247, 14316, 14384, 14452, 14520,
    14589, 14657, 14726, 14795, 14864, 14933, 15002, 15071, 15140, 15210, 15280, 15349,
    15419, 15489, 15559, 15629, 15699, 15770, 15840, 15911, 15982, 16052, 16123, 16194,
    16266, 16337, 16408, 16480, 16552, 16624, 16696, 16768, 16840, 16912, 16985, 17057,
    17130, 17203, 17276, 17349, 17423, 17496, 17570, 17643, 17717, 17791, 17865, 17939,
    18014, 18088, 18163, 18238, 18313, 18388, 18463, 18539, 18614, 18690, 18766, 18842,
    18918, 18994, 19071, 19147, 19224, 19301, 19378, 19456, 19533, 19611, 19688, 19766,
    19844, 19923, 20001, 20080, 20158, 20237, 20316, 20396, 20475, 20555, 20634, 20714,
    20795, 20875, 20955, 21036, 21117, 21198, 21279, 21361, 21442, 21524, 21606, 21688,
    21770, 21853, 21936, 22019, 22102, 22185, 22268, 22352, 22436, 22520, 22604, 22689,
    22774, 22859, 22944, 23029, 23115, 23200, 23286, 23372, 23459, 23545, 23632, 23719,
    23807, 23894, 23982, 24070, 24158, 24246, 24335, 24424, 24513, 24602, 24692, 24781,
    24872, 24962, 25052, 25143, 25234, 25325, 25417, 25508, 25600, 25693, 25785, 25878,
    25971, 26064, 26158, 26251, 26345, 26440, 26534, 26629, 26724, 26819, 26915, 27011,
    27107, 27204, 27300, 27397, 27495, 27592, 27690, 27788, 27887, 27986, 28085, 28184,
    28284, 28384, 28484, 28584, 28685, 28787, 28888, 28990, 29092, 29194, 29297, 29400,
    29504, 29607, 29711, 29816, 29920, 30025, 30131, 30237, 30343, 30449, 30556, 30663,
    30770, 30878, 30986, 31095, 31204, 31313, 31422, 31532, 31643, 31753, 31865, 31976,
    32088, 32200, 32313, 32426, 32539, 32653,
};

// Entry 21 is 5871, one below its rounded value.
const std::int32_t kGrSinTable[kGrSinEntries] = {
    0, 286, 572, 857, 1143, 1428, 1713, 1997, 2280, 2563,
    2845, 3126, 3406, 3686, 3964, 4240, 4516, 4790, 5063, 5334,
    5604, 5871, 6138, 6402, 6664, 6924, 7182, 7438, 7692, 7943,
    8192, 8438, 8682, 8923, 9162, 9397, 9630, 9860, 10087, 10311,
    10531, 10749, 10963, 11174, 11381, 11585, 11786, 11982, 12176, 12365,
    12551, 12733, 12911, 13085, 13255, 13421, 13583, 13741, 13894, 14044,
    14189, 14330, 14466, 14598, 14726, 14849, 14968, 15082, 15191, 15296,
    15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964, 16026, 16083,
    16135, 16182, 16225, 16262, 16294, 16322, 16344, 16362, 16374, 16382,
    16384,
};

namespace {

// The integer square root of s, rounded up.
std::uint64_t CeilSqrt(std::uint64_t s) {
  // The floating-point root is only a first guess: the two loops move it to the exact floor, and
  // the return adds one unless s is a perfect square. 25 gives 5, 26 gives 6.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(s)));
  while (r > 0 && r * r > s) --r;
  while ((r + 1) * (r + 1) <= s) ++r;
  return r * r < s ? r + 1 : r;
}

// sin × 16384 of n degrees, with k quarter turns already counted.
int QuarterWave(int n, int k) {
  // The remainder keeps the sign of n, so negative angles are lifted into 0 to 359 before the
  // quarters are counted.
  n %= 360;
  if (n < 0) n += 360;
  k += n / 90;
  n %= 90;
  // Odd quarters read the table backwards, and quarters 2 and 3 are negative. For 120 degrees with
  // k = 0, k becomes 1 and n 30, so entry 60 gives 14189; starting from k = 1, k becomes 2 and
  // entry 30 gives -8192, the cosine.
  int value = kGrSinTable[(k & 1) ? 90 - n : n];
  return (k & 2) ? -value : value;
}

// Font units scaled by one transform entry, rounded to whole pixels.
int ScaledUnits(float entry, int units) {
  // Halves away from zero on both sides, so that a length does not depend
  // on the sign of the entry.
  const auto tenths = static_cast<std::int64_t>(GrScaleFloat(entry, units * 10));
  // The sum is in 64 bits because tenths may be clamped to INT_MAX or INT_MIN. An entry of 0.5
  // with 5 units gives 25 tenths and 3 pixels; -0.5 gives -3.
  return static_cast<int>((tenths + (tenths < 0 ? -5 : 5)) / 10);
}

}  // namespace

// Truncates toward zero. NaN gives 0 and values out of range are clamped, since converting such a
// float to int is undefined. The upper test uses 2^31 because a float cannot hold INT_MAX exactly.
int GrScaleFloat(float x, int n) {
  float product = x * static_cast<float>(n);
  if (std::isnan(product)) return 0;
  if (product >= 2147483648.0f) return INT_MAX;
  if (product <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(product);
}

// The length is rounded up, so (1, 1) gives 2, and capped at INT_MAX. llabs widens first, so
// INT_MIN has a valid magnitude.
int GrVectorLength(int a, int b) {
  std::uint64_t x = static_cast<std::uint64_t>(std::llabs(a));
  std::uint64_t y = static_cast<std::uint64_t>(std::llabs(b));
  // 64 bits hold the sum of both squares (at most 2^63).
  std::uint64_t r = (x == 0 || y == 0) ? std::max(x, y) : CeilSqrt(x * x + y * y);
  return static_cast<int>(std::min<std::uint64_t>(r, INT_MAX));
}

// Narrows the range by quarters, keeping the entry at lo below value and the entry at hi not below
// it. An exact hit therefore returns the index before it: 57 gives 0, 58 gives 1. The probes stay
// below hi, so high may be one past the last entry.
int GrTanSearch(std::int16_t low, std::int16_t high, std::uint16_t value) {
  int lo = low, hi = high;
  int v = value;
  while (std::abs(lo - hi) >= 2) {
    int q3 = (lo + 3 * hi) >> 2;
    int mid = (lo + hi) >> 1;
    int q1 = (3 * lo + hi) >> 2;
    if (v > kGrTanTable[q3]) {
      lo = q3;
    } else if (v > kGrTanTable[mid]) {
      lo = mid;
      hi = q3;
    } else if (v > kGrTanTable[q1]) {
      lo = q1;
      hi = mid;
    } else {
      hi = q1;
    }
  }
  return lo;
}

std::int16_t GrAtanDegrees(std::int16_t x16, std::int16_t y16) {
  // -32768 has no positive counterpart in 16 bits: read it as -32767.
  int x = std::max<int>(x16, -32767);
  int y = std::max<int>(y16, -32767);
  // A zero vector also ends here and gives 0; past these two tests neither divisor below can be
  // zero.
  if (y == 0) return x < 0 ? 180 : 0;
  if (x == 0) return y < 0 ? -90 : 90;

  // Fold into the first quadrant.
  int base = 0;
  if (x < 0 && y > 0) {
    base = 90;
    // The pair copies both values before either is assigned. Each fold is a rotation that base
    // undoes: (-1, 1) becomes (1, 1) with base 90, hence 135.
    std::tie(x, y) = std::pair{y, -x};
  } else if (x > 0 && y < 0) {
    base = -90;
    std::tie(x, y) = std::pair{-y, x};
  } else if (x < 0 && y < 0) {
    base = -180;
    std::tie(x, y) = std::pair{-x, -y};
  }
  if (x == y) return static_cast<std::int16_t>(base + 45);

  // Scale up for precision, then look the ratio up below 45 degrees.
  int s = std::min(32767 / x, 32767 / y);
  x *= s;
  y *= s;
  bool exchanged = y > x;
  if (exchanged) std::swap(x, y);
  // Rounded to nearest; y is below x here, so the ratio stays under 32767. For (3, 1) the scale is
  // 10922, the ratio 10922 and the search returns 184, which rounds to 18 degrees.
  auto ratio = static_cast<std::uint16_t>((static_cast<std::int64_t>(y) * 32767 + x / 2) / x);
  int tenths = GrTanSearch(0, kGrTanEntries, ratio);
  // Above 45 degrees the swapped ratio measures the complement: (1, 3) gives 900 - 184 = 716,
  // hence 72 degrees.
  if (exchanged) tenths = 900 - tenths;
  return static_cast<std::int16_t>(base + (tenths + 5) / 10);
}

int GrSinDegrees(int degrees) { return QuarterWave(degrees, 0); }

// Cosine is the sine a quarter turn ahead, so the count starts at 1.
int GrCosDegrees(int degrees) { return QuarterWave(degrees, 1); }

int GrTextEscapement(const XFORML& transform) {
  int x = GrScaleFloat(transform.eM11, 5000);
  int y = GrScaleFloat(transform.eM12, 5000);
  // Entries above about 6.5 leave the 16-bit range the angle search reads:
  // halve both together, keeping their ratio, until they fit.
  while (std::abs(static_cast<std::int64_t>(x)) > 32767 || std::abs(static_cast<std::int64_t>(y)) > 32767) {
    x /= 2;
    y /= 2;
  }
  int g = GrAtanDegrees(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  // Reverses the sense of the angle and brings it into 0 to 359: 90 becomes 270, -90 becomes 90,
  // and 0 stays 0.
  return g > 0 ? 360 - g : -g;
}

// Each component is rounded to pixels before the length is taken. With eM11 0.75, eM12 1 and 4
// units, the components are 3 and 4 and the size is 5.
int GrSizeAlongBaseline(const XFORML& transform, int units) {
  return GrVectorLength(ScaledUnits(transform.eM11, units), ScaledUnits(transform.eM12, units));
}

int GrSizeAcrossBaseline(const XFORML& transform, int units) {
  return GrVectorLength(ScaledUnits(transform.eM21, units), ScaledUnits(transform.eM22, units));
}

// The shift removes the tables' factor of 16384 and rounds down, also for negatives. An ascent of
// 10 at 30 degrees gives (5, 8); an ascent of 5 gives x = 2 at 30 degrees but -3 at 330.
POINTL GrGlyphTopOffset(int ascent, int escapement) {
  return POINTL{static_cast<LONG>((static_cast<std::int64_t>(ascent) * GrSinDegrees(escapement)) >> 14),
                static_cast<LONG>((static_cast<std::int64_t>(ascent) * GrCosDegrees(escapement)) >> 14)};
}
