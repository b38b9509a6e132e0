// The plain-text UI script: a person's way to write the steps of the
// driving API (driving.h). The format is documented in docs/ui-script.md.
// Scripts come from outside (files given to kvdlhost): the parser refuses
// what it does not know with the line's number and never acts itself.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/driving.h"

namespace plat::ui {

// Finds the text of a string id for "expect msgbox ID"; false when no
// module of the run holds the string.
using ScriptStrings = std::function<bool(int id, std::u16string& text)>;

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses a whole script into steps. False with the first error's line (from
// 1) and message; steps is then empty.
bool ParseUiScript(std::string_view text, const ScriptStrings& strings, std::vector<Step>& steps,
                   ScriptError& error);

}  // namespace plat::ui
