// Layering of pictures: the memory cache of one paint, the two compositing
// paths with their key-colour masks and backgrounds, and the placement of a
// picture inside its control.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_tables.h"
#include "platform/ui/themes.h"

namespace {

// The default key colour (red 0xCC, green 0x00, blue 0x33).
constexpr COLORREF kDefaultKey = 0x3300CC;
constexpr int kTabPane = 9;  // TABP_PANE of the theme class "Tab"
constexpr int kThemedComctl = 600;
constexpr UINT kSystemDirChars = 260;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A packed DIB of at most 8 bits per pixel, checked against its size: the
// header, the table of biClrUsed entries (0: all 2^bits) and the rows.
struct IndexedDib {
  BITMAPINFOHEADER header;
  const RGBQUAD* table;
  int colours;
  const BYTE* rows;
};

bool ViewIndexedDib(HGLOBAL data, DWORD size, IndexedDib* out) {
  const auto* p = static_cast<const BYTE*>(LockResource(data));
  if (p == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h{};
  std::memcpy(&h, p, sizeof h);
  if (h.biSize < sizeof h || h.biSize > size || h.biBitCount == 0 || h.biBitCount > 8 || h.biWidth < 1 ||
      h.biHeight == 0 || h.biPlanes != 1)
    return false;
  const std::uint64_t max = std::uint64_t{1} << h.biBitCount;
  const std::uint64_t colours = h.biClrUsed == 0 ? max : h.biClrUsed;
  if (colours > max) return false;
  const std::uint64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  const std::uint64_t stride = ((static_cast<std::uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  const std::uint64_t tableAt = h.biSize, rowsAt = tableAt + colours * 4;
  const std::uint64_t image = h.biCompression == BI_RGB ? stride * height : h.biSizeImage;
  if (rowsAt > size || image > size - rowsAt || image == 0) return false;
  out->header = h;
  out->table = reinterpret_cast<const RGBQUAD*>(p + tableAt);
  out->colours = static_cast<int>(colours);
  out->rows = p + rowsAt;
  return true;
}

// A header with its own colour table for SetDIBitsToDevice.
struct DibInfo {
  BITMAPINFOHEADER header;
  RGBQUAD table[256];
};

DibInfo WithTable(const IndexedDib& dib) {
  DibInfo info{};
  info.header = dib.header;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biClrUsed = static_cast<DWORD>(dib.colours);
  std::memcpy(info.table, dib.table, static_cast<std::size_t>(dib.colours) * sizeof(RGBQUAD));
  return info;
}

RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }
COLORREF Colour(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

void DrawDib(HDC dc, int x, int y, const IndexedDib& dib, const DibInfo& info) {
  const int height = dib.header.biHeight < 0 ? -dib.header.biHeight : dib.header.biHeight;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(dib.header.biWidth), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), dib.rows, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
}

// The picture's key colour: for 4 bits the colour of its bottom-left pixel
// (the first pixel of uncompressed rows, else read from the loaded picture),
// otherwise the default key.
COLORREF KeyColour(const IndexedDib& dib, HDC picture, int height) {
  if (dib.header.biBitCount != 4) return kDefaultKey;
  if (dib.header.biCompression != BI_RGB) return GetPixel(picture, 0, height - 1);
  const int index = dib.rows[0] >> 4;
  return index < dib.colours ? Colour(dib.table[index]) : RGB(0, 0, 0);
}

// The mask: key pixels black, the picture's other pixels white.
void DrawMask(HDC work, int x, int y, const IndexedDib& dib, COLORREF key) {
  DibInfo mask = WithTable(dib);
  for (int i = 0; i < dib.colours; ++i)
    mask.table[i] = Colour(dib.table[i]) == key ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
  DrawDib(work, x, y, dib, mask);
}

// The recoloured table, loaded into the palette block as it goes.
DibInfo Recoloured(SettingsContext* ctx, const IndexedDib& dib, PicPaletteBlock* block, HDC dc, int grey) {
  DibInfo info = WithTable(dib);
  for (int i = 0; i < dib.colours; ++i) {
    const COLORREF c = PicAdjustColor(ctx, Colour(dib.table[i]), grey);
    info.table[i] = Quad(c);
    PicPalette(block, dc, i, c);
  }
  return info;
}

// Selects old back and deletes the palette it replaced.
void RestorePalette(HDC dc, std::uintptr_t old) {
  if (old == 0) return;
  HPALETTE made = SelectPalette(dc, reinterpret_cast<HPALETTE>(old), FALSE);
  if (made != nullptr) DeleteObject(made);
}

// The cache step both compositions start with: the first composition of an
// armed paint copies the target's rectangle into a new cache; while a cache
// exists it is the target and the rectangle starts at its origin.
void UseCache(UiRecord* record, HDC* target, RECT* r) {
  if (record == nullptr) return;
  if (record->cacheArmed == 1 && record->cacheDc == nullptr) {
    HDC cache = CreateCompatibleDC(*target);
    HBITMAP bitmap = cache != nullptr ? CreateCompatibleBitmap(*target, Width(*r), Height(*r)) : nullptr;
    if (bitmap == nullptr) {
      if (cache != nullptr) DeleteDC(cache);
      return;
    }
    record->cacheOldBitmap = static_cast<HBITMAP>(SelectObject(cache, bitmap));
    record->cacheDc = cache;
    BitBlt(cache, 0, 0, Width(*r), Height(*r), *target, r->left, r->top, SRCCOPY);
  }
  if (record->cacheDc != nullptr) {
    *r = RECT{0, 0, Width(*r), Height(*r)};
    *target = record->cacheDc;
  }
}

// A DC holding a bitmap of w x h in the target's format.
struct WorkDc {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  WorkDc(HDC like, int w, int h) {
    dc = CreateCompatibleDC(like);
    bitmap = dc != nullptr ? CreateCompatibleBitmap(like, w, h) : nullptr;
    if (bitmap != nullptr) old = SelectObject(dc, bitmap);
  }
  ~WorkDc() {
    if (old != nullptr) SelectObject(dc, old);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
  }
  bool ok() const { return bitmap != nullptr; }
  WorkDc(const WorkDc&) = delete;
  WorkDc& operator=(const WorkDc&) = delete;
};

// The loaded picture in true colour inside a memory DC, with its packed DIB
// when it came from a DLL by id.
struct Picture {
  std::unique_ptr<WorkDc> memory;
  int width = 0;
  int height = 0;
  bool fromFile = false;
  bool haveDib = false;
  IndexedDib dib{};
  bool indexed = false;  // the packed DIB has at most 8 bits per pixel
};

bool LoadPicture(SettingsContext* ctx, UiRecord* record, HDC target, PicRef ref, Picture* out) {
  if (ref.kind == PicRefKind::Id) {
    DWORD size = 0;
    HGLOBAL data = ResLoadBitmapResource(ctx, ref.id, &size);
    out->indexed = data != nullptr && ViewIndexedDib(data, size, &out->dib);
    out->haveDib = data != nullptr;
    // An uncompressed picture of at most 8 bits is drawn from its packed
    // DIB straight into the memory DC: the same pixels LoadBitmapW's
    // bitmap copied there gives, without making that bitmap and a DC for it.
    if (out->indexed && out->dib.header.biCompression == BI_RGB) {
      out->width = out->dib.header.biWidth;
      out->height = out->dib.header.biHeight < 0 ? -out->dib.header.biHeight : out->dib.header.biHeight;
      out->memory = std::make_unique<WorkDc>(target, out->width, out->height);
      if (!out->memory->ok()) return false;
      DrawDib(out->memory->dc, 0, 0, out->dib, WithTable(out->dib));
      return true;
    }
  }
  HBITMAP bitmap = nullptr;
  switch (ref.kind) {
    case PicRefKind::Preview:
      if (record == nullptr) return false;
      bitmap = record->previewBitmap;
      record->previewBitmap = nullptr;
      break;
    case PicRefKind::Id: bitmap = ResLoadBitmapById(ctx, ref.id); break;
    case PicRefKind::FilePath: {
      std::int32_t w = 0, h = 0;
      bitmap = PicLoadBmpFile(ref.text, &w, &h);
      out->fromFile = true;
      break;
    }
    case PicRefKind::ResourceName: bitmap = ResLoadBitmapByName(ctx, ref.text); break;
  }
  if (bitmap == nullptr) return false;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  out->width = info.bmWidth;
  out->height = info.bmHeight;
  out->memory = std::make_unique<WorkDc>(target, out->width, out->height);
  bool ok = out->memory->ok();
  if (ok) {
    // The picture in the target's format, so masks combine with true colours.
    HDC from = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(from, bitmap);
    BitBlt(out->memory->dc, 0, 0, out->width, out->height, from, 0, 0, SRCCOPY);
    SelectObject(from, old);
    DeleteDC(from);
  }
  DeleteObject(bitmap);
  return ok;
}

int GreyPictures(SettingsContext* ctx) { return CtxGetItemValueId(ctx, item::kdmMachineTypeColor) == 0 ? 1 : 0; }

// The theme library's functions, loaded from the system directory.
struct ThemeLibrary {
  HMODULE module = nullptr;
  PFN_OpenThemeData open = nullptr;
  PFN_CloseThemeData close = nullptr;
  PFN_DrawThemeBackground draw = nullptr;
  PFN_IsThemeActive active = nullptr;
  ThemeLibrary() {
    WCHAR dir[kSystemDirChars] = {};
    const UINT n = GetSystemDirectoryW(dir, kSystemDirChars);
    if (n == 0 || n >= kSystemDirChars) return;
    module = LoadLibraryW((std::u16string(dir, n) + u"\\UxTheme.DLL").c_str());
    if (module == nullptr) return;
    open = reinterpret_cast<PFN_OpenThemeData>(GetProcAddress(module, "OpenThemeData"));
    close = reinterpret_cast<PFN_CloseThemeData>(GetProcAddress(module, "CloseThemeData"));
    draw = reinterpret_cast<PFN_DrawThemeBackground>(GetProcAddress(module, "DrawThemeBackground"));
    active = reinterpret_cast<PFN_IsThemeActive>(GetProcAddress(module, "IsThemeActive"));
  }
  ~ThemeLibrary() {
    if (module != nullptr) FreeLibrary(module);
  }
  bool complete() const { return open != nullptr && close != nullptr && draw != nullptr && active != nullptr; }
  ThemeLibrary(const ThemeLibrary&) = delete;
  ThemeLibrary& operator=(const ThemeLibrary&) = delete;
};

// The tab pane's themed background behind the picture: true when it was
// drawn into the work bitmap (the work's mask inverted and the theme ANDed
// onto it).
bool ThemedBackground(const PageDescriptor* page, const ControlEntry* control, HDC work, int w, int h, COLORREF bg,
                      int givenDc) {
  if (page == nullptr || page->hwnd == nullptr || page->modal != 0 || givenDc != 0) return false;
  ThemeLibrary theme;
  if (!theme.complete()) return false;
  HTHEME data = theme.open(page->hwnd, u"Tab");
  if (data == nullptr) return false;
  bool drawn = false;
  WorkDc temporary(work, w, h);
  if (temporary.ok() && theme.active() && UiGetComctlVersion() >= kThemedComctl && GetSysColor(COLOR_BTNFACE) == bg) {
    // The page's client rectangle in the control's coordinates, clipped to
    // the control's client area.
    RECT pane{}, clip{0, 0, w, h};
    GetClientRect(page->hwnd, &pane);
    HWND window = control != nullptr ? control->hwnd : nullptr;
    if (window != nullptr) {
      MapWindowPoints(page->hwnd, window, reinterpret_cast<POINT*>(&pane), 2);
      GetClientRect(window, &clip);
    }
    theme.draw(data, temporary.dc, kTabPane, 0, &pane, &clip);
    PatBlt(work, 0, 0, w, h, DSTINVERT);
    BitBlt(work, 0, 0, w, h, temporary.dc, 0, 0, SRCAND);
    drawn = true;
  }
  theme.close(data);
  return drawn;
}

void FillWith(HDC dc, int w, int h, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

// A background picture: recoloured into the memory DC through a palette and
// copied to the target's origin; its size is recorded for the flush.
void DrawBackground(SettingsContext* ctx, UiRecord* record, HDC target, const RECT& r, int x, int y,
                    Picture& picture, int grey) {
  HDC memory = picture.memory->dc;
  if (picture.fromFile) {
    StretchBlt(target, r.left, r.top, Width(r), Height(r), memory, 0, 0, picture.width, picture.height, SRCCOPY);
    return;
  }
  PicPaletteBlock block{};
  std::uintptr_t memoryPalette = 0;
  if (picture.indexed) {
    const DibInfo info = Recoloured(ctx, picture.dib, &block, memory, grey);
    memoryPalette = PicPalette(&block, memory, -1, 0);
    DrawDib(memory, x, y, picture.dib, info);
  }
  const std::uintptr_t targetPalette = PicPalette(&block, target, -1, 0);
  if (record != nullptr) {
    record->pictureSizeKnown = 1;
    record->pictureWidth = picture.width;
    record->pictureHeight = picture.height;
  }
  BitBlt(target, 0, 0, picture.width, picture.height, memory, 0, 0, SRCCOPY);
  RestorePalette(target, targetPalette);
  RestorePalette(memory, memoryPalette);
}

}  // namespace

void PicBeginCache(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return;
  record->cacheArmed = 1;
  record->cacheDc = nullptr;
  record->cacheOldBitmap = nullptr;
  record->pictureSizeKnown = 0;
  record->pictureWidth = 0;
  record->pictureHeight = 0;
}

void PicFlushCache(SettingsContext* ctx, HWND window, const RECT* rect) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || (window == nullptr && rect == nullptr) || record->cacheArmed != 1) return;
  record->cacheArmed = 0;
  RECT to{};
  if (rect != nullptr) {
    to = *rect;
  } else {
    GetClientRect(window, &to);
  }
  if (record->cacheDc != nullptr) {
    HDC dc = CtlGetPaintDC(ctx, window);
    if (dc != nullptr) {
      if (record->pictureSizeKnown == 1) {
        StretchBlt(dc, to.left, to.top, Width(to), Height(to), record->cacheDc, 0, 0, record->pictureWidth,
                   record->pictureHeight, SRCCOPY);
      } else {
        BitBlt(dc, to.left, to.top, Width(to), Height(to), record->cacheDc, 0, 0, SRCCOPY);
      }
      CtlReleasePaintDC(ctx, window, dc);
    }
  }
  record->pictureSizeKnown = 0;
  if (record->cacheDc != nullptr) {
    HGDIOBJ bitmap = SelectObject(record->cacheDc, record->cacheOldBitmap);
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(record->cacheDc);
  }
  record->cacheDc = nullptr;
  record->cacheOldBitmap = nullptr;
}

void PicComposite(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, HDC target, const RECT* rect,
                  int x, int y, PicRef ref, std::uint32_t flags, int givenDc) {
  UiRecord* record = UiRecordOf(ctx);
  if (target == nullptr || rect == nullptr) return;
  const COLORREF bg = record != nullptr ? record->buttonFaceColour : GetSysColor(COLOR_BTNFACE);
  const int grey = GreyPictures(ctx);
  RECT r = *rect;
  UseCache(record, &target, &r);
  if (ref.kind == PicRefKind::Preview) {
    flags |= kPicCentreX | kPicCentreY;
    x = r.right / 2;
    y = r.bottom / 2;
  }
  Picture picture;
  if (!LoadPicture(ctx, record, target, ref, &picture)) return;
  HDC memory = picture.memory->dc;
  const int pw = picture.width, ph = picture.height;
  if (flags & kPicBackground) {
    r.right = pw;
    r.bottom = ph;
    DrawBackground(ctx, record, target, r, x, y, picture, grey);
    return;
  }
  if (record != nullptr && record->pictureSizeKnown == 1) {
    r.right = record->pictureWidth;
    r.bottom = record->pictureHeight;
  }
  if (flags & kPicRight) x -= pw;
  if (flags & kPicCentreX) x -= pw / 2;
  if (flags & kPicBottom) y -= ph;
  if (flags & kPicCentreY) y -= ph / 2;
  // A masked picture over what is there changes only the pixels under it:
  // the work covers that part of the rectangle alone.
  if (picture.indexed && !picture.fromFile && (flags & kPicTransparent) && !(flags & kPicOpaque)) {
    const RECT part{std::max<LONG>(r.left, r.left + x), std::max<LONG>(r.top, r.top + y),
                    std::min<LONG>(r.right, r.left + x + pw), std::min<LONG>(r.bottom, r.top + y + ph)};
    if (part.left >= part.right || part.top >= part.bottom) return;
    x -= part.left - r.left;
    y -= part.top - r.top;
    r = part;
  }
  const int w = Width(r), h = Height(r);
  WorkDc work(memory, w, h);
  if (!work.ok()) return;
  if (picture.fromFile || (flags & kPicOpaque)) {
    BitBlt(work.dc, 0, 0, w, h, target, r.left, r.top, SRCCOPY);
  } else {
    PatBlt(work.dc, 0, 0, w, h, BLACKNESS);
    // Pictures of more than 8 bits get no mask: black stays around them.
    if (picture.indexed) {
      const COLORREF key = KeyColour(picture.dib, memory, ph);
      DrawMask(work.dc, x, y, picture.dib, key);
      BitBlt(memory, 0, 0, pw, ph, work.dc, x, y, SRCAND);
      if (flags & kPicTransparent) {
        PatBlt(work.dc, 0, 0, w, h, DSTINVERT);
        BitBlt(work.dc, 0, 0, w, h, target, r.left, r.top, SRCAND);
      } else if (!ThemedBackground(page, control, work.dc, w, h, bg, givenDc)) {
        // Flat: the button face wherever the key shows, black under the
        // picture's other pixels.
        FillWith(work.dc, w, h, bg);
        DibInfo holes = WithTable(picture.dib);
        for (int i = 0; i < picture.dib.colours; ++i)
          holes.table[i] = Colour(picture.dib.table[i]) == key ? Quad(bg) : RGBQUAD{0, 0, 0, 0};
        DrawDib(work.dc, x, y, picture.dib, holes);
      }
    }
  }
  BitBlt(work.dc, x, y, pw, ph, memory, 0, 0, (flags & kPicOpaque) ? SRCCOPY : SRCPAINT);
  BitBlt(target, r.left, r.top, w, h, work.dc, 0, 0, SRCCOPY);
}

void PicCompositeMasked(SettingsContext* ctx, HDC target, const RECT* rect, int x, int y, std::uint16_t pictureId,
                        std::uint32_t flags) {
  UiRecord* record = UiRecordOf(ctx);
  if (target == nullptr || rect == nullptr) return;
  RECT r = *rect;
  UseCache(record, &target, &r);
  Picture picture;
  if (!LoadPicture(ctx, record, target, PicById(pictureId), &picture) || flags == 0) return;
  HDC memory = picture.memory->dc;
  const int pw = picture.width, ph = picture.height;
  if (record != nullptr) {
    record->pictureSizeKnown = 1;
    record->pictureWidth = pw;
    record->pictureHeight = ph;
  }
  r.right = pw;
  r.bottom = ph;
  const int w = Width(r), h = Height(r);
  WorkDc work(memory, w, h);
  if (!work.ok()) return;
  PatBlt(work.dc, 0, 0, w, h, BLACKNESS);
  PicPaletteBlock block{};
  std::uintptr_t memoryPalette = 0;
  if (picture.indexed) {
    DrawMask(work.dc, x, y, picture.dib, KeyColour(picture.dib, memory, ph));
    if (flags & kPicBackground) {
      const DibInfo info = Recoloured(ctx, picture.dib, &block, memory, GreyPictures(ctx));
      memoryPalette = PicPalette(&block, memory, -1, 0);
      DrawDib(memory, x, y, picture.dib, info);
    }
  }
  BitBlt(memory, 0, 0, pw, ph, work.dc, x, y, SRCAND);
  PatBlt(work.dc, 0, 0, w, h, DSTINVERT);
  BitBlt(work.dc, 0, 0, w, h, target, r.left, r.top, SRCAND);
  const std::uintptr_t targetPalette = PicPalette(&block, target, -1, 0);
  BitBlt(work.dc, x, y, pw, ph, memory, 0, 0, SRCPAINT);
  BitBlt(target, r.left, r.top, w, h, work.dc, 0, 0, SRCCOPY);
  RestorePalette(target, targetPalette);
  RestorePalette(memory, memoryPalette);
}

void PicPlaceBitmap(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, HWND window,
                    const RECT* rect, std::uint16_t pictureId, std::uint32_t flags, int givenDc) {
  RECT r{};
  if (window != nullptr) {
    GetClientRect(window, &r);
  } else if (rect != nullptr) {
    r = *rect;
    flags |= kPicCentreX | kPicCentreY;
  } else {
    return;
  }
  int x = 0, y = 0;
  if (const PlacementRow* row = UiFindPlacement(pictureId)) {
    x = row->x;
    y = row->y;
    flags |= row->flags;
  }
  if (flags & kPicBackground) {
    HBITMAP bitmap = ResLoadBitmapById(ctx, pictureId);
    if (bitmap == nullptr) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    DeleteObject(bitmap);
    r = RECT{0, 0, info.bmWidth, info.bmHeight};
  }
  // The anchor inside the rectangle; the composition takes the picture's own
  // size off again for the same bits.
  if (flags & kPicRight) x += Width(r);
  if (flags & kPicCentreX) x += Width(r) / 2;
  if (flags & kPicCentreY) y += Height(r) / 2;
  if (flags & kPicBottom) y += Height(r);
  HDC dc = CtlGetPaintDC(ctx, window);
  if (dc == nullptr) return;
  UiRecord* record = UiRecordOf(ctx);
  if (record != nullptr && record->colourOverridden) {
    PicCompositeMasked(ctx, dc, &r, x, y, pictureId, flags);
    record->colourOverridden = 0;
  } else {
    PicComposite(ctx, page, control, dc, &r, x, y, PicById(pictureId), flags, givenDc);
  }
  CtlReleasePaintDC(ctx, window, dc);
}
