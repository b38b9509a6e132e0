// Deleting the 12 keys that installation takes from a printer's section of
// the batch-install file, through IniWriteKeepTime (the file's last-write
// time set back after each write) against IniWriteString, in one run, as a
// ratio of thread CPU time: keeping the time is to cost at most 2 times the
// plain deletes.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_machine.h"
#include "code64/settings/context/ini_access.h"
#include "code64/ui64/entry/install_files.h"

namespace {

constexpr char16_t kIni[] = u"C:\\Windows\\System32\\KVDL.ini";
constexpr char16_t kSection[] = u"Office";
constexpr const char16_t* kKeys[] = {u"DefaultQst",
                                     u"SetUserCode",
                                     u"SetUserID",
                                     u"SetOwnerID",
                                     u"SetAuthenticationNetworkKey",
                                     u"SetAuthenticationSecureMode",
                                     u"SetAuthenticationUserName",
                                     u"SetAuthenticationMode",
                                     u"KVDLDirectory",
                                     u"KVDLDirectoryClient",
                                     u"SpoolDirectory",
                                     u"SpoolDirectoryAll"};
constexpr ULONGLONG kStamp = 0x01D5000000000000ull;

// The batch-install file with two printers' sections, its time set to kStamp.
bool WriteBatchFile() {
  std::string text = "[Lobby]\r\nSetUserID=LOBBY\r\nDefaultQst=lobby.qsd\r\n[Office]\r\n";
  for (const char16_t* key : kKeys) text += plat::ToUtf8(key) + "=1\r\n";
  text += "[Annex]\r\nSetOwnerID=Annex\r\n";
  HANDLE h = CreateFileW(kIni, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  FILETIME ft = plat::MakeFileTime(kStamp);
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size() &&
            SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  return ok;
}

ULONGLONG WriteTime() {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return GetFileAttributesExW(kIni, GetFileExInfoStandard, &data) ? plat::FileTimeValue(data.ftLastWriteTime) : 0;
}

// Whether every key of the section is gone.
bool KeysGone() {
  for (const char16_t* key : kKeys) {
    WCHAR value[8] = {};
    IniGetString(kSection, key, u"gone", value, 8, kIni);
    if (std::u16string(value) != u"gone") return false;
  }
  return true;
}

// Deletes the keys through one writer; its thread CPU seconds.
template <typename Write>
double DeleteKeys(Write write, bool& ok) {
  double start = kvdlbench::ThreadCpuSeconds();
  for (const char16_t* key : kKeys) ok = write(kSection, key, nullptr, kIni) && ok;
  return kvdlbench::ThreadCpuSeconds() - start;
}

void BM_DeleteKeysKeepingTheTime(benchmark::State& state) {
  kvdlbench::TempMachine machine;
  plat::SetThreadIdentity(u"SYSTEM");
  double keep = 0, plain = 0;
  bool ok = true;
  for (auto _ : state) {
    ok = WriteBatchFile() && ok;
    keep += DeleteKeys(IniWriteKeepTime, ok);
    ok = ok && KeysGone() && WriteTime() == kStamp;
    ok = WriteBatchFile() && ok;
    plain += DeleteKeys(IniWriteString, ok);
    ok = ok && KeysGone();
    if (!kvdlbench::Check(state, ok, "a delete failed, a key stayed or the file time moved")) break;
  }
  plat::SetThreadIdentity(u"");
  if (!ok) return;
  const double ratio = plain > 0 ? keep / plain : 0;
  kvdlbench::AtMost(state, "ratio", ratio, 2.0, "IniWriteKeepTime deletes vs IniWriteString deletes, thread CPU");
}
BENCHMARK(BM_DeleteKeysKeepingTheTime)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
