// The check of an image read from a cache file before it is relocated. It
// follows every reference relocation follows, and records the typed byte
// range of every record, text and expression it reaches. The image passes
// only when every range lies inside the records part, no two ranges
// overlap, a record that relocation changes is reached once (rule rows,
// which relocation changes once, and read-only texts and expressions may be
// shared), and every chain ends within the number of records that fit.
//
// The ranges are first claimed in a bit map of the image's bytes: when no
// byte is claimed twice, no two ranges meet and the image passes without
// sorting anything. A compiled image shares only command strings (a string
// named by several command entries); a text's length follows from its
// bytes, so a command string reached again at the start of one already
// claimed is the same range and claims nothing. Any other byte claimed
// twice sends the image to a second walk that keeps every range and sorts
// them, which alone tells the other shared read-only records (any other
// text reached twice among them) from an overlap.
//
// The cache-file load checks and relocates in one walk: the first walk
// writes each reference's pointer where it reads the offset (the step
// relocation takes, model_image.h), while nothing has failed yet. Every
// reference lies in a record claimed once before its fields are read, so
// each is written once; a read of another record that reaches changed
// bytes would claim some of them, so it fails there as the plain check
// would. Should the walk meet a byte twice, the same walk again turns the
// pointers it wrote back into offsets (it reads the same values, so it
// takes the same road to the same place), and the sorting walk and then
// relocation run on the image as it was. The one write not turned back
// clears the array references of a choice with no entries, which no walk
// reads and relocation clears too.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "code64/settings/model/model_image.h"

namespace {

enum class Region : std::uint8_t {
  Text,
  WideText,
  Judge,
  Node,
  Pair,
  Choice,
  Area,
  Papers,
  RefArray,
  ValueRecord,
  ValueRule,
  ActionRow,
  TransactRow,
  AlertActionRow,
  AlertRow,
  RuleNode,
  Block,
  Entry,
  IdEntry,
};
// Records that may be reached more than once.
constexpr bool Shareable(Region r) {
  return r == Region::Text || r == Region::WideText || r == Region::Judge || r == Region::ValueRule ||
         r == Region::ActionRow || r == Region::TransactRow || r == Region::AlertActionRow || r == Region::AlertRow;
}

// Offsets met during the check with a value each, in one open-addressed
// table: an image holds thousands of records, and a node-based container
// paid an allocation for each. Keys are never 0 (offsets lie past the
// header).
//
// Every check of a thread uses the same table (ThreadOffsets): the table
// starts empty by moving to the next stamp, as a slot counts as taken only
// when it bears the current one, so no check pays for clearing 2048 slots.
// A table grown past its first size is given back at the next Clear.
class OffsetTable {
  struct Slot {
    std::uint64_t key;
    std::uint32_t value;
    std::uint32_t stamp;  // the use that filled the slot; 0 never did
  };
  // The slot of key, or the free slot where it belongs.
  static Slot& Probe(std::vector<Slot>& slots, std::uint64_t key, std::uint32_t stamp) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots[i].stamp == stamp && slots[i].key != key) i = (i + 1) & mask;
    return slots[i];
  }
  // The first table: 2048 slots (32 KiB), room for the rule rows of a real
  // description (the sample has about 300) without growing, as each growth
  // rehashes every key.
  static constexpr std::size_t kFirstSlots = 2048;
  void Grow() {
    std::vector<Slot> bigger(std::max<std::size_t>(kFirstSlots, 2 * slots_.size()));
    for (const Slot& s : slots_)
      if (s.stamp == stamp_) Probe(bigger, s.key, stamp_) = s;
    slots_.swap(bigger);
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::uint32_t stamp_ = 1;

 public:
  // Empties the table.
  void Clear() {
    used_ = 0;
    if (slots_.size() > kFirstSlots) std::vector<Slot>().swap(slots_);
    // After 2^32 - 1 uses the stamps start again from fresh slots.
    if (++stamp_ == 0) {
      std::vector<Slot>().swap(slots_);
      stamp_ = 1;
    }
  }
  // The value of key; a new key is stored with value first (fresh).
  std::uint32_t Insert(std::uint64_t key, std::uint32_t value, bool& fresh) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Slot& s = Probe(slots_, key, stamp_);
    fresh = s.stamp != stamp_;
    if (fresh) {
      s = Slot{key, value, stamp_};
      ++used_;
    }
    return s.value;
  }
  // The value of key, or null.
  const std::uint32_t* Find(std::uint64_t key) {
    if (slots_.empty()) return nullptr;
    const Slot& s = Probe(slots_, key, stamp_);
    return s.stamp != stamp_ ? nullptr : &s.value;
  }
};

// The table of this thread's checks, emptied for each use.
OffsetTable& ThreadOffsets() {
  thread_local OffsetTable table;
  table.Clear();
  return table;
}

struct Range {
  std::uint64_t start;
  std::uint64_t length;
  Region type;
};

// One bit per byte of the image: which bytes a record already holds, or
// where records of one kind start. The words live in a block the checker
// owns, zeroed once for all its maps.
class ByteClaims {
  std::uint64_t* words_ = nullptr;

 public:
  static std::uint64_t Words(std::uint64_t size) { return (size + 63) / 64; }
  void Place(std::uint64_t* words) { words_ = words; }
  bool Placed() const { return words_ != nullptr; }
  // Claims the length bytes at at (inside the image, length > 0); false
  // when one of them was claimed before.
  // Kept inline: a call for each record costs more than the claim itself.
  [[gnu::always_inline]] bool Claim(std::uint64_t at, std::uint64_t length) {
    const std::uint64_t last = at + length - 1;
    const std::uint64_t lastWord = last / 64;
    // Whole words from the first byte's on, then the last word up to the
    // last byte (most records lie within one word).
    std::uint64_t mask = ~std::uint64_t{0} << (at % 64);
    for (std::uint64_t w = at / 64; w < lastWord; ++w, mask = ~std::uint64_t{0}) {
      if ((words_[w] & mask) != 0) return false;
      words_[w] |= mask;
    }
    mask &= ~std::uint64_t{0} >> (63 - last % 64);
    if ((words_[lastWord] & mask) != 0) return false;
    words_[lastWord] |= mask;
    return true;
  }
  bool Has(std::uint64_t at) const { return (words_[at / 64] >> (at % 64)) & 1; }
  void Set(std::uint64_t at) { words_[at / 64] |= std::uint64_t{1} << (at % 64); }
};

// What a walk writes into the image: nothing (the check alone), the
// pointer of each reference it reads (the check that relocates), or the
// offset back into each reference the relocating walk changed (its undo).
enum class Write : std::uint8_t { None, Relocate, Undo };

template <Write W>
struct Checker {
  // keepRanges: the second walk, which keeps every range for sorting.
  Checker(const std::uint8_t* image, std::uint64_t bytes, bool keepRanges)
      : base(image), size(bytes), exact(keepRanges) {
    // One block for the four maps (size / 2 bytes, under 128 MiB); the
    // claims (unused by the second walk) and the node starts are zeroed
    // here, the others at their first use.
    mapWords.reset(new std::uint64_t[std::uint64_t(Map::Count) * words]);
    std::memset(Words(Map::Claims), 0, 2 * words * sizeof(std::uint64_t));
    claims.Place(Words(Map::Claims));
    nodeStarts.Place(Words(Map::NodeStarts));
  }
  const std::uint8_t* base;
  std::uint64_t size;
  bool ok = true;
  const bool exact;
  // The bit-map walk met a byte claimed twice (it stops there: ok is false).
  bool met = false;
  // The words of the bit maps below, words for each, in one block.
  enum class Map : std::uint64_t { Claims, NodeStarts, StringStarts, JudgeStarts, Count };
  const std::uint64_t words = ByteClaims::Words(size);
  std::unique_ptr<std::uint64_t[]> mapWords;
  std::uint64_t* Words(Map m) { return mapWords.get() + std::uint64_t(m) * words; }
  ByteClaims claims;
  // The first byte of every node.
  ByteClaims nodeStarts;
  // The first byte of every command string claimed and of every Judge
  // followed. Many images have neither (no command groups and no rules), so
  // each of these maps is zeroed at its first use.
  ByteClaims stringStarts, judgeStarts;
  ByteClaims& Lazy(ByteClaims& map, Map place) {
    if (!map.Placed()) {
      std::memset(Words(place), 0, words * sizeof(std::uint64_t));
      map.Place(Words(place));
    }
    return map;
  }
  std::vector<Range> ranges;
  // The Exclusive rows, which lie one after the other.
  std::uint64_t firstRuleNode = 0, ruleNodeCount = 0;
  // Rule lists already followed (by tagged offset of their first row).
  // Row key -> the walk that first reached it: a later walk reaching it
  // shares a tail, the same walk reaching it again is a loop.
  OffsetTable& listsSeen = ThreadOffsets();
  // Fewer than 2^32: each walk starts at a field of a record (at least
  // eight bytes) of an image under 256 MiB, and at most a few per record.
  std::uint32_t walks = 0;

  std::uint64_t U64(std::uint64_t at) const { return ImgRead<std::uint64_t>(base, at); }

  // The writable image of the walks that write (the block they were given).
  std::uint8_t* Out() const { return const_cast<std::uint8_t*>(base); }
  // The plain reference at at, as an offset. While the walk holds, the
  // relocating walk leaves the pointer there, and its undo the offset
  // again (a field it wrote holds base + offset, the wrap included).
  std::uint64_t Plain(std::uint64_t at) {
    std::uint64_t v = U64(at);
    if constexpr (W == Write::Relocate) {
      if (ok && v != 0) ImgWrite<std::uintptr_t>(Out(), at, ImgPlainPointer(base, v));
    } else if constexpr (W == Write::Undo) {
      if (ok && v != 0) ImgWrite<std::uint64_t>(Out(), at, v = ImgPlainOffset(base, v));
    }
    return v;
  }
  // The tagged reference at at, as its target offset (0 for none); the
  // same writes, for a field whose form holds.
  std::uint64_t Tagged(std::uint64_t at) {
    std::uint64_t v = U64(at);
    if constexpr (W == Write::Undo) {
      if (ok && v != 0) ImgWrite<std::uint64_t>(Out(), at, v = ImgTaggedOffset(base, v));
    }
    const std::uint64_t target = TagTarget(v);
    if constexpr (W == Write::Relocate) {
      if (ok && target != 0) ImgWrite<std::uintptr_t>(Out(), at, ImgTaggedPointer(base, v));
    }
    return target;
  }
  // The array reference of a choice with no entries: relocation clears it.
  void Cleared(std::uint64_t at) {
    if constexpr (W == Write::Relocate) {
      if (ok) ImgWrite<std::uint64_t>(Out(), at, 0);
    }
  }
  // A node's next or data field read again after the node walk: the
  // relocating walk has made it a pointer by then.
  std::uint64_t Again(std::uint64_t at) const {
    const std::uint64_t v = U64(at);
    if constexpr (W == Write::Relocate) return v == 0 ? 0 : ImgPlainOffset(base, v);
    return v;
  }

  // A record of length bytes at the offset inside the records part.
  bool Add(std::uint64_t at, std::uint64_t length, Region type) {
    if (!ok || at < kImgHeaderSize || at >= size || length > size - at) return ok = false;
    if (exact) {
      ranges.push_back({at, length, type});
      return true;
    }
    if (length == 0 || !claims.Claim(at, length)) {
      met = true;
      return ok = false;
    }
    return true;
  }
  // The offset of the first 0 byte at or after at (below size), or size when
  // there is none. Texts are short (commands of some tens of bytes), and a
  // library call for each of the thousands of texts of a large image cost
  // more than the search: the bytes are compared here, sixteen at a time
  // while sixteen remain, so no load reaches past the image.
  std::uint64_t Terminator(std::uint64_t at) const {
    std::uint64_t p = at;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; size - p >= 16; p += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p));
      const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
      if (zeros != 0) return p + static_cast<unsigned>(std::countr_zero(zeros));
    }
#endif
    while (p < size && base[p] != 0) ++p;
    return p;
  }
  // A text; a command string (string) may be named again by another entry.
  bool Text(std::uint64_t at, bool string = false) {
    if (at == 0) return true;
    if (at < kImgHeaderSize || at >= size) return ok = false;
    // A command string already claimed from this start is the same range
    // again (its length follows from its bytes): it is neither measured
    // nor claimed.
    if (string && !exact && Lazy(stringStarts, Map::StringStarts).Has(at)) return ok;
    const std::uint64_t nul = Terminator(at);
    if (nul == size) return ok = false;
    if (!Add(at, nul - at + 1, Region::Text)) return false;
    if (string && !exact) stringStarts.Set(at);
    return true;
  }
  bool WideText(std::uint64_t at) {
    if (at == 0) return true;
    if ((at & 1) != 0 || at < kImgHeaderSize) return ok = false;
    for (std::uint64_t p = at; p + 2 <= size; p += 2) {
      if (ImgRead<std::uint16_t>(base, p) == 0) return Add(at, p + 2 - at, Region::WideText);
    }
    return ok = false;
  }
  // A tagged field: 0, or offset * 16 + 1 of an even offset; the target
  // offset (0 for none).
  std::uint64_t TagTarget(std::uint64_t v) {
    if (v == 0) return 0;
    if ((v & 0xF) != 1 || (v >> 32) != 0) return ok = false, 0;
    std::uint64_t at = ImgTagOffset(v);
    if ((at & 1) != 0 || at < kImgHeaderSize) return ok = false, 0;
    return at;
  }
  // The Judge named by the tagged field at field.
  void Judge(std::uint64_t field) {
    const std::uint64_t at = Tagged(field);
    if (at == 0) return;
    if (at >= size) return void(ok = false);
    if (Lazy(judgeStarts, Map::JudgeStarts).Has(at)) return;
    judgeStarts.Set(at);
    for (std::uint64_t p = at, cells = 0; p + 4 <= size && cells < kRuleMaxCells; p += 4, ++cells) {
      if (RuleIsEndCell(ImgRead<RuleCell>(base, p))) {
        Add(at, p + 4 - at, Region::Judge);
        return;
      }
    }
    ok = false;
  }
  // A list of rows from a tagged field; each distinct list is followed once,
  // and a list that leads back into itself is refused.
  template <typename Fields>
  void Rows(std::uint64_t field, std::uint64_t rowSize, Region type, Fields fields) {
    std::uint64_t at = Tagged(field);
    const std::uint32_t walk = ++walks;
    const std::uint64_t maxRows = size / rowSize;
    for (std::uint64_t steps = 0; ok && at != 0; ++steps) {
      // A row is followed once per type; one reached as two types overlaps.
      if (steps > maxRows) return;
      bool fresh = false;
      const std::uint32_t first = listsSeen.Insert(at * 32 + std::uint64_t(type), walk, fresh);
      if (!fresh) {
        if (first == walk) ok = false;
        return;
      }
      if (!Add(at, rowSize, type)) return;
      fields(at);
      at = Tagged(at);
    }
  }
  void ActionRows(std::uint64_t field) { Rows(field, 24, Region::ActionRow, [](std::uint64_t) {}); }
  void TransactRows(std::uint64_t field) {
    Rows(field, 24, Region::TransactRow, [this](std::uint64_t r) {
      Judge(r + 8);
      ActionRows(r + 16);
    });
  }

  bool IsRuleNode(std::uint64_t at) const {
    return at >= firstRuleNode && (at - firstRuleNode) % sizeof(RuleNode) == 0 &&
           (at - firstRuleNode) / sizeof(RuleNode) < ruleNodeCount;
  }

  void Rules() {
    std::uint64_t at = Plain(kImgFirstRule);
    firstRuleNode = at;
    const std::uint64_t maxRuleNodes = size / sizeof(RuleNode);
    for (std::uint64_t steps = 0; ok && at != 0; ++steps) {
      if (steps > maxRuleNodes || !Add(at, sizeof(RuleNode), Region::RuleNode)) return void(ok = false);
      ++ruleNodeCount;
      Judge(at + 8);
      Judge(at + 16);
      Judge(at + 56);
      Rows(at + 24, sizeof(ValueRule), Region::ValueRule, [this](std::uint64_t r) {
        Judge(r + 8);
        Judge(r + 16);
        Judge(r + 24);
      });
      Rows(at + 32, sizeof(AlertRow), Region::AlertRow, [this](std::uint64_t r) {
        Judge(r + 8);
        Rows(r + 24, sizeof(AlertActionRow), Region::AlertActionRow, [this](std::uint64_t a) { TransactRows(a + 16); });
      });
      TransactRows(at + 40);
      TransactRows(at + 48);
      // Exclusive rows lie one after the other.
      std::uint64_t next = Plain(at);
      if (next != 0 && next != at + sizeof(RuleNode)) return void(ok = false);
      at = next;
    }
  }

  void NodeData(std::uint64_t data, std::uint16_t kind) {
    const std::uint16_t low = kind & 0xFF, base16 = kind & 0xCFFF;
    // Only the Boolean kind word itself holds a Boolean record; the readers
    // walk any other kind with bit 2 as something else.
    if (base16 == 4) {
      if (!Add(data, sizeof(BooleanValueRecord), Region::ValueRecord)) return;
      Text(Plain(data + 8));
      Text(Plain(data + 16));
      return;
    }
    if (low != 1 && low != 2) {
      // Numeric and String records hold no reference; other kinds lay none.
      if (base16 == 0x8) Add(data, sizeof(NumericValueRecord), Region::ValueRecord);
      else if (base16 == 0x10) Add(data, sizeof(StringValueRecord), Region::ValueRecord);
      else ok = false;
      return;
    }
    const std::uint64_t choiceSize = ChoiceEntrySize(base16) == 8 ? 24 : ChoiceEntrySize(base16);
    std::uint64_t c = data;
    // steps * choiceSize > size: more choices than fit (no division a node).
    for (std::uint64_t steps = 0; ok && c != 0; ++steps) {
      if (steps * choiceSize > size || !Add(c, choiceSize, Region::Choice)) return void(ok = false);
      Text(Plain(c + kChoiceText));
      if (base16 == 0x101) {
        std::uint64_t a = Plain(c + kChoiceRef1);
        for (std::uint64_t n = 0; ok && a != 0; ++n) {
          if (n > size / sizeof(PageArea) || !Add(a, sizeof(PageArea), Region::Area)) return void(ok = false);
          a = Plain(a);
        }
      } else if (base16 == 0x201) {
        const std::int32_t count = ImgRead<std::int32_t>(base, c + kChoiceCount);
        if (count < 0) return void(ok = false);
        if (count == 0) {
          Cleared(c + kChoiceRef1);
        } else {
          const std::uint64_t papers = Plain(c + kChoiceRef1);
          if (papers == 0) return void(ok = false);
          Add(papers, 2 * std::uint64_t(count), Region::Papers);
        }
      } else if (base16 == 0x401) {
        const std::int32_t count = ImgRead<std::int32_t>(base, c + kChoiceCount);
        if (count < 0) return void(ok = false);
        for (std::uint64_t ref : {kChoiceRef1, kChoiceRef2}) {
          if (count == 0) {
            Cleared(c + ref);
            continue;
          }
          const std::uint64_t array = Plain(c + ref);
          if (array == 0) continue;
          if (!Add(array, 8 * std::uint64_t(count), Region::RefArray)) return;
          for (std::int32_t i = 0; i < count; ++i) Text(Plain(array + 8 * std::uint64_t(i)));
        }
      }
      c = Plain(c + kChoiceNext);
    }
  }

  // A borrowing node: where it is, the data it reads, and its kind.
  struct Borrowing {
    std::uint64_t node;
    std::uint64_t data;
    std::uint16_t kind;
  };
  std::vector<Borrowing> borrowed;

  void Nodes() {
    std::uint64_t n = Plain(kImgFirstNode);
    const std::uint64_t maxNodes = size / sizeof(ItemNode);
    for (std::uint64_t steps = 0; ok && n != 0; ++steps) {
      if (steps > maxNodes || !Add(n, sizeof(ItemNode), Region::Node)) return void(ok = false);
      nodeStarts.Set(n);
      if (std::uint64_t pair = Plain(n + kNodePair)) {
        if (Add(pair, sizeof(OptionCommandPair), Region::Pair)) {
          Text(Plain(pair));
          Text(Plain(pair + 8));
        }
      }
      std::uint64_t rule = Plain(n + kNodeRule);
      if (rule != 0 && !IsRuleNode(rule)) return void(ok = false);
      const std::uint16_t kind = ImgRead<std::uint16_t>(base, n + kNodeKind);
      // A borrowing node's data is relocated once the image has passed
      // (BorrowedData), as only then is it known to be an ordinary node's.
      if (ImgRead<std::int16_t>(base, n + kNodeVariant) == 0) {
        if (const std::uint64_t data = Plain(n + kNodeData)) NodeData(data, kind);
      } else if (const std::uint64_t data = U64(n + kNodeData)) {
        borrowed.push_back({n, data, std::uint16_t(kind & 0xCFFF)});
      }
      n = Plain(n + kNodeNext);
    }
    if (!ok) return;
    // A borrowing node reads data of an ordinary node of its own kind (the
    // first node checked with that data decides the kind). The node list has
    // passed, so the data each ordinary node owns is gathered by a second
    // walk, made only for an image with borrowing nodes. Most ordinary nodes
    // own data no borrowing node reads: a filter of 4096 bits, one set for
    // each datum read, lets through the few whose kind goes into the table
    // (a node let through by a shared bit only adds an entry), which spares
    // an insert at a scattered slot for every other node.
    if (!borrowed.empty()) {
      std::uint64_t filter[64] = {};
      auto bit = [](std::uint64_t data) { return static_cast<unsigned>((data * 0x9E3779B97F4A7C15ull) >> 52); };
      for (const Borrowing& b : borrowed) filter[bit(b.data) / 64] |= std::uint64_t{1} << (bit(b.data) % 64);
      // The row lists are all followed by now: the table serves again.
      OffsetTable& checkedAs = ThreadOffsets();
      for (n = Again(kImgFirstNode); n != 0; n = Again(n + kNodeNext)) {
        if (ImgRead<std::int16_t>(base, n + kNodeVariant) != 0) continue;
        const std::uint64_t data = Again(n + kNodeData);
        if (data == 0 || ((filter[bit(data) / 64] >> (bit(data) % 64)) & 1) == 0) continue;
        bool fresh = false;
        checkedAs.Insert(data, ImgRead<std::uint16_t>(base, n + kNodeKind) & 0xCFFF, fresh);
      }
      for (const Borrowing& b : borrowed) {
        const std::uint32_t* as = checkedAs.Find(b.data);
        if (as == nullptr || *as != b.kind) return void(ok = false);
      }
    }
    // Every filled slot names a node.
    ok = ImgEachFilledSlot(base, [this](std::uint32_t, std::uint64_t slot) {
      return slot < size && nodeStarts.Has(slot);
    });
  }

  // After a pass of the relocating walk: the references it left to be
  // written once the whole image was known to hold.
  void BorrowedData() {
    for (const Borrowing& b : borrowed) ImgWrite<std::uintptr_t>(Out(), b.node + kNodeData, ImgPlainPointer(base, b.data));
  }

  void Entries(std::uint64_t e, int depth) {
    const std::uint64_t maxEntries = size / 16;
    for (std::uint64_t steps = 0; ok && e != 0; ++steps) {
      if (e < kImgHeaderSize || e >= size || size - e < 16) return void(ok = false);
      const auto kind = static_cast<CommandEntryKind>(U64(e + kEntryKind));
      if (steps > maxEntries || kind == CommandEntryKind::Empty || static_cast<std::uint64_t>(kind) > 4) {
        return void(ok = false);
      }
      if (!Add(e, CommandEntrySize(kind), Region::Entry)) return;
      if (kind == CommandEntryKind::String) Text(Plain(e + kEntryStringText), true);
      if (kind == CommandEntryKind::Nested) Block(Plain(e + kEntryNested), depth + 1);
      e = Plain(e);
    }
  }
  void Block(std::uint64_t at, int depth) {
    if (at == 0) return;
    if (depth > kCommandMaxDepth || !Add(at, sizeof(CommandBlock), Region::Block)) return void(ok = false);
    Judge(at);
    Entries(Plain(at + 8), depth);
    Entries(Plain(at + 16), depth);
  }
  void FontList(std::uint64_t arrayField, std::uint64_t countField) {
    const std::int32_t count = ImgRead<std::int32_t>(base, countField);
    if (count < 0) return void(ok = false);
    // Relocation leaves the array of an empty list as it is.
    const std::uint64_t array = count == 0 ? 0 : Plain(arrayField);
    if (array == 0) return;
    if (!Add(array, 8 * std::uint64_t(count), Region::RefArray)) return;
    for (std::int32_t i = 0; ok && i < count; ++i) {
      std::uint64_t entry = Plain(array + 8 * std::uint64_t(i));
      if (entry == 0) {
        // Missing names are laid as one trailing run of empty slots.
        for (std::int32_t j = i + 1; j < count; ++j)
          if (U64(array + 8 * std::uint64_t(j)) != 0) ok = false;
        break;
      }
      if (Add(entry, sizeof(IdListEntry), Region::IdEntry)) Text(Plain(entry + 8));
    }
  }

  // No two ranges overlap; equal ranges only of one shareable type. The
  // bit-map walk has decided this already unless it met a byte twice.
  bool Disjoint() {
    if (!exact) return !met;
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
      return a.start != b.start ? a.start < b.start : a.length < b.length;
    });
    for (std::size_t i = 1; i < ranges.size(); ++i) {
      const Range& a = ranges[i - 1];
      const Range& b = ranges[i];
      if (a.start == b.start) {
        if (a.length != b.length || a.type != b.type || !Shareable(a.type)) return false;
      } else if (a.start + a.length > b.start) {
        return false;
      }
    }
    return true;
  }
};

// Every reference of the image, from the header on, in the order relocation
// does not depend on (each field is turned on its own).
template <Write W>
void Walk(Checker<W>& c) {
  c.Rules();
  c.Nodes();
  c.WideText(c.Plain(kImgUiResDllName));
  c.WideText(c.Plain(kImgExcDepDllName));
  for (std::uint64_t at = kImgJobStart; at <= kImgPageEnd; at += 8) c.Block(c.Plain(at), 0);
  c.FontList(kImgDeviceFonts, kImgDeviceFontCount);
  c.FontList(kImgFontCartridges, kImgFontCartridgeCount);
}

// The walks of every check and every cache-file load, with every step
// inlined into one function: a call for each record and text costs about a
// tenth of the walk. The undo, which only a crafted image needs, stays as
// it compiles.
[[gnu::flatten]] void CheckingWalk(Checker<Write::None>& c) { Walk(c); }
[[gnu::flatten]] void RelocatingWalk(Checker<Write::Relocate>& c) { Walk(c); }

// The header's size and FileVersion, checked before any walk.
bool HeaderHolds(const void* image, std::uint64_t size) {
  if (image == nullptr || size <= kImgHeaderSize || size >= kImgMaxSize) return false;
  if (ImgRead<std::uint32_t>(image, kImgSize) != size) return false;
  // The FileVersion text ends within its field.
  bool terminated = false;
  for (int i = 0; i < kFileVersionChars && !terminated; ++i) terminated = ImgRead<WCHAR>(image, 2 * i) == 0;
  return terminated;
}

// A table grown for a large image is not kept once the check is over.
struct GiveBackTable {
  ~GiveBackTable() { ThreadOffsets(); }
};

// The sorting walk's verdict on an image in offset form.
bool SortingWalkPasses(const std::uint8_t* image, std::uint64_t size) {
  Checker<Write::None> c(image, size, true);
  CheckingWalk(c);
  return c.ok && c.Disjoint();
}

}  // namespace

bool MdlValidateImage(const void* image, std::uint64_t size) {
  if (!HeaderHolds(image, size)) return false;
  GiveBackTable giveBack;
  try {
    // The bit-map walk, then, only when it met a byte twice, the sorting one.
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    Checker<Write::None> c(bytes, size, false);
    CheckingWalk(c);
    return c.met ? SortingWalkPasses(bytes, size) : c.ok;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool MdlCheckAndRelocateImage(void* image, std::uint64_t size) {
  if (!HeaderHolds(image, size)) return false;
  GiveBackTable giveBack;
  const auto* bytes = static_cast<const std::uint8_t*>(image);
  try {
    {
      Checker<Write::Relocate> c(bytes, size, false);
      RelocatingWalk(c);
      if (!c.met) {
        if (!c.ok) return false;
        c.BorrowedData();
        ImgRelocateSlots(image);
        return true;
      }
    }
    // A byte met twice: the pointers written go back to offsets, and the
    // image is judged and relocated as MdlValidateImage and
    // MdlRelocateImage would.
    {
      Checker<Write::Undo> undo(bytes, size, false);
      Walk(undo);
    }
    if (!SortingWalkPasses(bytes, size)) return false;
    MdlRelocateImage(image);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
