// The DEVMODE and quality-data steps of kvdlhost api.
#pragma once
#include <string>

#include "code64/exclude/kvdlexc.h"
#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {

// Whether a step (its words, the first naming it) is a devmode or quality
// step.
bool IsApiDevmodeStep(const Args& step);
// The step's words checked before the DLL is loaded: kOk, or the usage
// error reported.
int CheckApiDevmodeStep(const Args& step);
// Runs the step on handle h of the loaded kvdlexc.dll: kOk, or kFailed
// after saying which call failed and its last error.
int RunApiDevmodeStep(HMODULE dll, KvdlApiHandle h, const std::string& printer, const Args& step);

}  // namespace kvdlhost
