// String tables: finding a string in a Windows string-table block and handing
// it out as 8-bit text in the selected language's code page.
#include <cstring>
#include <string>

#include "platform/text/text.h"
#include "status/sts_text.h"

namespace {

// The DLL's own string tables, compiled into its resources.
const BYTE* ModuleStringBlock(LANGID language, WORD block, DWORD* size) {
  HMODULE module = StsModuleHandle();
  HRSRC found = FindResourceExA(module, RT_STRING, MAKEINTRESOURCEA(block), language);
  if (!found) return nullptr;
  // Resource memory belongs to the module: the pointer stays valid while the module is loaded and
  // is not freed.
  HGLOBAL loaded = LoadResource(module, found);
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return nullptr;
  *size = SizeofResource(module, found);
  return data;
}

// A plain process-wide pointer without a lock, so replace it only while no other thread loads
// strings.
StsStringBlockFinder g_finder = ModuleStringBlock;

}  // namespace

void StsSetStringBlockFinder(StsStringBlockFinder finder) { g_finder = finder ? finder : ModuleStringBlock; }

bool StsFindStringW(LANGID language, UINT id, std::u16string* text) {
  if (id > 0xFFFF) return false;
  DWORD size = 0;
  // Id 3500 lies in block 219 (3500 / 16 + 1) as string 12 (3500 mod 16).
  const BYTE* block = g_finder(language, static_cast<WORD>(id / 16 + 1), &size);
  if (!block) return false;
  // Skip (id mod 16) length-prefixed strings; every length is checked
  // against the block's size.
  std::size_t pos = 0;
  for (UINT i = 0;; ++i) {
    if (pos + 2 > size) return false;
    // The length counts UTF-16 units, not bytes, and is put together bytewise because the block
    // may be unaligned.
    WORD units = static_cast<WORD>(block[pos] | (block[pos + 1] << 8));
    pos += 2;
    if (pos + std::size_t{units} * 2 > size) return false;
    if (i == id % 16) {
      // Blocks need not align their UTF-16 units; copy them bytewise.
      text->assign(units, u'\0');
      std::memcpy(text->data(), block + pos, std::size_t{units} * 2);
      return true;
    }
    pos += std::size_t{units} * 2;
  }
}

std::size_t StsCopyText(UINT codePage, char* destination, std::size_t capacity, const char* text,
                        std::size_t length) {
  if (capacity == 0) return 0;
  // The text ends at its first NUL even when length is larger; one byte of the capacity is kept
  // for the terminator.
  std::size_t n = plat::AnsiCutPoint(std::string_view(text, strnlen(text, length)), capacity - 1, codePage);
  std::memcpy(destination, text, n);
  destination[n] = '\0';
  return n;
}

DWORD StsLoadString(UINT id, char* destination, DWORD capacity) {
  if (capacity == 0) return kStsNotFound;
  destination[0] = '\0';
  LANGID language = StsLanguage();
  UINT codePage = StsLanguageCodePage(language);
  // This must be caught before the conversion, where code page 0 would mean the system's ANSI code
  // page.
  if (codePage == 0) return kStsBadLocale;
  std::u16string copy;
  if (!StsFindStringW(language, id, &copy)) return kStsNotFound;
  // WideCharToMultiByte fails on a length of 0, which would turn an empty string into
  // kStsNotFound.
  if (copy.empty()) return kStsOk;
  int units = static_cast<int>(copy.size());
  // The first call only measures. The explicit unit count means no NUL is included in the result.
  int bytes = WideCharToMultiByte(codePage, 0, copy.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return kStsNotFound;
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, copy.data(), units, narrow.data(), bytes, nullptr, nullptr);
  StsCopyText(codePage, destination, capacity, narrow.data(), narrow.size());
  return kStsOk;
}

DWORD StsReturnText(const char* text, char* buffer, DWORD* size) {
  DWORD needed = static_cast<DWORD>(std::strlen(text) + 1);
  // The caller's size has to be compared before it is overwritten: "Ready" needs 6, so a size of 5
  // becomes 6 and nothing is copied.
  bool fits = buffer && *size >= needed;
  *size = needed;
  if (!fits) return kStsBufferTooSmall;
  std::memcpy(buffer, text, needed);
  return kStsOk;
}
