/*
 * Answers lookups in a module's resource blob and returns pointers into it, never copies. The
 * caller's type and name become two ResKeys; a ResourceBlob, whose header and entry table are
 * checked once on construction, then ranks the entries that match both by language and keeps the
 * best. A ResourceIndex stores entry numbers, so it serves only the blob it was built from.
 * FromHandle goes the other way, from an entry's address back to its decoded data.
 */
#include "platform/modules/resource_table.h"

#include <algorithm>
#include <cstring>

#include "platform/lasterror.h"
#include "platform/modules/modules.h"
#include "platform/modules/resource_blob.h"
#include "platform/modules/resources.h"
#include "platform/text/text.h"

namespace plat {
namespace {

constexpr WORD kLangEnglishUs = 0x0409;
constexpr WORD kPrimaryEnglish = 0x09;
// Must stay above the worst rank, 8, so that Find can tell "nothing matched" from a poor match.
constexpr int kNoMatch = 100;

// The low ten bits are the primary language and the rest the sublanguage: 0x0409 gives 0x09.
WORD Primary(WORD lang) { return static_cast<WORD>(lang & 0x3FF); }

// How well a resource's language serves a request; lower is better.
int LanguageRank(WORD have, WORD want, WORD ui) {
  if (have == want) return 0;
  if (Primary(want) != 0) {
    // For a request of 0x0C07, 0x0407 ranks 1 as the default sublanguage and 0x0807 ranks 2 below.
    if (have == MAKELANGID(Primary(want), 1)) return 1;
    if (Primary(have) == Primary(want)) return 2;
  }
  if (Primary(have) == 0) return 3;
  // ui counts only for a neutral request; Find passes 0 for the others.
  if (Primary(want) == 0) {
    if (have == ui) return 4;
    if (Primary(have) == Primary(ui)) return 5;
  }
  if (have == kLangEnglishUs) return 6;
  if (Primary(have) == kPrimaryEnglish) return 7;
  return 8;
}

// "#123" names an integer id, as on Windows.
bool KeyFromText(std::u16string text, ResKey& out) {
  if (text.empty()) return false;
  // A lone "#" falls through and is an ordinary name.
  if (text[0] == u'#' && text.size() > 1) {
    unsigned long v = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] < u'0' || text[i] > u'9') return false;
      v = v * 10 + static_cast<unsigned long>(text[i] - u'0');
      // Tested at each digit, so v cannot overflow however long the text is; "#65536" is refused.
      if (v > 0xFFFF) return false;
    }
    out.id = static_cast<WORD>(v);
    out.name.clear();
    return v != 0;
  }
  // Folding the key once here lets Matches fold only the blob's side.
  for (auto& c : text) c = WFold(c);
  out.id = 0;
  out.name = std::move(text);
  return true;
}

}  // namespace

bool ResKeyFromW(LPCWSTR p, ResKey& out) {
  if (!p) return false;
  // An id is a pointer value that fits 16 bits, so this test must come before anything reads
  // through p.
  if (IS_INTRESOURCE(p)) {
    out.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
    out.name.clear();
    return true;
  }
  return KeyFromText(std::u16string(p, WLenMax(p, 0xFFFF)), out);
}

bool ResKeyFromA(LPCSTR p, ResKey& out) {
  if (!p) return false;
  if (IS_INTRESOURCE(p)) {
    out.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
    out.name.clear();
    return true;
  }
  return KeyFromText(Widen(std::string_view(p, strnlen(p, 0xFFFF))), out);
}

ResourceBlob::ResourceBlob(const void* data, std::size_t size) {
  const BYTE* b = static_cast<const BYTE*>(data);
  // Any failed check returns with the members at their defaults, which is what makes valid()
  // false.
  if (!b || size < sizeof(kvdlres::BlobHeader) || std::memcmp(b, kvdlres::kMagic, 4) != 0 ||
      Read32(b + 4) != kvdlres::kVersion)
    return;
  std::size_t count = Read32(b + 8), offset = Read32(b + 12);
  // Dividing the room left by the entry size avoids the overflow that multiplying a damaged count
  // could cause; offset > size is tested first so that the subtraction cannot wrap.
  if (offset % 4 || offset > size || count > (size - offset) / sizeof(kvdlres::BlobEntry)) return;
  base_ = b;
  size_ = size;
  // Set even when count is 0, so an empty blob is valid and Find reports a missing type for it.
  entries_ = b + offset;
  count_ = count;
}

ResourceBlob::ResourceBlob(const void* data, std::size_t size, const ResourceIndex* index) : ResourceBlob(data, size) {
  if (valid()) index_ = index;
}

// The index must be below count_; it is not checked here.
bool ResourceBlob::Decode(std::size_t index, ResEntry& out) const {
  const BYTE* e = entries_ + index * sizeof(kvdlres::BlobEntry);
  DWORD offset = Read32(e + 12), size = Read32(e + 16);
  // Data must lie inside the blob and be aligned for the structures callers
  // read from it.
  if (offset % 4 || offset > size_ || size > size_ - offset) return false;
  // The handle is the address of the table record, not of the data, so that FromHandle can find
  // language and size again.
  out.self = e;
  out.language = Read16(e + 8);
  out.data = base_ + offset;
  out.size = size;
  return true;
}

bool ResourceBlob::Matches(DWORD field, const ResKey& key) const {
  // The whole 32-bit field is compared, so a damaged id above 0xFFFF matches no key.
  if (!(field & kvdlres::kNameFlag)) return key.name.empty() && field == key.id;
  if (key.name.empty()) return false;
  // Without the flag bit the field is an offset from the blob's start to a 16-bit length, followed
  // by that many UTF-16 units.
  std::size_t at = field & ~kvdlres::kNameFlag;
  if (at > size_ || size_ - at < 2) return false;
  std::size_t len = Read16(base_ + at);
  if (len != key.name.size() || (size_ - at - 2) / 2 < len) return false;
  for (std::size_t i = 0; i < len; ++i)
    if (WFold(Read16(base_ + at + 2 + 2 * i)) != key.name[i]) return false;
  return true;
}

bool ResourceBlob::Consider(std::size_t index, const ResKey& name, LANGID language, WORD ui, int& best,
                            ResEntry& out) const {
  ResEntry cand;
  // The caller has already matched the type. A damaged entry leaves best and out alone, so the
  // same resource in another language can still be found.
  if (!Matches(Read32(entries_ + index * sizeof(kvdlres::BlobEntry) + 4), name) || !Decode(index, cand)) return false;
  int rank = LanguageRank(cand.language, language, ui);
  // Strictly less, so the first entry in blob order wins a tie, with or without an index.
  if (rank < best) {
    best = rank;
    out = cand;
  }
  return best == 0;
}

bool ResourceBlob::Find(const ResKey& type, const ResKey& name, LANGID language, ResEntry& out) const {
  if (!valid()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  WORD ui = Primary(language) == 0 ? GetThreadUILanguage() : 0;
  bool typeSeen = false;
  int best = kNoMatch;
  if (index_ && type.name.empty() && name.name.empty()) {
    // Integer type and name: only the index's entries of that key, in blob
    // order, can match.
    typeSeen = index_->HasType(type.id);
    auto [first, last] = index_->Entries(type.id, name.id);
    for (const std::uint64_t* k = first; k != last; ++k) {
      if (Consider(static_cast<std::uint32_t>(*k), name, language, ui, best, out)) break;
    }
  } else {
    for (std::size_t i = 0; i < count_; ++i) {
      if (!Matches(Read32(entries_ + i * sizeof(kvdlres::BlobEntry)), type)) continue;
      typeSeen = true;
      if (Consider(i, name, language, ui, best, out)) break;
    }
  }
  if (best == kNoMatch) {
    // An entry of the right type counts as seen even if its name differs or its data is damaged.
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  return true;
}

ResourceIndex::ResourceIndex(const ResourceBlob& blob) {
  for (std::size_t i = 0; i < blob.count_; ++i) {
    const BYTE* e = blob.entries_ + i * sizeof(kvdlres::BlobEntry);
    const DWORD type = Read32(e), name = Read32(e + 4);
    if (type > 0xFFFF) continue;
    // Recorded before the name is checked, so a type whose entries all have text names still
    // counts for HasType, as it does in the full walk.
    types_.push_back(static_cast<WORD>(type));
    if (name > 0xFFFF) continue;
    // Type 6, name 2, entry 5 gives 0x0006000200000005. With the entry index in the lowest bits,
    // sorting keeps each key's entries in blob order.
    keys_.push_back(static_cast<std::uint64_t>(type) << 48 | static_cast<std::uint64_t>(name) << 32 | i);
  }
  std::sort(keys_.begin(), keys_.end());
  std::sort(types_.begin(), types_.end());
  types_.erase(std::unique(types_.begin(), types_.end()), types_.end());
}

std::pair<const std::uint64_t*, const std::uint64_t*> ResourceIndex::Entries(WORD type, WORD name) const {
  const std::uint64_t low = static_cast<std::uint64_t>(type) << 48 | static_cast<std::uint64_t>(name) << 32;
  // For type 6 and name 2 the range runs from 0x0006000200000000 to 0x00060002FFFFFFFF, which
  // covers every possible entry index.
  const std::uint64_t high = low | 0xFFFFFFFFu;
  auto first = std::lower_bound(keys_.begin(), keys_.end(), low);
  auto last = std::upper_bound(first, keys_.end(), high);
  return {keys_.data() + (first - keys_.begin()), keys_.data() + (last - keys_.begin())};
}

bool ResourceIndex::HasType(WORD type) const { return std::binary_search(types_.begin(), types_.end(), type); }

bool ResourceBlob::FromHandle(const void* hrsrc, ResEntry& out) const {
  const BYTE* p = static_cast<const BYTE*>(hrsrc);
  if (!valid() || !p) return false;
  // Compare as integers: the handle may point anywhere.
  auto at = reinterpret_cast<std::uintptr_t>(p), first = reinterpret_cast<std::uintptr_t>(entries_);
  if (at < first) return false;
  std::uintptr_t delta = at - first;
  // A remainder means an address inside a record rather than at its start.
  if (delta % sizeof(kvdlres::BlobEntry) || delta / sizeof(kvdlres::BlobEntry) >= count_) return false;
  return Decode(delta / sizeof(kvdlres::BlobEntry), out);
}

ResourceBlob ModuleBlob(HMODULE module) {
  std::size_t size = 0;
  const ResourceIndex* index = nullptr;
  const void* data = ModuleResources(module, &size, &index);
  return ResourceBlob(data, size, index);
}

std::string NarrowCut(std::u16string_view text, std::size_t maxBytes) {
  std::string all = Narrow(text);
  if (all.size() <= maxBytes) return all;
  // The longest prefix of whole characters that fits; the conversion grows
  // with the prefix, so a binary search finds it.
  std::size_t lo = 0, hi = text.size();
  std::string best;
  while (lo < hi) {
    // Rounding up matters: with lo = 2 and hi = 3, rounding down would give mid = 2 again and the
    // loop would not end.
    std::size_t mid = (lo + hi + 1) / 2;
    std::size_t cut = mid;
    // A prefix must not end in the first half of a surrogate pair. For "A" plus a pair and 2 bytes
    // of UTF-8, mid = 2 is cut to 1 and fits, mid = 3 needs 5 bytes, and "A" is the result.
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] < 0xDC00) --cut;
    std::string s = Narrow(text.substr(0, cut));
    if (s.size() <= maxBytes) {
      lo = mid;
      best = std::move(s);
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

}  // namespace plat
