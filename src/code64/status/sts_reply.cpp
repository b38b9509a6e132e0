// The reply parser and its built-in table.
#include "status/sts_reply.h"
#include "status/sts_tokenizer_machine.h"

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

// The rows of the caller's table and then the built-in one, found through
// the keys they name. Each field numbers the distinct keys its rows have
// (found by a hash of the key), so the current keys are five small numbers
// packed a byte to a field, and the rows are found by a hash of those
// numbers: a token costs one lookup of its own text and one probe of the
// rows, not a comparison against every row. Rows of one set of numbers are
// chained in table order, so the handlers run as they would for a scan of
// both tables in order. A row with no handler, or with a key longer than any
// token, can never run and is left out.
//
// Each field also keeps the lengths and first characters its keys have: a
// token outside them is no key of the field, found without a hash.
//
// Keys are hashed and compared eight characters at a time: each key, the
// field's and the token's, lies in a buffer of whole words, and the
// characters past its length are masked off.
//
// Worst case: 2 x kMaxIndexedRows slots keep the probes short; a caller's
// table with more rows is scanned instead. The index lives on the parse's
// stack: per field 128 keys of 41 bytes and 256 slots of 8, and 128 rows of
// 16 bytes and 256 row slots of 16, about 43 KB.
constexpr int kMaxIndexedRows = 128;
constexpr std::uint32_t kIndexSlots = 2 * kMaxIndexedRows;
static_assert(kIndexSlots == 256, "probes start at the top 8 bits of a hash");

// A key's buffer: the longest token (kStsTokenCapacity - 1 characters) and
// its NUL, rounded up to whole words.
constexpr std::size_t kKeyRoom = (kStsTokenCapacity + 7) / 8 * 8;

// The number of a key no row has in its field.
constexpr std::uint8_t kNoKey = 0xFF;
static_assert(kMaxIndexedRows <= kNoKey, "a field's key numbers fit a byte below kNoKey");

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
std::uint32_t HashKey(const char* text, std::size_t length) {
  std::uint64_t h = 0;
  for (std::size_t at = 0; at < length; at += 8) h = (h ^ KeyWord(text, at, length)) * 0x9E3779B97F4A7C15u;
  return (static_cast<std::uint32_t>(h ^ (h >> 32)) ^ static_cast<std::uint32_t>(length)) * 0x9E3779B1u;
}

// Two keys of the same length, each in a kKeyRoom buffer.
bool SameKey(const char* a, const char* b, std::size_t length) {
  for (std::size_t at = 0; at < length; at += 8)
    if (KeyWord(a, at, length) != KeyWord(b, at, length)) return false;
  return true;
}

struct FieldKey {
  char text[kKeyRoom];  // zero-filled past the key
  std::uint8_t length;
};

struct KeySlot {
  std::uint32_t hash;
  std::uint8_t key;  // kNoKey: empty
};

// The distinct keys of one field's rows, numbered in the order first met.
struct FieldKeys {
  FieldKey keys[kMaxIndexedRows];
  KeySlot slots[kIndexSlots];
  int count = 0;
  FieldFilter filter;

  // The slot of the key, or of the empty slot where it would go.
  std::uint32_t SlotOf(const char* text, std::size_t length, std::uint32_t hash) const {
    for (std::uint32_t i = hash >> 24;; ++i) {
      const KeySlot& slot = slots[i & (kIndexSlots - 1)];
      if (slot.key == kNoKey ||
          (slot.hash == hash && keys[slot.key].length == length && SameKey(keys[slot.key].text, text, length))) {
        return i & (kIndexSlots - 1);
      }
    }
  }
  // The number of a token of length characters in a kKeyRoom buffer.
  std::uint8_t Find(const char* text, std::size_t length) const {
    return filter.Has(text[0], length) ? slots[SlotOf(text, length, HashKey(text, length))].key : kNoKey;
  }
  // The number of a row's key (length < kStsTokenCapacity), added when new;
  // at most kMaxIndexedRows keys come from as many rows.
  std::uint8_t Add(const char* key, std::size_t length) {
    FieldKey entry{};
    std::memcpy(entry.text, key, length);
    entry.length = static_cast<std::uint8_t>(length);
    const std::uint32_t hash = HashKey(entry.text, length);
    KeySlot& slot = slots[SlotOf(entry.text, length, hash)];
    if (slot.key != kNoKey) return slot.key;
    const auto number = static_cast<std::uint8_t>(count++);
    keys[number] = entry;
    slot = KeySlot{hash, number};
    filter.Add(entry.text, length);
    return number;
  }
};

// Key numbers packed a byte to a field, field 0 in the low byte.
std::uint64_t FieldByte(int field) { return std::uint64_t{0xFF} << (8 * field); }

struct IndexedRow {
  const StsReplyRow* row;
  std::int16_t next;  // the next row of the same keys, -1 at the end
};

struct RowSlot {
  std::uint64_t keys;  // the rows' key numbers
  std::int16_t first;  // -1: empty
  std::int16_t last;
};

struct ReplyIndex {
  FieldKeys fields[kKeyCount];
  IndexedRow rows[kMaxIndexedRows];
  int count = 0;
  RowSlot slots[kIndexSlots];
  std::uint64_t emptyKeys = 0;  // each field's number of the empty key
  bool scan = false;  // too many rows: compare every row instead
  const StsReplyRow* tables[2] = {};
};

// The five current keys as key numbers, kNoKey where no row has the key;
// their texts are kept only for a scan.
struct ReplyKeys {
  std::uint64_t numbers;
  char text[kKeyCount][kKeyRoom];
};

// Probing starts at the top bits of the numbers' hash.
RowSlot* FindRows(ReplyIndex* index, std::uint64_t numbers) {
  for (auto i = static_cast<std::uint32_t>((numbers * 0x9E3779B97F4A7C15u) >> 56);; ++i) {
    RowSlot* slot = &index->slots[i & (kIndexSlots - 1)];
    if (slot->first < 0 || slot->keys == numbers) return slot;
  }
}

// Takes a token of length characters (cut to the token room, in a kKeyRoom
// buffer) as the field's key.
void SetKey(const ReplyIndex& index, ReplyKeys* keys, int field, const char (&token)[kKeyRoom], std::size_t length) {
  if (index.scan) {
    std::memcpy(keys->text[field], token, kKeyRoom);
    return;
  }
  const std::uint64_t number = index.fields[field].Find(token, length);
  keys->numbers = (keys->numbers & ~FieldByte(field)) | number << (8 * field);
}

// Empties the keys of the fields from first on.
void ClearKeys(const ReplyIndex& index, ReplyKeys* keys, int first) {
  const std::uint64_t cleared = ~std::uint64_t{0} << (8 * first);
  keys->numbers = (keys->numbers & ~cleared) | (index.emptyKeys & cleared);
  if (index.scan)
    for (int f = first; f < kKeyCount; ++f) keys->text[f][0] = '\0';
}

const char* RowKey(const StsReplyRow* row, int field) {
  const char* const keys[kKeyCount] = {row->command, row->category, row->section, row->key, row->value};
  return keys[field] ? keys[field] : "";
}

// False when a row does not fit: the index is then given up for a scan.
bool AddRow(ReplyIndex* index, const StsReplyRow* row) {
  std::size_t lengths[kKeyCount];
  for (int f = 0; f < kKeyCount; ++f) {
    lengths[f] = strnlen(RowKey(row, f), kStsTokenCapacity);
    if (lengths[f] >= kStsTokenCapacity) return true;  // longer than any token: never matches
  }
  if (index->count == kMaxIndexedRows) return false;
  std::uint64_t numbers = 0;
  for (int f = 0; f < kKeyCount; ++f)
    numbers |= std::uint64_t{index->fields[f].Add(RowKey(row, f), lengths[f])} << (8 * f);
  const auto at = static_cast<std::int16_t>(index->count++);
  index->rows[at] = IndexedRow{row, -1};
  RowSlot* slot = FindRows(index, numbers);
  if (slot->first < 0) {
    *slot = RowSlot{numbers, at, at};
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
  for (FieldKeys& field : index->fields)
    for (KeySlot& slot : field.slots) slot = KeySlot{0, kNoKey};
  for (RowSlot& slot : index->slots) slot = RowSlot{0, -1, -1};
  index->tables[0] = table;
  index->tables[1] = kBuiltInTable;
  if (!AddRows(index)) {
    // A scan compares every key's text.
    index->scan = true;
    return;
  }
  static constexpr char kEmpty[kKeyRoom] = {};
  for (int f = 0; f < kKeyCount; ++f) index->emptyKeys |= std::uint64_t{index->fields[f].Find(kEmpty, 0)} << (8 * f);
}

void Scan(const StsReplyRow* table, const ReplyKeys& keys, StsTokenizer* tokenizer, StsPrnInfoEx* record) {
  for (const StsReplyRow* row = table; row && row->command; ++row) {
    if (!row->handler) continue;
    bool same = true;
    for (int f = 0; f < kKeyCount && same; ++f) same = std::strcmp(RowKey(row, f), keys.text[f]) == 0;
    if (same) row->handler(tokenizer, record, row->argument);
  }
}

// A byte of kNoKey in the five fields' numbers.
bool AnyNoKey(std::uint64_t numbers) {
  constexpr std::uint64_t kFields = (std::uint64_t{1} << (8 * kKeyCount)) - 1;
  constexpr std::uint64_t kOnes = 0x0101010101u, kHighs = 0x8080808080u;
  const std::uint64_t inverted = ~numbers & kFields;  // a kNoKey byte becomes zero
  return ((inverted - kOnes) & ~inverted & kHighs) != 0;
}

void CallMatching(ReplyIndex* index, const ReplyKeys& keys, StsTokenizer* tokenizer, StsPrnInfoEx* record) {
  if (index->scan) {
    for (const StsReplyRow* t : index->tables) Scan(t, keys, tokenizer, record);
    return;
  }
  if (AnyNoKey(keys.numbers)) return;
  const RowSlot* slot = FindRows(index, keys.numbers);
  for (std::int16_t at = slot->first; at >= 0; at = index->rows[at].next) {
    const StsReplyRow* row = index->rows[at].row;
    row->handler(tokenizer, record, row->argument);
  }
}

}  // namespace

DWORD StsParseReply(StsPrnInfoEx* record, const StsReplyRow* table, const char* text) {
  if (!record || !text) return kStsInvalidArg;
  ReplyIndex index;
  BuildIndex(&index, table);
  StsTokenizer tokenizer;
  StsTokenizerInit(&tokenizer, text);
  ReplyKeys keys;
  keys.numbers = 0;
  ClearKeys(index, &keys, 0);
  // Tokens are cut to kStsTokenCapacity; the buffer is whole words for
  // SetKey, and zeroed so that every byte it reads has a value.
  char token[kKeyRoom] = {};
  for (;;) {
    DWORD kind = kStsTokEnd;
    DWORD length = 0;
    if (DWORD rc = ststoken::ReadToken(&tokenizer, token, kStsTokenCapacity, &kind, &length)) return rc;
    int field = -1;
    switch (kind) {
      case kStsTokEnd:
        return kStsOk;
      case kStsTokCommand:
        ClearKeys(index, &keys, 1);
        field = 0;
        break;
      case kStsTokLineEnd:
        ClearKeys(index, &keys, 3);
        break;
      case kStsTokCategory: field = 1; break;
      case kStsTokSection: field = 2; break;
      case kStsTokKey: field = 3; break;
      case kStsTokKeyValue: field = 4; break;
      default: break;
    }
    if (field < 0) continue;
    SetKey(index, &keys, field, token, length);
    CallMatching(&index, keys, &tokenizer, record);
  }
}

DWORD StsFieldLookup(const StsFieldTable& table, const char* name) {
  // Names are a few characters: compared here a character at a time, the
  // first before anything else.
  for (std::size_t i = 0; i < table.count; ++i) {
    const char* row = table.rows[i].name;
    if (row[0] != name[0]) continue;
    std::size_t at = 0;
    while (row[at] != '\0' && row[at] == name[at]) ++at;
    if (row[at] == name[at]) return table.rows[i].value;
  }
  return table.other;
}
