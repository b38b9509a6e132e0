/*
 * Starts a tokenizer at the head of a text, passes token reads on to the inline machine, and turns
 * decimal text into 64-bit numbers that stop at the type's limits.
 */
#include "status/sts_tokenizer.h"
#include "status/sts_tokenizer_machine.h"

#include <cstdint>
#include <limits>

void StsTokenizerInit(StsTokenizer* tokenizer, const char* text) {
  tokenizer->cursor = text;
  tokenizer->state = 1;
}

DWORD StsReadToken(StsTokenizer* t, char* text, DWORD capacity, DWORD* kind, DWORD* length) {
  return ststoken::ReadToken(t, text, capacity, kind, length);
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
      // The limit is tested before the multiplication, so nothing overflows: at
      // -922337203685477580 a digit 8 still gives exactly the minimum, while a 9 saturates, and
      // later digits leave it there.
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
