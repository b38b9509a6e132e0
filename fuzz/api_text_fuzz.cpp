// Texts of an application's record: the first byte picks the code page, the
// second the field's offset and the third its size; the rest is the record.
// A text read from a field ends inside it, and the checks of the settings
// API read the texts without passing their NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "code64/exclude/api_text.h"
#include "platform/text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static const UINT kCodePages[] = {1252, 932, 936, 949, 950};
  plat::SetProcessCodePage(kCodePages[data[0] % std::size(kCodePages)]);
  // The record in a block of its own size, so reading past it is caught.
  std::vector<char> record(data + 3, data + size);
  const std::size_t offset = data[1], field = data[2];
  if (offset + field > record.size()) return 0;
  const char* text = ApiRecordText(record.data(), offset, field);
  if (text == nullptr) return 0;
  if (text != record.data() + offset || std::strlen(text) >= field) std::abort();

  const int fileName = ApiIsValidFileName(text);
  const int path = ApiIsValidPath(text);
  if (fileName != 0 && path == 0) std::abort();
  if (ApiIsValidOverlayPath(text) != 0 && path == 0) std::abort();
  const char* leaf = ApiGetLeafName(text);
  const std::size_t length = std::strlen(text);
  if (leaf < text || leaf > text + length) std::abort();
  int extLength = -1;
  const char* ext = ApiGetExtension(text, &extLength);
  if (extLength < 0 || (extLength > 0 && (ext < leaf || ext + extLength != text + length))) std::abort();
  (void)ApiIsAlnum(text);
  (void)ApiHasChar(text, '\\');
  (void)ApiIsStorableText(text);
  return 0;
}
