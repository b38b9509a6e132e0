// The lists of the Exc family behind ExcGetCommandValue, ExcGetPrinterOption,
// ExcGetPrinterValue and ExcGetWaterMarkList. A list is its entries, each
// with its NUL, and one more NUL; a filled buffer follows ExcAnswer's rule
// (exc_handles.h). Each call finds the handle first and answers -1 for one
// that is not held, or when memory runs out.
#pragma once
#include <cstdint>

struct ExcHandle;

// The values an option offers: all of them, or with offeredOnly set only
// those the current settings accept.
std::int32_t ExcListCommandValues(ExcHandle* handle, const char* option, std::int32_t offeredOnly, std::int32_t size,
                                  char* buffer, std::int32_t* needed);
// The choices of an installed option that the model allows.
std::int32_t ExcListPrinterOption(ExcHandle* handle, const char* option, std::int32_t size, char* buffer,
                                  std::int32_t* needed);
// The text of a printer value, one entry without the list's final NUL.
std::int32_t ExcReadPrinterValue(ExcHandle* handle, const char* option, std::int32_t size, char* buffer,
                                 std::int32_t* needed);
// The stored watermarks of a kind (0 text, otherwise image) as PJL blocks.
std::int32_t ExcListWaterMarks(ExcHandle* handle, std::int32_t kind, std::int32_t size, char* buffer,
                               std::int32_t* needed);
