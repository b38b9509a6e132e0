// The reply tokenizer's machine, inline: StsReadToken runs it for every
// caller, and the reply parser's loop, which reads most of a reply's tokens,
// runs it in place to save a call per token.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "status/sts_tokenizer.h"

namespace ststoken {

constexpr char kTab = '\t';
constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kFf = '\f';
constexpr char kEsc = '\x1b';

// The helpers move a cursor of their caller's, kept in a register while a
// token is read and stored in the tokenizer once.
inline void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == kCr) ++p;
}

// The characters that end a word, as tables read once per character:
// NUL, CR, LF, ':', '=', '[' and ']' end every word, a space every word but
// a section's, which may hold spaces.
constexpr std::array<bool, 256> StopTable(bool spaces) {
  std::array<bool, 256> t{};
  for (char c : {'\0', kCr, kLf, ':', '=', '[', ']'}) t[static_cast<unsigned char>(c)] = true;
  t[static_cast<unsigned char>(' ')] = spaces;
  return t;
}
constexpr std::array<bool, 256> kWordStops = StopTable(true);
constexpr std::array<bool, 256> kSectionStops = StopTable(false);

// One token of the requested kind at the cursor (StsReadWord): a NUL, TAB,
// LF or FF stands alone; a double quote starts a quoted token; otherwise the
// word runs to the first stop character. The copy is cut to room characters
// with trailing spaces removed, and its length is stored in length. Blanks
// after any token but the end are passed over. Tokens are a few characters
// long, so each is copied while it is scanned rather than by a second pass.
[[gnu::always_inline]] inline DWORD ReadWord(const char*& p, DWORD requested, char* text, std::size_t room,
                                             std::size_t* length) {
  *length = 0;
  text[0] = '\0';
  switch (*p) {
    case '\0': return kStsTokEnd;
    case kTab: ++p; SkipBlanks(p); return kStsTokTab;
    case kLf: ++p; SkipBlanks(p); return kStsTokLineEnd;
    case kFf: ++p; SkipBlanks(p); return kStsTokFormFeed;
    default: break;
  }
  std::size_t n = 0;
  if (*p == '"') {
    const char* stop = p + 1;
    for (; *stop && *stop != '"'; ++stop)
      if (n < room) text[n++] = *stop;
    p = *stop ? stop + 1 : stop;
  } else {
    // Copied while there is room, then the rest of a longer word passed.
    const std::array<bool, 256>& stops = requested == kStsTokSection ? kSectionStops : kWordStops;
    for (char c; n < room && !stops[static_cast<unsigned char>(c = p[n])]; ++n) text[n] = c;
    p += n;
    while (!stops[static_cast<unsigned char>(*p)]) ++p;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  *length = n;
  SkipBlanks(p);
  return requested;
}

inline bool FindPjl(const char*& p) {
  // Compared a character at a time: a mismatch (or the NUL) stops before
  // the next is read.
  for (; *p; ++p)
    if (p[0] == '@' && p[1] == 'P' && p[2] == 'J' && p[3] == 'L') {
      p += 4;
      SkipBlanks(p);
      return true;
    }
  return false;
}

// Passes the next character and the blanks after it.
inline void Skip(const char*& p) {
  if (*p) ++p;
  SkipBlanks(p);
}

// StsReadToken's step (sts_tokenizer.h says what it does), inline for the
// reply parser's loop, which reads most tokens of a reply.
[[gnu::always_inline]] inline DWORD ReadToken(StsTokenizer* t, char* text, DWORD capacity, DWORD* kind,
                                              DWORD* length) {
  if (capacity == 0) return kStsInvalidArg;
  DWORD ignored = 0;
  if (!length) length = &ignored;
  text[0] = '\0';
  *length = 0;
  const char* p = t->cursor;
  if (t->state == 1) [[unlikely]] {
    const bool found = FindPjl(p);
    t->cursor = p;
    if (found) {
      if (capacity > 4) {
        std::memcpy(text, "@PJL", 5);
        *length = 4;
      }
      *kind = kStsTokPjl;
      t->state = 2;
    } else {
      *kind = kStsTokEnd;
    }
    return kStsOk;
  }

  // Every state but 12 begins with a word of its own kind; 12 takes only a
  // TAB (a key line follows) or a form feed.
  static constexpr DWORD kRequested[] = {0, 0, kStsTokCommand, kStsTokCategory, kStsTokColonValue,
                                         kStsTokEqualsValue, kStsTokLineEnd, kStsTokSection, kStsTokSectionValue,
                                         kStsTokCount, kStsTokBracketWord, kStsTokLineEnd, kStsTokTab, kStsTokKey,
                                         kStsTokKeyValue};
  const DWORD state = t->state;
  if (kRequested[state < std::size(kRequested) ? state : 0] == 0 || (state == 12 && *p != kTab && *p != kFf)) {
    *kind = state == 12 && *p ? kStsTokTab : kStsTokEnd;
    t->state = 1;
    return kStsInvalidData;
  }
  const char* before = p;
  std::size_t n = 0;
  DWORD k = ReadWord(p, kRequested[state], text, capacity - 1, &n);
  *length = static_cast<DWORD>(n);
  DWORD next = 0;  // 0 = error
  switch (state) {
    case 2:
      next = k == kStsTokLineEnd ? 1 : 3;
      break;
    case 3:
      if (k == kStsTokLineEnd) {
        next = 1;
      } else if (*p == ':') {
        Skip(p);
        if (k == kStsTokCategory) k = kStsTokCategoryColon;
        next = 4;
      } else if (*p == '=') {
        Skip(p);
        next = 5;
      } else {
        next = 6;
      }
      break;
    case 4:
      if (k == kStsTokColonValue) next = 3;
      break;
    case 5:
      next = k == kStsTokLineEnd ? 1 : 6;
      break;
    case 6:
      if (k == kStsTokLineEnd) next = (*p == '@' || *p == kEsc) ? 1 : 7;
      break;
    case 7:
      if (k == kStsTokSection) {
        if (*p == kLf) {
          next = 11;
        } else if (*p == '[') {
          ++p;
          next = 9;
        } else if (*p == '=') {
          ++p;
          next = 8;
        }
      }
      break;
    case 8:
      if (k == kStsTokSectionValue) {
        if (*p == '[') {
          ++p;
          next = 9;
        } else {
          next = 11;
        }
      }
      break;
    case 9:
      if (k == kStsTokCount) next = 10;
      break;
    case 10:
      if (k == kStsTokBracketWord) {
        if (*p == ']') {
          Skip(p);
          next = 11;
        } else if (p != before) {
          next = 10;
        }
        // A stop character other than ']' that the word cannot pass would
        // keep the machine here forever: that is an error.
      }
      break;
    case 11:
      if (k == kStsTokLineEnd) {
        if (*p == kTab || *p == kFf)
          next = 12;
        else
          next = *p == '@' ? 1 : 7;
      }
      break;
    case 12:
      next = k == kStsTokFormFeed ? 1 : 13;
      break;
    case 13:
      if (k == kStsTokKey) {
        if (*p == '=') {
          Skip(p);
          next = 14;
        } else {
          next = *p == kLf ? 11 : 14;
        }
      }
      break;
    case 14:
      if (k == kStsTokKeyValue && *p == kLf) next = 11;
      break;
    default:
      break;
  }
  t->cursor = p;
  *kind = k;
  if (k == kStsTokEnd || next == 0) {
    t->state = 1;
    return kStsInvalidData;
  }
  t->state = next;
  return kStsOk;
}

}  // namespace ststoken
