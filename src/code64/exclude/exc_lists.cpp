// The lists of the Exc family: the values an option offers, the choices of
// an installed option, a printer value, and the stored watermarks as PJL
// blocks. The exports are thunks in exc_lists_exports.cpp.
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_records.h"
#include "exc_handles.h"
#include "exc_lists.h"
#include "platform/win32.h"

namespace {

// kdmWmKind of a text and of an image watermark.
constexpr std::uint64_t kWmKindText = 1;
constexpr std::uint64_t kWmKindImage = 2;
// Walking a model node's value list stops here (no model has that many).
constexpr int kMaxNodeChoices = 65536;

// Gathers the list in memory first, because the buffer rule needs the full size before anything is
// copied. The entries "On" and "Off" become On, NUL, Off, NUL, NUL: 3 + 4 + 1 = 8 bytes. With no
// entry the list stays at 0 bytes instead of holding a lone NUL, so needed and the answer are both
// 0.
class ListAnswer {
 public:
  void Add(const char* text) {
    bytes_.append(text);
    bytes_.push_back('\0');
  }
  // The final NUL when anything was listed, then the buffer rule.
  std::int32_t Give(std::int32_t size, char* buffer, std::int32_t* needed) {
    // This changes the list itself, so Give is called once, after the last Add.
    if (!bytes_.empty()) bytes_.push_back('\0');
    return ExcAnswer(bytes_.data(), bytes_.size(), size, buffer, needed);
  }

 private:
  std::string bytes_;
};

// The text of a value through a model node, empty when it has none.
std::string NodeText(SettingsContext* ctx, const MdlNodeView& view, PjlKind kind, std::uint32_t item,
                     std::uint64_t value) {
  // The first call, without a buffer, asks for the size with the NUL, so 1 means an empty text.
  // The second call must report the same size, or the text is dropped instead of being passed on
  // with a wrong length.
  const std::size_t n = PjlFormatNodeValue(ctx, &view, kind, item, value, nullptr, 0);
  if (n <= 1) return {};
  std::vector<char> text(n);
  if (PjlFormatNodeValue(ctx, &view, kind, item, value, text.data(), n) != n) return {};
  return std::string(text.data(), n - 1);
}

void ListModelList(ExcHandle* h, const PjlOptionRow* row, const MdlNodeView& view, bool offered, ListAnswer& out) {
  int (*read)(const void*, MdlNodeChoice*) = CtxSeams().mdlReadChoice;
  if (read == nullptr) return;
  int walked = 0;
  for (const void* c = view.firstChoice; c != nullptr && walked < kMaxNodeChoices; ++walked) {
    MdlNodeChoice choice{};
    // Without a readable choice there is no next pointer to follow, so the walk ends here; the
    // entries found so far stay in the list.
    if (read(c, &choice) == 0) return;
    // Stepping on before the checks below keeps their continue from visiting the same choice
    // again.
    c = choice.next;
    if (choice.name == nullptr) continue;
    if (offered && PjlTestValueByTrial(h, row, nullptr, choice.value, choice.name) == 0) continue;
    out.Add(choice.name);
  }
}

void ListModelBoolean(ExcHandle* h, const PjlOptionRow* row, const MdlNodeView& view, bool offered,
                      ListAnswer& out) {
  const char* texts[] = {view.falseText, view.trueText};
  // The index is also the value put on trial: 0 goes with the false text, 1 with the true text.
  for (std::uint64_t value = 0; value < 2; ++value) {
    const char* text = texts[value];
    if (text == nullptr) continue;
    if (offered && PjlTestValueByTrial(h, row, nullptr, value, text) == 0) continue;
    out.Add(text);
  }
}

// The minimum, the maximum and the number after the range; offered, the
// ends the item keeps after a trial store of each, and nothing while the
// row's offer condition does not hold.
void ListModelNumber(ExcHandle* h, const PjlOptionRow* row, const MdlNodeView& view, bool offered,
                     ListAnswer& out) {
  // Without a range nothing is listed, not even the number from the item's record.
  if (!view.hasRange) return;
  std::int64_t low = view.range.minimum, high = view.range.maximum;
  if (offered) {
    if (row->number != nullptr && PjlEvalCondition(h->context, row->number->condition) == 0) return;
    low = PjlTestNumberByTrial(h->context, row, low);
    high = PjlTestNumberByTrial(h->context, row, high);
  }
  // The number after the range in the item's numeric record.
  NumericValueRecord record{};
  // The lookup takes a 16-bit id. A larger one would be cut to another item's id (0x10005 to 5),
  // so it is not looked up and the record stays zero.
  const void* data = row->item <= 0xFFFF
                         ? MdlGetItemChoices(static_cast<std::uint16_t>(row->item), h->context, nullptr)
                         : nullptr;
  if (data != nullptr) std::memcpy(&record, data, sizeof record);
  for (std::int64_t v : {low, high, static_cast<std::int64_t>(record.number5)}) {
    // Going through 32 bits keeps a negative number from being sign-extended: -1 is passed as
    // 4294967295, not as a value with all 64 bits set.
    const std::string text =
        NodeText(h->context, view, PjlKind::Number, row->item, static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)));
    // A number without a text is left out, so the list can hold fewer than three entries and a
    // position alone does not tell which number it is.
    if (!text.empty()) out.Add(text.c_str());
  }
}

// Lists a row's table choices in one of two ways. The full list leaves out alternates and asks the
// model only for installed options; the offered list puts each remaining choice on trial against
// the current settings and admits an alternate only if it has a condition.
void ListTableChoices(ExcHandle* h, const PjlOptionRow* row, bool offered, ListAnswer& out) {
  if (row->choices == nullptr) return;
  const bool printerOption = (row->access & kPjlUsePrinterOption) != 0;
  for (std::uint64_t i = 0; i < row->choices->count; ++i) {
    const PjlChoiceRow& c = row->choices->rows[i];
    const bool alternate = (c.flags & kPjlChoiceAlternate) != 0;
    if (!offered) {
      if (alternate) continue;
      // An installed option's choice is listed when the model supports it.
      if (printerOption && PjlEvalOptionCondition(h->context, c.condition) == 0) continue;
    } else {
      if (alternate && c.condition == nullptr) continue;
      if (PjlTestValueByTrial(h, row, &c, static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.value)), c.text) ==
          0)
        continue;
    }
    out.Add(c.text);
  }
}

void ListForceFeed(const ExcHandle* h, bool offered, ListAnswer& out) {
  const char* const* names = TblGetForceFeedNames();
  for (int i = 0; i < TblCountForceFeedNames(); ++i) {
    // The trial functions are not used here; the offered list asks about each name directly.
    if (!offered || PjlForceFeedAllowed(h, names[i]) != 0) out.Add(names[i]);
  }
}

// Finds the job option's row, then picks the source of its values: the model node for a
// model-driven row, the force-feed names for such a row without choices of its own, otherwise the
// row's table. An unknown or null option answers 0 with needed at 0, like an empty list.
std::int32_t ListCommandValues(ExcHandle* h, const char* option, std::int32_t offeredOnly, std::int32_t size,
                               char* buffer, std::int32_t* needed) {
  ExcClearNeeded(needed);
  const PjlOptionRow* row = option != nullptr ? PjlFindOption(h->options, h->context, option, kPjlUseJob) : nullptr;
  if (row == nullptr) return 0;
  const bool offered = offeredOnly != 0;
  // Only the offered list depends on whether the option applies now; the full list is given either
  // way.
  if (offered && PjlIsOptionApplicable(h, row) == 0) return 0;
  ListAnswer out;
  if ((row->flags & kPjlRowModelDriven) != 0) {
    const void* node = nullptr;
    MdlNodeView view{};
    // A model-driven row whose node is not found gives an empty list; it does not fall back to the
    // table's choices.
    if (PjlFindItemNode(h->context, row->item, row->variant, &node, &view)) {
      if (row->kind == PjlKind::List) ListModelList(h, row, view, offered, out);
      if (row->kind == PjlKind::Boolean) ListModelBoolean(h, row, view, offered, out);
      if (row->kind == PjlKind::Number) ListModelNumber(h, row, view, offered, out);
    }
  } else if ((row->flags & kPjlRowForceFeed) != 0 && row->choices == nullptr) {
    ListForceFeed(h, offered, out);
  } else if (row->kind == PjlKind::List || row->kind == PjlKind::Boolean) {
    ListTableChoices(h, row, offered, out);
  }
  return out.Give(size, buffer, needed);
}

std::int32_t ListPrinterOption(ExcHandle* h, const char* option, std::int32_t size, char* buffer,
                               std::int32_t* needed) {
  ExcClearNeeded(needed);
  const PjlOptionRow* row =
      option != nullptr ? PjlFindOption(h->options, h->context, option, kPjlUsePrinterOption) : nullptr;
  if (row == nullptr || row->choices == nullptr) return 0;
  ListAnswer out;
  for (std::uint64_t i = 0; i < row->choices->count; ++i) {
    const PjlChoiceRow& c = row->choices->rows[i];
    // A row without a name answers for the choices named like the option.
    if (row->name == nullptr && (c.name == nullptr || std::strcmp(c.name, option) != 0)) continue;
    // No trial store is made here: the choice is judged by the context and its row alone.
    if (PjlIsChoiceAllowed(h->context, row, &c) != 0) out.Add(c.text);
  }
  return out.Give(size, buffer, needed);
}

// Reads the current value as text: a model-driven row formats the item's value id through its
// node, another row looks up the choice that matches the stored number. Unmet dependencies, or a
// value without a text, give an empty answer.
std::int32_t ReadPrinterValue(ExcHandle* h, const char* option, std::int32_t size, char* buffer, std::int32_t* needed) {
  ExcClearNeeded(needed);
  const PjlOptionRow* row =
      option != nullptr ? PjlFindOption(h->options, h->context, option, kPjlUsePrinterValue) : nullptr;
  if (row == nullptr || PjlEvalCondition(h->context, row->dependencies) == 0) return 0;
  std::string text;
  if ((row->flags & kPjlRowModelDriven) != 0) {
    const void* node = nullptr;
    MdlNodeView view{};
    if (PjlFindItemNode(h->context, row->item, row->variant, &node, &view) && row->item <= 0xFFFF) {
      const std::uint64_t id = CtxGetItemValueId(h->context, static_cast<std::uint16_t>(row->item));
      text = NodeText(h->context, view, row->kind, row->item, id);
    }
  } else if (row->item <= 0xFFFF) {
    const auto stored = static_cast<std::int32_t>(CtxGetItemValue(h->context, static_cast<std::uint16_t>(row->item)));
    const PjlChoiceRow* choice = PjlChooseRowChoice(row, nullptr, stored);
    if (choice != nullptr && choice->text != nullptr) text = choice->text;
  }
  // A single text, so just its own NUL is counted: "A4" needs 3 bytes, an empty text 0.
  return ExcAnswer(text.c_str(), text.empty() ? 0 : text.size() + 1, size, buffer, needed);
}

std::int32_t ListWaterMarks(ExcHandle* h, std::int32_t kind, std::int32_t size, char* buffer, std::int32_t* needed) {
  if (h->context == nullptr || h->context->block == nullptr) return -1;
  ExcClearNeeded(needed);
  SettingsContext* ctx = h->context;
  // Loading each watermark rewrites the settings; the whole block is put
  // back afterwards, however the walk ends, so the command texts see nothing
  // of it.
  struct PutBack {
    BYTE* block;
    std::vector<BYTE> saved;
    // Runs on every return and when an exception passes through. The copy is taken before the
    // first watermark is loaded, so if its allocation throws, the block has not been touched yet.
    ~PutBack() { std::memcpy(block, saved.data(), saved.size()); }
  } putBack{ctx->block, std::vector<BYTE>(ctx->block, ctx->block + kSettingsBlockSize)};
  PjlOwnedText text;
  const std::uint64_t wanted = kind == 0 ? kWmKindText : kWmKindImage;
  const std::int32_t count = PrsGetStampCount(ctx);
  for (std::int32_t i = 0; i < count; ++i) {
    PrsLoadStamp(ctx, i);
    // The kind can be read only after the load above has put this watermark into the settings. One
    // block that fails to be written fails the whole call, so no partial list is handed out.
    if (CtxGetItemValue(ctx, item::kdmWmKind) == wanted && PjlWriteWatermarkBlock(ctx, kind == 0 ? 0 : 1, &text) < 0)
      return -1;
  }
  // The closing NUL is added only when a block was written, so a printer without matching
  // watermarks answers 0 bytes.
  if (text.length != 0 && PjlTextAppendByte(&text, '\0') != 0) return -1;
  return ExcAnswer(text.data, static_cast<std::size_t>(text.length), size, buffer, needed);
}

}  // namespace

std::int32_t ExcListCommandValues(ExcHandle* handle, const char* option, std::int32_t offeredOnly, std::int32_t size,
                                  char* buffer, std::int32_t* needed) {
  // The hold lasts for the whole listing, so no other thread's call can change the settings
  // between two trials.
  return ExcHandleCall(handle, std::int32_t{-1},
                       [&](ExcHandle* h) { return ListCommandValues(h, option, offeredOnly, size, buffer, needed); });
}

std::int32_t ExcListPrinterOption(ExcHandle* handle, const char* option, std::int32_t size, char* buffer,
                                  std::int32_t* needed) {
  return ExcHandleCall(handle, std::int32_t{-1},
                       [&](ExcHandle* h) { return ListPrinterOption(h, option, size, buffer, needed); });
}

std::int32_t ExcReadPrinterValue(ExcHandle* handle, const char* option, std::int32_t size, char* buffer,
                                 std::int32_t* needed) {
  return ExcHandleCall(handle, std::int32_t{-1},
                       [&](ExcHandle* h) { return ReadPrinterValue(h, option, size, buffer, needed); });
}

std::int32_t ExcListWaterMarks(ExcHandle* handle, std::int32_t kind, std::int32_t size, char* buffer,
                               std::int32_t* needed) {
  // The hold matters here too: while the walk runs, the context's block holds the loaded
  // watermarks instead of the handle's own settings.
  return ExcHandleCall(handle, std::int32_t{-1},
                       [&](ExcHandle* h) { return ListWaterMarks(h, kind, size, buffer, needed); });
}
