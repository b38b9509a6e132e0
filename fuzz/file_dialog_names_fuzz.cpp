// The file dialogs' name handling over arbitrary texts: the input, read as
// UTF-16 units, is split at '|' into the folder list's entries and, last,
// the typed name; byte 0 picks the extension letters. The full path, the
// default extension and the extension fix must stay within the text buffer
// they are copied into, as the hook does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code64/ui64/sheet/file_dialog_names.h"

namespace {

// Copies a result into a buffer of the hook's size, as the edit box and
// the record's text buffer take it.
void Keep(const std::u16string& text) {
  if (text.size() >= kFileDialogChars) std::abort();
  std::vector<char16_t> buffer(kFileDialogChars, 0);
  std::memcpy(buffer.data(), text.data(), text.size() * sizeof(char16_t));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char16_t* const kLetters[] = {u"qst", u"bmp", u"qpo", u""};
  const std::u16string_view letters = kLetters[data[0] % 4];
  std::u16string units((size - 1) / 2, u'\0');
  std::memcpy(units.data(), data + 1, units.size() * sizeof(char16_t));
  std::vector<std::u16string> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t bar = units.find(u'|', at);
    parts.push_back(units.substr(at, bar == std::u16string::npos ? std::u16string::npos : bar - at));
    if (bar == std::u16string::npos) break;
    at = bar + 1;
  }
  std::u16string name = parts.back();
  parts.pop_back();
  // The texts the hook starts from are bounded by its buffers too.
  if (name.size() >= kFileDialogChars) name.resize(kFileDialogChars - 1);
  for (auto& p : parts) {
    if (p.size() >= kFileDialogChars) p.resize(kFileDialogChars - 1);
  }
  Keep(FdFolderPath(parts, data[0] & 0x80));
  std::u16string path;
  if (FdFullPath(parts, name, path)) {
    Keep(path);
    if (FdAddDefaultExtension(path, letters)) Keep(path);
  }
  std::u16string fixed = name;
  if (FdFixExtension(fixed, letters)) Keep(fixed);
  std::u16string withDefault = name;
  FdAddDefaultExtension(withDefault, letters);
  Keep(withDefault);
  FdLastFour(withDefault);
  return 0;
}
