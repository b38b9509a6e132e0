// The job header: the PJL text of the job-start, page-start and page-end
// records, made by running the model's command lists JobStart, PageStart and
// PageEnd with the job's current settings; the value formatters; the
// process-wide table of localised texts that escape 122 fills; the per-model
// colour-matching files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/model/model_image.h"

// ---- The text being made ----
// One pass over a command list: the fill pass copies every appended text to
// the end of the buffer, the measuring pass (no buffer) only counts. Bytes
// that would pass the capacity are not copied and mark the text overflowed.
// A measuring pass may also keep a copy of its text in kept while it fits
// (keptLost once it does not), for the fill pass of the same record.
struct JobText {
  char* buffer;
  std::uint32_t capacity;
  std::uint64_t length;
  bool overflow;
  char* kept;
  std::uint32_t keptCapacity;
  bool keptLost;
};

// Appends n bytes (nothing for 0).
void JobAppend(JobText* text, const char* bytes, std::size_t n);
void JobAppendText(JobText* text, const char* s);
// Appends prefix + value + suffix; an absent part adds nothing.
void JobAppendCommandText(JobText* text, const char* prefix, const char* value, std::size_t valueBytes,
                          const char* suffix);
// The decimal text of v, NUL-terminated, into out (a sign, 19 digits and
// the NUL fit); its length without the NUL.
inline constexpr std::size_t kJobDecimalBytes = 24;
std::size_t JobDecimal(char (&out)[kJobDecimalBytes], long long v);
// Appends "@PJL SET " name " = " value " \r\n". The name passes the PJL
// layer's key test; the value its value test, or, when it is one quoted
// text, the quoted-text test inside the quotes. 0 written, -1 refused
// (nothing written).
int JobBuildSetCommand(JobText* text, const char* name, const char* value);

// ---- The model command node of an item ----
// An item node as the job header reads it.
struct JobCommandNode {
  const ItemNode* node;
  std::uint16_t itemId;
  std::int16_t variant;  // the node's selector; the object of the colour formatters
  std::uint16_t flags;   // kind word: format code, 0x1000 any selector, 0x2000 emits nothing
  const char* prefix;
  const char* suffix;
  const ChoiceEntry* options;
  const char* onText;
  const char* offText;
  std::int32_t multiplier;
  std::int32_t divisor;
};
inline constexpr std::uint16_t kJobNodeAnySelector = 0x1000;
inline constexpr std::uint16_t kJobNodeSilent = 0x2000;
// The first node of the model whose symbol is the item's and whose variant
// is value, or that carries kJobNodeAnySelector; false when none.
bool GrFindCommandNode(std::uint16_t symbol, std::int16_t value, SettingsContext* context, JobCommandNode* out);
// The command text of the option whose value id is valueId; null when none.
const char* JobOptionText(const JobCommandNode& node, std::uint64_t valueId);
// The value id whose option the node's list holds for an item's current value
// id: the id itself when an option carries it, else the id the item's other
// value list gives the same stored value (the landscape ids of n-up, duplex,
// punch and staple, whose options a model may name by the first list only).
std::uint64_t JobOptionValueId(SettingsContext* context, const JobCommandNode& node, const SettingsItem* item,
                               std::uint64_t valueId);

// ---- Running lists ----
// Results: 0 done, -1 a node could not be resolved (the list stops).
int JobRunCommandList(SettingsContext* context, CommandGroupSlot group, JobText* text);
int JobRunConditional(SettingsContext* context, const CommandBlock* block, JobText* text, int depth);
int JobRunCommandNode(SettingsContext* context, const CommandEntry* first, JobText* text, int depth);
int JobEmitSettingCommand(SettingsContext* context, std::uint16_t symbol, std::int16_t variant, JobText* text);

// ---- Formatters (the node's affix around the value) ----
// The value of a text item as bytes of the ANSI code page, within the
// item's size (a field may lack its NUL); false for an item that is not a
// text item.
inline constexpr std::size_t kJobItemTextBytes = 1024;
bool JobReadItemText(SettingsContext* context, const SettingsItem* item, char* out, std::size_t capacity,
                     std::size_t* length);
// 1 when a value text may be inserted into a command line.
bool JobIsSafeValue(const char* bytes, std::size_t n);

int JobFormatEnumValue(const JobCommandNode& node, std::uint64_t value, JobText* text);
int JobFormatBoolValue(const JobCommandNode& node, std::uint64_t value, JobText* text);
int JobFormatScaledNumber(const JobCommandNode& node, std::uint64_t value, JobText* text);
// The node's affix around the decimal text of v.
void JobAppendNumberCommand(const JobCommandNode& node, long long v, JobText* text);
int JobFormatStringValue(SettingsContext* context, const JobCommandNode& node, const SettingsItem* item,
                         JobText* text);
int JobEmitDevFontIds(SettingsContext* context, JobText* text);
int JobEmitSubFontTable(SettingsContext* context, JobText* text);

// Special formats by the item row's unit class; 1 when the kind is one
// (the node is done), 0 when the value format applies.
int JobFormatSpecialValue(SettingsContext* context, const JobCommandNode& node, const SettingsItem* item,
                          std::uint64_t value, JobText* text);
// What the two passes of one record share (the clock reading, the paths
// and names the platform gives) is dropped before a measuring pass and
// after a fill pass. The producers also keep the measured text for the fill
// pass that follows on the thread, under the same rule.
void JobForgetRecordFacts();
void JobFormatDate(SettingsContext* context, const JobCommandNode& node, JobText* text);
void JobFormatScaledLength(SettingsContext* context, const JobCommandNode& node, std::uint64_t value, int negate,
                           JobText* text);
void JobFormatNames(SettingsContext* context, const JobCommandNode& node, JobText* text);
void JobFormatSettingsIniPath(SettingsContext* context, const JobCommandNode& node, JobText* text);
void JobFormatLogFileName(SettingsContext* context, const JobCommandNode& node, JobText* text);
void JobFormatLogDllName(SettingsContext* context, const JobCommandNode& node, JobText* text);
void JobFormatFilteredString(SettingsContext* context, const JobCommandNode& node, const SettingsItem* item,
                             JobText* text);
void JobFormatChapterList(SettingsContext* context, const JobCommandNode& node, std::uint64_t value, JobText* text);
void JobFormatDriverDirectory(SettingsContext* context, const JobCommandNode& node, JobText* text);
void JobFormatLocalizedText(SettingsContext* context, const JobCommandNode& node, std::uint64_t value,
                            JobText* text);
void JobSelectColorMatchFile(SettingsContext* context, const JobCommandNode& node, JobText* text);
void JobSelectObjectColorFile(SettingsContext* context, const JobCommandNode& node, JobText* text);

// Unit classes of item rows that select a special format.
enum class JobSpecialKind : std::uint64_t {
  Date = 1,
  ScaledLength = 2,
  Names = 3,
  SettingsIniPath = 5,
  LogFileName = 6,
  LogDllName = 7,
  FilteredString = 8,
  ShiftX = 9,
  ShiftY = 10,
  ChapterList = 11,
  DriverDirectory = 12,
  LocalizedText = 13,
  ColorMatchFile = 101,
  ObjectColorFile = 102,
};

// ---- Text producers of the job stream's text records ----
int JobMakeJobStartText(SettingsContext* context, std::uint32_t capacity, char* buffer, std::uint32_t* length);
int JobMakePageStartText(SettingsContext* context, std::uint32_t capacity, char* buffer, std::uint32_t* length);
int JobMakePageEndText(SettingsContext* context, std::uint32_t capacity, char* buffer, std::uint32_t* length);

// ---- The localised texts of escape 122 ----
// Rows of 526 bytes: option value id (0 ends), string id in the language
// resource DLL, 261 UTF-16 characters of text.
inline constexpr std::size_t kEscapeTextChars = 261;
struct EscapeTextRow {
  std::uint16_t valueId;
  std::uint16_t stringId;
  WCHAR text[kEscapeTextChars];
};
static_assert(sizeof(EscapeTextRow) == 526);
inline constexpr int kEscapeTextRows = 4;  // three rows and the end row
// Stores the texts of the input rows into the table's rows of the same
// value id. Only whole rows inside size bytes are read, the input's end row
// ends it, and every stored text ends with a NUL at unit 260 at the latest.
// The rows stored.
int GrStoreEscapeTextTable(const void* input, std::size_t size);
// A copy of the table's row of the value id; false when none.
bool GrReadEscapeTextRow(std::uint16_t valueId, EscapeTextRow* out);
// Empties every text (tests).
void GrResetEscapeTextTable();

// ---- The colour-matching files of a model ----
enum class ColorGroup : std::uint8_t { Default = 0, First = 1, Second = 2, Third = 3, ThirdPlus = 4, OwnFile = 5 };
struct ColorModelRow {
  std::uint16_t machine;  // DriverConstants machine code
  const char* stem;
  ColorGroup group;
};
// The row of the machine code; the default row for one not listed.
const ColorModelRow& JobFindColorModel(std::uint32_t machine);
// The selector character of JobSelectColorMatchFile, 0 for none.
char JobColorMatchSelector(ColorGroup group, std::uint32_t mode, bool media2);
// The selector character of JobSelectObjectColorFile for value c (c neither
// 0 nor a user profile), 0 for none; '.' for the group's own .dat file.
char JobObjectColorSelector(ColorGroup group, std::uint32_t c);
