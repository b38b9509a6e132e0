// The bench machine's printer P with the sample model as its description
// (SampleModelPrinter), and with the settings library set up as the UI DLL
// sets it up besides (SamplePrinter), for benchmarks of full settings
// contexts, once the printer's writes have settled. error names the first
// set-up step that failed.
#pragma once
#include <benchmark/benchmark.h>

#include <string>

#include "bench_library.h"
#include "bench_machine.h"
#include "code64/settings/context/mem_helpers.h"
#include "sample_model.h"

namespace kvdlbench {

struct SampleModelPrinter : BenchMachine {
  std::string error;
  SampleModelPrinter() {
    if (printer == nullptr) {
      error = "printer P not added";
      return;
    }
    WCHAR* path = MdlGetDataFilePath(printer);
    const std::string text = SampleModelText();
    HANDLE file = path != nullptr
                      ? CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : INVALID_HANDLE_VALUE;
    DWORD written = 0;
    const bool wrote = file != INVALID_HANDLE_VALUE && !text.empty() &&
                       WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    MemFree(path);
    if (!wrote) error = "sample model not written as P's description";
  }
  // False, with the benchmark marked failed, when the set-up did not work.
  bool Ready(benchmark::State& state) const {
    if (error.empty()) return true;
    state.SkipWithError(error.c_str());
    return false;
  }
};

struct SamplePrinter : SampleModelPrinter {
  SettingsLibrary library{CtxLibraryHost::Ui};
  SamplePrinter() { LetWritesSettle(); }
};

}  // namespace kvdlbench
