// Bounds-checked reading of a module's resource blob (layout in
// resource_blob.h), shared by the resource, string, bitmap and version calls.
// A blob that is damaged anywhere only loses the entries that are damaged.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace plat {

// A resource type or name as asked for: an integer id, or a name compared
// without regard to case.
struct ResKey {
  WORD id = 0;
  std::u16string name;  // empty for an id
};

// MAKEINTRESOURCE ids, "#123" and names. False for a null or empty key.
bool ResKeyFromW(LPCWSTR p, ResKey& out);
bool ResKeyFromA(LPCSTR p, ResKey& out);

// One decoded entry: its address in the blob (the HRSRC), language and data.
struct ResEntry {
  const BYTE* self = nullptr;
  WORD language = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
};

class ResourceIndex;

class ResourceBlob {
 public:
  ResourceBlob(const void* data, std::size_t size);
  // The same blob found through an index built from it: the same results,
  // without a walk over every entry for integer types and names.
  ResourceBlob(const void* data, std::size_t size, const ResourceIndex* index);
  bool valid() const { return count_ != 0 || entries_ != nullptr; }

  // Finds a resource by type and name in the best language for `language`:
  // the language itself, then its primary language, then neutral, then
  // English, then any. A neutral request tries neutral, then the thread's UI
  // language. Sets the Windows error when nothing is found.
  bool Find(const ResKey& type, const ResKey& name, LANGID language, ResEntry& out) const;

  // The entry an HRSRC points at, when it is one of this blob's entries.
  bool FromHandle(const void* hrsrc, ResEntry& out) const;

 private:
  friend class ResourceIndex;
  bool Decode(std::size_t index, ResEntry& out) const;
  bool Matches(DWORD field, const ResKey& key) const;
  // Ranks one entry that matches type and name; true once the best is found.
  bool Consider(std::size_t index, const ResKey& name, LANGID language, WORD ui, int& best, ResEntry& out) const;

  const BYTE* base_ = nullptr;
  std::size_t size_ = 0;
  const BYTE* entries_ = nullptr;
  std::size_t count_ = 0;
  const ResourceIndex* index_ = nullptr;
};

// The entries of a blob with an integer type and an integer name, by type
// and name, each key's entries in blob order; built once per loaded module.
class ResourceIndex {
 public:
  explicit ResourceIndex(const ResourceBlob& blob);
  // The keys of the type and name's entries, in blob order; an entry's
  // index is the low 32 bits of its key.
  std::pair<const std::uint64_t*, const std::uint64_t*> Entries(WORD type, WORD name) const;
  // Whether any entry has the integer type.
  bool HasType(WORD type) const;

 private:
  std::vector<std::uint64_t> keys_;  // type << 48 | name << 32 | entry index, sorted
  std::vector<WORD> types_;          // sorted, unique
};

// The blob of a module (null handle: the running program), with the index
// the module keeps.
ResourceBlob ModuleBlob(HMODULE module);

// 8-bit text of a UTF-16 text in the process code page, cut to at most
// maxBytes bytes without splitting a character.
std::string NarrowCut(std::u16string_view text, std::size_t maxBytes);

// Reads of little-endian numbers from possibly unaligned bytes.
inline WORD Read16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD Read32(const BYTE* p) { return Read16(p) | (static_cast<DWORD>(Read16(p + 2)) << 16); }

}  // namespace plat
