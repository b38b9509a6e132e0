// Colour profile files as the profile dialog checks them: the bytes are the
// file. The check reads one header and never past the input, and its
// verdict is that of the five signatures over the bytes, zeros standing for
// what a short file lacks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "code64/ui64/pages/quality/cmm_profile.h"
#include "code64/ui64/pages/quality/cmm_signatures.h"
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvdlfuzz::MakeTempMachine("/tmp/kvdl-cmm-profile-fuzz");
  const WCHAR* path = u"C:\\profile.qcm";
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != size) return 0;
  std::uint8_t header[kCmmHeaderBytes] = {};
  std::memcpy(header, data, size < kCmmHeaderBytes ? size : kCmmHeaderBytes);
  int expected = 1;
  for (const CmmHeaderField& f : kCmmHeaderFields) {
    if (std::memcmp(header + f.offset, f.bytes, sizeof f.bytes) != 0) expected = 0;
  }
  if (CmmCheckProfileFile(path) != expected) __builtin_trap();
  return 0;
}
