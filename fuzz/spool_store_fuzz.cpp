// The spooler's state file: any bytes parse or are refused without reading
// past the end; what parses serialises back to the same bytes.
#include <cstdlib>
#include <cstring>

#include "platform/spooler/spool_store.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  plat::spool::SpoolState state;
  if (plat::spool::Parse(data, size, state)) {
    std::vector<BYTE> again = plat::spool::Serialize(state);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  }
  return 0;
}
