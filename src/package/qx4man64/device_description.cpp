// Reading the simulated device's description from the registry.
#include "device_description.h"

namespace qx4man {

namespace {

// Texts longer than this are cut.
constexpr DWORD kMaxTextBytes = 4096;

// Type and size are both checked, and out is written only on success, so a missing or mistyped
// value leaves the caller's default in place.
bool ReadDword(HKEY key, const WCHAR* name, DWORD* out) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return false;
  }
  *out = value;
  return true;
}

// Gives an empty text for a missing value, another type, or data over the buffer's 4096 bytes, for
// which the query fails.
std::u16string ReadText(HKEY key, const WCHAR* name) {
  std::u16string text(kMaxTextBytes / 2, u'\0');
  DWORD type = 0, size = kMaxTextBytes;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  // The query leaves the byte count in size, and that count normally includes the terminator, so
  // trailing nulls are stripped afterwards.
  text.resize(size / 2);
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  // Works per UTF-16 unit, so a surrogate pair becomes two question marks.
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

bool IsSeparator(char16_t c) { return c == u' ' || c == u',' || c == u'\t'; }

// A decimal or 0x hexadecimal number filling the whole text.
bool ParseNumber(std::u16string_view text, std::uint32_t* out) {
  if (text.empty()) return false;
  unsigned base = 10;
  // A bare "0x" is too short for the prefix and is then refused as decimal at the x.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  for (char16_t c : text) {
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return false;
    value = value * base + digit;
    // Testing after each digit keeps the 64-bit value from wrapping: "4294967296" reaches
    // 429496729 * 10 + 6 and is refused.
    if (value > 0xFFFFFFFFu) return false;
  }
  *out = static_cast<std::uint32_t>(value);
  return true;
}

// The words are views into the caller's text, which must outlive them.
std::vector<std::u16string_view> Words(std::u16string_view text) {
  std::vector<std::u16string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    // Trailing separators leave start at the end of the text, and this test keeps that empty word
    // out.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::vector<std::uint32_t> ParseNumbers(std::u16string_view text) {
  std::vector<std::uint32_t> out;
  for (std::u16string_view w : Words(text)) {
    std::uint32_t v = 0;
    if (ParseNumber(w, &v)) out.push_back(v);
  }
  return out;
}

std::vector<Tray> ParseTrays(std::u16string_view text) {
  std::vector<Tray> out;
  for (std::u16string_view w : Words(text)) {
    std::uint32_t parts[4] = {};
    int n = 0;
    bool ok = true;
    // Takes one field per pass: "1:9:0x10:0" gives 1, 9, 16, 0. "1:9:2" stops with n at 3 and is
    // dropped, while text after a fourth colon is ignored.
    while (ok && n < 4) {
      std::size_t colon = w.find(u':');
      ok = ParseNumber(w.substr(0, colon), &parts[n++]);
      if (colon == std::u16string_view::npos) break;
      w.remove_prefix(colon + 1);
    }
    if (ok && n == 4) out.push_back({parts[0], parts[1], parts[2], parts[3]});
  }
  return out;
}

bool LoadDevice(const WCHAR* printerName, Device& out) {
  if (printerName == nullptr || printerName[0] == 0) return false;
  std::u16string path = std::u16string(kDeviceRootKey) + u"\\" + printerName;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  // Reset only once the key is open, so a false return leaves out untouched and absent values get
  // the defaults of Device.
  out = Device{};
  out.model = ReadText(key, u"Model");
  DWORD value = 0;
  if (ReadDword(key, u"Ready", &value)) out.ready = value != 0;
  out.trays = ParseTrays(ReadText(key, u"Trays"));
  out.options = ParseNumbers(ReadText(key, u"Options"));
  ReadDword(key, u"Memory", &out.memoryKb);
  // The flag tells an absent memory type from a stored 0.
  out.hasMemoryType = ReadDword(key, u"MemoryType", &out.memoryType);
  out.systemVersion = Narrow(ReadText(key, u"SystemVersion"));
  out.emulationVersion = Narrow(ReadText(key, u"EmulationVersion"));
  out.other = Narrow(ReadText(key, u"Other"));
  ReadDword(key, u"FaultSlot", &out.faultSlot);
  ReadDword(key, u"FaultError", &out.faultError);
  ReadDword(key, u"ShortList", &out.shortList);
  ReadDword(key, u"OversizeCount", &out.oversizeCount);
  ReadDword(key, u"OversizeNeeded", &out.oversizeNeeded);
  RegCloseKey(key);
  return true;
}

}  // namespace qx4man
