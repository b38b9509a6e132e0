// The job-field edits' paste judgement over arbitrary clipboard blocks, and
// the merge-file name check over arbitrary names, each against a reference
// written apart from it. Byte 0 picks the paste row and the code page (a
// single-byte or a double-byte one); the rest is the clipboard block and,
// read as UTF-16 units, the name. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/static_tables.h"
#include "code64/ui64/pages/job_fields/input_filters.h"
#include "code64/ui64/pages/job_fields/merge_file.h"
#include "platform/text/text.h"

namespace {

struct Paste {
  std::uint16_t page, control;
};
constexpr Paste kPastes[] = {{1019, 2241}, {1010, 2241}, {1019, 2423}, {1019, 2243},
                             {1019, 2532}, {4022, 3003}, {1019, 3107}, {1019, 2245}};

// Whether the first bytes (up to the block's end or a NUL) hold what the
// row refuses, read byte by byte with the code page's lead bytes.
bool ReferenceRefused(const InputFilterRow& row, const std::uint8_t* text, std::size_t size) {
  if (row.rule == InputRule::AlwaysRefused) return true;
  std::size_t n = 0;
  while (n < size && n < row.clipBytes && text[n] != 0) ++n;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = text[i];
    const bool lead = IsDBCSLeadByte(c) != FALSE;
    if (row.rule == InputRule::ClipNoDoubleQuote) {
      if (c == '"') return true;
      if (lead) ++i;
      continue;
    }
    if (lead) return true;
    if (row.rule == InputRule::ClipLettersDigits) {
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (!alnum) return true;
    } else if (StrIsAllowedChar(c, 1) == 0) {
      return true;
    }
  }
  return false;
}

bool ReferencePlain(const std::u16string& name) {
  bool onlyDots = true;
  for (const char16_t c : name) {
    if (c != u'.') onlyDots = false;
    if (c < 0x20 || c == 0x7F) return false;
    for (const char16_t bad : std::u16string(u"\\/:;,*?\"<>|")) {
      if (c == bad) return false;
    }
  }
  return !onlyDots;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Paste& paste = kPastes[data[0] & 7];
  plat::SetProcessCodePage((data[0] & 8) != 0 ? 932 : 1252);
  ++data;
  --size;
  const InputFilterRow* row = JobFindInputFilter(paste.page, paste.control, WM_PASTE);
  if (row == nullptr) std::abort();
  // The judgement reads the block only: a copy of exactly its size.
  std::vector<char> block(data, data + size);
  const bool refused = row->rule == InputRule::AlwaysRefused
                           ? JobInputRefused(*row, 0)
                           : JobClipTextRefused(*row, block.empty() ? nullptr : block.data(), block.size());
  if (!block.empty() || row->rule == InputRule::AlwaysRefused) {
    if (refused != ReferenceRefused(*row, data, size)) std::abort();
  }
  std::vector<WCHAR> units(size / 2 + 1, 0);
  std::memcpy(units.data(), data, (size / 2) * 2);
  if (JobMergeNameIsPlain(units.data()) != ReferencePlain(std::u16string(units.data()))) std::abort();
  return 0;
}
