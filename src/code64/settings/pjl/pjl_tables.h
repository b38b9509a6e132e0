// The read-only PJL vocabulary of the settings API: the option table (one
// row per named PJL option, with its choices, the conditions under which a
// choice is offered and the settings a choice implies) and the small side
// tables of the PJL layer. The data is generated; rows are found by name or
// item id, never by position.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Value kind of an option.
enum class PjlKind : std::uint32_t { List = 1, Boolean = 4, Number = 8, Text = 16 };

// Option row flags.
enum PjlRowFlag : std::uint32_t {
  kPjlRowChoices = 0x1,       // values come from the row's own choice list
  kPjlRowModelDriven = 0x2,   // values and text come from the item's model node
  kPjlRowForceFeed = 0x100,
  kPjlRowPunch = 0x200,
  kPjlRowPunchHole = 0x400,
  kPjlRowBinding = 0x800,
  kPjlRowBooklet = 0x1000,
  kPjlRowSpecial = 0x10000,   // handled apart by the command engine
};

// Uses of a row (its access mask; a lookup names the use it wants).
enum PjlUse : std::uint32_t {
  kPjlUseJob = 1,           // read and changed through command texts
  kPjlUsePrinterOption = 2, // its choices listed as a printer option
  kPjlUsePrinterValue = 4,  // read as a printer value
};

// Choice flags.
enum PjlChoiceFlag : std::uint32_t {
  kPjlChoiceDefault = 0x1,     // OFF: matches any value when written
  kPjlChoiceAlternate = 0x10,  // written for its stored value, not listed
  kPjlChoiceRefused = 0x100,   // refused by the engine's allowed-choice test
};

// How a condition node joins the next one.
enum class PjlConnector : std::uint32_t { Or = 0, EndClause = 1, And = 2 };

// One node of a condition list (holds when the item's stored value equals
// value) or of an assignment list (item := value). A condition list is a
// conjunction of clauses, each a disjunction of alternatives, each a
// conjunction of nodes; the empty list (null) holds.
struct PjlNode {
  const PjlNode* next;
  PjlConnector connector;
  std::uint16_t item;
  std::uint32_t value;
};

// A further "@PJL SET" line written after a choice's own line.
struct PjlExtraLine {
  const char* key;
  const char* value;
};

struct PjlChoiceRow {
  std::uint32_t flags;  // PjlChoiceFlag
  std::int32_t value;   // the item's stored value for this choice
  const char* text;     // the PJL value text
  const char* name;     // own key, used only by a row without a name
  const PjlNode* assignments;
  const PjlNode* condition;
  const PjlExtraLine* extraLines;
  std::uint32_t extraCount;
};

struct PjlChoiceTable {
  std::uint64_t count;
  const PjlChoiceRow* rows;
};

// Limits, display ratio and offer condition of a number row.
struct PjlNumberRecord {
  std::int32_t maximum;
  std::int32_t minimum;
  std::uint32_t reserved;
  std::uint32_t numerator;
  std::uint32_t denominator;
  const PjlNode* condition;
};

struct PjlOptionRow {
  std::uint32_t item;     // settings item; 0 for FORCEFEED; 723/724 engine-only
  std::uint32_t variant;  // model-node variant
  std::uint32_t flags;    // PjlRowFlag
  std::uint32_t access;   // PjlUse mask
  PjlKind kind;
  const char* name;
  const PjlNode* dependencies;
  const PjlChoiceTable* choices;  // rows with kPjlRowChoices
  const PjlNumberRecord* number;  // number rows, when present
  const PjlNode* printerCondition;
};

struct PjlOptionTable {
  std::uint64_t count;
  const PjlOptionRow* rows;
};

struct PjlItemList {
  std::uint64_t count;
  const std::uint32_t* items;
};

struct PjlIdRemapPair {
  std::uint32_t from;
  std::uint32_t to;
};
struct PjlIdRemapTable {
  std::uint64_t count;
  const PjlIdRemapPair* pairs;
};

// Installed-option setting ids [first, first + 31] map to the model's
// support setting ids starting at target.
struct PjlSupportRange {
  std::uint16_t first;
  std::uint16_t target;
};

// {hole value, punch base} and {booklet value, binding base}.
struct PjlBasePair {
  std::int32_t key;
  std::int32_t base;
};

enum class PjlWatermarkKind : std::uint32_t { Text = 0, Image = 1, Both = 16 };
enum class PjlWatermarkValue : std::uint32_t { List = 1, Boolean = 4, Number = 8, Text = 16, Keyword = 256 };

struct PjlWatermarkRow {
  PjlWatermarkKind kindFilter;
  std::uint32_t skipCount;
  PjlWatermarkValue valueKind;
  std::uint32_t itemOrKeyword;  // keyword index for PjlWatermarkValue::Keyword
};
struct PjlWatermarkTable {
  std::uint64_t count;
  const PjlWatermarkRow* rows;
};

// An administrator lock that pins a setting to one value.
struct PjlLockOverride {
  std::uint16_t item;         // 0: none
  std::uint16_t lockBit;      // set (non-zero) while the lock is on
  std::uint16_t lockedValue;  // holds the pinned value
  std::uint16_t zero;
};

// Item ids the layer itself names.
enum PjlItem : std::uint16_t {
  kPjlItemCopies = 12,
  kPjlItemDefaultSource = 13,
  kPjlItemPrintQuality = 14,
  kPjlItemFuncSelectSort = 61,
  kPjlItemFuncSelectPunch = 62,
  kPjlItemFuncSelectStaple = 63,
  kPjlItemNupPostKind = 91,
  kPjlItemNupType = 92,
  kPjlItemDuplexType = 94,
  kPjlItemSortType = 119,
  kPjlItemPunchType = 120,
  kPjlItemLastStored = 722,
  kPjlItemPunchHole = 723,
  kPjlItemBooklet = 724,
  kPjlItemNupKindLocked = 1204,
};

// ---- Getters ----
const PjlOptionTable* TblGetPjlKeywords(SettingsContext* ctx);
const PjlItemList* TblGetPjlBaseItems();
const PjlIdRemapTable* TblGetPjlIdRemap();
const PjlWatermarkTable* TblGetWatermarkRows();
// "WMKORDER" for 0, "PAPER" for 1, null otherwise.
const char* TblGetWatermarkKeyword(std::uint32_t index);
int TblCountPjlKeywords();
int TblCountPjlBaseItems();
int TblCountPjlIdRemap();
int TblCountWatermarkRows();
// The entry count of one of the option table's choice lists; 0 for any other.
int TblCountPjlChoices(const PjlChoiceTable* list);
const PjlLockOverride* TblGetLockOverrides();
int TblCountLockOverrides();
const PjlSupportRange* TblGetPjlSupportRanges();
int TblCountPjlSupportRanges();
// Force feed: the feed names in order of preference and the option key.
const char* const* TblGetForceFeedNames();
int TblCountForceFeedNames();
const char* TblGetForceFeedKey();
const PjlBasePair* TblGetPunchHolePairs();
int TblCountPunchHolePairs();
const PjlBasePair* TblGetBookletPairs();
int TblCountBookletPairs();

// Every settings item the tables name, with its field name, so that a check
// can prove each id names the item meant.
struct PjlItemName {
  std::uint16_t item;
  const char* name;
};
const PjlItemName* TblGetPjlItemNames();
int TblCountPjlItemNames();
