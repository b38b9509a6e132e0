// Drawing calls of the graphics engine with arbitrary parameters: sizes,
// formats, rectangles, points, ROP4s, mix modes and path points come from
// the input; every call stays within its surfaces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32.h"

namespace {

// Hands out the fuzz input as typed values, front to back. The order of the Take calls is the
// input format, so moving one changes what existing inputs mean.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <class T>
  T Take() {
    T v{};
    // A value cut off by the end keeps zeros in its missing bytes, and later calls return zero.
    // pos_ therefore stops at size_ and the subtraction can't wrap.
    std::size_t n = std::min(sizeof(T), size_ - pos_);
    std::memcpy(&v, data_ + pos_, n);
    pos_ += n;
    return v;
  }
  bool Empty() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

struct Surface {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  Surface(Input& in) {
    // Width is 1 to 96 and height 1 to 64, so neither is zero.
    LONG cx = 1 + in.Take<std::uint8_t>() % 96, cy = 1 + in.Take<std::uint8_t>() % 64;
    ULONG format = 1 + in.Take<std::uint8_t>() % 6;
    FLONG flags = in.Take<std::uint8_t>() & BMF_TOPDOWN;
    // The stride is a raw input byte, unrelated to width and format. A refused bitmap leaves both
    // members null, which the destructor allows for.
    handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, in.Take<std::uint8_t>(), format, flags, nullptr));
    if (handle) so = EngLockSurface(handle);
  }
  ~Surface() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
};

RECTL TakeRect(Input& in) {
  // Braces fix the reading order as left, top, right, bottom. Nothing sorts the edges, so inverted
  // and empty rectangles occur.
  return RECTL{in.Take<LONG>(), in.Take<LONG>(), in.Take<LONG>(), in.Take<LONG>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  // Sizes within 4 GB are valid bitmaps; the run allocates none above 64 MB.
  plat::ScopedFault bigBitmaps(plat::FaultPoint::EngCreateBitmap, {.failAboveSize = 64u << 20});
  Surface target(in), source(in), pattern(in), mask(in);
  // Only the target is required; the other three may have a null so, which is passed on as it is.
  if (!target.so) return 0;
  // Huge sizes are refused, never allocated.
  (void)EngCreateBitmap(SIZEL{in.Take<LONG>(), in.Take<LONG>()}, in.Take<LONG>(), in.Take<ULONG>(), 0, nullptr);

  std::vector<RECTL> rects(in.Take<std::uint8_t>() % 8);
  for (auto& r : rects) r = TakeRect(in);
  plat::ClipObject clip(rects);
  plat::BrushObject solid(in.Take<ULONG>());
  plat::BrushObject patterned(pattern.so, nullptr);
  const ULONG table[] = {in.Take<ULONG>(), in.Take<ULONG>(), in.Take<ULONG>()};
  plat::XlateObject xlate(table);

  // Each round takes at least the op byte, so the loop ends; a round cut short runs on zeros.
  while (!in.Empty()) {
    // One byte picks both the call and its options: 0x90 is 144, 144 % 5 is 4, so a path is
    // stroked with the clip, the solid brush and no translation.
    std::uint8_t op = in.Take<std::uint8_t>();
    RECTL r = TakeRect(in);
    POINTL src{in.Take<LONG>(), in.Take<LONG>()}, msk{in.Take<LONG>(), in.Take<LONG>()},
        org{in.Take<LONG>(), in.Take<LONG>()};
    ROP4 rop = in.Take<ROP4>();
    CLIPOBJ* co = (op & 0x10) ? &clip : nullptr;
    BRUSHOBJ* bo = (op & 0x20) ? static_cast<BRUSHOBJ*>(&patterned) : &solid;
    XLATEOBJ* xo = (op & 0x40) ? &xlate : nullptr;
    switch (op % 5) {
      case 0:
        EngBitBlt(target.so, source.so, mask.so, co, xo, &r, &src, &msk, bo, &org, rop);
        break;
      case 1:
        // Bit 0x80 makes the target its own source, so the two areas can overlap.
        EngCopyBits(target.so, (op & 0x80) ? target.so : source.so, co, xo, &r, &src);
        break;
      case 2:
        EngEraseSurface(target.so, &r, rop);
        break;
      case 3: {
        RECTL from = TakeRect(in);
        EngStretchBltROP(target.so, source.so, (op & 0x80) ? mask.so : nullptr, co, xo, nullptr, &org, &r, &from,
                         &msk, (rop & 1) ? HALFTONE : COLORONCOLOR, bo, rop >> 8);
        break;
      }
      default: {
        plat::PathObject path;
        std::uint8_t n = in.Take<std::uint8_t>() % 12;
        // The remainder keeps the start within -4095 to 4095, under 256 pixels in 28.4 fixed
        // point; later points use the full range.
        path.MoveTo(POINTFIX{in.Take<FIX>() % 4096, in.Take<FIX>() % 4096});
        for (std::uint8_t i = 0; i < n; ++i) {
          std::uint8_t kind = in.Take<std::uint8_t>();
          POINTFIX p{in.Take<FIX>(), in.Take<FIX>()};
          if (kind % 3 == 0) {
            path.BezierTo(p, POINTFIX{in.Take<FIX>(), in.Take<FIX>()}, POINTFIX{in.Take<FIX>(), in.Take<FIX>()});
          } else if (kind % 3 == 1) {
            path.LineTo(p);
          } else {
            path.CloseFigure();
            path.MoveTo(p);
          }
        }
        // Pen: flags, join, cap, miter limit, style (floats or integers as
        // the input has them), style state and a world scale.
        LINEATTRS la{};
        // rop is reused: 0x05000D01 gives the geometric flag, width 5 and mix 0x05000D.
        la.fl = rop & (LA_GEOMETRIC | LA_ALTERNATE | LA_STARTGAP | LA_STYLED);
        la.elWidth.e = static_cast<float>(rop >> 24);
        la.iJoin = in.Take<std::uint8_t>() % 4;
        la.iEndCap = in.Take<std::uint8_t>() % 4;
        la.eMiterLimit = in.Take<float>();
        FLOAT_LONG style[8];
        // At most 8, the size of style.
        la.cstyle = in.Take<std::uint8_t>() % 9;
        for (ULONG i = 0; i < la.cstyle; ++i) style[i].l = in.Take<LONG>();
        la.pstyle = la.cstyle ? style : nullptr;
        la.elStyleState.l = in.Take<LONG>();
        float scale = static_cast<float>(in.Take<std::uint8_t>()) / 16;
        plat::XformObject world(XFORML{scale, 0, 0, scale, 0, 0});
        if (op & 0x80) {
          EngStrokePath(target.so, &path, co, (op & 0x08) ? &world : nullptr, bo, &org, &la, rop >> 8);
        } else {
          EngFillPath(target.so, &path, co, bo, &org, rop >> 8, (rop & 1) ? FP_WINDINGMODE : FP_ALTERNATEMODE);
        }
        // The path returned for the clip belongs to the caller, who must delete it.
        PATHOBJ* outline = CLIPOBJ_ppoGetPath(&clip);
        EngDeletePath(outline);
        break;
      }
    }
  }
  return 0;
}
