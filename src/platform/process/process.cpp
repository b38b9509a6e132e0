// Programs: CreateProcessW over posix_spawn, with a pidfd to wait on the
// program without reaping it, so every handle of one program (its process
// and thread handles) sees the same exit status.
#include "platform/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/api_edge.h"
#include "platform/files/file_internal.h"
#include "platform/lasterror.h"
#include "platform/sync/clock.h"
#include "platform/sync/sync.h"
#include "platform/text/facts.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

extern char** environ;

using plat::Fail;

namespace plat::detail {
namespace {

// One running or ended program, shared by its process and thread handles.
struct ProgramState {
  pid_t pid = -1;
  int pidfd = -1;  // -1 when the kernel offers none: waits then poll
  std::mutex mutex;
  bool ended = false;
  bool terminated = false;  // ended by TerminateProcess
  DWORD exitCode = STILL_ACTIVE;
  DWORD terminateCode = 0;

  ~ProgramState() {
    // A program that has ended is reaped here; one still running is left
    // to run, as closing its handles does not end it on Windows.
    if (!ended && pid > 0) {
      int status = 0;
      (void)waitpid(pid, &status, WNOHANG);
    }
    if (pidfd >= 0) close(pidfd);
  }

  // Takes the exit status when the program has ended (never blocks).
  bool Poll() {
    std::lock_guard<std::mutex> lock(mutex);
    if (ended) return true;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r != pid) return false;
    ended = true;
    if (terminated) exitCode = terminateCode;
    else if (WIFEXITED(status)) exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else exitCode = 1;  // ended by a signal
    return true;
  }
};

// The object behind a process or thread handle.
struct ProgramHandle {
  std::shared_ptr<ProgramState> state;
  bool thread = false;
};

BOOL CloseProgramHandle(void* object) {
  delete static_cast<ProgramHandle*>(object);
  return TRUE;
}

ProgramState* StateOf(HANDLE h) {
  HandleKind kind{};
  if (!HandleKindOf(h, kind) || (kind != HandleKind::Process && kind != HandleKind::Thread)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* p = static_cast<ProgramHandle*>(HandleObject(h, kind));
  return p ? p->state.get() : nullptr;
}

// The command line split into words as the C runtime of Windows splits it:
// blanks separate words outside quotes; 2n backslashes before a quote give n
// backslashes and the quote opens or closes quoting, 2n+1 give n and a
// literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::string> words;
  std::u16string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    char16_t c = line[i];
    if (!quoted && (c == u' ' || c == u'\t')) {
      if (inWord) words.push_back(ToUtf8(word));
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    inWord = true;
    if (c == u'\\') {
      std::size_t n = 0;
      while (i < line.size() && line[i] == u'\\') ++n, ++i;
      if (i < line.size() && line[i] == u'"') {
        word.append(n / 2, u'\\');
        if (n % 2) {
          word += u'"';
          ++i;
        }
      } else {
        word.append(n, u'\\');
      }
      continue;
    }
    if (c == u'"') quoted = !quoted;
    else word += c;
    ++i;
  }
  if (inWord) words.push_back(ToUtf8(word));
  return words;
}

// This process's host environment with the machine folder and the identity
// set for the program.
std::vector<std::string> ProgramEnvironment(const std::string& user) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "KVDL_MACHINE=", 13) == 0 || std::strncmp(*e, "KVDL_USER=", 10) == 0) continue;
    env.emplace_back(*e);
  }
  env.push_back("KVDL_MACHINE=" + MachineRoot());
  env.push_back("KVDL_USER=" + user);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Whether a regular file starts as a host executable does (ELF).
bool IsHostExecutable(const std::string& host) {
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char magic[4] = {};
  ssize_t n = read(fd, magic, sizeof magic);
  close(fd);
  return n == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

int OpenPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Waits until the program ends or ms milliseconds of real time pass
// (ms < 0: without limit).
void WaitReal(ProgramState& s, int ms) {
  if (s.pidfd >= 0) {
    pollfd p{s.pidfd, POLLIN, 0};
    while (poll(&p, 1, ms) < 0 && errno == EINTR) {
    }
    return;
  }
  // Without a pidfd: short naps until the limit.
  for (int waited = 0; (ms < 0 || waited < ms) && !s.Poll(); ++waited) usleep(1000);
}

}  // namespace

bool IsProcessHandle(HANDLE handle) {
  HandleKind kind{};
  return HandleKindOf(handle, kind) && (kind == HandleKind::Process || kind == HandleKind::Thread);
}

DWORD WaitForProcess(HANDLE handle, DWORD timeoutMs) {
  ProgramState* s = StateOf(handle);
  if (!s) return WAIT_FAILED;
  if (s->Poll()) return WAIT_OBJECT_0;
  if (timeoutMs == 0) return WAIT_TIMEOUT;
  if (TestClockActive() && timeoutMs != INFINITE) {
    // The test clock moves in steps while the program is polled, each step
    // taking a moment of real time, so the wait ends soon in real time.
    constexpr DWORD kStepMs = 10;
    ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
      WaitReal(*s, 1);
      if (s->Poll()) return WAIT_OBJECT_0;
      AdvanceTestClock(std::min<ULONGLONG>(kStepMs, end - GetTickCount64()));
    }
    return s->Poll() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  if (timeoutMs == INFINITE) {
    while (!s->Poll()) WaitReal(*s, -1);
    return WAIT_OBJECT_0;
  }
  ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    ULONGLONG now = GetTickCount64();
    if (now >= end) return s->Poll() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    WaitReal(*s, static_cast<int>(std::min<ULONGLONG>(end - now, 0x7FFFFFFF)));
    if (s->Poll()) return WAIT_OBJECT_0;
  }
}

}  // namespace plat::detail

using namespace plat::detail;

namespace {

BOOL CreateProcessBody(LPCWSTR applicationName, LPWSTR commandLine, LPVOID environment, LPCWSTR currentDirectory,
                       LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation) {
  if (!applicationName || !startupInfo || !processInformation || environment) return Fail(ERROR_INVALID_PARAMETER);
  std::string program;
  struct stat st;
  if (!MapFilePath(applicationName, program)) return FALSE;
  if (stat(program.c_str(), &st) != 0) return Fail(ErrnoError(errno, program));
  if (!S_ISREG(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!IsHostExecutable(program)) return Fail(ERROR_BAD_EXE_FORMAT);

  // The working directory: the one given, else the program's folder.
  std::string folder;
  if (currentDirectory) {
    if (!MapFilePath(currentDirectory, folder)) return FALSE;
    struct stat fs;
    if (stat(folder.c_str(), &fs) != 0 || !S_ISDIR(fs.st_mode)) return Fail(ERROR_DIRECTORY);
  } else {
    folder = program.substr(0, program.rfind('/'));
  }

  std::vector<std::string> args = commandLine ? SplitCommandLine(commandLine) : std::vector<std::string>{};
  if (args.empty()) args.emplace_back();
  args[0] = program;
  std::vector<std::string> env = ProgramEnvironment(plat::ToUtf8(plat::CurrentUserName()));
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  // The handles are made before the program starts: a program that started
  // must reach its caller's handles, so nothing that can run out of memory
  // comes after the start. Until then they close however the call ends.
  auto state = std::make_shared<ProgramState>();
  struct Handles {
    HANDLE process = nullptr, thread = nullptr;
    ~Handles() {
      if (thread) CloseHandle(thread);
      if (process) CloseHandle(process);
    }
  } made;
  made.process = plat::NewHandle(plat::HandleKind::Process, CloseProgramHandle,
                                 std::make_unique<ProgramHandle>(ProgramHandle{state, false}).release());
  if (!made.process) return FALSE;
  made.thread = plat::NewHandle(plat::HandleKind::Thread, CloseProgramHandle,
                                std::make_unique<ProgramHandle>(ProgramHandle{state, true}).release());
  if (!made.thread) return FALSE;

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  pid_t pid = -1;
  int rc = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (rc == 0) rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return Fail(rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ErrnoError(rc, program));

  state->pid = pid;
  state->pidfd = OpenPidfd(pid);
  processInformation->hProcess = std::exchange(made.process, nullptr);
  processInformation->hThread = std::exchange(made.thread, nullptr);
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  processInformation->dwThreadId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

extern "C" BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                               LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID environment, LPCWSTR currentDirectory,
                               LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation) {
  return plat::ApiEdge<BOOL>(FALSE, [&] {
    return CreateProcessBody(applicationName, commandLine, environment, currentDirectory, startupInfo,
                             processInformation);
  });
}

extern "C" BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  ProgramState* s = StateOf(process);
  if (!s) return FALSE;
  if (!exitCode) return Fail(ERROR_INVALID_PARAMETER);
  s->Poll();
  std::lock_guard<std::mutex> lock(s->mutex);
  *exitCode = s->exitCode;
  return TRUE;
}

extern "C" BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  ProgramState* s = StateOf(process);
  if (!s) return FALSE;
  if (s->Poll()) return Fail(ERROR_ACCESS_DENIED);
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->terminated = true;
    s->terminateCode = exitCode;
  }
  if (kill(s->pid, SIGKILL) != 0 && errno != ESRCH) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

extern "C" DWORD GetProcessId(HANDLE process) {
  ProgramState* s = StateOf(process);
  return s ? static_cast<DWORD>(s->pid) : 0;
}
