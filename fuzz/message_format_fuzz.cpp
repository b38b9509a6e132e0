// The UI's bounded formatter over arbitrary formats, kinds and arguments:
// byte 0 picks the kind, byte 1 the output capacity, byte 2 the count of
// 32-bit numbers that follow, byte 3 the length of the text argument in
// UTF-16 units (0xFF: no text); the rest is the format. Each input sits in a
// block of its own size, so a read past the arguments or a write past the
// buffer is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code64/ui64/sheet/message_format.h"
#include "platform/text/text.h"

namespace {

std::vector<WCHAR> Units(const std::uint8_t* data, std::size_t units) {
  std::vector<WCHAR> text(units + 1, 0);
  std::memcpy(text.data(), data, units * sizeof(WCHAR));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  FormatArgs args;
  args.kind = static_cast<FormatArgKind>(data[0] % 3);
  const std::size_t capacity = data[1];
  const std::size_t count = data[2] % 17;
  const std::size_t textUnits = data[3];
  data += 4;
  size -= 4;
  if (size < count * 4) return 0;
  std::vector<std::int32_t> numbers(count);
  if (count != 0) std::memcpy(numbers.data(), data, count * 4);
  data += count * 4;
  size -= count * 4;
  std::vector<WCHAR> text;
  if (textUnits != 0xFF) {
    if (size < textUnits * sizeof(WCHAR)) return 0;
    text = Units(data, textUnits);
    data += textUnits * sizeof(WCHAR);
    size -= textUnits * sizeof(WCHAR);
  }
  std::vector<WCHAR> format = Units(data, size / sizeof(WCHAR));
  args.numbers = numbers.empty() ? nullptr : numbers.data();
  args.count = count;
  args.text = text.empty() ? nullptr : text.data();

  std::vector<WCHAR> out(capacity);
  const std::size_t written = DlgFormatText(out.data(), capacity, format.data(), args);
  if (capacity == 0) {
    if (written != 0) std::abort();
    return 0;
  }
  if (written >= capacity || out[written] != 0 || plat::WLenMax(out.data(), capacity) != written) std::abort();
  return 0;
}
