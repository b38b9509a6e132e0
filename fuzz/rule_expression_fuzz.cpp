// Rule expressions come from model descriptions, outside input: any text
// compiles to a program that ends with its end cell and stays within the
// cell limit, or to none. Each line is compiled as a Judge that the lines
// after it may name ("J0", "J1", ...), so inlining is exercised too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/rule_cells.h"
#include "code64/settings/model/rule_expression.h"

namespace {

struct Names {
  std::map<std::string, std::vector<RuleCell>, std::less<>> judges;

  static RuleName Resolve(void* state, std::string_view name) {
    const std::string text(name);
    if (const SymbolRow* s = CtxFindSymbolByName(text.c_str())) return {RuleNameKind::Item, s->itemId, nullptr};
    if (const ValueNameRow* v = CtxFindValueSymbolByName(text.c_str())) return {RuleNameKind::Value, v->valueId, nullptr};
    auto* self = static_cast<Names*>(state);
    if (auto it = self->judges.find(name); it != self->judges.end()) return {RuleNameKind::Judge, 0, it->second.data()};
    return {RuleNameKind::Unknown, 0, nullptr};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Names names;
  const RuleNameResolver resolver{&names, &Names::Resolve};
  std::size_t start = 0;
  for (int line = 0; start <= input.size() && line < 64; ++line) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string text = input.substr(start, end - start);
    start = end + 1;
    std::size_t cursor = 0;
    RuleCell* cells = RuleCompileText(text.c_str(), &cursor, resolver);
    if (cursor > text.size()) std::abort();
    if (cells == nullptr) continue;
    const std::uint32_t bytes = RuleCellsSize(cells);
    if (bytes == 0 || bytes > kRuleMaxCells * sizeof(RuleCell)) std::abort();
    if (RuleCheckExpression(cells) == 1) {
      names.judges["J" + std::to_string(line)].assign(cells, cells + bytes / sizeof(RuleCell));
    }
    MemFree(cells);
  }
  return 0;
}
