// Bitmap files as the property sheets read them: the layout is checked
// against the file's size before the table and rows are taken from it, so no
// read passes the input and the rows never need more memory than the input
// holds; a bitmap that is made can be read back.
#include <cstddef>
#include <cstdint>

#include "code64/ui64/sheet/bmp_file.h"
#include "platform/gdi/dc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BmpFileLayout layout{};
  if (size < kBmpHeadBytes || !BmpReadLayout(data, size, &layout)) return 0;
  if (kBmpHeadBytes + layout.tableBytes > size || layout.bitsOffset + layout.imageBytes > size) __builtin_trap();
  HBITMAP bitmap = BmpMakeBitmap(layout, data + kBmpHeadBytes, data + layout.bitsOffset);
  if (bitmap == nullptr) return 0;
  BITMAP bm{};
  GetObjectW(bitmap, sizeof bm, &bm);
  if (bm.bmWidth != layout.width || bm.bmHeight != layout.height) __builtin_trap();
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  (void)GetPixel(memory, bm.bmWidth - 1, bm.bmHeight - 1);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return 0;
}
