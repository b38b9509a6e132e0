// Token scanner shared by the expression compiler and the rule statements.
#include "code64/settings/model/rule_scanner.h"

#include <cstring>

#include "code64/settings/model/model_lexer.h"

namespace {

// Names in expressions are made of keyword characters.
bool IsNameChar(unsigned char c) { return (MdlCharClass(c) & kCharKeyword) != 0; }

// strchr also finds the terminating NUL of its set, so c is tested for 0 first. Without that test
// the run loop in RuleScanToken would read on past the end of the text.
bool IsOperatorChar(unsigned char c) { return c != 0 && std::strchr("=!&|><", c) != nullptr; }

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

RuleToken RuleScanToken(const char* text, std::size_t* cursor) {
  std::size_t i = *cursor;
  while (IsSpace(static_cast<unsigned char>(text[i]))) ++i;
  const std::size_t start = i;
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // The default is a one-byte Other token, so an unknown byte still moves the cursor forward.
  // Brackets keep this length and change only the kind, so "((" is read as two tokens.
  RuleToken t{RuleTokenKind::Other, text + start, 1};
  if (c == 0) {
    t = {RuleTokenKind::End, text + start, 0};
  } else if (IsNameChar(c)) {
    // One non-digit makes the whole run an Identifier: "12" is a Number, "12a" an Identifier.
    bool digits = true;
    while (IsNameChar(static_cast<unsigned char>(text[i]))) {
      digits = digits && text[i] >= '0' && text[i] <= '9';
      ++i;
    }
    t = {digits ? RuleTokenKind::Number : RuleTokenKind::Identifier, text + start, i - start};
  } else if (IsOperatorChar(c)) {
    while (IsOperatorChar(static_cast<unsigned char>(text[i]))) ++i;
    t = {RuleTokenKind::OperatorRun, text + start, i - start};
  } else if (c == '(' || c == ')' || c == '{' || c == '}') {
    t.kind = RuleTokenKind::Bracket;
  }
  *cursor = start + t.length;
  return t;
}

// The token must hold digits only, since each byte has '0' subtracted unchecked. The cast wraps at
// every step: "65537" goes from 6553 to 65537, which is kept as 1.
std::uint16_t RuleTokenNumber(const RuleToken& token) {
  std::uint16_t v = 0;
  for (std::size_t i = 0; i < token.length; ++i) {
    v = static_cast<std::uint16_t>(v * 10u + static_cast<unsigned>(token.text[i] - '0'));
  }
  return v;
}

bool RuleTokenIs(const RuleToken& token, char bracket) {
  return token.kind == RuleTokenKind::Bracket && token.text[0] == bracket;
}
