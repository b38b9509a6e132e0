// Readers of words, numbers and quoted texts in statement values, and the
// word tables of item kinds and string styles.
#include "code64/settings/model/model_values.h"

#include <cstring>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/text_helpers.h"

namespace {

// Gives NUL at the end of the field, but a NUL byte inside the text reads the same. MdlAtEnd is
// built on this, so every reader here stops at an embedded NUL too.
char At(const StatementField* f) { return f->length < f->end ? f->text[f->length] : '\0'; }

void SkipBlanksAndLineEnds(StatementField* f) {
  while (f->length < f->end) {
    BYTE c = static_cast<BYTE>(f->text[f->length]);
    if (!MdlIsBlank(c) && !MdlIsLineEnd(c)) break;
    ++f->length;
  }
}

// The values are bit sets: PickPage, PickSlot and FontTbl carry PickOne's 0x1 beside a bit of
// their own, so a test for 0x1 matches them as well. The end row makes an unknown word a PickOne.
const ModelWordRow kItemKinds[] = {
    {"PickOne", 0x1},    {"PickMany", 0x2},   {"Boolean", 0x4},     {"Numeric", 0x8},
    {"String", 0x10},    {"PickPage", 0x101}, {"PickSlot", 0x201},  {"FontTbl", 0x401},
    {"Identity", 0x1000}, {"TypeUnknown", 0x2000}, {nullptr, 0x1},
};
const ModelWordRow kStringCharsets[] = {
    {"MultiByte", 1}, {"ASCII", 2}, {"Numeric", 4}, {"Capital", 8}, {"Small", 16}, {nullptr, 1},
};
// These bits start at 0x100, above the highest character set bit (16), so the two sets do not
// overlap. An unknown word adds no bit.
const ModelWordRow kStringDisplays[] = {
    {"Password", 0x100}, {"ShowCapital", 0x200}, {"ShowSmall", 0x400}, {nullptr, 0},
};

}  // namespace

const ModelWordRow* MdlItemKindTable() { return kItemKinds; }
const ModelWordRow* MdlStringCharsetTable() { return kStringCharsets; }
const ModelWordRow* MdlStringDisplayTable() { return kStringDisplays; }

bool MdlAtEnd(const StatementField* f) { return At(f) == '\0'; }

char MdlPeekNonBlank(StatementField* f) {
  SkipBlanksAndLineEnds(f);
  return At(f);
}

char* MdlReadNextWord(StatementField* f, char* stop) {
  SkipBlanksAndLineEnds(f);
  *stop = '\0';
  // Null means only that the text has ended. A stop byte right at the cursor gives an empty word
  // instead, and the cursor still moves on by one.
  if (MdlAtEnd(f)) return nullptr;
  if (At(f) == '*') ++f->length;
  char* word = f->text + f->length;
  while (!MdlAtEnd(f) && !(MdlCharClass(static_cast<BYTE>(At(f))) & kCharWordStop)) ++f->length;
  if (MdlAtEnd(f)) {
    // The text ends the word: it is terminated already.
    f->text[f->length] = '\0';
    return word;
  }
  *stop = At(f);
  // The terminator overwrites the stop byte, which is why it was saved first. The cursor must pass
  // the NUL, or the next read would take it for the end of the text.
  f->text[f->length++] = '\0';
  return word;
}

std::int32_t MdlReadNextInt(StatementField* f, char* stop) {
  SkipBlanksAndLineEnds(f);
  *stop = '\0';
  if (MdlAtEnd(f)) return 0;
  int taken = 0;
  // From "-12," this takes 3 bytes and gives -12, with ',' as the stop byte. Without a digit
  // nothing is taken, not even a lone '-', so a caller that loops has to move the cursor itself.
  std::int32_t n = MdlParseSignedDecimal(f->text + f->length, &taken, &f->numberTooLarge);
  f->length += static_cast<std::uint32_t>(taken);
  *stop = At(f);
  return n;
}

bool MdlSkipPastChar(StatementField* f, char c) {
  while (!MdlAtEnd(f)) {
    if (f->text[f->length++] == c) return true;
  }
  return false;
}

// The cursor must start outside quotes, since quoted begins as false. In `"a}%"b" }` the first '}'
// is quoted and the '%' hides the quote after it, so the last '}' ends the group.
bool MdlSkipPastGroupEnd(StatementField* f) {
  bool quoted = false;
  while (!MdlAtEnd(f)) {
    char c = f->text[f->length++];
    if (quoted && c == '%' && !MdlAtEnd(f)) {
      ++f->length;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '}' && !quoted) {
      return true;
    }
  }
  return false;
}

std::size_t MdlUnquoteInPlace(StatementField* f, char* stop, const char** text) {
  *stop = '\0';
  *text = nullptr;
  if (!MdlSkipPastChar(f, '"')) return 0;
  // The text is built in place over the bytes already read: each output
  // byte consumes at least one input byte.
  char* out = f->text + f->length;
  *text = out;
  std::size_t n = 0;
  bool hex = false;
  while (!MdlAtEnd(f)) {
    BYTE c = static_cast<BYTE>(f->text[f->length++]);
    if (c == '"') {
      *stop = At(f);
      break;
    }
    if (MdlIsLineEnd(c)) continue;
    // Tested ahead of '<' and '>', so an escaped one is plain text. An escaped quote never reaches
    // the closing test above, and an escaped line end is kept.
    if (c == '%') {
      if (MdlAtEnd(f)) break;
      out[n++] = f->text[f->length++];
      continue;
    }
    if (c == '<') {
      hex = true;
      continue;
    }
    // '>' only ends hexadecimal mode; elsewhere it is an ordinary byte.
    if (c == '>' && hex) {
      hex = false;
      continue;
    }
    if (hex) {
      // Two hex digits make a byte; anything else is skipped alone.
      BYTE d = static_cast<BYTE>(At(f));
      // In "<1B 45>" the pair 1 and B gives 1 * 16 + 11 = 27. The blank fails the test and is
      // dropped alone, so 4 and 5 still pair up, giving 69.
      bool first = MdlCharClass(c) & (kCharDigit | kCharHexLetter);
      bool second = MdlCharClass(d) & (kCharDigit | kCharHexLetter);
      if (first && second) {
        out[n++] = static_cast<char>(MdlHexDigitValue(c) * 16 + MdlHexDigitValue(d));
        ++f->length;
      }
      continue;
    }
    out[n++] = static_cast<char>(c);
  }
  return n;
}

char* MdlCopyQuotedText(StatementField* f, char* stop) {
  // Copied into a block of the text's own length: memory stays linear in
  // the statement's size.
  const char* out = nullptr;
  const std::size_t n = MdlUnquoteInPlace(f, stop, &out);
  if (n == 0) return nullptr;
  // The extra zeroed byte is the terminator, which the unescaped text in the field lacks.
  char* copy = static_cast<char*>(MemAllocZero(n + 1));
  if (copy) std::memcpy(copy, out, n);
  return copy;
}

WCHAR* MdlCopyQuotedTextWide(StatementField* f, char* stop) {
  char* narrow = MdlCopyQuotedText(f, stop);
  if (!narrow) return nullptr;
  // Measured up to the first NUL, so a "<00>" in the text ends the wide copy there, while the
  // narrow copy keeps the bytes after it. The count includes the terminator.
  std::size_t len = std::strlen(narrow) + 1;
  auto* wide = static_cast<WCHAR*>(MemAllocZero(len * sizeof(WCHAR)));
  if (wide) StrAnsiToWideN(wide, len, narrow, len);
  MemFree(narrow);
  return wide;
}

namespace {

// Tells whether the digits taken (magnitude kept modulo 2^64, with beyond
// set once it passed 2^32) fit a signed 32-bit number.
void NoteRange(std::uint64_t magnitude, bool beyond, bool negative, bool* tooLarge) {
  if (tooLarge == nullptr) return;
  // The negative side reaches one further: -2147483648 fits, 2147483648 does not.
  const std::uint64_t limit = negative ? std::uint64_t{0x80000000} : std::uint64_t{0x7FFFFFFF};
  if (beyond || magnitude > limit) *tooLarge = true;
}

}  // namespace

std::int32_t MdlParseSignedDecimal(const char* text, int* length, bool* tooLarge) {
  const char* p = text;
  bool negative = *p == '-';
  if (negative) ++p;
  if (!MdlIsDigit(static_cast<BYTE>(*p))) {
    *length = 0;
    return 0;
  }
  // Unsigned arithmetic: long runs wrap instead of overflowing.
  std::uint64_t n = 0;
  bool beyond = false;
  while (MdlIsDigit(static_cast<BYTE>(*p))) {
    n = n * 10 + static_cast<std::uint64_t>(*p++ - '0');
    // Has to be remembered across digits, because n itself may wrap past 2^64 and look small
    // again. A run of digits passes 2^32 before it can wrap, so the flag is set in time.
    beyond = beyond || n > 0xFFFFFFFFu;
  }
  NoteRange(n, beyond, negative, tooLarge);
  if (negative) n = 0 - n;
  *length = static_cast<int>(p - text);
  // Keeps the low 32 bits: 4294967301 comes back as 5, and with a '-' as -5.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

std::int32_t MdlNumberInWord(const char* text, bool* tooLarge) {
  std::uint64_t n = 0;
  bool negative = false, beyond = false;
  // "A-12B3=7" gives -123: the letters are passed over, the '-' counts wherever it stands, and '='
  // ends the word before the 7.
  for (const char* p = text; *p && *p != ' ' && *p != '='; ++p) {
    if (MdlIsDigit(static_cast<BYTE>(*p))) {
      n = n * 10 + static_cast<std::uint64_t>(*p - '0');
      beyond = beyond || n > 0xFFFFFFFFu;
    } else if (*p == '-') {
      negative = true;
    }
  }
  NoteRange(n, beyond, negative, tooLarge);
  if (negative) n = 0 - n;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

int MdlIsDecimalText(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (!MdlIsDigit(static_cast<BYTE>(*p))) return 0;
  }
  return 1;
}

// Needs a table that ends in a null word, as that row both stops the loop and holds the answer for
// a null or unknown word. The comparison is case-sensitive: "Boolean" gives 0x4 in the kind table,
// "boolean" the end row's 0x1.
std::uint32_t MdlLookupWord(const ModelWordRow* table, const char* word) {
  const ModelWordRow* row = table;
  for (; row->word; ++row) {
    if (word && std::strcmp(row->word, word) == 0) return row->value;
  }
  return row->value;
}

// The 0 for other bytes cannot be told from the digit '0', so MdlUnquoteInPlace checks the
// character class before it calls this.
int MdlHexDigitValue(BYTE c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}
