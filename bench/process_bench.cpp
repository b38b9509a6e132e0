// Starting the test program with CreateProcessW, waiting for it and reading
// its exit code, beside posix_spawn and waitpid of the same host program.
// The counter "spawn" of BM_CreateProcess is its wall time over the plain
// host calls' for the same number of runs, measured in the same run; it must
// stay at most 2.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench_check.h"
#include "bench_machine.h"

extern char** environ;

namespace {

constexpr char16_t kProgram[] = u"C:\\Windows\\System32\\kvdltestprog.exe";
constexpr int kRounds = 50;

struct Machine : kvdlbench::TempMachine {
  std::string host;
  bool ready = false;
  Machine() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    std::string bin = std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().string();
    ready = plat::MapPath(kProgram, host) && std::filesystem::copy_file(bin + "/kvdltestprog", host);
  }
};

Machine& TheMachine() {
  static Machine m;
  return m;
}

// One run through the Windows calls: the exit code, or -1 on failure.
long RunProgram() {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  std::u16string line = u"p exit 3";
  if (!CreateProcessW(kProgram, line.data(), nullptr, nullptr, FALSE, 0, nullptr, u"C:\\Windows\\System32", &si, &pi))
    return -1;
  DWORD code = 0;
  bool ok = WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ok ? static_cast<long>(code) : -1;
}

// One run through the host calls, in the same folder with the same words.
long RunHost() {
  const std::string& host = TheMachine().host;
  std::string folder = host.substr(0, host.rfind('/'));
  char* argv[] = {const_cast<char*>(host.c_str()), const_cast<char*>("exit"), const_cast<char*>("3"), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  int rc = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

double Seconds(long (*run)(), bool& ok) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) ok = ok && run() == 3;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CreateProcess(benchmark::State& state) {
  if (!kvdlbench::Check(state, TheMachine().ready, "test program not placed")) return;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, RunProgram() == 3, "program did not run to exit code 3")) return;
  }
  bool ok = true;
  const double spawn = kvdlbench::MedianOfRounds(3, [&] {
    const double windows = Seconds(RunProgram, ok);
    return windows / Seconds(RunHost, ok);
  });
  if (!kvdlbench::Check(state, ok, "a comparison run failed")) return;
  kvdlbench::AtMost(state, "spawn", spawn, 2, "CreateProcessW+wait+exit code vs posix_spawn+waitpid, wall time");
}
BENCHMARK(BM_CreateProcess)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PosixSpawn(benchmark::State& state) {
  if (!kvdlbench::Check(state, TheMachine().ready, "test program not placed")) return;
  for (auto _ : state) {
    if (!kvdlbench::Check(state, RunHost() == 3, "program did not run to exit code 3")) return;
  }
}
BENCHMARK(BM_PosixSpawn)->Unit(benchmark::kMillisecond);

}  // namespace
