// The set step of kvdlhost api: one status item changed through
// KVDLDrvSetStatus, as an application changes it.
#pragma once
#include <string>

#include "code64/exclude/kvdlexc.h"
#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {

// Whether a step (its words, the first naming it) is a set step.
bool IsApiSetStep(const Args& step);
// The step's words checked before the DLL is loaded: kOk, or the usage
// error reported.
int CheckApiSetStep(const Args& step);
// Runs the step on handle h of the loaded kvdlexc.dll and prints the
// result, the last error and the changed items: kOk, or kFailed when the
// DLL lacks the export.
int RunApiSetStep(HMODULE dll, KvdlApiHandle h, const Args& step);

}  // namespace kvdlhost
