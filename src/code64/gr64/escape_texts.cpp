// The process-wide table of localised texts for the job header: three rows
// that the UI DLL fills through escape 122, read by every job's header.
// Stores and reads take one lock, so a header never sees a half-written
// row; the last escape 122 of the process wins.
#include <cstring>
#include <mutex>

#include "code64/gr64/job_header.h"

namespace {

struct EscapeTextTable {
  std::mutex lock;
  EscapeTextRow rows[kEscapeTextRows] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};
};

EscapeTextTable& Table() {
  static EscapeTextTable table;
  return table;
}

}  // namespace

int GrStoreEscapeTextTable(const void* input, std::size_t size) {
  if (!input) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(input);
  EscapeTextTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  int stored = 0;
  // Whole input rows only; the rows are matched by value id, in any order.
  for (std::size_t at = 0; at + sizeof(EscapeTextRow) <= size; at += sizeof(EscapeTextRow)) {
    EscapeTextRow in;
    std::memcpy(&in, bytes + at, sizeof in);
    if (in.valueId == 0) break;
    for (EscapeTextRow& row : t.rows) {
      if (row.valueId != in.valueId) continue;
      std::memcpy(row.text, in.text, sizeof row.text);
      row.text[kEscapeTextChars - 1] = 0;
      ++stored;
      break;
    }
  }
  return stored;
}

bool GrReadEscapeTextRow(std::uint16_t valueId, EscapeTextRow* out) {
  if (valueId == 0) return false;
  EscapeTextTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (const EscapeTextRow& row : t.rows) {
    if (row.valueId != valueId) continue;
    *out = row;
    return true;
  }
  return false;
}

void GrResetEscapeTextTable() {
  EscapeTextTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (EscapeTextRow& row : t.rows) std::memset(row.text, 0, sizeof row.text);
}
