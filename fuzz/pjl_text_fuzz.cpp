// PJL command text from an application (a command base or an update line):
// every line is parsed and looked up, its value read as a number; each line
// read is written back and must parse to the same key and value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "code64/settings/pjl/pjl_options.h"
#include "code64/settings/pjl/pjl_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by c_str
  char key[kPjlFieldSize], value[kPjlFieldSize], found[kPjlFieldSize];
  std::size_t offset = 0;
  for (;;) {
    int n = PjlParseSetLine(text.c_str() + offset, key, value);
    if (n <= 0) break;
    if (std::strlen(key) >= kPjlFieldSize || std::strlen(value) >= kPjlFieldSize) std::abort();
    const PjlOptionRow* row = PjlFindOption(TblGetPjlKeywords(nullptr), nullptr, key, 7);
    if (row != nullptr) (void)PjlParseRowValue(row, value);
    // A number read from a line, scaled by the largest display ratio, stays
    // within the saturation limit (no product wraps).
    std::int64_t number = 0;
    MdlNodeView scaled{};
    scaled.hasRange = true;
    scaled.range = MdlNodeRange{1, 65535, 0, 0};
    if (PjlReadDecimal(value, &number) && (number > kPjlDecimalLimit || number < -kPjlDecimalLimit)) std::abort();
    if (PjlParseNodeNumber(&scaled, value, &number) && (number > kPjlDecimalLimit || number < -kPjlDecimalLimit)) {
      std::abort();
    }
    (void)PjlFindKeyValue(text.c_str(), key, found);
    PjlText out{};
    if (PjlTextInit(&out) == 0) {
      if (PjlWriteSetLine(&out, key, value) == 0) {
        char k2[kPjlFieldSize], v2[kPjlFieldSize];
        if (PjlParseSetLine(out.data, k2, v2) != out.length) std::abort();
        if (std::strcmp(k2, key) != 0 || std::strcmp(v2, value) != 0) std::abort();
      }
      PjlTextFree(&out);
    }
    offset += static_cast<std::size_t>(n);
  }
  return 0;
}
