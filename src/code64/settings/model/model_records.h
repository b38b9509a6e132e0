// The records the model compiler builds from a model description: the item
// tree (ItemNode with its choices, page areas and value records), the option
// command pairs, the font lists, the 15952-byte ModelHeader and the
// ModelParseResult of one compilation. The compiled-model image lays the same
// records one after the other with offsets in place of pointers, so every
// record below has a fixed size and field order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// Kind words of item nodes. The low byte and bits 8-10 give the kind; bits 12
// and 13 are flags that an Identity or TypeUnknown declaration adds.
enum class ModelKind : std::uint16_t {
  PickOne = 0x1,
  PickMany = 0x2,
  Boolean = 0x4,
  Numeric = 0x8,
  String = 0x10,
  PickPage = 0x101,
  PickSlot = 0x201,
  FontTbl = 0x401,
  Identity = 0x1000,
  TypeUnknown = 0x2000,
};
inline constexpr std::uint16_t kKindFlagMask = 0x3000;
constexpr std::uint16_t KindWord(ModelKind k) { return static_cast<std::uint16_t>(k); }
// The kind word without its Identity and TypeUnknown flags.
constexpr std::uint16_t KindBase(std::uint16_t kind) { return static_cast<std::uint16_t>(kind & ~kKindFlagMask); }
// List kinds (bit 0 or bit 1) hold a chain of ChoiceEntry records.
constexpr bool KindIsList(std::uint16_t kind) { return (kind & 3) != 0; }
// Kinds whose default becomes a choice position when the item closes.
constexpr bool KindHasDefaultPosition(std::uint16_t kind) { return (kind & 1) != 0; }

// What the data reference of a node holds, decided by its kind word alone so
// that every node sharing a record agrees on its type.
enum class NodeDataShape { None, Choices, Boolean, Numeric, String };
constexpr NodeDataShape NodeShapeOf(std::uint16_t kind) {
  std::uint16_t k = KindBase(kind);
  if (KindIsList(k)) return NodeDataShape::Choices;
  if (k & 4) return NodeDataShape::Boolean;
  if (k & 8) return NodeDataShape::Numeric;
  if (k & 16) return NodeDataShape::String;
  return NodeDataShape::None;
}

struct OptionCommandPair {
  char* first;
  char* second;
};
static_assert(sizeof(OptionCommandPair) == 16);

// One printable-area row of a paper.
struct PageArea {
  PageArea* next;
  std::uint16_t resolution;   // a value id, or a decimal number
  std::uint16_t orientation;  // value id
  std::uint16_t condSymbol;   // 0: no condition
  std::uint16_t condValue;    // value id, or 1 for True and 0 for other words
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  std::int32_t extra1;
  std::int32_t extra2;
};
static_assert(sizeof(PageArea) == 40);

// One value of a list item. PickOne and PickMany (and every list kind other
// than the three below) use the 24-byte head alone.
struct ChoiceEntry {
  ChoiceEntry* next;
  std::uint64_t valueId;  // u16 value id, zero-extended
  char* command;          // first quoted text of the value line, unescaped
};
static_assert(sizeof(ChoiceEntry) == 24);

// A paper of a PickPage item: size in 0.1 mm and its printable areas.
struct PageChoiceEntry {
  ChoiceEntry head;
  std::int32_t width;
  std::int32_t length;
  PageArea* areas;
};
static_assert(sizeof(PageChoiceEntry) == 40);

// A tray of a PickSlot item: the paper value ids it holds.
struct SlotChoiceEntry {
  ChoiceEntry head;
  std::int32_t paperCount;
  std::uint32_t zero;
  std::uint16_t* papers;
};
static_assert(sizeof(SlotChoiceEntry) == 40);

// A value of a FontTbl item: pairs of TrueType face and device font.
struct FontChoiceEntry {
  ChoiceEntry head;
  std::int32_t pairCount;
  std::uint32_t zero;
  char** faces;
  char** deviceFonts;
};
static_assert(sizeof(FontChoiceEntry) == 48);

// Size of a ChoiceEntry of a kind word (flags ignored).
constexpr std::size_t ChoiceEntrySize(std::uint16_t kind) {
  switch (KindBase(kind)) {
    case 0x101:
    case 0x201:
      return 40;
    case 0x401:
      return 48;
    case 0x10:
      return 8;
    default:
      return 24;
  }
}

struct BooleanValueRecord {
  std::int64_t defaultValue;  // 1 for True, 0 otherwise
  char* trueText;             // command text of the value line True
  char* otherText;            // command text of any other value line
};
static_assert(sizeof(BooleanValueRecord) == 24);

// Number n is the n-th number of the NumericValue statement's quoted list.
struct NumericValueRecord {
  std::int16_t lead;
  std::int16_t number1;
  std::int16_t number5;
  std::int16_t number6;
  std::int16_t number7;
  std::int16_t number8;
  std::int32_t defaultValue;  // number 2
  std::int32_t minimum;       // number 3
  std::int32_t maximum;       // number 4
};
static_assert(sizeof(NumericValueRecord) == 24);

struct StringValueRecord {
  std::uint16_t defaultValue;  // value id
  std::int16_t maxLength;
  std::uint16_t charset;  // StringCharset bits
  std::uint16_t display;  // StringDisplay bits
};
static_assert(sizeof(StringValueRecord) == 8);

enum class StringCharset : std::uint16_t { MultiByte = 1, Ascii = 2, Numeric = 4, Capital = 8, Small = 16 };
enum class StringDisplay : std::uint16_t { None = 0, Password = 0x100, ShowCapital = 0x200, ShowSmall = 0x400 };

struct RuleNode;

// One settings item declaration (OpenUI statement).
struct ItemNode {
  ItemNode* next;
  OptionCommandPair* commands;
  RuleNode* rules;  // none in the tree; the image links it
  void* data;       // first ChoiceEntry, or the value record, by kind
  std::int16_t symbol;
  // 0 for an ordinary node; a variant's number; for an Identity item the
  // symbol number of the item whose choices it shares.
  std::int16_t variant;
  std::uint16_t itemId;
  std::uint16_t kind;
  // The default value id while the item is open; for kinds with bit 0 the
  // choice position (from 0) once it is closed.
  std::uint16_t defaultValue;
  std::uint8_t zero[6];
};
static_assert(sizeof(ItemNode) == 48);

// One entry of the DeviceFonts or FontCartridge list.
struct IdListEntry {
  std::uint32_t fontNumber;
  std::uint32_t zero;
  char* name;
};
static_assert(sizeof(IdListEntry) == 16);

struct CommandBlock;

// Item id ranges with a node slot in the header.
inline constexpr int kLowSlotCount = 696;   // ids 1 to 696
inline constexpr int kExtSlotCount = 434;   // ids 10001 to 10434
inline constexpr int kHighSlotCount = 847;  // ids 697 to 1543
inline constexpr int kFileVersionChars = 16;  // 14 characters, NUL, padding

// Command groups of the job, in header order.
enum class CommandGroupSlot : int { JobStart = 0, JobEnd = 1, DocReset = 2, PageStart = 3, PageEnd = 4 };
inline constexpr int kCommandGroupSlots = 5;

// The fixed head of a compiled model. During compilation the reference
// fields hold pointers; in the image they hold offsets.
struct ModelHeader {
  WCHAR fileVersion[kFileVersionChars];
  std::uint32_t imageSize;
  std::uint32_t zero;
  ItemNode* firstNode;
  ItemNode* lowSlots[kLowSlotCount];
  ItemNode* extSlots[kExtSlotCount];
  ItemNode* highSlots[kHighSlotCount];
  WCHAR* uiResDllName;
  WCHAR* excDepDllName;
  CommandBlock* commandGroups[kCommandGroupSlots];
  IdListEntry** deviceFonts;
  IdListEntry** fontCartridges;
  RuleNode* firstRule;
  std::int32_t deviceFontCount;
  std::int32_t fontCartridgeCount;
};
static_assert(sizeof(ModelHeader) == 15952);
static_assert(offsetof(ModelHeader, imageSize) == 32);
static_assert(offsetof(ModelHeader, firstNode) == 40);
static_assert(offsetof(ModelHeader, lowSlots) == 48);
static_assert(offsetof(ModelHeader, extSlots) == 5616);
static_assert(offsetof(ModelHeader, highSlots) == 9088);
static_assert(offsetof(ModelHeader, uiResDllName) == 15864);
static_assert(offsetof(ModelHeader, excDepDllName) == 15872);
static_assert(offsetof(ModelHeader, commandGroups) == 15880);
static_assert(offsetof(ModelHeader, deviceFonts) == 15920);
static_assert(offsetof(ModelHeader, fontCartridges) == 15928);
static_assert(offsetof(ModelHeader, firstRule) == 15936);
static_assert(offsetof(ModelHeader, deviceFontCount) == 15944);
static_assert(offsetof(ModelHeader, fontCartridgeCount) == 15948);

// The header slot of an item id, or null when the id has none.
ItemNode** MdlHeaderSlot(ModelHeader* header, std::uint32_t itemId);

// Statement lists of the rule and command-string compilers, each in
// statement order (their records belong to those compilers).
struct CommandStringNode;
struct JudgeNode;
struct RuleStatementNode;
struct RuleNameLists;
template <typename T>
struct StatementList {
  T* first;
  T* last;
};

// One compilation.
struct PageAreaTails;
struct ItemNodeIndex;

struct ModelParseResult {
  ModelHeader header;
  char* openKey;  // the open item's key (OpenUI option without '*'); null: none open
  std::uint16_t openSymbol;
  std::uint16_t openVariant;
  std::int32_t lastKeywordRow;  // 1 + the keyword row matched last; 0 none
  StatementList<CommandStringNode> commandStrings;
  StatementList<JudgeNode> judges;
  StatementList<RuleStatementNode> items;
  StatementList<RuleStatementNode> actions;
  StatementList<RuleStatementNode> transacts;
  StatementList<RuleStatementNode> alertActions;
  StatementList<RuleStatementNode> alerts;
  StatementList<RuleNode> ruleNodes;
  // Compiler bookkeeping: the last node of the list (appends), the open
  // node and the first node of the open symbol, and how many nodes borrow
  // records of another (variants and Identity items).
  ItemNode* lastNode;
  ItemNode* openNode;
  ItemNode* openBase;
  std::uint32_t borrowingNodes;
  // Names of rule statements: state of this compilation, freed when the
  // statements are read.
  RuleNameLists* ruleNames;
  // The last link of each paper choice's printable-area list, so that a
  // PageValue line is appended without walking the list: state of this
  // compilation, freed when it ends.
  PageAreaTails* pageAreaTails;
  // The first node of each symbol and of each (symbol, variant), so that a
  // declaration finds its base without walking the list; null when it
  // could not be kept (the lookups then walk the list).
  ItemNodeIndex* nodeIndex;
  // Statements refused because the model cannot hold what they declare (a
  // number outside its field, an inverted range): how many, and the first
  // one's reason and line (1 for the first line; 0 until the parse loop
  // has counted it). A refused statement is dropped like any rejected one.
  std::uint32_t refusalCount;
  const char* refusal;
  std::uint64_t refusalLine;
};
