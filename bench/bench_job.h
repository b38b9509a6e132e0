// A job printed through the graphics DLL's hooks the way the spooler prints
// one, for benchmarks whose cost includes sending the page: printer P of the
// sample model with the output library stand-in in the driver directory, a
// record enabled on it with its engine device, the document started on the
// spooler and in the DLL. Every page's records then go through the output
// library's write to WritePrinter and the job's spool file, which is read
// back and decoded to check what a benchmark timed. error names the first
// set-up step that failed. A benchmark that uses it links the graphics DLL's
// objects and the kvdldump decoder and depends on the qx36l790 target.
#pragma once
#include <benchmark/benchmark.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "code64/gr64/gr_pdev.h"
#include "job_stream.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/engine.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace kvdlbench {

// The page records of a decoded job and every rule it broke.
struct DecodedJob : kvdldump::Sink {
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::string> issues;
  void OnPageRecord(const kvdldump::OuterRecord&, const kvdldump::PageRecord& r) override {
    records.emplace_back(r.bytes, r.bytes + r.length);
  }
  void OnIssue(const kvdldump::Issue& i) override { issues.push_back(std::to_string(i.offset) + ": " + i.text); }
};

struct PrintedJob {
  SampleModelPrinter printer;
  std::string error;
  GrPdev* pdev = nullptr;
  std::unique_ptr<plat::EngineDevice> engine;
  SURFOBJ device{};
  DWORD job = 0;
  std::string spoolFile;

  PrintedJob() {
    static int anchor;
    module_ = reinterpret_cast<HINSTANCE>(&anchor);
    DllMain(module_, DLL_PROCESS_ATTACH, nullptr);
    if (!printer.error.empty()) {
      error = printer.error;
      return;
    }
    if (!InstallOutputLibrary()) {
      error = "output library not installed";
      return;
    }
    DRVENABLEDATA functions{};
    GDIINFO gdi{};
    DEVINFO devinfo{};
    if (DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof functions, &functions))
      pdev = static_cast<GrPdev*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                                                sizeof devinfo, &devinfo, nullptr, nullptr, printer.printer));
    if (!pdev) {
      error = "DrvEnablePDEV failed";
      return;
    }
    engine = std::make_unique<plat::EngineDevice>(pdev, functions);
    DrvCompletePDEV(pdev, engine->Handle());
    device.dhpdev = pdev;
    device.iType = STYPE_DEVICE;
    DOC_INFO_1W doc{};
    std::u16string name = u"Bench";
    doc.pDocName = name.data();
    job = StartDocPrinterW(printer.printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!job || !DrvStartDoc(&device, nullptr, job)) {
      error = "document not started";
      return;
    }
    spoolFile = plat::SpoolJobFile(printer.printer, job);
  }
  ~PrintedJob() {
    if (pdev && job) DrvEndDoc(&device, 0);
    if (job) EndDocPrinter(printer.printer);
    if (pdev) DrvDisablePDEV(pdev);
    engine.reset();
    DllMain(module_, DLL_PROCESS_DETACH, nullptr);
  }
  PrintedJob(const PrintedJob&) = delete;
  PrintedJob& operator=(const PrintedJob&) = delete;

  // False, with the benchmark marked failed, when the set-up did not work.
  bool Ready(benchmark::State& state) const {
    if (error.empty()) return true;
    state.SkipWithError(error.c_str());
    return false;
  }

  // One page: started, drawn by draw() (true when it drew) and sent.
  template <typename Draw>
  bool Page(Draw draw) {
    return DrvStartPage(&device) && draw() && DrvSendPage(&device);
  }

  // The anchor of a page's road: bytes copied from source into copy and
  // written through the output library's write in 4096-byte pieces, as the
  // page buffer hands them on. False when a piece was not taken whole.
  bool WriteStraight(const std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& copy) {
    GrOutputStream& out = pdev->stream;
    if (out.libraryWrite == nullptr) return false;
    copy.resize(source.size());
    std::memcpy(copy.data(), source.data(), source.size());
    HANDLE output = reinterpret_cast<HANDLE>(out.outputHandle);
    for (std::size_t at = 0; at < copy.size(); at += 4096) {
      DWORD piece = static_cast<DWORD>(std::min<std::size_t>(4096, copy.size() - at)), done = 0;
      if (!out.libraryWrite(output, copy.data() + at, piece, &done) || done != piece) return false;
    }
    return true;
  }

  // The bytes in the job's spool file so far (asking the spooler for the
  // file puts every byte it took into it).
  std::uint64_t SpoolBytes() const {
    std::error_code ec;
    auto n = std::filesystem::file_size(plat::SpoolJobFile(printer.printer, job), ec);
    return ec ? 0 : n;
  }

  // The spool file so far, decoded as a job stream.
  DecodedJob Decode() const {
    std::ifstream in(plat::SpoolJobFile(printer.printer, job), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodedJob d;
    kvdldump::DecodeJobStream(bytes.data(), bytes.size(), {}, d);
    return d;
  }

 private:
  HINSTANCE module_ = nullptr;

  static bool InstallOutputLibrary() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string host;
    if (n <= 0 || !plat::MapPath(plat::DriverDirectory() + u"\\QX36L790.DLL", host)) return false;
    std::error_code ec;
    auto dir = std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path();
    return std::filesystem::copy_file(dir / "QX36L790.DLL", host, std::filesystem::copy_options::overwrite_existing,
                                      ec);
  }
};

}  // namespace kvdlbench
