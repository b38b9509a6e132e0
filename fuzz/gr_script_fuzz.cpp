// Page scripts from outside played through the graphics DLL, linked
// in-process, on a printer of the sample model, with the output library
// stand-in of the driver directory: any text parses or is refused, what
// parses plays without fault within bounded memory, and every job that
// comes out decodes without a single broken rule. The machine is a
// temporary folder; each job's spool file is removed after its run.
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "code64/gr64/gr_pdev.h"
#include "fuzz_machine.h"
#include "job_stream.h"
#include "platform/files/file_replace.h"
#include "platform/player/player.h"
#include "platform/win32.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);  // the graphics DLL's

namespace {

// Counts the rules a job broke.
struct Issues : kvdldump::Sink {
  std::size_t count = 0;
  void OnIssue(const kvdldump::Issue&) override { ++count; }
};

// The sample model and the built output library (beside this program) put
// into the driver directory and the library loaded, the graphics DLL
// registered there as an in-process module, and printer "F" of the sample
// model added.
bool SetUpPrinter() {
  kvdlfuzz::MakeTempMachine("/tmp/kvdl-grscript-fuzz");
  static int anchor;
  DllMain(reinterpret_cast<HINSTANCE>(&anchor), DLL_PROCESS_ATTACH, nullptr);
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string modelHost, outputHost;
  if (n <= 0 || !plat::MapPath(plat::DriverDirectory() + u"\\KX5500AA.KPD", modelHost) ||
      !plat::MapPath(plat::DriverDirectory() + u"\\QX36L790.DLL", outputHost))
    return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(modelHost).parent_path(), ec);
  auto dir = std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path();
  if (!std::filesystem::copy_file(KVDL_SOURCE_DIR "/models/KX5500AA.KPD", modelHost,
                                  std::filesystem::copy_options::overwrite_existing, ec) ||
      !std::filesystem::copy_file(dir / "QX36L790.DLL", outputHost, std::filesystem::copy_options::overwrite_existing,
                                  ec))
    return false;
  // Held for the process: the library is instrumented, and unmapping it at
  // each job's end would leave the fuzzer counters that are gone.
  if (LoadLibraryW((plat::DriverDirectory() + u"\\QX36L790.DLL").c_str()) == nullptr) return false;
  plat::RegisterModule(u"kvdlgr.dll", {{"DrvEnableDriver", reinterpret_cast<void*>(DrvEnableDriver)}}, nullptr,
                       nullptr, 0, plat::DriverDirectory());
  kvdlfuzz::AddFuzzPrinter(u"KX5500AA.KPD");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static const bool ready = SetUpPrinter();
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
  // The job's bytes are copied out as the document ends: the spooler deletes
  // the spool file once the job printed.
  plat::player::PlayOptions options(u"F", {});
  options.jobCopy = kvdlfuzz::MachineFolder() + "/job.bin";
  unlink(options.jobCopy.c_str());
  bool ok = plat::player::PlayScript(script, options, report, failure);
  if (ok != failure.what.empty()) std::abort();
  if (report.spoolFile.empty()) return 0;
  if (ok) {
    // Read in one piece: a job of megabytes read a character at a time
    // took seconds of a run.
    std::string job;
    DWORD error = 0;
    if (!plat::ReadHostFile(options.jobCopy, job, error) || job.size() != report.bytes) std::abort();
    Issues issues;
    kvdldump::DecodeJobStream(reinterpret_cast<const std::uint8_t*>(job.data()), job.size(), {}, issues);
    if (issues.count != 0) std::abort();
  }
  // The spooler leaves no spool file of a job that printed or failed.
  if (access(report.spoolFile.c_str(), F_OK) == 0) std::abort();
  return 0;
}
