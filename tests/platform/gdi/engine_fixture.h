// Bitmap surfaces for the engine tests: made, locked and deleted in scope.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

namespace enginetest {

// Owns one engine bitmap for a scope: the constructor creates and locks it, the destructor undoes
// both, and copying is barred so neither happens twice. Row finds a scan line, Get and Set work on
// its raw bytes, and Picture prints through Get. The accessors need a non-null so().
class Bitmap {
 public:
  Bitmap(LONG cx, LONG cy, ULONG format, FLONG flags = BMF_TOPDOWN) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, 0, format, flags, nullptr);
    handle_ = reinterpret_cast<HSURF>(hbm);
    so_ = handle_ ? EngLockSurface(handle_) : nullptr;
  }
  ~Bitmap() {
    // Unlock comes first, as the lock must not outlive the surface.
    if (so_) EngUnlockSurface(so_);
    if (handle_) EngDeleteSurface(handle_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  SURFOBJ* so() const { return so_; }
  HSURF handle() const { return handle_; }
  // lDelta is signed: a bottom-up bitmap steps backwards from pvScan0, its top row.
  BYTE* Row(LONG y) const { return static_cast<BYTE*>(so_->pvScan0) + static_cast<std::ptrdiff_t>(y) * so_->lDelta; }
  // Pixel values read independently of the engine's own accessors.
  ULONG Get(LONG x, LONG y) const {
    const BYTE* r = Row(y);
    switch (so_->iBitmapFormat) {
      // The leftmost pixel is the high bit: x = 10 reads byte 1, shifted by 5.
      case BMF_1BPP: return (r[x / 8] >> (7 - x % 8)) & 1;
      case BMF_4BPP: return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
      case BMF_8BPP: return r[x];
      case BMF_24BPP: return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
      default: return 0xDEADBEEF;
    }
  }
  void Set(LONG x, LONG y, ULONG v) {
    BYTE* r = Row(y);
    switch (so_->iBitmapFormat) {
      // Clears the pixel's bit before setting it, keeping its seven neighbours.
      case BMF_1BPP: r[x / 8] = static_cast<BYTE>((r[x / 8] & ~(0x80 >> x % 8)) | ((v & 1) << (7 - x % 8))); break;
      case BMF_4BPP:
        r[x / 2] = static_cast<BYTE>(x % 2 ? (r[x / 2] & 0xF0) | (v & 15) : (r[x / 2] & 0x0F) | (v & 15) << 4);
        break;
      case BMF_8BPP: r[x] = static_cast<BYTE>(v); break;
      case BMF_24BPP:
        r[3 * x] = static_cast<BYTE>(v);
        r[3 * x + 1] = static_cast<BYTE>(v >> 8);
        r[3 * x + 2] = static_cast<BYTE>(v >> 16);
        break;
      // FAIL returns from the function, so Set must stay void.
      default: FAIL() << "format";
    }
  }
  // The picture as text, one line per row ('#' for non-zero), for failures.
  std::string Picture() const {
    std::string s;
    for (LONG y = 0; y < so_->sizlBitmap.cy; ++y) {
      for (LONG x = 0; x < so_->sizlBitmap.cx; ++x) s += Get(x, y) ? '#' : '.';
      s += '\n';
    }
    return s;
  }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

}  // namespace enginetest
