// Cursor objects: the shared system cursors, cursors loaded from a module's
// resources (shared per module file and resource name), and the display
// count.
#include "platform/ui/cursors.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/lasterror.h"
#include "platform/modules/modules.h"
#include "platform/modules/resource_table.h"
#include "platform/ui/cursor_resource.h"

namespace plat::ui {
namespace {

// Hands out cursor handles and keeps what each one stands for in a single table under one mutex.
// LoadCursorW sends a null instance to SystemCursor and otherwise finds or reads the module's
// resource; both routes make their handles through NewCursor. CursorFactsOf looks a handle up
// again, while ShowCursor and GetCursorInfo share the table's display count. Nothing here removes
// an entry, so a handle stays known once it is made.
constexpr int kSystemCursorSide = 32;
constexpr WORD kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                   32644, 32645, 32646, 32648, 32649, 32650, 32651};

// A loaded resource cursor is found again by its module's file, the
// resource's id or name and its language-independent key.
using CursorKey = std::tuple<std::u16string, WORD, std::u16string>;

// The facts live in cursors alone; system and loaded only lead from an id or a resource key to a
// handle in it.
struct CursorTable {
  std::mutex mutex;
  std::map<HCURSOR, CursorFacts> cursors;
  std::map<WORD, HCURSOR> system;
  std::map<CursorKey, HCURSOR> loaded;
  ULONG_PTR next = 0x00C00000;  // handle values, stepped by 4 and never reused
  int showCount = 0;
};
CursorTable& Table() {
  static CursorTable table;
  return table;
}

// Callers hold the lock.
HCURSOR NewCursor(const CursorFacts& facts) {
  // Stepping before use makes the first handle 0x00C00004.
  Table().next += 4;
  auto h = reinterpret_cast<HCURSOR>(Table().next);
  Table().cursors[h] = facts;
  return h;
}

HCURSOR SystemCursor(WORD id) {
  // Unknown ids are turned away before the map's operator[] below, which would otherwise leave a
  // null entry for each.
  if (std::find(std::begin(kSystemCursors), std::end(kSystemCursors), id) == std::end(kSystemCursors))
    return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HCURSOR{});
  std::lock_guard<std::mutex> lock(Table().mutex);
  HCURSOR& h = Table().system[id];
  if (!h) h = NewCursor(CursorFacts{id, nullptr, kSystemCursorSide, kSystemCursorSide, {}, 32});
  return h;
}

// The bytes of a module's resource, or null (the last error set).
const BYTE* ResourceBytes(HINSTANCE instance, LPCWSTR name, LPCWSTR type, std::size_t* size) {
  HRSRC res = FindResourceW(instance, name, type);
  if (!res) return nullptr;
  *size = SizeofResource(instance, res);
  return static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
}

}  // namespace

bool CursorFactsOf(HCURSOR cursor, CursorFacts& out) {
  std::lock_guard<std::mutex> lock(Table().mutex);
  auto it = Table().cursors.find(cursor);
  if (it == Table().cursors.end()) return false;
  out = it->second;
  return true;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  plat::ResKey key;
  if (!plat::ResKeyFromW(name, key)) return plat::FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HCURSOR{});
  if (!instance) return key.name.empty() ? SystemCursor(key.id) : plat::FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HCURSOR{});
  WCHAR file[MAX_PATH] = {};
  GetModuleFileNameW(instance, file, MAX_PATH);
  CursorKey cacheKey{file, key.id, key.name};
  {
    // This lock ends with the block, so the resource is found and parsed without holding up other
    // threads.
    std::lock_guard<std::mutex> lock(Table().mutex);
    auto it = Table().loaded.find(cacheKey);
    if (it != Table().loaded.end()) return it->second;
  }
  std::size_t size = 0;
  const BYTE* group = ResourceBytes(instance, name, RT_GROUP_CURSOR, &size);
  if (!group) return nullptr;
  std::vector<CursorDirEntry> entries;
  if (!ReadCursorGroup(group, size, entries)) return plat::FailWith(ERROR_INVALID_DATA, HCURSOR{});
  // size is reused here: from now on it is the image's length, no longer the directory's.
  const BYTE* image = ResourceBytes(instance, MAKEINTRESOURCE(BestCursorEntry(entries).id), RT_CURSOR, &size);
  if (!image) return nullptr;
  CursorImage img;
  if (!ReadCursorImage(image, size, img)) return plat::FailWith(ERROR_INVALID_DATA, HCURSOR{});
  std::lock_guard<std::mutex> lock(Table().mutex);
  // Another thread may have loaded the same cursor since the first lookup. Its handle is then
  // found here and returned, which keeps one handle per resource.
  HCURSOR& h = Table().loaded[cacheKey];
  if (!h) h = NewCursor(CursorFacts{0, instance, img.width, img.height, img.hotspot, img.bitCount});
  return h;
}

extern "C" int ShowCursor(BOOL show) {
  std::lock_guard<std::mutex> lock(Table().mutex);
  return show ? ++Table().showCount : --Table().showCount;
}

extern "C" BOOL GetCursorInfo(CURSORINFO* info) {
  // The caller must set cbSize before the call; a null pointer or another size is refused with
  // nothing written.
  if (!info || info->cbSize != sizeof(CURSORINFO)) return plat::Fail(ERROR_INVALID_PARAMETER);
  {
    // The mutex is not recursive, so the block holds it just for the count and ends before the
    // other cursor calls.
    std::lock_guard<std::mutex> lock(Table().mutex);
    info->flags = Table().showCount >= 0 ? CURSOR_SHOWING : 0;
  }
  info->hCursor = GetCursor();
  return GetCursorPos(&info->ptScreenPos);
}
