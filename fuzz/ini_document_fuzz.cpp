// Ini files are outside input: parsing any bytes must not crash, and what the
// writer makes of a parsed file must read back as the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/profile/ini_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (UINT cp : {1252u, 932u}) {
    plat::IniDocument doc = plat::IniParse(bytes, cp);
    std::string once = plat::IniSerialise(doc, cp);
    // ANSI text that, once its leading blanks are trimmed, starts with the
    // bytes FF FE reads back as UTF-16: an ambiguity of the format itself.
    if (!doc.utf16 && once.size() >= 2 && once[0] == '\xFF' && once[1] == '\xFE') continue;
    std::string twice = plat::IniSerialise(plat::IniParse(once, cp), cp);
    if (once != twice) std::abort();
  }
  return 0;
}
