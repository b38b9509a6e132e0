// The display's facts: how many colours the machine's screen shows. They live
// in <machine>/facts.ini with the other machine facts ("display.bits") and are
// read and written with them; only drawing code needs them.
#pragma once
#include "platform/types.h"

namespace plat {

struct DisplayFacts {
  DWORD bits = 32;  // 32: true colour; 8: a 256-colour palette display
};

// The display facts of the current machine (read with Facts()).
const DisplayFacts& Display();
// Replaces the display facts and writes them to the machine folder.
bool SetDisplayFacts(const DisplayFacts& display);

}  // namespace plat
