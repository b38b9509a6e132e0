// The check the PJL fuzz targets share: a text the engine hands back (a
// command base, a change text) parses as "@PJL SET" lines to its end.
#pragma once
#include <cstddef>
#include <cstdlib>

#include "code64/exclude/pjl_engine.h"

namespace kvdlfuzz {

// Aborts unless every line of text (null: none) parses.
inline void RequireWholePjlText(const char* text) {
  if (text == nullptr) return;
  char key[kPjlFieldSize], value[kPjlFieldSize];
  std::size_t offset = 0;
  for (int n; (n = PjlParseSetLine(text + offset, key, value)) != 0; offset += static_cast<std::size_t>(n)) {
    if (n < 0) std::abort();
  }
}

}  // namespace kvdlfuzz
