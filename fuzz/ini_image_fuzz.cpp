// Settings files are outside input: searching any bytes as an ini image,
// reading keys with any read position, finding and rewriting sections and
// evaluating condition expressions must stay inside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_file_gates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The image as IniReadImage makes it: the bytes and a terminator.
  std::vector<char> image(data, data + size);
  image.push_back(0);
  const char* section = IniImageFindSection(u"Printer", image.data());
  if (section == nullptr) section = image.data();
  const std::size_t textLen = std::strlen(section);
  std::uint32_t pos = size > 0 ? data[0] * 7u : 0;
  WCHAR buf[16];
  for (const WCHAR* key : {u"A", u"QstVersion", u"kdmCopies", u""}) {
    int n = IniImageGetString(key, u"dflt", buf, 16, section, &pos);
    if (n < 0 || n > 15 || pos > textLen) std::abort();
    IniImageGetInt(key, 0, section, &pos);
  }
  std::uint32_t len = 0;
  const char* found = IniTextFindSection("printer", image.data(), static_cast<std::uint32_t>(size), &len);
  if (found != nullptr && (found < image.data() || found + len > image.data() + size)) std::abort();

  // The bytes as a condition expression (UTF-16 pairs), without a model.
  std::u16string expression;
  for (std::size_t i = 0; i + 1 < size && expression.size() < 300; i += 2)
    expression.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  QstEvalCondition(expression.c_str(), nullptr, nullptr);
  return 0;
}
