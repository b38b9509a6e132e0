// Reading the PJL option table against a settings context: conditions,
// lookups, the model node behind an option, value conversions, and the
// allowed values of a setting.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/pjl/pjl_tables.h"
#include "code64/settings/pjl/pjl_text.h"

// The values a command handle has recorded, one slot per item id 1 to 724
// (index = id - 1).
inline constexpr std::int32_t kPjlSlotCount = 724;
struct PjlSlots {
  std::uint8_t recorded[kPjlSlotCount];
  std::int32_t values[kPjlSlotCount];
};
// 1 when the id is recorded; the recorded value through *value.
int PjlIsRecorded(const PjlSlots* slots, std::uint32_t id, std::int32_t* value = nullptr);

// ---- Conditions ----
// 1 when the list holds (the empty list holds).
int PjlEvalCondition(SettingsContext* ctx, const PjlNode* list);
// The same with every node's item passed through the option-support remap; a
// node whose item falls in no range is left out.
int PjlEvalOptionCondition(SettingsContext* ctx, const PjlNode* list);
// The model's support setting of an installed-option setting, 0 when none.
std::uint16_t PjlRemapSupportId(std::uint32_t item);

// ---- Lookups (table order; a row is found only for a use its access mask
// has, and, looked up as a printer option, only while its printer-option
// condition holds) ----
const PjlOptionRow* PjlFindOption(const PjlOptionTable* table, SettingsContext* ctx, const char* name,
                                  std::uint32_t use);
// The row of a settings item (never the item-less row).
const PjlOptionRow* PjlFindItemOption(const PjlOptionTable* table, SettingsContext* ctx, std::uint32_t item,
                                      std::uint32_t use);
// The id an item without a row of its own is written through, 0 when none.
std::uint32_t PjlRemapItemId(std::uint32_t item);
// The row's choice with the value text whose condition holds, else the first
// with the text; a row without a name also matches the choice's own name.
const PjlChoiceRow* PjlFindChoiceByText(SettingsContext* ctx, const PjlOptionRow* row, const char* text);
// The key written for a row and choice: the row's name, else the choice's.
const char* PjlRowKey(const PjlOptionRow* row, const PjlChoiceRow* choice);

// ---- The model node behind a model-driven row ----
// The node of the item for the variant: one of that variant with a command
// text, else the last of that variant, else the item's first; false when
// the item has no node that can be read.
bool PjlFindItemNode(SettingsContext* ctx, std::uint32_t item, std::uint32_t variant, const void** node,
                     MdlNodeView* view);

// ---- Value conversions ----
// Numbers read from PJL saturate at this magnitude, beyond every field, so
// that a range check refuses them instead of a clamp changing them.
inline constexpr std::int64_t kPjlDecimalLimit = std::int64_t{1} << 40;
// Decimal text as a number: an optional sign, then digits and nothing else
// ("10abc" and "" are refused). False when refused.
bool PjlReadDecimal(const char* text, std::int64_t* value);
// 1 when a number fits the item's field by its kind and size (number and
// bit kinds; never a text).
bool PjlFitsItemField(SettingsContext* ctx, std::uint32_t item, std::int64_t value);
// Model-driven: a value id from text by the row's kind (list, boolean, number;
// 0 when nothing matches or the number is refused).
std::uint64_t PjlParseNodeValue(const MdlNodeView* view, PjlKind kind, const char* text);
// A model-driven number read strictly and scaled by the node's display
// ratio; false when the text is no number.
bool PjlParseNodeNumber(const MdlNodeView* view, const char* text, std::int64_t* value);
// Model-driven: the text of a value (text items through their stored text).
// Writes only when room is at least the length + 1; returns the length + 1,
// 0 when there is nothing to write.
std::size_t PjlFormatNodeValue(SettingsContext* ctx, const MdlNodeView* view, PjlKind kind, std::uint32_t item,
                               std::uint64_t value, char* out, std::size_t room);
// Table-driven: the value of a choice's text, or of a decimal number (0
// when refused).
std::int32_t PjlParseRowValue(const PjlOptionRow* row, const char* text);
// Table-driven number read strictly and scaled by the row's ratio; false
// when the text is no number.
bool PjlParseRowNumber(const PjlOptionRow* row, const char* text, std::int64_t* value);
// Table-driven: the choice written for a stored value (the first whose value
// equals it or that is the default, and that agrees with the recorded values
// when slots are given), or null.
const PjlChoiceRow* PjlChooseRowChoice(const PjlOptionRow* row, const PjlSlots* slots, std::int32_t value);
// Table-driven text of a value, with the same room rule as above.
std::size_t PjlFormatRowValue(const PjlOptionRow* row, const PjlSlots* slots, std::int32_t value, char* out,
                              std::size_t room);

// ---- Allowed values ----
// 1 when the choice's condition holds and the N-up lock rule admits it.
int PjlIsChoiceOffered(SettingsContext* ctx, const PjlOptionRow* row, const PjlChoiceRow* choice);
// The allowed values of an item's job-option row: 0 copied (or none: count 0,
// also for an item without a row), 1 values exist but the array is missing
// or too small (count tells how many), -1 no working memory. leaveOutDefault
// leaves out the default choice.
int PjlListAllowedValuesEx(SettingsContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* values,
                           std::int32_t* count, int leaveOutDefault);
int PjlListAllowedValues(SettingsContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* values,
                         std::int32_t* count);
// Values a caller asks about: count values at values (none when count is 0).
struct PjlValueSet {
  const std::int32_t* values = nullptr;
  std::size_t count = 0;
};
// PjlListAllowedValues' list with every value not among the asked ones left
// out (same order, same answers); the conditions of the choices left out are
// not evaluated, so a caller that reads only some values pays only for them.
int PjlListAllowedValuesAmong(SettingsContext* ctx, std::uint16_t item, const PjlValueSet& among,
                              std::int32_t capacity, std::int32_t* values, std::int32_t* count);
// The value texts of the offered choices, each with its NUL, then one more
// NUL; needed = their size + 1. 0 written (or nothing: needed 0), 1 buffer
// missing or too small, -1 no working memory.
int PjlListAllowedNames(SettingsContext* ctx, std::uint16_t item, std::size_t size, char* buffer,
                        std::size_t* needed);

// Installs the PJL layer's seams of the settings library.
void PjlInstallSeams();

// ---- Writing a model-driven option ----
// Appends the node's command text before the value, the value text and the
// command text after it. -1 (nothing written) when the value is refused by
// the same byte rules as the line writer (a quoted value may hold blanks),
// when the command texts hold a control byte other than a closing CR LF,
// or when the text cannot grow.
int PjlWriteNodeLine(PjlText* text, const MdlNodeView* view, const char* value);

// ---- The recompute step after settings were applied ----
// The fallback resolution when the page does not fit, DM_PRINTQUALITY, every
// item's rule, then the source and destination paper geometry. 0.
int PjlRecomputeSettings(SettingsContext* ctx);
// The consequences of one item's current value, when the item has a node.
void PjlApplyItemRule(SettingsContext* ctx, std::uint32_t item);

// ---- The watermark block ----
// The loaded watermark's settings of kind 0 (text) or 1 (image) as PJL
// lines written through the items' model nodes, then one NUL counted as
// content when anything was written. The number of rows written; -1 when
// the text could not grow to take a line (what it holds is then incomplete).
int PjlWriteWatermarkBlock(SettingsContext* ctx, std::uint32_t kind, PjlText* out);
