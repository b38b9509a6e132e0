// Version resources: GetFileVersionInfo* copies a module's VS_VERSIONINFO
// block into the caller's buffer, VerQueryValue* walks it.
//
// Every block node is: wLength, wValueLength, wType (1 = text), a
// NUL-terminated UTF-16 key, padding to 4 bytes, the value (wValueLength
// bytes, or characters for text), padding to 4, then the children. Walking is
// bounded by the root's wLength, which GetFileVersionInfo* never lets exceed
// what it copied.
//
// VerQueryValueA hands out 8-bit texts from the same buffer: when the caller
// gave the full size, the copy is followed (at the root's length rounded up
// to 4) by an area as long as the block, and the 8-bit form of a text whose
// value sits at offset o of the block goes to offset o of that area; an 8-bit
// text is never longer than its UTF-16 form there. The root's wType then
// carries kAnsiAreaMark.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/modules/modules.h"
#include "platform/modules/resource_table.h"
#include "platform/modules/resources.h"
#include "platform/text/text.h"

namespace {

constexpr WORD kAnsiAreaMark = 0x4B41;
constexpr std::size_t kNodeHeader = 6;

std::size_t Align4(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

// A node of a version block, bounded by its parent.
struct Node {
  std::size_t at = 0;          // offset of the node in the block
  std::size_t end = 0;         // offset past the node
  std::u16string key;
  std::size_t valueAt = 0;
  std::size_t valueBytes = 0;
  WORD valueLength = 0;
  WORD type = 0;
  std::size_t childrenAt = 0;
};

// Reads the node at `at` that must end by `limit`.
bool ReadNode(const BYTE* block, std::size_t at, std::size_t limit, Node& n) {
  if (at > limit || limit - at < kNodeHeader) return false;
  std::size_t length = plat::Read16(block + at);
  if (length < kNodeHeader || length > limit - at) return false;
  n.at = at;
  n.end = at + length;
  n.valueLength = plat::Read16(block + at + 2);
  n.type = plat::Read16(block + at + 4);
  n.key.clear();
  std::size_t p = at + kNodeHeader;
  for (;; p += 2) {
    if (n.end - p < 2) return false;
    WCHAR c = plat::Read16(block + p);
    if (!c) break;
    n.key += c;
  }
  n.valueAt = Align4(p + 2);
  n.valueBytes = n.type == 1 ? std::size_t{n.valueLength} * 2 : n.valueLength;
  if (n.valueAt > n.end) n.valueAt = n.end;
  if (n.valueBytes > n.end - n.valueAt) return false;
  n.childrenAt = Align4(n.valueAt + n.valueBytes);
  return true;
}

// Finds the node a sub-block path names ("\" alone is the root).
bool FindNode(const BYTE* block, std::u16string_view path, Node& n) {
  if (!ReadNode(block, 0, plat::Read16(block), n)) return false;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == u'\\') {
      ++i;
      continue;
    }
    std::size_t j = path.find(u'\\', i);
    std::u16string_view part = path.substr(i, j == std::u16string_view::npos ? path.size() - i : j - i);
    i = j == std::u16string_view::npos ? path.size() : j;
    Node child;
    bool found = false;
    for (std::size_t at = n.childrenAt; at < n.end && ReadNode(block, at, n.end, child); at = Align4(child.end)) {
      if (plat::WEqualI(child.key, part)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
    n = child;
  }
  return true;
}

// Finds the version resource of a file and hands it to fn.
template <typename Fn>
bool WithVersionResource(LPCWSTR fileName, Fn fn) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A module already loaded from that path (its file name may be one the
  // machine folder does not hold, as for modules beside the program).
  HMODULE module = nullptr;
  bool ours = false;
  std::u16string name(fileName);
  if (name.find_first_of(u"\\/") != std::u16string::npos) {
    HMODULE loaded = GetModuleHandleW(fileName);
    WCHAR path[MAX_PATH * 4];
    DWORD n = loaded ? GetModuleFileNameW(loaded, path, MAX_PATH * 4) : 0;
    if (n && plat::WEqualI(std::u16string_view(path, n), name)) module = loaded;
  }
  if (!module) {
    module = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
      if (GetLastError() == ERROR_MOD_NOT_FOUND) SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    ours = true;
  }
  plat::ResKey type, id;
  type.id = RT_VERSION.id;
  id.id = 1;
  plat::ResEntry e;
  bool ok = plat::ModuleBlob(module).Find(type, id, 0, e);
  if (ok && (e.size < kNodeHeader || plat::Read16(e.data) < kNodeHeader || plat::Read16(e.data) > e.size)) {
    SetLastError(ERROR_INVALID_DATA);
    ok = false;
  }
  if (ok) fn(e.data, plat::Read16(e.data));
  if (ours) {
    DWORD err = GetLastError();
    FreeLibrary(module);
    SetLastError(err);
  }
  return ok;
}

DWORD InfoSize(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  DWORD size = 0;
  if (!WithVersionResource(fileName, [&](const BYTE*, std::size_t length) {
        size = static_cast<DWORD>(Align4(length) + length);
      }))
    return 0;
  return size;
}

BOOL Info(LPCWSTR fileName, DWORD size, LPVOID data) {
  if (!data || size < kNodeHeader) {
    SetLastError(data ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BYTE* out = static_cast<BYTE*>(data);
  return WithVersionResource(fileName, [&](const BYTE* block, std::size_t length) {
    // A short buffer gets the start of the block, its length cut to match.
    std::size_t n = std::min<std::size_t>(length, size);
    std::memcpy(out, block, n);
    WORD root = static_cast<WORD>(n);
    std::memcpy(out, &root, 2);
    if (n == length && size >= Align4(length) + length) {
      std::memcpy(out + 4, &kAnsiAreaMark, 2);
    } else if (plat::Read16(out + 4) == kAnsiAreaMark) {
      WORD zero = 0;
      std::memcpy(out + 4, &zero, 2);
    }
  }) ? TRUE : FALSE;
}

BOOL Query(LPCVOID block, std::u16string_view subBlock, LPVOID* value, PUINT length, bool ansi) {
  if (!block || !value || !length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *value = nullptr;
  *length = 0;
  const BYTE* b = static_cast<const BYTE*>(block);
  Node n;
  if (!FindNode(b, subBlock, n)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  if (!ansi || n.type != 1 || n.valueLength == 0) {
    *value = const_cast<BYTE*>(b + n.valueAt);
    *length = n.valueLength;
    return TRUE;
  }
  // An 8-bit text: into the area after the block, at the value's offset.
  std::size_t rootLength = plat::Read16(b);
  if (plat::Read16(b + 4) != kAnsiAreaMark) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::u16string text;
  for (std::size_t i = 0; i < n.valueLength; ++i) {
    WCHAR c = plat::Read16(b + n.valueAt + 2 * i);
    if (!c) break;
    text += c;
  }
  std::string s = plat::NarrowCut(text, rootLength - n.valueAt - 1);
  char* out = reinterpret_cast<char*>(const_cast<BYTE*>(b)) + Align4(rootLength) + n.valueAt;
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  *value = out;
  *length = static_cast<UINT>(s.size() + 1);
  return TRUE;
}

}  // namespace

extern "C" DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) { return InfoSize(fileName, handle); }
extern "C" DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  if (!fileName) return InfoSize(nullptr, handle);
  std::u16string w = plat::Widen(fileName);
  return InfoSize(w.c_str(), handle);
}
extern "C" BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD size, LPVOID data) {
  return Info(fileName, size, data);
}
extern "C" BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD size, LPVOID data) {
  if (!fileName) return Info(nullptr, size, data);
  std::u16string w = plat::Widen(fileName);
  return Info(w.c_str(), size, data);
}

extern "C" BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT length) {
  if (!subBlock) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Query(block, subBlock, value, length, false);
}
extern "C" BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length) {
  if (!subBlock) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string w = plat::Widen(subBlock);
  return Query(block, w, value, length, true);
}
