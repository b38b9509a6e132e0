// Icons and cursors: choosing the image of a group directory, making icon
// objects from image bytes, and LoadIconW.
#include "platform/ui/icons.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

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
