// The get step of kvdlhost api: one status item read into its record, the
// input fields given as OFFSET=VALUE, the answer printed field by field.
#pragma once
#include <string>

#include "code64/exclude/kvdlexc.h"
#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {

bool IsApiGetStep(const Args& step);
// The step's words checked before the DLL is loaded: kOk or the usage error.
int CheckApiGetStep(const Args& step);
// Reads the item on handle h: kOk, or kFailed after naming the item, the
// call's answer and its last error.
int RunApiGetStep(HMODULE dll, KvdlApiHandle h, const std::string& printer, const Args& step);

}  // namespace kvdlhost
