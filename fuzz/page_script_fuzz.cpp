// Page scripts from outside: any text parses or is refused, and what parses
// plays through the recording test driver and the output library stand-in
// without fault, every size clamped. The machine is a temporary folder; each
// job's spool file is removed after its run.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "driver/in_process.h"
#include "fuzz_machine.h"
#include "platform/player/player.h"
#include "platform/win32.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static const bool ready = [] {
    kvdlfuzz::MakeTempMachine("/tmp/kvdl-script-fuzz");
    return kvdltest::AddInProcessRecordingPrinter(u"Fuzz");
  }();
  if (!ready) std::abort();
  // Bitmaps within 4 GB are valid; the run allocates none above 64 MB.
  plat::ScopedFault bigBitmaps(plat::FaultPoint::EngCreateBitmap, {.failAboveSize = 64u << 20});
  plat::player::Script script;
  std::string error;
  if (!plat::player::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), script, error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  plat::player::PlayReport report;
  plat::player::PlayError failure;
  bool ok = plat::player::PlayScript(script, {u"Fuzz", {}}, report, failure);
  if (ok != failure.what.empty()) std::abort();
  if (!report.spoolFile.empty()) unlink(report.spoolFile.c_str());
  RecDriverReset();
  return 0;
}
