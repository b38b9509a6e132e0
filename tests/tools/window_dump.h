// Reading the window dump kvdlhost sheet --dump prints at each render step.
#pragma once
#include <cstdio>
#include <string>

namespace kvdltest {

// A window's rectangle on the screen, as the dump gives it.
struct DumpBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangle "(l,t,r,b)" of the first line after `from` that holds
// `marker`; all zero when there is none.
inline DumpBox DumpedRect(const std::string& dump, const std::string& marker, std::size_t from = 0) {
  DumpBox r;
  const std::size_t at = dump.find(marker, from);
  const std::size_t open = at == std::string::npos ? at : dump.find('(', at);
  if (open != std::string::npos)
    std::sscanf(dump.c_str() + open, "(%d,%d,%d,%d)", &r.left, &r.top, &r.right, &r.bottom);
  return r;
}

}  // namespace kvdltest
