// The picture's bitmaps and palette as the status monitor loads them.
#include <cstring>

#include "code64/export_guard.h"
#include "status/sts_module_resources.h"
#include "status/sts_picture.h"

namespace {

// The palette table: 4-byte entries (red, green, blue, flags), ended by an
// entry whose flags byte is 0xFF. The pictures carry their own colours, so
// the table holds no entry.
const StsPaletteEntry kPaletteTable[] = {{0, 0, 0, 0xFF}};

DWORD PaletteEntryCount() {
  DWORD n = 0;
  while (kPaletteTable[n].flags != 0xFF) ++n;
  return n;
}

}  // namespace

KVDL_EXPORT HBITMAP WINAPI PatLoadBitmap(const char* name) {
  return KvdlGuardExport(static_cast<HBITMAP>(nullptr), [&]() -> HBITMAP {
    if (!name) {
      SetLastError(kStsInvalidArg);
      return nullptr;
    }
    HBITMAP bitmap = StsLoadModuleBitmap(name);
    if (bitmap) SetLastError(kStsOk);
    return bitmap;
  });
}

KVDL_EXPORT const BYTE* WINAPI PatLoadDIBitmap(const char* name) {
  return KvdlGuardExport(static_cast<const BYTE*>(nullptr), [&]() -> const BYTE* {
    if (!name) {
      SetLastError(kStsInvalidArg);
      return nullptr;
    }
    DWORD size = 0;
    const BYTE* bits = StsFindBitmapBytes(name, &size);
    if (bits) SetLastError(kStsOk);
    return bits;
  });
}

KVDL_EXPORT BOOL WINAPI PatGetPalette(StsPalette* palette, DWORD* size) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (!size || (*size != 0 && !palette)) return StsFinish(kStsInvalidArg);
    DWORD n = PaletteEntryCount();
    if (n == 0) return StsFinish(kStsNoPalette);
    DWORD needed = 4 + 4 * n;
    if (*size < needed) {
      *size = needed;
      return StsFinish(kStsBufferTooSmall);
    }
    palette->version = kStsPaletteVersion;
    palette->entryCount = static_cast<WORD>(n);
    std::memcpy(reinterpret_cast<BYTE*>(palette) + 4, kPaletteTable, 4 * n);
    return StsFinish(kStsOk);
  });
}
