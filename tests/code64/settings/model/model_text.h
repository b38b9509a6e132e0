// Compiling a model description held in a string, for the model tests.
#pragma once
#include <memory>
#include <string>

#include "code64/settings/model/model_compiler.h"

namespace kvdltest {

struct ParseResultFree {
  void operator()(ModelParseResult* r) const { MdlFreeParseResult(r); }
};
using ParsedModel = std::unique_ptr<ModelParseResult, ParseResultFree>;

// Compiles the lines (joined with CR LF, ending with one) as a description.
inline ParsedModel CompileModelText(const std::string& lines) {
  std::string text;
  for (char c : lines) {
    if (c == '\n') text += '\r';
    text += c;
  }
  text += "\r\n";
  return ParsedModel(MdlParseBuffer(text.data(), text.size()));
}

// Runs one statement handler on a statement made of the keyword-less
// option and value; the handler's answer.
inline int RunStatement(int (*handler)(ModelParseResult*, ModelStatement*), ModelParseResult* r,
                        const std::string& option, const std::string& value) {
  ModelStatement* st = MdlNewStatement();
  if (st == nullptr) return -1;
  for (char c : option) MdlFieldAppend(&st->option, c, 1u << 20);
  for (char c : value) MdlFieldAppend(&st->value, c, 1u << 20);
  const int answer = handler(r, st);
  MdlFreeStatement(st);
  return answer;
}

}  // namespace kvdltest
