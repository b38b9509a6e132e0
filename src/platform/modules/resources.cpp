// Finding and loading module resources; string tables; bitmaps; the thread
// UI language.
#include "platform/modules/resources.h"

#include <cstring>

#include "platform/text/facts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/lasterror.h"
#include "platform/modules/resource_table.h"
#include "platform/text/text.h"

namespace {

thread_local LANGID t_uiLanguage = 0;  // 0: the user's language

// The handle is the address of the entry's record in this module's blob, so later calls must pass
// the same module. The blob's Find has set the error on failure.
HRSRC Find(HMODULE module, const plat::ResKey& type, const plat::ResKey& name, LANGID language) {
  plat::ResEntry e;
  if (!plat::ModuleBlob(module).Find(type, name, language, e)) return nullptr;
  return reinterpret_cast<HRSRC>(const_cast<BYTE*>(e.self));
}

HRSRC FindW(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language) {
  plat::ResKey t, n;
  // Besides null and empty keys, this refuses "#0", "#12x" and numbers above 65535.
  if (!plat::ResKeyFromW(type, t) || !plat::ResKeyFromW(name, n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Find(module, t, n, language);
}

HRSRC FindA(HMODULE module, LPCSTR type, LPCSTR name, LANGID language) {
  plat::ResKey t, n;
  if (!plat::ResKeyFromA(type, t) || !plat::ResKeyFromA(name, n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Find(module, t, n, language);
}

// String `id` of the module's string tables in the thread's UI language:
// block id / 16 + 1 holds 16 strings, each a 16-bit length and its UTF-16
// units. False when the block or the string is missing (empty).
bool FindString(HINSTANCE module, UINT id, const BYTE** text, std::size_t* length) {
  plat::ResKey type, block;
  type.id = RT_STRING.id;
  // String 37 is in block 3, at position 5 (37 & 15).
  block.id = static_cast<WORD>((id >> 4) + 1);
  plat::ResEntry e;
  // Without the range test the cast would wrap, and id 0x100005 would find string 5.
  if (id > 0xFFFF || !plat::ModuleBlob(module).Find(type, block, GetThreadUILanguage(), e)) return false;
  std::size_t at = 0;
  for (UINT k = 0;; ++k) {
    // The check below keeps at from passing e.size, so this subtraction cannot wrap.
    if (e.size - at < 2) return false;
    std::size_t len = plat::Read16(e.data + at);
    if ((e.size - at - 2) / 2 < len) return false;
    if (k == (id & 15)) {
      // A block has a length for each of its slots, so an unused id shows up as length 0 and is
      // reported as missing.
      if (len == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
      }
      *text = e.data + at + 2;
      *length = len;
      return true;
    }
    // Strings vary in length, so a slot is reached only by stepping over those before it.
    at += 2 + 2 * len;
  }
}

std::u16string StringText(const BYTE* text, std::size_t length) {
  std::u16string s(length, u'\0');
  // Read unit by unit, since the blob is little-endian whatever the host's byte order.
  for (std::size_t i = 0; i < length; ++i) s[i] = plat::Read16(text + 2 * i);
  return s;
}

}  // namespace

// Name comes before type here but after it in the Ex forms and in FindW, so the arguments are
// swapped on the way.
extern "C" HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return FindW(module, type, name, GetThreadUILanguage());
}
extern "C" HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  return FindA(module, type, name, GetThreadUILanguage());
}
// Language 0 is passed on as a neutral request and is not replaced by the thread's language here.
extern "C" HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  return FindW(module, type, name, language);
}
extern "C" HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  return FindA(module, type, name, language);
}

extern "C" HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  plat::ResEntry e;
  // The handle is checked against this module's own table, so one from another module gives an
  // error instead of a wrong read.
  if (!plat::ModuleBlob(module).FromHandle(resource, e)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // Points into the blob itself: nothing is allocated, and the caller must not write through it.
  return const_cast<BYTE*>(e.data);
}

// LoadResource already returned the address, so there is nothing to lock.
extern "C" LPVOID LockResource(HGLOBAL data) { return data; }

extern "C" DWORD SizeofResource(HMODULE module, HRSRC resource) {
  plat::ResEntry e;
  if (!plat::ModuleBlob(module).FromHandle(resource, e)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    // An empty resource also has size 0.
    return 0;
  }
  return e.size;
}

extern "C" BOOL FreeResource(HGLOBAL) { return FALSE; }

extern "C" int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) {
  if (!buffer || capacity < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BYTE* text = nullptr;
  std::size_t length = 0;
  bool found = FindString(instance, id, &text, &length);
  if (capacity == 0) {
    // The caller's buffer is really a pointer variable.
    const WCHAR* p = found ? reinterpret_cast<const WCHAR*>(text) : nullptr;
    // Writes a whole pointer, whatever the type of buffer suggests, and a null one when the string
    // is missing. It is copied bytewise because buffer need not be aligned for a pointer.
    std::memcpy(buffer, &p, sizeof p);
    return found ? static_cast<int>(length) : 0;
  }
  // Ends the text first, so a missing string leaves an empty one behind.
  buffer[0] = 0;
  if (!found) return 0;
  return static_cast<int>(plat::WCopy(buffer, static_cast<std::size_t>(capacity), StringText(text, length)));
}

extern "C" int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int capacity) {
  // Capacity 0 is refused, unlike in LoadStringW: the blob holds only UTF-16, so there is no 8-bit
  // text to point at.
  if (!buffer || capacity <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = 0;
  const BYTE* text = nullptr;
  std::size_t length = 0;
  if (!FindString(instance, id, &text, &length)) return 0;
  // One byte is kept for the terminator, and the count returned is in bytes.
  std::string s = plat::NarrowCut(StringText(text, length), static_cast<std::size_t>(capacity) - 1);
  std::memcpy(buffer, s.data(), s.size());
  buffer[s.size()] = 0;
  return static_cast<int>(s.size());
}

extern "C" LANGID SetThreadUILanguage(LANGID language) {
  t_uiLanguage = language;
  // Returns the language now in effect, not the previous one; after setting 0 that is the user's.
  return GetThreadUILanguage();
}

extern "C" LANGID GetThreadUILanguage() {
  // The fallback is looked up on each call and never stored in t_uiLanguage.
  return t_uiLanguage ? t_uiLanguage : LANGIDFROMLCID(plat::Facts().userLcid);
}

namespace {
HBITMAP LoadBitmapFrom(HINSTANCE instance, HRSRC found) {
  // The failed lookup has already set the error, so it is left as it is.
  if (!found) return nullptr;
  plat::ResEntry e;
  // Decodes the entry again from its handle, which carries neither data address nor size.
  if (!plat::ModuleBlob(instance).FromHandle(found, e)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return plat::CreateBitmapFromPackedDib(e.data, e.size);
}
}  // namespace

extern "C" HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return LoadBitmapFrom(instance, FindResourceW(instance, name, RT_BITMAP));
}
extern "C" HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  return LoadBitmapFrom(instance, FindResourceA(instance, name, RT_BITMAP));
}
