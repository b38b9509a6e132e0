// The job header's list runner: command lists and nested conditions of the
// model, the setting-driven nodes with their value formatters, the font
// lines, and the three text producers of the job stream.
#include "code64/gr64/job_header.h"

#include <charconv>
#include <cstring>

#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/settings/pjl/pjl_text.h"

namespace {

// Value-format codes of the model node's kind word.
enum FormatCode : std::uint16_t {
  FormatPickOne = 0x1,
  FormatBoolean = 0x4,
  FormatNumeric = 0x8,
  FormatString = 0x10,
  FormatPickPage = 0x101,
  FormatPickSlot = 0x201,
  FormatFontTbl = 0x401,
};

// A font name of the device-font and substitution tables: 32 UTF-16
// characters, at most 32 bytes in the ANSI code page.
constexpr std::size_t kFontNameChars = 32;
constexpr std::size_t kFontNameBytes = 32;

std::size_t BoundedLength(const char* s, std::size_t max) {
  std::size_t n = 0;
  while (n < max && s[n] != '\0') ++n;
  return n;
}

// A font name in the ANSI code page, cut to 32 bytes at a whole character;
// false when it may not stand in a command line.
bool FontName(const WCHAR* name, char* out, std::size_t* n) {
  WCHAR copy[kFontNameChars];
  std::memcpy(copy, name, sizeof copy);
  ULONG chars = 0;
  while (chars < kFontNameChars && copy[chars] != 0) ++chars;
  *n = GrUnicodeToAnsi(out, kFontNameBytes, copy, chars * sizeof(WCHAR), kGrAnsiMode);
  // The list's own separators may not stand inside a name either.
  for (std::size_t i = 0; i < *n; ++i)
    if (out[i] == '+' || out[i] == '/') return false;
  return JobIsSafeValue(out, *n);
}

// Ends a font list: the last character written (the final slash, or the
// opening quote of an empty list) becomes the closing quote.
void CloseFontList(JobText* text) {
  if (text->length > 0) {
    if (text->buffer && !text->overflow) text->buffer[text->length - 1] = '"';
    if (!text->buffer && text->kept && !text->keptLost) text->kept[text->length - 1] = '"';
  }
  JobAppendText(text, " \r\n");
}

void AppendDecimal(JobText* text, long long v) {
  char digits[kJobDecimalBytes];
  JobAppend(text, digits, JobDecimal(digits, v));
}

// The text a measuring pass made, for the fill pass that follows it on the
// thread (the record writer measures, then fills at once): the fill copies
// it instead of running the list again, so both passes give the same bytes
// at half the cost. A text longer than the copy holds is made again by the
// fill pass. Headers are a few kilobytes; long chapter lists may pass 8 KiB.
constexpr std::uint32_t kKeptTextBytes = 8192;
struct KeptText {
  const SettingsContext* context;
  const void* model;
  CommandGroupSlot group;
  bool valid;
  int result;
  std::uint32_t length;
  char text[kKeptTextBytes];
};
thread_local KeptText g_kept{};

bool KeptFor(const SettingsContext* context, CommandGroupSlot group) {
  return g_kept.valid && g_kept.context == context && g_kept.model == context->model && g_kept.group == group;
}

// One pass of a producer; the clock and the platform's facts are read once
// for the record.
void RunProducer(SettingsContext* context, CommandGroupSlot group, std::uint32_t capacity, char* buffer,
                 std::uint32_t* length, int* result) {
  JobText text{};
  const bool fill = buffer != nullptr;
  if (!fill) {
    JobForgetRecordFacts();
    g_kept.valid = false;
    text.kept = g_kept.text;
    text.keptCapacity = kKeptTextBytes;
  }
  // With a buffer the pass fills, even at capacity 0: a text that does not
  // fit fails rather than pass for a measure.
  if (fill && KeptFor(context, group)) {
    text.buffer = buffer;
    text.capacity = capacity;
    JobAppend(&text, g_kept.text, g_kept.length);
    *result = g_kept.result;
  } else {
    if (fill) {
      text.buffer = buffer;
      text.capacity = capacity;
    }
    *result = JobRunCommandList(context, group, &text);
  }
  if (fill) {
    JobForgetRecordFacts();
    g_kept.valid = false;
  } else if (*result >= 0 && !text.keptLost && text.length <= kKeptTextBytes) {
    g_kept.context = context;
    g_kept.model = context->model;
    g_kept.group = group;
    g_kept.result = *result;
    g_kept.length = static_cast<std::uint32_t>(text.length);
    g_kept.valid = true;
  }
  if (text.overflow || text.length > 0xFFFFFFFFu) *result = -1;
  if (length) *length = static_cast<std::uint32_t>(text.length);
  // A measure of 0 with text to write still asks for the fill pass.
  if (*result == 0 && !fill && text.length > 0) *result = 1;
}

}  // namespace

// ---- The text ----

void JobAppend(JobText* text, const char* bytes, std::size_t n) {
  if (n == 0) return;
  if (text->buffer) {
    if (text->overflow || text->length + n > text->capacity) {
      text->overflow = true;
      return;
    }
    std::memcpy(text->buffer + text->length, bytes, n);
  } else if (text->kept && !text->keptLost) {
    if (text->length + n <= text->keptCapacity)
      std::memcpy(text->kept + text->length, bytes, n);
    else
      text->keptLost = true;
  }
  text->length += n;
}

void JobAppendText(JobText* text, const char* s) {
  if (s) JobAppend(text, s, std::strlen(s));
}

void JobAppendCommandText(JobText* text, const char* prefix, const char* value, std::size_t valueBytes,
                          const char* suffix) {
  JobAppendText(text, prefix);
  if (value) JobAppend(text, value, valueBytes);
  JobAppendText(text, suffix);
}

bool JobIsSafeValue(const char* bytes, std::size_t n) { return bytes && PjlIsSafeQuotedText(bytes, n) != 0; }

int JobBuildSetCommand(JobText* text, const char* name, const char* value) {
  if (!name || !value || !PjlIsSafeKey(name)) return -1;
  const std::size_t n = std::strlen(value);
  const bool quoted = n >= 2 && value[0] == '"' && value[n - 1] == '"';
  if (quoted ? !JobIsSafeValue(value + 1, n - 2) : !PjlIsSafeValue(value)) return -1;
  JobAppendText(text, "@PJL SET ");
  JobAppendText(text, name);
  JobAppendText(text, " = ");
  JobAppend(text, value, n);
  JobAppendText(text, " \r\n");
  return 0;
}

// ---- Model nodes ----

bool GrFindCommandNode(std::uint16_t symbol, std::int16_t value, SettingsContext* context, JobCommandNode* out) {
  for (const ItemNode* node = MdlFirstNode(context); node; node = MdlNodeNext(node)) {
    if (static_cast<std::uint16_t>(MdlNodeSymbol(node)) != symbol) continue;
    const std::uint16_t kind = MdlNodeKind(node);
    if (MdlNodeVariant(node) != value && !(kind & kJobNodeAnySelector)) continue;
    *out = JobCommandNode{};
    out->node = node;
    out->itemId = MdlNodeItemId(node);
    out->variant = MdlNodeVariant(node);
    out->flags = kind;
    MdlNodeCommands(node, &out->prefix, &out->suffix);
    if (KindIsList(KindBase(kind))) out->options = static_cast<const ChoiceEntry*>(MdlNodeData(node));
    BooleanValueRecord onOff{};
    if (MdlReadBooleanRecord(node, &onOff)) {
      out->onText = onOff.trueText;
      out->offText = onOff.otherText;
    }
    NumericValueRecord numbers{};
    if (MdlReadNumericRecord(node, &numbers)) {
      // The lead number and number 1 scale the value the job language
      // gets; numbers 5 to 8 belong to the sheets' edit fields.
      out->multiplier = numbers.lead;
      out->divisor = numbers.number1;
    }
    return true;
  }
  return false;
}

const char* JobOptionText(const JobCommandNode& node, std::uint64_t valueId) {
  for (const ChoiceEntry* c = node.options; c; c = MdlChoiceNext(c))
    if (MdlChoiceValueId(c) == valueId) return MdlChoiceText(c);
  return nullptr;
}

std::uint64_t JobOptionValueId(SettingsContext* context, const JobCommandNode& node, const SettingsItem* item,
                               std::uint64_t valueId) {
  if (JobOptionText(node, valueId) != nullptr) return valueId;
  return CtxPeerValueId(context, item, valueId);
}

// ---- Running lists ----

int JobRunCommandList(SettingsContext* context, CommandGroupSlot group, JobText* text) {
  return JobRunConditional(context, MdlGetCommandGroup(context, group), text, 0);
}

int JobRunConditional(SettingsContext* context, const CommandBlock* block, JobText* text, int depth) {
  MdlCommandBlockView view{};
  if (!MdlReadCommandBlock(block, &view)) return 0;
  // The image's nesting is checked when it is loaded; a deeper one is not
  // followed.
  if (depth > kCommandMaxDepth) return -1;
  const bool holds = view.condition == nullptr || RuleEvaluate(view.condition, context) != 0;
  return JobRunCommandNode(context, holds ? view.entries : view.elseEntries, text, depth);
}

int JobRunCommandNode(SettingsContext* context, const CommandEntry* first, JobText* text, int depth) {
  int result = 0;
  MdlCommandEntryView e{};
  for (const CommandEntry* entry = first; entry && MdlReadCommandEntry(entry, &e); entry = e.next) {
    int r = 0;
    switch (e.kind) {
      case CommandEntryKind::Empty:
        break;
      case CommandEntryKind::Item:
        r = JobEmitSettingCommand(context, e.symbol, e.variant, text);
        break;
      case CommandEntryKind::String:
        // The size counts the NUL; the literal is copied as the model has it.
        if (e.text && e.textSize > 1) JobAppend(text, e.text, static_cast<std::size_t>(e.textSize - 1));
        continue;
      case CommandEntryKind::Nested:
        r = JobRunConditional(context, e.block, text, depth + 1);
        break;
      case CommandEntryKind::Fonts:
        r = JobEmitDevFontIds(context, text);
        break;
      default:
        return -1;
    }
    if (r == -1) return -1;
    result = r;
  }
  return result;
}

int JobEmitSettingCommand(SettingsContext* context, std::uint16_t symbol, std::int16_t variant, JobText* text) {
  SettingsItem* item = CtxFindItemBySymbol(context, symbol);
  JobCommandNode node{};
  if (!item || !GrFindCommandNode(symbol, variant, context, &node)) return -1;
  std::uint64_t value = CtxReadItemValueId(context, item);
  if (item->unitClass != 0 && JobFormatSpecialValue(context, node, item, value, text)) return 0;
  if (node.options != nullptr) value = JobOptionValueId(context, node, item, value);
  if (node.flags & kJobNodeSilent) return 0;
  switch (static_cast<std::uint16_t>(node.flags & ~kJobNodeAnySelector)) {
    case FormatPickOne:
    case FormatPickPage:
    case FormatPickSlot:
      return JobFormatEnumValue(node, value, text);
    case FormatFontTbl: {
      int r = JobFormatEnumValue(node, value, text);
      const char* option = JobOptionText(node, value);
      if (option && option[0] != '\0') JobEmitSubFontTable(context, text);
      return r;
    }
    case FormatBoolean:
      return JobFormatBoolValue(node, value, text);
    case FormatNumeric:
      return JobFormatScaledNumber(node, value, text);
    case FormatString:
      return JobFormatStringValue(context, node, item, text);
    default:
      return 0;
  }
}

// ---- Value formatters ----

int JobFormatEnumValue(const JobCommandNode& node, std::uint64_t value, JobText* text) {
  const char* option = JobOptionText(node, value);
  if (option && option[0] != '\0') JobAppendCommandText(text, node.prefix, option, std::strlen(option), node.suffix);
  return 0;
}

int JobFormatBoolValue(const JobCommandNode& node, std::uint64_t value, JobText* text) {
  const char* s = value != 0 ? node.onText : node.offText;
  JobAppendCommandText(text, node.prefix, s, s ? std::strlen(s) : 0, node.suffix);
  return 0;
}

std::size_t JobDecimal(char (&out)[kJobDecimalBytes], long long v) {
  const std::to_chars_result r = std::to_chars(out, out + kJobDecimalBytes - 1, v);
  *r.ptr = '\0';
  return static_cast<std::size_t>(r.ptr - out);
}

void JobAppendNumberCommand(const JobCommandNode& node, long long v, JobText* text) {
  char digits[kJobDecimalBytes];
  const std::size_t n = JobDecimal(digits, v);
  JobAppendCommandText(text, node.prefix, digits, n, node.suffix);
}

int JobFormatScaledNumber(const JobCommandNode& node, std::uint64_t value, JobText* text) {
  if (node.divisor == 0) return 0;
  const long long v = static_cast<std::int32_t>(value);
  JobAppendNumberCommand(node, v * node.multiplier / node.divisor, text);
  return 0;
}

bool JobReadItemText(SettingsContext* context, const SettingsItem* item, char* out, std::size_t capacity,
                     std::size_t* length) {
  *length = 0;
  const ValueKind kind = ItemTypeKind(item->type);
  if (!IsTextKind(kind)) return false;
  const BYTE* field = CtxGetItemAddress(context, item);
  if (!field) return false;
  const std::size_t size = ItemTypeSize(item->type);
  if (IsWideTextKind(kind) || kind == ValueKind::Text13) {
    WCHAR wide[kJobItemTextBytes / 2] = {};
    std::size_t chars = size / sizeof(WCHAR);
    if (chars > sizeof wide / sizeof wide[0]) chars = sizeof wide / sizeof wide[0];
    std::memcpy(wide, field, chars * sizeof(WCHAR));
    ULONG used = 0;
    while (used < chars && wide[used] != 0) ++used;
    *length = GrUnicodeToAnsi(out, static_cast<ULONG>(capacity), wide, used * sizeof(WCHAR), kGrAnsiMode);
  } else {
    std::size_t n = BoundedLength(reinterpret_cast<const char*>(field), size);
    if (n > capacity) n = capacity;
    std::memcpy(out, field, n);
    *length = n;
  }
  return true;
}

int JobFormatStringValue(SettingsContext* context, const JobCommandNode& node, const SettingsItem* item,
                         JobText* text) {
  char value[kJobItemTextBytes];
  std::size_t n = 0;
  if (!JobReadItemText(context, item, value, sizeof value, &n)) return -1;
  if (n > 0 && JobIsSafeValue(value, n)) JobAppendCommandText(text, node.prefix, value, n, node.suffix);
  return 0;
}

int JobEmitDevFontIds(SettingsContext* context, JobText* text) {
  const auto count = static_cast<std::int32_t>(CtxGetItemValue(context, item::kdmDeviceFontNum));
  std::size_t size = 0;
  const auto* rows = static_cast<const BYTE*>(
      FontBufGet(static_cast<std::uint32_t>(CtxGetItemValue(context, item::kdmDeviceFont)), &size));
  if (count <= 0 || !rows) return 0;
  JobAppendText(text, "@PJL SET DEVFONTID = \"");
  for (std::int32_t i = 0; i < count && (i + 1) * kDeviceFontEntrySize <= size; ++i) {
    const BYTE* row = rows + i * kDeviceFontEntrySize;
    std::uint32_t word;
    std::memcpy(&word, row, 4);
    if ((word & 0xFFFF) == 0xFFFF) continue;
    WCHAR wide[kFontNameChars];
    std::memcpy(wide, row + 4, sizeof wide);
    char name[kFontNameBytes];
    std::size_t n = 0;
    if (!FontName(wide, name, &n)) continue;
    AppendDecimal(text, word & 0xFFFF);
    JobAppendText(text, "+");
    JobAppend(text, name, n);
    JobAppendText(text, "/");
  }
  CloseFontList(text);
  return 0;
}

int JobEmitSubFontTable(SettingsContext* context, JobText* text) {
  const auto count = static_cast<std::int32_t>(CtxGetItemValue(context, item::kdmFontTableNum));
  std::size_t size = 0;
  const auto* rows = static_cast<const BYTE*>(
      FontBufGet(static_cast<std::uint32_t>(CtxGetItemValue(context, item::kdmFontTable)), &size));
  if (count <= 0 || !rows) return 0;
  JobAppendText(text, "@PJL SET SUBFONTTABLE = \"");
  for (std::int32_t i = 0; i < count && (i + 1) * kFontSubstEntrySize <= size; ++i) {
    const BYTE* row = rows + i * kFontSubstEntrySize;
    WCHAR face[kFontNameChars], device[kFontNameChars];
    std::memcpy(face, row, sizeof face);
    std::memcpy(device, row + sizeof face, sizeof device);
    char a[kFontNameBytes], b[kFontNameBytes];
    std::size_t na = 0, nb = 0;
    if (!FontName(face, a, &na) || !FontName(device, b, &nb)) continue;
    JobAppend(text, a, na);
    JobAppendText(text, "+");
    JobAppend(text, b, nb);
    JobAppendText(text, "/");
  }
  CloseFontList(text);
  return 0;
}

// ---- Producers ----

int JobMakeJobStartText(SettingsContext* context, std::uint32_t capacity, char* buffer, std::uint32_t* length) {
  int result = 0;
  RunProducer(context, CommandGroupSlot::JobStart, capacity, buffer, length, &result);
  return result;
}

int JobMakePageStartText(SettingsContext* context, std::uint32_t capacity, char* buffer, std::uint32_t* length) {
  int result = 0;
  RunProducer(context, CommandGroupSlot::PageStart, capacity, buffer, length, &result);
  return result;
}

int JobMakePageEndText(SettingsContext* context, std::uint32_t capacity, char* buffer, std::uint32_t* length) {
  int result = 0;
  RunProducer(context, CommandGroupSlot::PageEnd, capacity, buffer, length, &result);
  return result;
}
