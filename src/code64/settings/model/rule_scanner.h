// The token scanner of rule expressions and rule statement values.
#pragma once
#include <cstddef>
#include <cstdint>

enum class RuleTokenKind : int {
  End = 0,          // the text's NUL
  Number = 1,       // digits only
  Identifier = 2,   // a run of keyword characters
  Bracket = 3,      // one of ( ) { }
  OperatorRun = 4,  // a run of = ! & | > <
  Other = 5,        // any other single byte
};

struct RuleToken {
  RuleTokenKind kind;
  const char* text;    // into the scanned text
  std::size_t length;  // 0 for End
};

// Skips blanks and line ends, then reads one token of the NUL-terminated
// text from *cursor and moves the cursor past it (an End token leaves it on
// the NUL).
RuleToken RuleScanToken(const char* text, std::size_t* cursor);

// The value of a Number token modulo 65536.
std::uint16_t RuleTokenNumber(const RuleToken& token);

// 1 when the token is the given single bracket byte.
bool RuleTokenIs(const RuleToken& token, char bracket);
