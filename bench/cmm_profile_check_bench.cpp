// The colour profile check (CmmCheckProfileFile) of a good profile against
// opening the same file and reading its first 52 bytes with one ReadFile,
// in one run, as a ratio of thread CPU time: the check runs at least half
// the rate of the plain read (costs at most twice as much). Each run checks
// the verdict and the bytes read.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/ui64/pages/cmm_profile.h"
#include "code64/ui64/pages/cmm_signatures.h"

namespace {

constexpr double kMostSlowDown = 2.0;

// A 128-byte header carrying every checked field.
std::string GoodProfile() {
  std::string bytes(128, '\0');
  for (const CmmHeaderField& f : kCmmHeaderFields) bytes.replace(f.offset, 4, f.bytes, 4);
  return bytes;
}

bool WriteBytes(const WCHAR* path, const std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

// The plain read the check is measured against: true when the 52 bytes came.
bool ReadHeader(const WCHAR* path, char* header) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD read = 0;
  const BOOL ok = ReadFile(file, header, static_cast<DWORD>(kCmmHeaderBytes), &read, nullptr);
  CloseHandle(file);
  return ok && read == kCmmHeaderBytes;
}

void BM_ProfileCheckAgainstHeaderRead(benchmark::State& state) {
  kvdlbench::TempMachine machine;
  const std::u16string path = u"C:\\good.qcm";
  const std::string profile = GoodProfile();
  if (!kvdlbench::Check(state, WriteBytes(path.c_str(), profile), "the profile could not be written")) return;
  double check = 0, plain = 0;
  bool ok = true;
  for (auto _ : state) {
    double start = kvdlbench::ThreadCpuSeconds();
    const int accepted = CmmCheckProfileFile(path.c_str());
    check += kvdlbench::ThreadCpuSeconds() - start;
    char header[kCmmHeaderBytes] = {};
    start = kvdlbench::ThreadCpuSeconds();
    const bool read = ReadHeader(path.c_str(), header);
    plain += kvdlbench::ThreadCpuSeconds() - start;
    ok = accepted == 1 && read && std::memcmp(header, profile.data(), kCmmHeaderBytes) == 0;
    if (!kvdlbench::Check(state, ok, "the good profile was refused or its header read wrong")) break;
  }
  if (!ok) return;
  const double ratio = plain > 0 ? check / plain : 0;
  kvdlbench::AtMost(state, "ratio", ratio, kMostSlowDown, "CmmCheckProfileFile vs open+ReadFile of 52 bytes, thread CPU");
}
BENCHMARK(BM_ProfileCheckAgainstHeaderRead)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
