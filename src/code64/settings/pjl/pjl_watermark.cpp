// The watermark block: the loaded watermark's settings as PJL lines.
#include <string>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/pjl/pjl_options.h"

namespace {

constexpr std::uint32_t kItemWatermarkPage = 941;

// The formatted value carries its own quotes: the command texts' quotes
// around it are dropped.
std::string WithoutLastQuote(const char* s) {
  // A null text counts as empty. Only one quote goes, so a text ending in = " keeps everything up
  // to that quote.
  std::string t = s != nullptr ? s : "";
  if (!t.empty() && t.back() == '"') t.pop_back();
  return t;
}
std::string WithoutFirstQuote(const char* s) {
  std::string t = s != nullptr ? s : "";
  if (!t.empty() && t.front() == '"') t.erase(0, 1);
  return t;
}

}  // namespace

// Returns the number of lines written, or -1 once the text has failed to grow, even if that
// happened before this call.
int PjlWriteWatermarkBlock(SettingsContext* ctx, std::uint32_t kind, PjlText* out) {
  if (out == nullptr) return 0;
  const PjlWatermarkTable* table = TblGetWatermarkRows();
  int written = 0;
  for (std::uint64_t i = 0; i < table->count; ++i) {
    const PjlWatermarkRow& row = table->rows[i];
    if (static_cast<std::uint32_t>(row.kindFilter) != kind && row.kindFilter != PjlWatermarkKind::Both) continue;
    std::uint64_t value = 0;
    if (row.valueKind == PjlWatermarkValue::Keyword) {
      // A keyword row names two neighbouring table entries: the first is the key, the next its
      // value.
      if (PjlWriteSetLine(out, TblGetWatermarkKeyword(row.itemOrKeyword), TblGetWatermarkKeyword(row.itemOrKeyword + 1)) !=
          0) {
        // A row that writes nothing also skips nothing, so the rows its skipCount covers are still
        // tried.
        continue;
      }
    } else {
      const void* node = nullptr;
      MdlNodeView view{};
      if (!PjlFindItemNode(ctx, row.itemOrKeyword, 0, &node, &view)) continue;
      value = CtxGetItemValueId(ctx, static_cast<std::uint16_t>(row.itemOrKeyword));
      char text[kPjlFieldSize];
      std::size_t n = PjlFormatNodeValue(ctx, &view, static_cast<PjlKind>(row.valueKind), row.itemOrKeyword, value,
                                         text, sizeof text);
      if (n == 0 || n > sizeof text) continue;
      const std::string before = WithoutLastQuote(view.commandBefore);
      const std::string after = WithoutFirstQuote(view.commandAfter);
      // The trimmed view only borrows the two strings, so they must live until the line is
      // written.
      MdlNodeView trimmed = view;
      trimmed.commandBefore = before.c_str();
      trimmed.commandAfter = after.c_str();
      if (PjlWriteNodeLine(out, &trimmed, text) != 0) continue;
    }
    // The skip below adds to the loop's own step: row 3 with a skipCount of 2 goes on at row 6.
    ++written;
    // Without a page range the start and end page rows are left out.
    if (row.skipCount != 0 && !(row.itemOrKeyword == kItemWatermarkPage && value != 0)) i += row.skipCount;
  }
  // This NUL is content and counts in the length; if it cannot be added, the failed mark turns the
  // result into -1.
  if (written > 0) PjlTextAppendByte(out, '\0');
  return out->failed != 0 ? -1 : written;
}
