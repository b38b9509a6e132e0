// The terminal-server configuration transfer of a printer with 16 presets and
// 8 quality sets against the remote-configuration client stand-in, against
// copying the same files with CopyFileW in the same iterations: the transfer
// must cost at most twice the copies.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_printer.h"
#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/remote_config.h"
#include "code64/ui64/entry/ui_seams.h"
#include "platform/modules/modules.h"
#include "platform/text/facts.h"

namespace {

// Sixteen presets and eight quality sets, together with the settings ini and the flag file, give
// 26 leaves to copy in each iteration. The bench body names preset15.qst outright, so a smaller
// kPresets needs that path changed too.
constexpr int kPresets = 16;
constexpr int kQualitySets = 8;
constexpr std::uint16_t kFull = CtxFlagNoMutex | kBuildTypeFull;
// Keeps its trailing backslash because leaves are appended to it directly.
constexpr const char16_t* kServerKvdl = u"C:\\server\\_kvdl\\";

// Registered below as the export of the terminal-server module, so whoever calls that export gets
// 1.
int TerminalServerAnswer() { return 1; }

// Writes inside the emulated machine, replacing an existing file. A short write counts as failure,
// and the handle is closed on either result.
bool WriteMachineFile(const std::u16string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

// Reads from the host's file system, not the machine's. A file that cannot be opened gives an
// empty string, which InstallClient takes as failure.
std::string HostFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The printer on a terminal server with the client installed.
bool InstallClient(HANDLE printer) {
  // Starts from the current facts, so that only these three fields differ from what the machine
  // already reported.
  plat::MachineFacts f = plat::Facts();
  f.osMajor = 10;
  f.server = true;
  f.terminalServer = true;
  if (!plat::SetFacts(f)) return false;
  WCHAR dir[kMaxPathChars] = {};
  std::u16string driverDir = PrnGetDriverDir(printer, dir);
  // The last character is cut before the folder goes to RegisterModule; the test is needed because
  // pop_back on an empty string is undefined.
  if (!driverDir.empty()) driverDir.pop_back();
  plat::RegisterModule(kTerminalServerDll,
                       {{kTerminalServerExport, reinterpret_cast<void*>(&TerminalServerAnswer)}}, nullptr, nullptr,
                       0, driverDir);
  // Comes after the new facts and the module registration, so that answers cached before them are
  // not used again.
  EnvResetCachedAnswers();
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRemoteStatusRegKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  DWORD one = 1;
  RegSetValueExW(key, kRemoteStatusFlag, 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  // The client library is taken from the host folder of the running benchmark and written to the
  // machine's system path under the name kRemoteStatusDll.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  const std::string dll = HostFileText(self + "/QMBIDISS.dll");
  WCHAR path[kMaxPathChars] = {};
  EnvMakeSystemPath(path, kMaxPathChars, kRemoteStatusDll);
  if (dll.empty() || !WriteMachineFile(path, dll)) return false;
  std::u16string ini(path);
  // Swaps a dot and a three-letter extension for .ini, so the ini lies beside the library under
  // the same base name.
  ini.replace(ini.size() - 4, 4, u".ini");
  // These values must agree with ServeFiles: Office is the section it writes, and C:\server plays
  // the server's system drive. The server's C:\_kvdl\preset0.qst is therefore the file
  // C:\server\_kvdl\preset0.qst here.
  return WritePrivateProfileStringW(u"P", u"ServerType", u"18", ini.c_str()) &&
         WritePrivateProfileStringW(u"P", u"ServerPrinter", u"Office", ini.c_str()) &&
         WritePrivateProfileStringW(u"P", u"SystemDrive", u"C:\\server", ini.c_str());
}

// The server's files: the flag file, the settings ini with the lists and
// their settings files saved from the context. Their leaves.
bool ServeFiles(SettingsContext* ctx, std::vector<std::u16string>& leaves) {
  // CreateDirectoryW makes one level at a time, so the parent has to come first.
  CreateDirectoryW(u"C:\\server", nullptr);
  CreateDirectoryW(kServerKvdl, nullptr);
  std::string ini = "[Office]\r\nCount=" + std::to_string(kPresets) + "\r\nQualityCount=" +
                    std::to_string(kQualitySets) + "\r\n";
  // Adds one list entry to the ini text, records the leaf and saves the file. For PresetList3 the
  // lines are PresetList3=C:\_kvdl\preset3.qst and PresetList3Name=PresetList3. The leaf is
  // narrowed character by character, which holds only for ASCII names.
  auto serve = [&](const std::string& key, const std::u16string& leaf, std::uint32_t flags) {
    ini += key + "=C:\\_kvdl\\" + std::string(leaf.begin(), leaf.end()) + "\r\n" + key + "Name=" + key + "\r\n";
    leaves.push_back(leaf);
    const std::u16string path = kServerKvdl + leaf;
    // The save runs with Office as the printer's section, matching the ServerPrinter value the
    // client was given.
    return PrsWithSectionAsPrinter(ctx, u"Office", [&] {
             return QstSaveSettings(ctx->printer, path.c_str(), flags | QstFlagWrite, ctx);
           }) == 1;
  };
  bool ok = true;
  for (int i = 0; i < kPresets; ++i) {
    const std::string n = std::to_string(i);
    // The &= does not short-circuit, so the remaining files are still served after a failure and
    // the ini text stays complete.
    ok &= serve("PresetList" + n, u"preset" + std::u16string(n.begin(), n.end()) + u".qst", QstFlagPreset);
  }
  for (int i = 0; i < kQualitySets; ++i) {
    const std::string n = std::to_string(i);
    ok &= serve("QualityList" + n, u"quality" + std::u16string(n.begin(), n.end()) + u".qsq", QstFlagQuality);
  }
  // The server's ini carries the same leaf name as the context's own settings ini. It can be
  // written only now, since serve was still adding lines to its text.
  const std::u16string iniLeaf = StrGetLeafName(CtxGetSettingsIniPath(ctx));
  leaves.push_back(iniLeaf);
  leaves.push_back(kBidiFlagFile);
  return ok && WriteMachineFile(kServerKvdl + iniLeaf, ini) &&
         WriteMachineFile(std::u16string(kServerKvdl) + kBidiFlagFile, "[Office]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");
}

void BM_TransferAgainstCopyFile(benchmark::State& state) {
  kvdlbench::SamplePrinter p;
  if (!p.Ready(state)) return;
  UiInstallSeams();
  if (!kvdlbench::Check(state, InstallClient(p.printer), "the client stand-in could not be installed")) return;
  SettingsContext* ctx = CtxCreate(p.printer, p.printer, nullptr, kFull, CallerKindUi, 0, nullptr);
  if (!kvdlbench::Check(state, ctx != nullptr, "context creation failed")) return;
  std::vector<std::u16string> leaves;
  if (!kvdlbench::Check(state, ServeFiles(ctx, leaves), "the server's files could not be written")) {
    CtxRelease(ctx, CtxReleaseDestroy);
    return;
  }
  CreateDirectoryW(u"C:\\copies", nullptr);
  WCHAR folder[kMaxPathChars] = {};
  CtxFindSettingsDir(folder, kMaxPathChars, ctx);
  // The last preset, index 15 of 16, in the folder P below the settings folder; the loop looks for
  // it after each transfer.
  const std::u16string transferred = std::u16string(folder) + u"\\P\\preset15.qst";
  // The bench holds its own reference to the client, so each operation's
  // load and unload only counts references: mapping and relocating a shared
  // object afresh each time is this platform's loader, not the transfer.
  WCHAR clientPath[kMaxPathChars] = {};
  EnvMakeSystemPath(clientPath, kMaxPathChars, kRemoteStatusDll);
  HMODULE client = LoadLibraryW(clientPath);
  // One transfer first: the folder made and the files there, as on every
  // later initialisation.
  bool ok = client != nullptr && RcfgTransferAll(ctx) == 1;
  kvdlbench::LetWritesSettle();
  double transferSeconds = 0, copySeconds = 0;
  for (auto _ : state) {
    // Three clock readings split an iteration: t1 ends the transfer and starts the copies. The
    // library's own reported time covers both halves, so the ratio is built from these sums
    // instead.
    double t0 = kvdlbench::ThreadCpuSeconds();
    ok &= RcfgTransferAll(ctx) == 1;
    double t1 = kvdlbench::ThreadCpuSeconds();
    for (const std::u16string& leaf : leaves) {
      // FALSE lets the copy overwrite, which every iteration after the first depends on.
      ok &= CopyFileW((kServerKvdl + leaf).c_str(), (u"C:\\copies\\" + leaf).c_str(), FALSE) != FALSE;
    }
    double t2 = kvdlbench::ThreadCpuSeconds();
    transferSeconds += t1 - t0;
    copySeconds += t2 - t1;
    // Done after t2, so this lookup is charged to neither side.
    ok &= GetFileAttributesW(transferred.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Leaves by break, not return, so that the context and the client reference below are still
    // released.
    if (!kvdlbench::Check(state, ok, "the transfer or a copy failed")) break;
  }
  CtxRelease(ctx, CtxReleaseDestroy);
  if (client != nullptr) FreeLibrary(client);
  if (!ok) return;
  // A ratio of sums, so long iterations weigh more than short ones. With 12 ms of transfers
  // against 8 ms of copies it is 1.5 and within the limit; 18 ms would give 2.25 and exceed it.
  const double ratio = transferSeconds / copySeconds;
  state.counters["files"] = static_cast<double>(leaves.size());
  kvdlbench::AtMost(state, "transfer_per_copies", ratio, 2.0, "configuration transfer vs CopyFileW of its files, time");
}
// With no fixed iteration count the library may call the function several times while it looks for
// one, repeating the untimed set-up each time.
BENCHMARK(BM_TransferAgainstCopyFile)->Unit(benchmark::kMillisecond);

}  // namespace
