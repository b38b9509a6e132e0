// ole32.dll: the task allocator of the COM library, which the shell's
// SHGetKnownFolderPath allocates its answers from (the C heap of the process,
// so shell32.dll and this library share it).
#include <cstdlib>

#include "platform/types.h"

extern "C" {

__attribute__((visibility("default"))) LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

__attribute__((visibility("default"))) void CoTaskMemFree(LPVOID block) { std::free(block); }

}  // extern "C"
