// Icons and cursors: choosing the image of a group directory, making icon
// objects from image bytes, LoadIconW, and DrawIcon (an image through its
// mask, the standard icons in the classic look).
#include "platform/ui/icons.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/lasterror.h"
#include "platform/modules/resource_table.h"
#include "platform/ui/user.h"

namespace plat::ui {
namespace {

constexpr DWORD kIconVersion = 0x00030000;
constexpr std::size_t kDirHeader = 6, kDirEntry = 14, kInfoHeader = 40;
constexpr WORD kFirstSystemIcon = 32512, kLastSystemIcon = 32517;

struct IconObject {
  IconData data;
  bool shared = false;
  WORD systemId = 0;  // IDI_* of a standard icon, drawn by DrawStandardIcon
};

struct IconState {
  std::mutex mutex;
  std::set<IconObject*> live;
  // Shared icons by the image bytes they came from and their size.
  std::map<std::tuple<const BYTE*, int, int>, IconObject*> shared;
  std::map<WORD, IconObject*> system;
};
IconState& State() {
  static IconState* state = new IconState;  // outlives every caller
  return *state;
}

// The size of a DIB or PNG image; false for anything else.
bool ImageSize(const BYTE* bits, DWORD size, bool& png, int& width, int& height) {
  static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 24 && std::equal(kPng, kPng + 8, bits)) {
    // The IHDR chunk's width and height, big-endian.
    auto be = [&](std::size_t at) {
      return static_cast<int>((DWORD{bits[at]} << 24) | (DWORD{bits[at + 1]} << 16) | (DWORD{bits[at + 2]} << 8) |
                              bits[at + 3]);
    };
    png = true;
    width = be(16);
    height = be(20);
    return width > 0 && height > 0;
  }
  if (size < kInfoHeader || plat::Read32(bits) < kInfoHeader) return false;
  png = false;
  auto w = static_cast<int>(plat::Read32(bits + 4)), h = static_cast<int>(plat::Read32(bits + 8));
  WORD bitCount = plat::Read16(bits + 14);
  bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
                    bitCount == 32;
  // The height counts the colour rows and the mask rows.
  if (w <= 0 || w > 1024 || h <= 0 || h > 2048 || h % 2 || !knownDepth) return false;
  width = w;
  height = h / 2;
  return true;
}

HICON Register(IconObject* icon) {
  State().live.insert(icon);
  return reinterpret_cast<HICON>(icon);
}

HICON Create(const BYTE* bits, DWORD size, bool icon, int cx, int cy, UINT flags) {
  if (!bits) return FailWith(ERROR_INVALID_PARAMETER, HICON{});
  POINT hot{};
  if (!icon) {
    if (size < 4) return FailWith(ERROR_INVALID_DATA, HICON{});
    hot = POINT{plat::Read16(bits), plat::Read16(bits + 2)};
    bits += 4;
    size -= 4;
  }
  auto* obj = new IconObject;
  obj->data.icon = icon;
  obj->data.hotSpot = hot;
  if (!ImageSize(bits, size, obj->data.png, obj->data.width, obj->data.height)) {
    delete obj;
    return FailWith(ERROR_INVALID_DATA, HICON{});
  }
  // The shown size: the asked one, else the image's own (the headless
  // system does not stretch: the image stays as it is).
  if (cx > 0) obj->data.width = cx;
  if (cy > 0) obj->data.height = cy;
  obj->data.image.assign(bits, bits + size);
  obj->shared = (flags & LR_SHARED) != 0;
  std::lock_guard<std::mutex> lock(State().mutex);
  return Register(obj);
}

// The standard icons in the classic look, 32 x 32: a red disc with a white
// cross (IDI_HAND), a blue disc with a white question mark (IDI_QUESTION), a
// yellow triangle with a black exclamation mark (IDI_EXCLAMATION), a blue
// disc with a white "i" (IDI_ASTERISK), and a framed window otherwise.
void DrawStandardIcon(HDC dc, int x, int y, WORD id) {
  struct Look {
    WORD id;
    COLORREF fill, ink;
    const char16_t* sign;
  };
  static constexpr Look kLooks[] = {{32513, RGB(220, 0, 0), RGB(255, 255, 255), u"X"},
                                    {32514, RGB(0, 0, 224), RGB(255, 255, 255), u"?"},
                                    {32515, RGB(255, 220, 0), RGB(0, 0, 0), u"!"},
                                    {32516, RGB(0, 0, 224), RGB(255, 255, 255), u"i"}};
  const Look* look = nullptr;
  for (const Look& l : kLooks)
    if (l.id == id) look = &l;
  if (look == nullptr) {
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, x + 2, y + 4, x + 30, y + 28);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    return;
  }
  // The disc or triangle, pixel by pixel, with a black rim.
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      double inside = 0;  // > 0 inside the shape, the rim where it is under 1.5
      if (id == 32515) {
        // Apex (16, 2), base from (2, 29) to (30, 29).
        const double half = (row - 2) * 14.0 / 27.0;
        inside = std::min({static_cast<double>(row) - 2, 29.0 - row, half - std::abs(col + 0.5 - 16.0)});
      } else {
        const double dx = col + 0.5 - 16, dy = row + 0.5 - 16;
        inside = 14 - std::sqrt(dx * dx + dy * dy);
      }
      if (inside > 0) SetPixel(dc, x + col, y + row, inside < 1.5 ? RGB(0, 0, 0) : look->fill);
    }
  }
  LOGFONTW lf{};
  lf.lfHeight = -18;
  lf.lfWeight = 700;
  const std::u16string face = u"Arial";
  face.copy(lf.lfFaceName, face.size());
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, look->ink);
  RECT r{x, y + (id == 32515 ? 6 : 2), x + 32, y + 30};
  DrawTextW(dc, look->sign, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// An icon's DIB drawn through its mask: the pixels whose AND bit is clear
// (or, in a 32-bit image with alpha, whose alpha is at least half) are set,
// the others leave what is under them. False for an image it cannot read.
bool DrawDibIcon(HDC dc, int x, int y, const std::vector<BYTE>& image) {
  if (image.size() < kInfoHeader) return false;
  const BYTE* b = image.data();
  const auto width = static_cast<int>(plat::Read32(b + 4));
  const int height = static_cast<int>(plat::Read32(b + 8)) / 2;
  const int bits = plat::Read16(b + 14);
  if (width <= 0 || height <= 0 || plat::Read32(b + 16) != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return false;
  const std::size_t colours = bits <= 8 ? (plat::Read32(b + 32) ? plat::Read32(b + 32) : (1u << bits)) : 0;
  const std::size_t palette = plat::Read32(b), stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  const std::size_t pixels = palette + colours * 4, mask = pixels + stride * static_cast<std::size_t>(height);
  if (mask + maskStride * static_cast<std::size_t>(height) > image.size()) return false;
  bool alpha = false;
  if (bits == 32)
    for (std::size_t i = pixels + 3; i < mask; i += 4) alpha = alpha || b[i] != 0;
  for (int row = 0; row < height; ++row) {
    const BYTE* line = b + pixels + stride * static_cast<std::size_t>(height - 1 - row);
    const BYTE* maskLine = b + mask + maskStride * static_cast<std::size_t>(height - 1 - row);
    for (int col = 0; col < width; ++col) {
      BYTE blue = 0, green = 0, red = 0, a = 255;
      if (bits <= 8) {
        const int perByte = 8 / bits;
        const unsigned index = (line[col / perByte] >> ((perByte - 1 - col % perByte) * bits)) & ((1u << bits) - 1);
        if (index >= colours) continue;
        const BYTE* entry = b + palette + index * 4;
        blue = entry[0], green = entry[1], red = entry[2];
      } else {
        const BYTE* px = line + static_cast<std::size_t>(col) * (bits / 8);
        blue = px[0], green = px[1], red = px[2];
        if (bits == 32) a = px[3];
      }
      const bool masked = (maskLine[col / 8] >> (7 - col % 8)) & 1;
      if (alpha ? a < 128 : masked) continue;
      SetPixel(dc, x + col, y + row, RGB(red, green, blue));
    }
  }
  return true;
}

}  // namespace

bool IconDataOf(HICON icon, IconData& out) {
  auto* obj = reinterpret_cast<IconObject*>(icon);
  std::lock_guard<std::mutex> lock(State().mutex);
  if (!State().live.count(obj)) return false;
  out = obj->data;
  return true;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" int LookupIconIdFromDirectoryEx(PBYTE dir, BOOL icon, int cx, int cy, UINT flags) {
  (void)flags;
  // The directory's size is not given: its header says how many entries
  // follow, and resources always hold them whole.
  if (!dir || plat::Read16(dir) != 0 || plat::Read16(dir + 2) != (icon ? 1 : 2)) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  if (cx <= 0) cx = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
  if (cy <= 0) cy = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
  WORD count = plat::Read16(dir + 4);
  int best = 0;
  long bestDistance = 0;
  int bestBits = -1;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = dir + kDirHeader + std::size_t{i} * kDirEntry;
    int w, h;
    if (icon) {
      w = e[0] ? e[0] : 256;
      h = e[1] ? e[1] : 256;
    } else {
      w = plat::Read16(e);
      h = plat::Read16(e + 2) / 2;
    }
    int bits = plat::Read16(e + 6);
    long distance = std::labs(long{w} - cx) + std::labs(long{h} - cy);
    // The closest size; among equal sizes the deepest colour.
    if (best == 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
      best = plat::Read16(e + 12);
      bestDistance = distance;
      bestBits = bits;
    }
  }
  if (!best) SetLastError(ERROR_INVALID_DATA);
  return best;
}

extern "C" HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy,
                                          UINT flags) {
  if (version != kIconVersion) return plat::FailWith(ERROR_INVALID_PARAMETER, HICON{});
  return Create(bits, size, icon != FALSE, cx, cy, flags);
}

extern "C" BOOL DestroyIcon(HICON icon) {
  auto* obj = reinterpret_cast<IconObject*>(icon);
  std::lock_guard<std::mutex> lock(State().mutex);
  if (!State().live.count(obj)) return plat::Fail(ERROR_INVALID_HANDLE);
  if (obj->shared) return TRUE;
  State().live.erase(obj);
  delete obj;
  return TRUE;
}

extern "C" HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!instance) {
    // The standard icons: 32 x 32, no image of their own.
    auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (reinterpret_cast<ULONG_PTR>(name) > 0xFFFF || id < kFirstSystemIcon || id > kLastSystemIcon)
      return plat::FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND, HICON{});
    std::lock_guard<std::mutex> lock(State().mutex);
    IconObject*& obj = State().system[id];
    if (!obj) {
      obj = new IconObject;
      obj->data.width = obj->data.height = 32;
      obj->shared = true;
      obj->systemId = id;
      Register(obj);
    }
    return reinterpret_cast<HICON>(obj);
  }
  HRSRC group = FindResourceW(instance, name, RT_GROUP_ICON);
  if (!group) return nullptr;
  auto* dir = static_cast<BYTE*>(LockResource(LoadResource(instance, group)));
  DWORD dirSize = SizeofResource(instance, group);
  if (!dir || dirSize < kDirHeader || dirSize < kDirHeader + kDirEntry * std::size_t{plat::Read16(dir + 4)})
    return plat::FailWith(ERROR_INVALID_DATA, HICON{});
  int id = LookupIconIdFromDirectoryEx(dir, TRUE, 0, 0, LR_DEFAULTCOLOR);
  if (!id) return nullptr;
  HRSRC image = FindResourceW(instance, MAKEINTRESOURCE(id), RT_ICON);
  if (!image) return nullptr;
  auto* bits = static_cast<BYTE*>(LockResource(LoadResource(instance, image)));
  DWORD size = SizeofResource(instance, image);
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto found = State().shared.find({bits, 0, 0});
    if (found != State().shared.end() && State().live.count(found->second))
      return reinterpret_cast<HICON>(found->second);
  }
  HICON made = Create(bits, size, true, 0, 0, LR_SHARED);
  if (made) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().shared[{bits, 0, 0}] = reinterpret_cast<IconObject*>(made);
  }
  return made;
}

extern "C" BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  if (!icon) return FALSE;
  if (const plat::GdiBitmap* b = plat::FindGdiBitmap(reinterpret_cast<HBITMAP>(icon))) {
    // An icon given as a bitmap is drawn as it stands.
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(icon));
    BOOL ok = BitBlt(dc, x, y, b->width, b->height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
  }
  IconData data;
  WORD systemId = 0;
  {
    auto* obj = reinterpret_cast<IconObject*>(icon);
    std::lock_guard<std::mutex> lock(State().mutex);
    if (!State().live.count(obj)) return plat::Fail(ERROR_INVALID_HANDLE);
    data = obj->data;
    systemId = obj->systemId;
  }
  if (systemId != 0) {
    DrawStandardIcon(dc, x, y, systemId);
    return TRUE;
  }
  // A PNG image is kept, not drawn.
  return data.png || DrawDibIcon(dc, x, y, data.image);
}
