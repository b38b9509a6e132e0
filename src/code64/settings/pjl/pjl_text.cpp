// The PJL text buffer, line parser and line writer.
#include "code64/settings/pjl/pjl_text.h"

#include <cstring>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/pjl/pjl_tables.h"

namespace {

bool IsBlank(char c) { return c == '\t' || c == ' '; }
// '=' does not end a token, so "A=B" is read as one key and the line is then malformed; a blank
// must stand before the '='.
bool IsTokenEnd(char c) { return c == '\0' || IsBlank(c) || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Copies one token into a field; null when it does not fit.
const char* CopyToken(const char* p, char* field) {
  // An empty token is no error: the field becomes empty and p comes back unchanged. A token that
  // is too long leaves the field without a NUL, so the field must not be read after a null result.
  std::size_t n = 0;
  while (!IsTokenEnd(p[n])) {
    if (n + 1 >= kPjlFieldSize) return nullptr;
    field[n] = p[n];
    ++n;
  }
  field[n] = '\0';
  return p + n;
}

// The argument is unsigned so that bytes from 0x80 up pass; as signed chars they would be negative
// and fall below 0x21.
bool IsUnsafeByte(unsigned char c) { return c < 0x21 || c == 0x7F; }

// A growth the text cannot make: marked, so that the writer learns of it.
int Refuse(PjlText* text) {
  text->failed = 1;
  return -1;
}

}  // namespace

int PjlTextInit(PjlText* text) {
  text->length = 0;
  text->failed = 0;
  text->data = static_cast<char*>(MemAllocZero(kPjlTextStep));
  text->capacity = text->data != nullptr ? kPjlTextStep : 0;
  return text->data != nullptr ? 0 : -1;
}

int PjlTextReserve(PjlText* text, std::int32_t n) {
  if (n < 0) return -1;
  // Summed in 64 bits, since length + n can pass the 32-bit range before the limit is tested.
  std::int64_t need = static_cast<std::int64_t>(text->length) + n;
  if (need <= text->capacity && text->data != nullptr) return 0;
  if (need > kPjlTextMax) return Refuse(text);
  // With length 4000, capacity 4096 and n 200 the need is 4200, which gives 8192. kPjlTextMax is a
  // multiple of the step, so the rounded capacity cannot pass it.
  std::int64_t capacity = text->capacity;
  while (capacity < need || capacity == 0) capacity += kPjlTextStep;
  auto* grown = static_cast<char*>(MemAllocZero(static_cast<std::size_t>(capacity)));
  if (grown == nullptr) return Refuse(text);
  if (text->data != nullptr) {
    std::memcpy(grown, text->data, static_cast<std::size_t>(text->length));
    MemFree(text->data);
  }
  // Growth moves the text: a pointer taken into data before the call is stale after it.
  text->data = grown;
  text->capacity = static_cast<std::int32_t>(capacity);
  return 0;
}

// The bytes must not lie inside the text itself, because a growth frees the old block before they
// are copied.
int PjlTextAppendBytes(PjlText* text, const char* bytes, std::size_t n) {
  // Room for the bytes and the NUL that follows them.
  if (n >= static_cast<std::size_t>(kPjlTextMax)) return Refuse(text);
  if (PjlTextReserve(text, static_cast<std::int32_t>(n) + 1) != 0) return -1;
  if (n != 0) std::memcpy(text->data + text->length, bytes, n);
  text->length += static_cast<std::int32_t>(n);
  text->data[text->length] = '\0';
  return 0;
}

int PjlTextAppend(PjlText* text, const char* s) { return PjlTextAppendBytes(text, s, std::strlen(s)); }

int PjlTextAppendByte(PjlText* text, char byte) {
  if (PjlTextReserve(text, 2) != 0) return -1;
  text->data[text->length++] = byte;
  text->data[text->length] = '\0';
  return 0;
}

// A cut leaves failed as it is, so a writer that rolls a line back still reports the loss.
void PjlTextTruncate(PjlText* text, std::int32_t n) {
  if (n < 0 || n > text->length) return;
  text->length = n;
  if (text->data != nullptr) text->data[n] = '\0';
}

void PjlTextFree(PjlText* text) {
  MemFree(text->data);
  text->data = nullptr;
  text->capacity = 0;
  text->length = 0;
  text->failed = 0;
}

// One pointer walks the line, each step starting where the last one stopped. "@PJL SET A = B \r\n"
// returns 17, which is also the offset of the next line. After -1 the fields may hold parts of the
// bad line.
int PjlParseSetLine(const char* text, char* key, char* value) {
  if (text == nullptr || key == nullptr || value == nullptr) return 0;
  key[0] = '\0';
  value[0] = '\0';
  const char* p = SkipBlanks(text);
  if (*p == '\0') return 0;
  if (std::strncmp(p, "@PJL", 4) != 0) return -1;
  p = SkipBlanks(p + 4);
  if (std::strncmp(p, "SET", 3) != 0) return -1;
  p = SkipBlanks(p + 3);
  p = CopyToken(p, key);
  if (p == nullptr) return -1;
  p = SkipBlanks(p);
  if (*p != '=') return -1;
  p = SkipBlanks(p + 1);
  p = CopyToken(p, value);
  if (p == nullptr) return -1;
  p = SkipBlanks(p);
  // p[1] is read only once p[0] has proved to be CR, so the test does not run past the NUL.
  if (p[0] != '\r' || p[1] != '\n') return -1;
  return static_cast<int>(p + 2 - text);
}

std::int32_t PjlFindKeyValue(const char* text, const char* key, char* value) {
  if (value != nullptr) value[0] = '\0';
  if (text == nullptr || key == nullptr || value == nullptr) return 0;
  char lineKey[kPjlFieldSize];
  std::int32_t offset = 0;
  for (;;) {
    int n = PjlParseSetLine(text + offset, lineKey, value);
    if (n <= 0) {
      // A line found malformed after its '=' may have left a value behind, even one without its
      // NUL.
      value[0] = '\0';
      return offset;
    }
    if (std::strcmp(lineKey, key) == 0) return offset;
    offset += n;
  }
}

int PjlIsSafeKey(const char* key) {
  if (key == nullptr || key[0] == '\0') return 0;
  std::size_t n = 0;
  for (; key[n] != '\0'; ++n) {
    auto c = static_cast<unsigned char>(key[n]);
    if (IsUnsafeByte(c) || c == '"' || n + 1 >= kPjlFieldSize) return 0;
  }
  return 1;
}

int PjlIsSafeValue(const char* value) {
  if (value == nullptr) return 0;
  std::size_t n = std::strlen(value);
  if (n + 1 > kPjlFieldSize) return 0;
  // The length test keeps a lone '"' from counting as both the opening and the closing quote.
  bool quoted = n >= 2 && value[0] == '"' && value[n - 1] == '"';
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(value[i]);
    if (IsUnsafeByte(c)) return 0;
    if (c == '"' && !(quoted && (i == 0 || i == n - 1))) return 0;
  }
  return 1;
}

int PjlIsSafeQuotedText(const char* value, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c == 0x7F || c == '"') return 0;
  }
  return 1;
}

int PjlWriteSetLine(PjlText* text, const char* key, const char* value) {
  if (text == nullptr || PjlIsSafeKey(key) == 0 || PjlIsSafeValue(value) == 0) return -1;
  // The line goes in as five appends; if one fails, the text is cut back to here so that no
  // partial line remains.
  std::int32_t start = text->length;
  if (PjlTextAppend(text, "@PJL SET ") != 0 || PjlTextAppend(text, key) != 0 || PjlTextAppend(text, " = ") != 0 ||
      PjlTextAppend(text, value) != 0 || PjlTextAppend(text, " \r\n") != 0) {
    PjlTextTruncate(text, start);
    return -1;
  }
  return 0;
}

int PjlWriteExtraLines(PjlText* text, const PjlExtraLine* lines, std::uint32_t count) {
  int refused = 0;
  // A pair with a missing side is passed over without counting as refused, and a refused pair does
  // not stop the ones after it.
  for (std::uint32_t i = 0; lines != nullptr && i < count; ++i) {
    if (lines[i].key == nullptr || lines[i].value == nullptr) continue;
    if (PjlWriteSetLine(text, lines[i].key, lines[i].value) != 0) ++refused;
  }
  return refused;
}
