// The records of the command groups and command strings in a
// ModelParseResult; the image lays them with the same sizes and fields.
#pragma once
#include <cstddef>
#include <cstdint>

// One numbered fixed text.
struct CommandStringNode {
  CommandStringNode* next;
  std::int32_t number;
  std::int32_t size;  // bytes of the text with its NUL
  char* text;
};
static_assert(sizeof(CommandStringNode) == 24);

enum class CommandEntryKind : std::uint64_t {
  Empty = 0,    // a Command without a block
  Item = 1,     // Type GroupType: the command text of an item's value
  String = 2,   // Type StringType: a CommandString
  Nested = 3,   // Command: a block under a condition
  Fonts = 4,    // Type FontType: the place of the font lines
};

struct CommandBlock;

// Head of every entry; a Fonts entry is the head alone (16 bytes).
struct CommandEntry {
  CommandEntry* next;
  CommandEntryKind kind;
};
static_assert(sizeof(CommandEntry) == 16);

struct CommandEmptyEntry {
  CommandEntry head;
  std::uint64_t zero;
};
static_assert(sizeof(CommandEmptyEntry) == 24);

struct CommandItemEntry {
  CommandEntry head;
  std::uint16_t symbol;
  std::int16_t variant;  // selects the item node of that variant
  std::uint32_t zero;
};
static_assert(sizeof(CommandItemEntry) == 24);

struct CommandStringEntry {
  CommandEntry head;
  std::uint64_t number;  // CommandString number
  char* text;            // set when the image is built
};
static_assert(sizeof(CommandStringEntry) == 32);

struct CommandNestedEntry {
  CommandEntry head;
  CommandBlock* block;
};
static_assert(sizeof(CommandNestedEntry) == 24);

// Entries with an optional else part, under a Judge.
struct CommandBlock {
  std::uint64_t condition;  // Judge number; 0 unconditional
  CommandEntry* entries;
  CommandEntry* elseEntries;
};
static_assert(sizeof(CommandBlock) == 24);

// Size of an entry record by kind.
constexpr std::size_t CommandEntrySize(CommandEntryKind kind) {
  switch (kind) {
    case CommandEntryKind::String:
      return sizeof(CommandStringEntry);
    case CommandEntryKind::Fonts:
      return sizeof(CommandEntry);
    default:
      return 24;
  }
}

// Nesting of Command blocks and ElseIf chains in one group; a deeper group
// is invalid.
inline constexpr int kCommandMaxDepth = 64;
