// The edge of the stand-in's own Windows calls. Windows' calls never throw:
// one that runs out of memory fails with its documented failure value and
// ERROR_NOT_ENOUGH_MEMORY as the thread's last error (or, for the calls that
// answer a status code, as that code). The stand-in is written in C++ and
// its calls allocate with operator new, so each call that allocates runs its
// body inside this edge, and its callers see a failure they already handle
// rather than an exception that passes over their clean-up. Other
// exceptions are not the platform's to hide and pass on.
#pragma once
#include <new>

#include "platform/lasterror.h"
#include "platform/types.h"

namespace plat {

// A call that answers failure and sets the last error.
template <typename R, typename Body>
R ApiEdge(R failure, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
  }
}

// A call that answers a status code (the registry's, the printer data's).
template <typename R, typename Body>
R ApiEdgeStatus(Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return static_cast<R>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// A call without a result.
template <typename Body>
void ApiEdgeVoid(Body&& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace plat
