// Lookups in the symbol, value-name, display-string, page, control and
// message tables.
#include "code64/settings/context/settings_lookup.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code64/settings/context/settings_items.h"

namespace settings_data {
extern const SymbolTable kSymbolTable;
extern const ValueNameTable kValueNameTable;
extern const ValueNameTable kDisplayStringTable;
extern const MessageTable kMessageTable;
extern const PageDescriptor g_templatePageRows[kPageCount];
}  // namespace settings_data

const SymbolTable* TblGetSymbols() { return &settings_data::kSymbolTable; }
const ValueNameTable* TblGetValueNames() { return &settings_data::kValueNameTable; }
const ValueNameTable* TblGetDisplayStrings() { return &settings_data::kDisplayStringTable; }
const MessageTable* TblGetMessages() { return &settings_data::kMessageTable; }

// The template's rows lie in read-only storage: contexts that show pages work
// on copies, and the graphics DLL's contexts, which share the template, only
// read. A write to the template faults instead of carrying one sheet's
// run-time state into every later context.
PageTable* CtxGetTemplatePages() {
  static PageTable table{kPageCount, const_cast<PageDescriptor*>(settings_data::g_templatePageRows)};
  return &table;
}

namespace {

// Binary search of a byName index; returns the row index or -1.
template <typename Table>
long FindByName(const Table* table, const char* name) {
  if (name == nullptr) return -1;
  std::uint64_t lo = 0, hi = table->count;
  while (lo < hi) {
    std::uint64_t mid = lo + (hi - lo) / 2;
    std::uint16_t row = table->byName[mid];
    int c = std::strcmp(table->rows[row].name, name);
    if (c == 0) return row;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return -1;
}

// A hash index over a byName-sorted table, built once on first use: each
// slot holds 1 + the row FindByName gives for the name, so a lookup answers
// exactly as the binary search does, with one comparison in the usual case.
// The model compiler looks up every word of a description here.
template <typename Table>
class NameHashIndex {
 public:
  explicit NameHashIndex(const Table* table) : table_(table) {
    std::size_t size = 64;
    while (size < table->count * 2) size *= 2;
    slots_.assign(size, 0);
    for (std::uint64_t i = 0; i < table->count; ++i) {
      const long row = FindByName(table, table->rows[i].name);
      if (row < 0) continue;
      std::size_t at = Hash(table->rows[row].name) & (size - 1);
      for (; slots_[at] != 0; at = (at + 1) & (size - 1)) {
        if (slots_[at] == row + 1) break;
      }
      slots_[at] = static_cast<std::uint32_t>(row + 1);
    }
  }
  long Find(const char* name) const {
    if (name == nullptr) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Hash(name) & mask; slots_[at] != 0; at = (at + 1) & mask) {
      const long row = static_cast<long>(slots_[at]) - 1;
      if (std::strcmp(table_->rows[row].name, name) == 0) return row;
    }
    return -1;
  }

 private:
  // FNV-1a over the name's bytes.
  static std::size_t Hash(const char* name) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<BYTE>(*p)) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  const Table* table_;
  std::vector<std::uint32_t> slots_;
};

long FindSymbolRow(const char* name) {
  static const NameHashIndex<SymbolTable> index(TblGetSymbols());
  return index.Find(name);
}
long FindValueNameRow(const char* name) {
  static const NameHashIndex<ValueNameTable> index(TblGetValueNames());
  return index.Find(name);
}
long FindDisplayStringRow(const char* name) {
  static const NameHashIndex<ValueNameTable> index(TblGetDisplayStrings());
  return index.Find(name);
}

// The first row of each item and value id pair of the value-name table, in
// the table's order, else of the display-string table, in an open-addressing
// hash keyed by the pair: built once on first use, as both tables are
// constant. The value names go in first and a pair already in keeps its
// row, so a lookup answers as a walk of the value names and then of the
// display strings does, with one probe in the usual case.
class ValueRowIndex {
 public:
  ValueRowIndex(const ValueNameTable* first, const ValueNameTable* second) {
    std::size_t size = 64;
    while (size < (first->count + second->count) * 2) size *= 2;
    slots_.assign(size, Slot{0, nullptr});
    for (const ValueNameTable* table : {first, second}) {
      for (std::uint64_t i = 0; i < table->count; ++i) {
        const ValueNameRow& row = table->rows[i];
        Slot& slot = Place(Key(row.itemId, row.valueId));
        if (slot.row == nullptr) slot = Slot{Key(row.itemId, row.valueId), &row};
      }
    }
  }
  const ValueNameRow* Find(std::int16_t itemId, std::uint16_t valueId) const {
    const std::uint32_t key = Key(itemId, valueId);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Hash(key) & mask; slots_[at].row != nullptr; at = (at + 1) & mask) {
      if (slots_[at].key == key) return slots_[at].row;
    }
    return nullptr;
  }

 private:
  struct Slot {
    std::uint32_t key;
    const ValueNameRow* row;  // null: the slot is free
  };
  static std::uint32_t Key(std::int16_t itemId, std::uint16_t valueId) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(itemId)) << 16) | valueId;
  }
  // Multiplicative hashing: the high bits of the product, where every bit of
  // the key has a say.
  static std::size_t Hash(std::uint32_t key) { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32); }
  // The slot that holds the key, else the free slot where it would go.
  Slot& Place(std::uint32_t key) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = Hash(key) & mask;
    while (slots_[at].row != nullptr && slots_[at].key != key) at = (at + 1) & mask;
    return slots_[at];
  }
  std::vector<Slot> slots_;
};

PageTable* PagesOf(SettingsContext* ctx) { return ctx ? ctx->pages : CtxGetTemplatePages(); }

template <typename Match>
ControlEntry* FindControl(SettingsContext* ctx, PageDescriptor* page, Match match) {
  auto inPage = [&](PageDescriptor* p) -> ControlEntry* {
    for (int i = 0; p->controls != nullptr && i < p->controlCount; ++i) {
      if (match(p->controls[i])) return &p->controls[i];
    }
    return nullptr;
  };
  if (page != nullptr) return inPage(page);
  PageTable* pages = ctx ? ctx->pages : nullptr;
  if (pages == nullptr || pages->rows == nullptr) return nullptr;
  for (int i = 0; i < pages->count; ++i) {
    if (ControlEntry* c = inPage(&pages->rows[i])) return c;
  }
  return nullptr;
}

}  // namespace

const SymbolRow* CtxFindSymbol(std::uint16_t symbol) {
  const SymbolTable* t = TblGetSymbols();
  // The numbers run from 1 with the rows: the row a number's place gives,
  // when it carries the number, is the one (numbers are unique). Any other
  // table is searched.
  if (symbol >= 1 && symbol <= t->count && t->rows[symbol - 1].number == symbol) return &t->rows[symbol - 1];
  std::uint64_t lo = 0, hi = t->count;
  while (lo < hi) {
    std::uint64_t mid = lo + (hi - lo) / 2;
    if (t->rows[mid].number == symbol) return &t->rows[mid];
    if (t->rows[mid].number < symbol) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

const SymbolRow* CtxFindSymbolByName(const char* name) {
  long i = FindSymbolRow(name);
  return i < 0 ? nullptr : &TblGetSymbols()->rows[i];
}

// Symbol numbers are unique and every context's items are copies of the
// template's rows, so the item bound in the symbol table is the context's item
// with that symbol.
SettingsItem* CtxFindItemBySymbol(SettingsContext* ctx, std::uint16_t symbol) {
  const SymbolRow* row = CtxFindSymbol(symbol);
  if (row == nullptr || row->itemId == 0) return nullptr;
  return CtxFindItem(ctx, row->itemId);
}

const ValueNameRow* CtxFindValueSymbol(std::int16_t itemId, std::uint16_t valueId) {
  static const ValueRowIndex index(TblGetValueNames(), TblGetDisplayStrings());
  return index.Find(itemId, valueId);
}

const ValueNameRow* CtxFindValueSymbolByName(const char* name) {
  long i = FindValueNameRow(name);
  if (i >= 0) return &TblGetValueNames()->rows[i];
  i = FindDisplayStringRow(name);
  return i < 0 ? nullptr : &TblGetDisplayStrings()->rows[i];
}

PageDescriptor* CtxFindPage(SettingsContext* ctx, std::int16_t pageId) {
  PageTable* pages = ctx ? ctx->pages : nullptr;
  if (pages == nullptr || pages->rows == nullptr) return nullptr;
  for (int i = 0; i < pages->count; ++i) {
    if (pages->rows[i].pageId == static_cast<std::uint16_t>(pageId)) return &pages->rows[i];
  }
  return nullptr;
}

PageDescriptor* CtxFindPageByName(SettingsContext* ctx, const char* name) {
  PageTable* pages = PagesOf(ctx);
  if (name == nullptr || pages == nullptr || pages->rows == nullptr) return nullptr;
  for (int i = 0; i < pages->count; ++i) {
    if (pages->rows[i].name && std::strcmp(pages->rows[i].name, name) == 0) return &pages->rows[i];
  }
  return nullptr;
}

ControlEntry* CtxGetPageControl(PageDescriptor* page, int index) {
  if (page == nullptr || page->controls == nullptr || index < 0 || index >= page->controlCount) return nullptr;
  return &page->controls[index];
}

ControlEntry* CtxFindControlById(SettingsContext* ctx, PageDescriptor* page, std::int16_t controlId) {
  return FindControl(ctx, page, [&](const ControlEntry& c) {
    return c.controlId == static_cast<std::uint16_t>(controlId);
  });
}

// Every control has a symbol row of its own that names the item it shows. A
// control's own symbol finds that control only; an item's own symbol (a
// model node's) finds the first control showing the item. Control rows are
// numbered from 644 on, items below.
namespace {

// The item id of each symbol number (0: no symbol or no item), built once
// from the static symbol table.
[[gnu::always_inline]] inline const std::vector<std::uint16_t>& ItemIdBySymbol() {
  static const std::vector<std::uint16_t> table = [] {
    const SymbolTable* t = TblGetSymbols();
    std::uint16_t highest = 0;
    for (std::uint64_t i = 0; i < t->count; ++i) highest = t->rows[i].number > highest ? t->rows[i].number : highest;
    std::vector<std::uint16_t> ids(static_cast<std::size_t>(highest) + 1, 0);
    for (std::uint64_t i = 0; i < t->count; ++i) ids[t->rows[i].number] = t->rows[i].itemId;
    return ids;
  }();
  return table;
}

// The controls a symbol finds. Every control's symbol is asked for its item
// through a table indexed by symbol number rather than a search per control.
struct SymbolMatch {
  std::uint16_t number = 0;
  std::uint16_t itemId = 0;  // 0: a control's own symbol
  const std::uint16_t* items = nullptr;
  std::size_t itemCount = 0;
  bool operator()(const ControlEntry& e) const {
    if (itemId == 0) return e.symbol == number;
    return e.symbol < itemCount && items[e.symbol] == itemId;
  }
};

// False for an item symbol that names no item: it finds no control.
[[gnu::always_inline]] inline bool MatchOfSymbol(std::int16_t symbol, SymbolMatch* match) {
  constexpr std::uint16_t kFirstControlSymbol = 644;
  match->number = static_cast<std::uint16_t>(symbol);
  if (match->number >= kFirstControlSymbol) return true;
  const std::vector<std::uint16_t>& items = ItemIdBySymbol();
  match->items = items.data();
  match->itemCount = items.size();
  match->itemId = match->number < match->itemCount ? match->items[match->number] : 0;
  return match->itemId != 0;
}

}  // namespace

ControlEntry* CtxFindControlBySymbol(SettingsContext* ctx, PageDescriptor* page, std::int16_t symbol) {
  SymbolMatch match;
  if (!MatchOfSymbol(symbol, &match)) return nullptr;
  return FindControl(ctx, page, match);
}

CtxControlSet CtxPlaceControls(std::span<const std::uint16_t> controlIds) {
  CtxControlSet set;
  set.ids.assign(controlIds.begin(), controlIds.end());
  const PageTable* pages = CtxGetTemplatePages();
  set.pageCount = pages->count;
  // In the order of the ids, each id's places in page order.
  for (const std::uint16_t id : set.ids) {
    for (std::int16_t p = 0; p < pages->count; ++p) {
      const PageDescriptor& page = pages->rows[p];
      for (std::int16_t i = 0; page.controls != nullptr && i < page.controlCount; ++i) {
        if (page.controls[i].controlId == id) set.places.push_back(CtxControlPlace{p, i, id});
      }
    }
  }
  return set;
}

namespace {

// The whole search for a control with one of the set's ids that the match
// finds, for pages laid out unlike the template's; kept out of line, as
// the quick test on pages laid out as the template's is asked often.
[[gnu::noinline]] bool SearchedForSetControl(SettingsContext* ctx, const CtxControlSet& set, SymbolMatch match) {
  return FindControl(ctx, nullptr, [&](const ControlEntry& c) {
           return std::find(set.ids.begin(), set.ids.end(), c.controlId) != set.ids.end() && match(c);
         }) != nullptr;
}

}  // namespace

bool CtxControlWithIdShowsSymbol(SettingsContext* ctx, const CtxControlSet& set, std::int16_t symbol) {
  SymbolMatch match;
  PageTable* pages = ctx != nullptr ? ctx->pages : nullptr;
  if (pages == nullptr || pages->rows == nullptr || !MatchOfSymbol(symbol, &match)) return false;
  // Each control is looked for at its place in the template; pages that do
  // not hold it there are laid out otherwise and searched whole. The symbols
  // are read where they stand, as they may be bound anew at any time.
  if (pages->count != set.pageCount) return SearchedForSetControl(ctx, set, match);
  const PageDescriptor* rows = pages->rows;
  for (const CtxControlPlace& place : set.places) {
    const PageDescriptor& page = rows[place.page];
    if (page.controls == nullptr || place.index >= page.controlCount ||
        page.controls[place.index].controlId != place.controlId) {
      return SearchedForSetControl(ctx, set, match);
    }
    if (match(page.controls[place.index])) return true;
  }
  return false;
}

ControlEntry* CtxFindControlByName(SettingsContext* ctx, PageDescriptor* page, const char* name) {
  const SymbolRow* row = CtxFindSymbolByName(name);
  return row ? CtxFindControlBySymbol(ctx, page, static_cast<std::int16_t>(row->number)) : nullptr;
}

int CtxCountMessages(SettingsContext*) { return static_cast<int>(TblGetMessages()->count); }

const MessageRow* CtxGetMessage(SettingsContext*, int index) {
  const MessageTable* t = TblGetMessages();
  if (index < 0 || static_cast<std::uint64_t>(index) >= t->count) return nullptr;
  return &t->rows[index];
}

const MessageRow* CtxFindMessage(SettingsContext*, std::uint16_t messageId) {
  const MessageTable* t = TblGetMessages();
  for (std::uint64_t i = 0; i < t->count; ++i) {
    if (t->rows[i].id == messageId) return &t->rows[i];
  }
  return nullptr;
}

const MessageRow* CtxFindMessageByName(SettingsContext*, const char* name) {
  if (name == nullptr) return nullptr;
  const MessageTable* t = TblGetMessages();
  for (std::uint64_t i = 0; i < t->count; ++i) {
    if (std::strcmp(t->rows[i].name, name) == 0) return &t->rows[i];
  }
  return nullptr;
}
