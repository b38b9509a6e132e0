#include "status/sts_tokenizer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr char kTab = '\t';
constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kFf = '\f';
constexpr char kEsc = '\x1b';

void SkipBlanks(StsTokenizer* t) {
  while (*t->cursor == ' ' || *t->cursor == kCr) ++t->cursor;
}

// The characters that end a word, as a table read once per character:
// NUL, CR, LF, ':', '=', '[' and ']' always, a space unless the word may hold
// spaces.
constexpr std::uint8_t kStopAlways = 1;
constexpr std::uint8_t kStopSpace = 2;
constexpr std::array<std::uint8_t, 256> kStops = [] {
  std::array<std::uint8_t, 256> t{};
  for (char c : {'\0', kCr, kLf, ':', '=', '[', ']'}) t[static_cast<unsigned char>(c)] = kStopAlways;
  t[static_cast<unsigned char>(' ')] = kStopSpace;
  return t;
}();

// One token of the requested kind at the cursor (StsReadWord): a NUL, TAB,
// LF or FF stands alone; a double quote starts a quoted token; otherwise the
// word runs to the first stop character. The copy is cut to capacity - 1
// characters with trailing spaces removed. Blanks after any token but the
// end are passed over. Tokens are a few characters long, so each is copied
// while it is scanned rather than by a second pass.
DWORD ReadWord(StsTokenizer* t, DWORD requested, char* text, DWORD capacity) {
  text[0] = '\0';
  switch (*t->cursor) {
    case '\0': return kStsTokEnd;
    case kTab: ++t->cursor; SkipBlanks(t); return kStsTokTab;
    case kLf: ++t->cursor; SkipBlanks(t); return kStsTokLineEnd;
    case kFf: ++t->cursor; SkipBlanks(t); return kStsTokFormFeed;
    default: break;
  }
  const std::size_t room = capacity - 1;
  std::size_t n = 0;
  const char* stop = t->cursor;
  if (*stop == '"') {
    ++stop;
    for (; *stop && *stop != '"'; ++stop)
      if (n < room) text[n++] = *stop;
    t->cursor = *stop ? stop + 1 : stop;
  } else {
    const std::uint8_t stops = requested == kStsTokSection ? kStopAlways : kStopAlways | kStopSpace;
    for (char c; (kStops[static_cast<unsigned char>(c = *stop)] & stops) == 0; ++stop)
      if (n < room) text[n++] = c;
    t->cursor = stop;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  SkipBlanks(t);
  return requested;
}

bool FindPjl(StsTokenizer* t) {
  // Compared a character at a time: a mismatch (or the NUL) stops before
  // the next is read.
  for (const char* c; *(c = t->cursor); ++t->cursor)
    if (c[0] == '@' && c[1] == 'P' && c[2] == 'J' && c[3] == 'L') {
      t->cursor += 4;
      SkipBlanks(t);
      return true;
    }
  return false;
}

// Passes the next character and the blanks after it.
void Skip(StsTokenizer* t) {
  if (*t->cursor) ++t->cursor;
  SkipBlanks(t);
}

}  // namespace

void StsTokenizerInit(StsTokenizer* tokenizer, const char* text) {
  tokenizer->cursor = text;
  tokenizer->state = 1;
}

DWORD StsReadToken(StsTokenizer* t, char* text, DWORD capacity, DWORD* kind) {
  if (capacity == 0) return kStsInvalidArg;
  text[0] = '\0';
  if (t->state == 1) [[unlikely]] {
    if (FindPjl(t)) {
      if (capacity > 4) std::memcpy(text, "@PJL", 5);
      *kind = kStsTokPjl;
      t->state = 2;
    } else {
      *kind = kStsTokEnd;
    }
    return kStsOk;
  }

  DWORD state = t->state;
  DWORD next = 0;  // 0 = error
  const char* before = t->cursor;
  DWORD k = kStsTokEnd;
  switch (state) {
    case 2:
      k = ReadWord(t, kStsTokCommand, text, capacity);
      next = k == kStsTokLineEnd ? 1 : 3;
      break;
    case 3:
      k = ReadWord(t, kStsTokCategory, text, capacity);
      if (k == kStsTokLineEnd) {
        next = 1;
      } else if (*t->cursor == ':') {
        Skip(t);
        if (k == kStsTokCategory) k = kStsTokCategoryColon;
        next = 4;
      } else if (*t->cursor == '=') {
        Skip(t);
        next = 5;
      } else {
        next = 6;
      }
      break;
    case 4:
      k = ReadWord(t, kStsTokColonValue, text, capacity);
      if (k == kStsTokColonValue) next = 3;
      break;
    case 5:
      k = ReadWord(t, kStsTokEqualsValue, text, capacity);
      next = k == kStsTokLineEnd ? 1 : 6;
      break;
    case 6:
      k = ReadWord(t, kStsTokLineEnd, text, capacity);
      if (k == kStsTokLineEnd) next = (*t->cursor == '@' || *t->cursor == kEsc) ? 1 : 7;
      break;
    case 7:
      k = ReadWord(t, kStsTokSection, text, capacity);
      if (k == kStsTokSection) {
        if (*t->cursor == kLf) {
          next = 11;
        } else if (*t->cursor == '[') {
          ++t->cursor;
          next = 9;
        } else if (*t->cursor == '=') {
          ++t->cursor;
          next = 8;
        }
      }
      break;
    case 8:
      k = ReadWord(t, kStsTokSectionValue, text, capacity);
      if (k == kStsTokSectionValue) {
        if (*t->cursor == '[') {
          ++t->cursor;
          next = 9;
        } else {
          next = 11;
        }
      }
      break;
    case 9:
      k = ReadWord(t, kStsTokCount, text, capacity);
      if (k == kStsTokCount) next = 10;
      break;
    case 10:
      k = ReadWord(t, kStsTokBracketWord, text, capacity);
      if (k == kStsTokBracketWord) {
        if (*t->cursor == ']') {
          Skip(t);
          next = 11;
        } else if (t->cursor != before) {
          next = 10;
        }
        // A stop character other than ']' that the word cannot pass would
        // keep the machine here forever: that is an error.
      }
      break;
    case 11:
      k = ReadWord(t, kStsTokLineEnd, text, capacity);
      if (k == kStsTokLineEnd) {
        if (*t->cursor == kTab || *t->cursor == kFf)
          next = 12;
        else
          next = *t->cursor == '@' ? 1 : 7;
      }
      break;
    case 12:
      // Only a TAB (a key line follows) or a form feed may stand here.
      if (*t->cursor == kTab || *t->cursor == kFf) {
        k = ReadWord(t, kStsTokTab, text, capacity);
        next = k == kStsTokFormFeed ? 1 : 13;
      } else {
        k = *t->cursor ? kStsTokTab : kStsTokEnd;
      }
      break;
    case 13:
      k = ReadWord(t, kStsTokKey, text, capacity);
      if (k == kStsTokKey) {
        if (*t->cursor == '=') {
          Skip(t);
          next = 14;
        } else {
          next = *t->cursor == kLf ? 11 : 14;
        }
      }
      break;
    case 14:
      k = ReadWord(t, kStsTokKeyValue, text, capacity);
      if (k == kStsTokKeyValue && *t->cursor == kLf) next = 11;
      break;
    default:
      break;
  }
  *kind = k;
  if (k == kStsTokEnd || next == 0) {
    t->state = 1;
    return kStsInvalidData;
  }
  t->state = next;
  return kStsOk;
}

std::int64_t StsParseNumber(const char* text) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    int digit = *text - '0';
    if (negative) {
      value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
    } else {
      value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
  }
  return value;
}

std::int64_t StsParseNumberIn(const char* text, std::int64_t low, std::int64_t high) {
  std::int64_t value = StsParseNumber(text);
  return value < low ? low : value > high ? high : value;
}
