// The list exports of the Exc family; the lists themselves are in
// exc_lists.cpp.
#include "exc_lists.h"
#include "kvdlexc.h"

// Passes each exported list call on with its arguments unchanged and returns the answer as it
// comes. Nothing is checked here: the functions called find and hold the handle, turn exceptions
// into -1 and apply the buffer rule. An answer of 1 means the buffer was missing or too small, and
// needed, when given, then holds the bytes to provide.
KVDL_EXPORT std::int32_t ExcGetCommandValue(ExcHandle* handle, const char* option, std::int32_t offeredOnly,
                                            std::int32_t size, char* buffer, std::int32_t* needed) {
  return ExcListCommandValues(handle, option, offeredOnly, size, buffer, needed);
}

KVDL_EXPORT std::int32_t ExcGetPrinterOption(ExcHandle* handle, const char* option, std::int32_t size, char* buffer,
                                             std::int32_t* needed) {
  return ExcListPrinterOption(handle, option, size, buffer, needed);
}

KVDL_EXPORT std::int32_t ExcGetPrinterValue(ExcHandle* handle, const char* option, std::int32_t size, char* buffer,
                                            std::int32_t* needed) {
  return ExcReadPrinterValue(handle, option, size, buffer, needed);
}

KVDL_EXPORT std::int32_t ExcGetWaterMarkList(ExcHandle* handle, std::int32_t kind, std::int32_t size, char* buffer,
                                             std::int32_t* needed) {
  return ExcListWaterMarks(handle, kind, size, buffer, needed);
}
