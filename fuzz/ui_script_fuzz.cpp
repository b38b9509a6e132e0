// UI scripts from outside (files given to kvdlhost): the parser either
// refuses a script with a line number inside it, or gives steps that carry
// only what the statements allow.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/ui_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<plat::ui::Step> steps;
  plat::ui::ScriptError error;
  auto strings = [](int id, std::u16string& out) {
    if (id % 2) return false;
    out = u"message";
    return true;
  };
  if (!plat::ui::ParseUiScript(text, strings, steps, error)) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (error.line < 1 || static_cast<std::size_t>(error.line) > lines || error.message.empty()) __builtin_trap();
    if (!steps.empty()) __builtin_trap();
    return 0;
  }
  for (const plat::ui::Step& s : steps) {
    if (s.action.control < 0 || s.action.control > 0xFFFF) __builtin_trap();
    if (s.action.count < 1 || s.action.count > 1000) __builtin_trap();
  }
  return 0;
}
