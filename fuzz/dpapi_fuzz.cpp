// Protected blobs from outside (a registry value, a file): any bytes with any
// entropy unprotect without fault, and whatever does unprotect protects again
// to a blob that gives the same data and description back.
//
// Input: one byte n, then n bytes of entropy (n mod 32), then the blob. The
// machine is a temporary folder whose user "fuzz" has a fixed master key, so
// seed blobs made with that key authenticate.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_machine.h"
#include "platform/files/file_replace.h"
#include "platform/security/protect_keys.h"
#include "platform/win32.h"

namespace {

bool g_ready = false;

void MakeMachine() {
  kvdlfuzz::MakeTempMachine("/tmp/kvdl-dpapi-fuzz");
  g_ready = true;
  plat::SetProcessUser(u"fuzz");
  std::string key(plat::detail::kMasterKeyBytes, '\0');
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(0xA0 + i);
  mkdir(plat::MachinePart("protect").c_str(), 0700);
  DWORD error = 0;
  if (!plat::ReplaceHostFile(plat::detail::MasterKeyPath(u"fuzz"), key, error, 0600)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (!g_ready) MakeMachine();
  std::size_t entropyBytes = size > 0 ? data[0] % 32 : 0;
  if (size < 1 + entropyBytes) return 0;
  DATA_BLOB entropy{static_cast<DWORD>(entropyBytes), const_cast<BYTE*>(data + 1)};
  DATA_BLOB in{static_cast<DWORD>(size - 1 - entropyBytes), const_cast<BYTE*>(data + 1 + entropyBytes)};
  DATA_BLOB out{};
  LPWSTR description = nullptr;
  if (!CryptUnprotectData(&in, &description, &entropy, nullptr, nullptr, 0, &out)) {
    if (out.pbData || description) std::abort();
    return 0;
  }
  DATA_BLOB again{}, back{};
  LPWSTR description2 = nullptr;
  if (!CryptProtectData(&out, description, &entropy, nullptr, nullptr, 0, &again) ||
      !CryptUnprotectData(&again, &description2, &entropy, nullptr, nullptr, 0, &back) || back.cbData != out.cbData ||
      (out.cbData > 0 && std::memcmp(back.pbData, out.pbData, out.cbData) != 0) ||
      std::u16string(description) != std::u16string(description2))
    std::abort();
  LocalFree(out.pbData);
  LocalFree(back.pbData);
  LocalFree(again.pbData);
  LocalFree(description);
  LocalFree(description2);
  return 0;
}
