// The reply parser and its built-in table.
#include "status/sts_reply.h"

#include <cstdint>
#include <cstring>

namespace {

const StsReplyRow kBuiltInTable[] = {
    {"INFO", "KVDL", "", "", "", StsOnEmulUniqInfo, 0},
    {"INFO", "CONFIG", "", "", "", StsOnInfoConfig, 0},
    {"INFO", "CONFIG", "VERSION", "", "", StsOnConfigVersion, 0},
    {"INFO", "CONFIG", "IN TRAYS", "", "", StsOnConfigInTrays, 0},
    {"INFO", "CONFIG", "MEMORY", "", "", StsOnConfigMemory, 0},
    {"INFO", "CONFIG", "PUNCH", "", "", StsOnConfigPunch, 0},
    {"INFO", "OUTBINSTATUS", "", "", "", StsOnOutBinStatus, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

constexpr int kKeyCount = 5;  // command, category, section, key, value
constexpr std::uint8_t kAllKeys = (1u << kKeyCount) - 1;

// The rows of the caller's table and then the built-in one, found by a hash
// of their five keys, so that each token costs one probe instead of a text
// comparison against every row. Rows of one hash are chained in table order,
// and every candidate is compared exactly (lengths first), so the handlers
// run as they would for a scan of both tables in order. A row with no handler,
// or with a key longer than any token, can never run and is left out.
//
// Each field also keeps the lengths and first characters its rows' keys
// have: a token outside them matches no row, so nothing is looked up until
// the field changes again.
//
// Keys are hashed and compared eight characters at a time: each key, the
// row's and the token's, lies in a buffer of whole words, and the
// characters past its length are masked off.
//
// Worst case: 2 x kMaxIndexedRows slots keep the probes short; a caller's
// table with more rows is scanned instead. The index lives on the parse's
// stack: 128 rows of 216 bytes and 256 slots of 8, about 30 KB.
constexpr int kMaxIndexedRows = 128;
constexpr std::uint32_t kIndexSlots = 2 * kMaxIndexedRows;
static_assert(kIndexSlots == 256, "probes start at the top 8 bits of a hash");

// A key's buffer: the longest token (kStsTokenCapacity - 1 characters) and
// its NUL, rounded up to whole words.
constexpr std::size_t kKeyRoom = (kStsTokenCapacity + 7) / 8 * 8;

struct IndexedRow {
  const StsReplyRow* row;
  char key[kKeyCount][kKeyRoom];  // the row's keys, zero-filled; empty for a null one
  std::uint8_t length[kKeyCount];
  std::int16_t next;  // the next row of the same hash, -1 at the end
};

struct IndexSlot {
  std::uint32_t hash;
  std::int16_t first;  // -1: empty
  std::int16_t last;
};

// Lengths (bit n: n characters) and first characters (bit c; 0 for an empty
// key) of one field's keys.
struct FieldFilter {
  std::uint64_t lengths = 0;
  std::uint64_t firsts[4] = {};
  void Add(const char* key, std::size_t length) {
    const auto c = static_cast<unsigned char>(key[0]);
    lengths |= std::uint64_t{1} << length;
    firsts[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  void AddAll() {
    lengths = ~std::uint64_t{0};
    for (std::uint64_t& f : firsts) f = ~std::uint64_t{0};
  }
  bool Has(char first, std::size_t length) const {
    const auto c = static_cast<unsigned char>(first);
    return (lengths >> length & 1) != 0 && (firsts[c >> 6] >> (c & 63) & 1) != 0;
  }
};

struct ReplyIndex {
  IndexedRow rows[kMaxIndexedRows];
  int count = 0;
  IndexSlot slots[kIndexSlots];
  FieldFilter filters[kKeyCount];
  std::uint8_t emptyPossible = 0;  // bit f: some row's key f is empty
  bool scan = false;  // too many rows: compare every row instead
  const StsReplyRow* tables[2] = {};
};

// The five current keys, each a token text, with their lengths and hashes.
// A key outside its field's filter is not kept: its bit in possible is clear.
struct ReplyKeys {
  char text[kKeyCount][kKeyRoom];
  std::size_t length[kKeyCount];
  std::uint32_t hash[kKeyCount];
  std::uint8_t possible;
};

// Characters at..at+7 of a key of length characters in a kKeyRoom buffer,
// as a little-endian word with the characters from length on cleared.
std::uint64_t KeyWord(const char* text, std::size_t at, std::size_t length) {
  std::uint64_t word;
  std::memcpy(&word, text + at, sizeof word);
  const std::size_t left = length - at;
  return left >= 8 ? word : word & ((std::uint64_t{1} << (8 * left)) - 1);
}

// A key's hash: each word folded in and multiplied, the 64 bits folded to
// 32 and mixed once with the length.
std::uint32_t MixKey(std::uint64_t h, std::size_t length) {
  return (static_cast<std::uint32_t>(h ^ (h >> 32)) ^ static_cast<std::uint32_t>(length)) * 0x9E3779B1u;
}

std::uint32_t HashKey(const char* text, std::size_t length) {
  std::uint64_t h = 0;
  for (std::size_t at = 0; at < length; at += 8) h = (h ^ KeyWord(text, at, length)) * 0x9E3779B97F4A7C15u;
  return MixKey(h, length);
}

// Length of a NUL-terminated text in a kKeyRoom buffer that holds its NUL: a
// word at a time, the first zero byte found from the word's borrow bits.
std::size_t KeyLength(const char* text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  for (std::size_t at = 0;; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + at, sizeof word);
    if (const std::uint64_t zeros = (word - kOnes) & ~word & kHighs) {
      return at + static_cast<std::size_t>(__builtin_ctzll(zeros)) / 8;
    }
  }
}

// The hash of all five keys: each field's hash weighted by its own odd
// constant, so the same text in two fields counts differently.
std::uint32_t HashKeys(const std::uint32_t (&hash)[kKeyCount]) {
  return hash[0] * 0x9E3779B1u + hash[1] * 0x85EBCA77u + hash[2] * 0xC2B2AE3Du + hash[3] * 0x27D4EB2Fu +
         hash[4] * 0x165667B1u;
}

// Takes a token (cut to the token room, in a kKeyRoom buffer) as the
// field's key, possible when the field's filter lets it through. The text
// and hash are read only while every key is possible (a scan lets every key
// through), so an impossible key is neither copied nor hashed.
void SetKey(const ReplyIndex& index, ReplyKeys* keys, int field, const char (&token)[kKeyRoom]) {
  const std::size_t n = KeyLength(token);
  keys->length[field] = n;
  const auto bit = static_cast<std::uint8_t>(1u << field);
  if (!index.filters[field].Has(token[0], n)) {
    keys->possible = static_cast<std::uint8_t>(keys->possible & ~bit);
    return;
  }
  keys->possible = static_cast<std::uint8_t>(keys->possible | bit);
  std::memcpy(keys->text[field], token, kKeyRoom);
  keys->hash[field] = HashKey(token, n);
}

// An empty key, possible where the index found empty keys in the field.
void ClearKey(const ReplyIndex& index, ReplyKeys* keys, int field) {
  keys->text[field][0] = '\0';
  keys->length[field] = 0;
  keys->hash[field] = MixKey(0, 0);
  const auto bit = static_cast<std::uint8_t>(1u << field);
  keys->possible = static_cast<std::uint8_t>((keys->possible & ~bit) | (index.emptyPossible & bit));
}

const char* RowKey(const StsReplyRow* row, int field) {
  const char* const keys[kKeyCount] = {row->command, row->category, row->section, row->key, row->value};
  return keys[field] ? keys[field] : "";
}

bool Matches(const IndexedRow& row, const ReplyKeys& keys) {
  for (int f = 0; f < kKeyCount; ++f)
    if (row.length[f] != keys.length[f]) return false;
  for (int f = 0; f < kKeyCount; ++f) {
    const std::size_t length = row.length[f];
    for (std::size_t at = 0; at < length; at += 8)
      if (KeyWord(row.key[f], at, length) != KeyWord(keys.text[f], at, length)) return false;
  }
  return true;
}

// Probing starts at the hash's top bits, which every key byte reaches.
IndexSlot* FindSlot(ReplyIndex* index, std::uint32_t hash) {
  for (std::uint32_t i = hash >> 24;; ++i) {
    IndexSlot* slot = &index->slots[i & (kIndexSlots - 1)];
    if (slot->first < 0 || slot->hash == hash) return slot;
  }
}

// False when a row does not fit: the index is then given up for a scan.
bool AddRow(ReplyIndex* index, const StsReplyRow* row) {
  IndexedRow entry{};
  entry.row = row;
  entry.next = -1;
  std::uint32_t hash[kKeyCount];
  for (int f = 0; f < kKeyCount; ++f) {
    const char* key = RowKey(row, f);
    std::size_t length = strnlen(key, kStsTokenCapacity);
    if (length >= kStsTokenCapacity) return true;  // longer than any token: never matches
    std::memcpy(entry.key[f], key, length);
    entry.length[f] = static_cast<std::uint8_t>(length);
    hash[f] = HashKey(entry.key[f], length);
  }
  if (index->count == kMaxIndexedRows) return false;
  for (int f = 0; f < kKeyCount; ++f) index->filters[f].Add(entry.key[f], entry.length[f]);
  const auto at = static_cast<std::int16_t>(index->count++);
  index->rows[at] = entry;
  const std::uint32_t h = HashKeys(hash);
  IndexSlot* slot = FindSlot(index, h);
  if (slot->first < 0) {
    *slot = IndexSlot{h, at, at};
  } else {
    index->rows[slot->last].next = at;
    slot->last = at;
  }
  return true;
}

// False when the rows do not fit the index.
bool AddRows(ReplyIndex* index) {
  for (const StsReplyRow* t : index->tables)
    for (const StsReplyRow* row = t; row && row->command; ++row)
      if (row->handler && !AddRow(index, row)) return false;
  return true;
}

void BuildIndex(ReplyIndex* index, const StsReplyRow* table) {
  for (IndexSlot& slot : index->slots) slot = IndexSlot{0, -1, -1};
  index->tables[0] = table;
  index->tables[1] = kBuiltInTable;
  if (!AddRows(index)) {
    // A scan compares every key, so every key is kept.
    index->scan = true;
    for (FieldFilter& filter : index->filters) filter.AddAll();
  }
  for (int f = 0; f < kKeyCount; ++f)
    if (index->filters[f].Has('\0', 0)) index->emptyPossible = static_cast<std::uint8_t>(index->emptyPossible | 1u << f);
}

void Scan(const StsReplyRow* table, const ReplyKeys& keys, StsTokenizer* tokenizer, StsPrnInfoEx* record) {
  for (const StsReplyRow* row = table; row && row->command; ++row) {
    if (!row->handler) continue;
    bool same = true;
    for (int f = 0; f < kKeyCount && same; ++f) same = std::strcmp(RowKey(row, f), keys.text[f]) == 0;
    if (same) row->handler(tokenizer, record, row->argument);
  }
}

void CallMatching(ReplyIndex* index, const ReplyKeys& keys, StsTokenizer* tokenizer, StsPrnInfoEx* record) {
  if (index->scan) {
    for (const StsReplyRow* t : index->tables) Scan(t, keys, tokenizer, record);
    return;
  }
  if (keys.possible != kAllKeys) return;
  const IndexSlot* slot = FindSlot(index, HashKeys(keys.hash));
  for (std::int16_t at = slot->first; at >= 0; at = index->rows[at].next) {
    const IndexedRow& r = index->rows[at];
    if (Matches(r, keys)) r.row->handler(tokenizer, record, r.row->argument);
  }
}

}  // namespace

DWORD StsParseReply(StsPrnInfoEx* record, const StsReplyRow* table, const char* text) {
  if (!record || !text) return kStsInvalidArg;
  ReplyIndex index;
  BuildIndex(&index, table);
  StsTokenizer tokenizer;
  StsTokenizerInit(&tokenizer, text);
  ReplyKeys keys{};
  for (int f = 0; f < kKeyCount; ++f) ClearKey(index, &keys, f);
  // Tokens are cut to kStsTokenCapacity; the buffer is whole words for
  // SetKey, and zeroed so that every byte it reads has a value.
  char token[kKeyRoom] = {};
  for (;;) {
    DWORD kind = kStsTokEnd;
    if (DWORD rc = StsReadToken(&tokenizer, token, kStsTokenCapacity, &kind)) return rc;
    int field = -1;
    switch (kind) {
      case kStsTokEnd:
        return kStsOk;
      case kStsTokCommand:
        for (int f = 1; f < kKeyCount; ++f) ClearKey(index, &keys, f);
        field = 0;
        break;
      case kStsTokLineEnd:
        ClearKey(index, &keys, 3);
        ClearKey(index, &keys, 4);
        break;
      case kStsTokCategory: field = 1; break;
      case kStsTokSection: field = 2; break;
      case kStsTokKey: field = 3; break;
      case kStsTokKeyValue: field = 4; break;
      default: break;
    }
    if (field < 0) continue;
    SetKey(index, &keys, field, token);
    CallMatching(&index, keys, &tokenizer, record);
  }
}

DWORD StsFieldLookup(const StsFieldTable& table, const char* name) {
  // The first letters are compared before the whole names.
  for (std::size_t i = 0; i < table.count; ++i)
    if (table.rows[i].name[0] == name[0] && std::strcmp(table.rows[i].name, name) == 0) return table.rows[i].value;
  return table.other;
}
