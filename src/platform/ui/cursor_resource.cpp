// The cursor resource readers.
#include "platform/ui/cursor_resource.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/template_reader.h"

namespace plat::ui {
namespace {

// Turns the raw bytes of a cursor directory and of a single cursor image into plain structs,
// refusing whatever does not fit the given size. ReadCursorGroup fills the entry list,
// BestCursorEntry picks one entry, and the caller then loads that entry's id and passes its bytes
// to ReadCursorImage. The image reader takes the hot spot first and hands the rest to ReadPng or
// ReadDib, depending on the PNG signature. Only size, hot spot and bit count are kept; no pixels
// are decoded.
constexpr WORD kCursorType = 2;  // NEWHEADER type of cursors (icons are 1)
constexpr int kMaxCursorSide = 256;
constexpr int kDisplayCursorSide = 32;
constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Bytes of one row of a DIB: bits rounded up to whole DWORDs.
std::size_t Stride(std::size_t width, std::size_t bits) { return (width * bits + 31) / 32 * 4; }

// The casts to DWORD come before the shifts, so a top byte of 0x80 or more does not shift into the
// sign bit of an int. Bytes 00 00 00 20 give 32.
DWORD BigEndian32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[2]) << 8 | p[3];
}

bool ReadPng(const BYTE* data, std::size_t size, CursorImage& out) {
  // Signature, then the IHDR chunk: length, type, width, height (big-endian).
  if (size < 24 || data[12] != 'I' || data[13] != 'H' || data[14] != 'D' || data[15] != 'R') return false;
  DWORD w = BigEndian32(data + 16), h = BigEndian32(data + 20);
  // Checked while the values are still unsigned, so the casts to int below cannot make a huge size
  // negative.
  if (w == 0 || h == 0 || w > kMaxCursorSide || h > kMaxCursorSide) return false;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.bitCount = 32;
  out.png = true;
  return true;
}

bool ReadDib(BoundedReader& r, std::size_t size, CursorImage& out) {
  std::size_t start = r.pos();
  auto headerSize = r.Read<DWORD>();
  auto width = r.Read<LONG>();
  auto height = r.Read<LONG>();
  auto planes = r.Read<WORD>();
  auto bits = r.Read<WORD>();
  auto compression = r.Read<DWORD>();
  r.Skip(12);  // image size, resolution
  auto used = r.Read<DWORD>();
  if (!r.ok() || (headerSize != 40 && headerSize != 108 && headerSize != 124)) return false;
  if (width <= 0 || width > kMaxCursorSide || height <= 0 || height > 2 * kMaxCursorSide || height % 2) return false;
  if (planes != 1 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // A zero count means the full table of the depth: 16 colours at 4 bits, and none above 8 bits.
  std::size_t colours = used ? used : (bits <= 8 ? std::size_t{1} << bits : 0);
  if (colours > 256) return false;
  // Header, colour table, the colour rows and the 1-bit mask rows; every
  // term is bounded by the checks above, so the sum cannot overflow.
  auto w = static_cast<std::size_t>(width);
  auto h = static_cast<std::size_t>(height / 2);
  // A 32 x 32 image at 4 bits with a 40-byte header needs 40 + 64 + 512 + 128 = 744 bytes.
  std::size_t need = headerSize + colours * 4 + Stride(w, bits) * h + Stride(w, 1) * h;
  if (size - start < need) return false;
  out.width = width;
  out.height = height / 2;
  out.bitCount = bits;
  return true;
}

}  // namespace

bool ReadCursorGroup(const BYTE* data, std::size_t size, std::vector<CursorDirEntry>& out) {
  out.clear();
  if (!data) return false;
  BoundedReader r(data, size);
  auto reserved = r.Read<WORD>();
  auto type = r.Read<WORD>();
  auto count = r.Read<WORD>();
  if (!r.ok() || reserved != 0 || type != kCursorType || count == 0) return false;
  for (WORD i = 0; i < count; ++i) {
    CursorDirEntry e;
    e.width = r.Read<WORD>();
    e.height = r.Read<WORD>();
    e.planes = r.Read<WORD>();
    e.bitCount = r.Read<WORD>();
    e.bytes = r.Read<DWORD>();
    e.id = r.Read<WORD>();
    // On a short directory the entries read so far stay in out, so the list counts only when the
    // result is true.
    if (!r.ok()) return false;
    out.push_back(e);
  }
  return true;
}

const CursorDirEntry& BestCursorEntry(const std::vector<CursorDirEntry>& entries) {
  return *std::min_element(entries.begin(), entries.end(), [](const CursorDirEntry& a, const CursorDirEntry& b) {
    // Widths 24 and 40 are both 8 away, so the higher bit count decides; on a full tie the earlier
    // entry wins.
    int da = std::abs(a.width - kDisplayCursorSide), db = std::abs(b.width - kDisplayCursorSide);
    return da != db ? da < db : a.bitCount > b.bitCount;
  });
}

bool ReadCursorImage(const BYTE* data, std::size_t size, CursorImage& out) {
  out = CursorImage{};
  if (!data) return false;
  BoundedReader r(data, size);
  out.hotspot.x = r.Read<WORD>();
  out.hotspot.y = r.Read<WORD>();
  if (!r.ok()) return false;
  // The length test must come first, or the comparison could read past the end of a tiny resource.
  return size - r.pos() >= sizeof kPngSignature &&
                 std::equal(std::begin(kPngSignature), std::end(kPngSignature), r.here())
             ? ReadPng(r.here(), size - r.pos(), out)
             : ReadDib(r, size, out);
}

}  // namespace plat::ui
