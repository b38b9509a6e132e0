/*
 * Gives a test a private machine folder, runs programs against it and picks their output apart.
 * The constructor makes the folder and points the process-wide platform state at it, so path
 * mapping in Host, and the file helpers built on it, work only after that. The RunHost overloads
 * and MachineTest::Host end in RunProgram, which collects output and exit code under one deadline.
 * The dump and ini helpers then work on the collected text alone and touch no files.
 */
#include "support/test_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/win32.h"
#include "support/set_up_host.h"

namespace kvdltest {

TestMachine::TestMachine() {
  // The folder for scratch files the usual way (TMPDIR, else /tmp): CI points
  // it at a RAM file system, where the platform's store rewrites and the
  // driver DLLs' copies never wait for a disk.
  const char* tmpdir = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/kvdl-machine-XXXXXX";
  // mkdtemp replaces the X's in place, so the template must be a writable string; made then points
  // into tmpl, and root_ takes a copy.
  const char* made = mkdtemp(tmpl.data());
  EXPECT_NE(made, nullptr) << tmpl;
  root_ = made ? made : "/tmp/kvdl-machine-failed";
  EXPECT_TRUE(plat::MachineInit(root_));
  // These settings belong to the process or thread, not to this object, so they are set again for
  // each machine lest a test inherit what the one before it chose.
  plat::SetProcessUser(u"");
  plat::SetThreadIdentity(u"");
  plat::SetProcessCodePage(1252);
  plat::UseRealClock();
}

TestMachine::~TestMachine() {
  std::error_code ec;
  // The error_code overload does not throw on a failed removal, which would end the program from
  // inside a destructor.
  std::filesystem::remove_all(root_, ec);
}

std::string TestMachine::Host(const std::u16string& winPath) const {
  std::string host;
  // A path that does not map marks the test failed but does not stop it; the caller goes on with
  // whatever host holds.
  EXPECT_TRUE(plat::MapPath(winPath, host)) << plat::ToUtf8(winPath);
  return host;
}

void TestMachine::WriteFile(const std::u16string& winPath, const std::string& bytes) const {
  std::string host = Host(winPath);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TestMachine::Read(const std::u16string& winPath) const {
  std::ifstream in(Host(winPath), std::ios::binary);
  std::ostringstream text;
  // For a missing file nothing is inserted and the result is empty, the same as for an empty file;
  // Exists tells the two apart.
  text << in.rdbuf();
  return text.str();
}

bool TestMachine::Exists(const std::u16string& winPath) const {
  struct stat st;
  return stat(Host(winPath).c_str(), &st) == 0;
}

std::string IniKey(const std::string& iniText, const std::string& section, const std::string& key) {
  std::istringstream in(iniText);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Each line starting with a bracket opens or closes the section, compared exactly and with
      // case. A section that appears twice is searched in both places, and the first match wins.
      inside = line == "[" + section + "]";
    } else if (inside && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return "<absent>";
}

void TestMachine::EditFacts(const std::vector<std::pair<std::string, std::string>>& changes) const {
  const std::string facts = root_ + "/facts.ini";
  std::ifstream in(facts, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  std::string edited = text.str();
  for (const auto& [from, to] : changes) {
    const std::size_t at = edited.find(from);
    // The assertion returns from this function before the file is written, so a missing text
    // leaves the facts untouched. A pair replaces the first occurrence only, and later pairs see
    // the result of earlier ones.
    ASSERT_NE(at, std::string::npos) << from << "\n" << edited;
    edited.replace(at, from.size(), to);
  }
  std::ofstream(facts, std::ios::binary) << edited;
}

std::string BinDir() {
  if (const char* env = std::getenv("KVDL_BIN_DIR")) return env;
  char buf[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string(".");
  return p.substr(0, p.rfind('/'));
}

int RunProgram(const std::string& program, const std::string& args, int limitSeconds, std::string* out,
               const std::vector<std::string>& env) {
  if (out) out->clear();
  // The shell only splits the quoted arguments and then becomes the program.
  const std::string line = "exec '" + program + "' " + args;
  // The given entries, then this process's environment without the names
  // they set.
  std::vector<std::string> envText(env);
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(env.begin(), env.end(), [&entry](const std::string& given) {
      // The name is compared with its equals sign: a given PATH=/x replaces PATH=/bin but leaves
      // PATHEXT=.exe alone.
      return entry.substr(0, entry.find('=') + 1) == std::string_view(given).substr(0, given.find('=') + 1);
    });
    if (!replaced) envText.emplace_back(entry);
  }
  std::vector<char*> envp;
  // The pointers refer to the strings in envText, which must not change from here until the spawn.
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the program; the copies made by dup2
  // below lose that flag and stay open as stdout and stderr.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  char sh[] = "/bin/sh";
  char dashC[] = "-c";
  char* argv[] = {sh, dashC, const_cast<char*>(line.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, sh, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, read would never report end of file and each run would
  // last until its limit.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return -1;
  }
  // Read until the program closes its output, then reap it; past the limit
  // it is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  auto msLeft = [&deadline] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped at 0 because poll takes a negative timeout as waiting forever.
    return static_cast<int>(std::max<long long>(left.count(), 0));
  };
  std::string text;
  bool timedOut = false;
  for (char buf[4096];;) {
    pollfd p = {pipeFds[0], POLLIN, 0};
    const int ready = poll(&p, 1, msLeft());
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the deadline passed; other poll errors are treated the same way. A descendant
    // that keeps the pipe open also holds the loop here until the limit, even if the program
    // itself has ended.
    if (ready <= 0) {
      timedOut = true;
      break;
    }
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  pid_t reaped = 0;
  // A program may close its output and keep running, so the wait polls against the same deadline
  // instead of blocking.
  while (!timedOut && (reaped = waitpid(pid, &status, WNOHANG)) == 0) {
    if (msLeft() == 0) timedOut = true;
    else usleep(1000);
  }
  if (timedOut) {
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
    waitpid(pid, &status, 0);
    text += "\n[killed: still running after " + std::to_string(limitSeconds) + " seconds]\n";
  }
  if (out) *out = text;
  if (timedOut) return 124;
  return reaped == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunHost(const std::string& args, std::string* out) {
  return RunProgram(BinDir() + "/kvdlhost", args, 60, out);
}

int RunHost(const std::string& machineRoot, const std::string& args, std::string& out) {
  // The root may contain blanks but no single quote, which would end the quoting.
  return RunHost("--machine '" + machineRoot + "' " + args, &out);
}

bool IsPngFile(const std::string& path) {
  std::ifstream png(path, std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  // Bytes 1 to 3 decide. A missing or shorter file leaves zeros in the array and compares unequal.
  return std::string(signature + 1, 3) == "PNG";
}

int MachineTest::Host(const std::string& args, std::string* out) {
  return RunHost("--machine '" + machine_.root() + "' " + args, out);
}

void OfficePrinterTest::SetUp() {
  const std::string model = machine_.root() + "/KX5500.kpd";
  // The temporary stream is closed at the end of this statement, so the model is complete on disk
  // before the host reads it.
  std::ofstream(model) << "*PPD-Adobe: \"4.3\"\n";
  std::string out;
  ASSERT_EQ(SetUpHost(machine_, "--user admin printer add Office --model '" + model + "'", &out), 0) << out;
}

std::string HexDump(const void* data, std::size_t size) {
  std::string out;
  auto* b = static_cast<const unsigned char*>(data);
  char line[32];
  for (std::size_t i = 0; i < size; ++i) {
    // Each row begins with a newline and its offset: 17 bytes give rows 000000 and 000010, and no
    // bytes give an empty string.
    if (i % 16 == 0) {
      std::snprintf(line, sizeof line, "\n%06zx:", i);
      out += line;
    }
    std::snprintf(line, sizeof line, " %02x", b[i]);
    out += line;
  }
  return out;
}

std::string DumpedTree(const std::string& out, const std::string& name) {
  const std::string header = name + ":\n";
  std::size_t from = 0;
  // The header counts only at the start of the output or after a newline, so a longer name ending
  // in the same text does not match.
  if (out.compare(0, header.size(), header) != 0) {
    from = out.find("\n" + header);
    if (from == std::string::npos) return {};
    ++from;
  }
  // The header, the root's line, then every line that starts with a blank.
  auto nextLine = [&out](std::size_t at) {
    const std::size_t end = out.find('\n', at);
    return end == std::string::npos ? out.size() : end + 1;
  };
  // The root's line is taken whatever it starts with; only the lines after it need the indent.
  std::size_t to = nextLine(from + header.size());
  while (to < out.size() && out[to] == ' ') to = nextLine(to);
  return out.substr(from, to - from);
}

std::string DumpedControl(const std::string& tree, int id) {
  // The blanks on both sides keep id 1 from matching id=10 or id=21.
  const std::size_t at = tree.find(" id=" + std::to_string(id) + " ");
  if (at == std::string::npos) return {};
  // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text.
  const std::size_t from = tree.rfind('\n', at) + 1;
  return tree.substr(from, tree.find('\n', at) - from);
}

bool RunInChildren(int count, const std::function<bool(int)>& fn) {
  std::vector<pid_t> children;
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent. Failures
    // recorded inside fn stay in the child; only its returned bool gets back.
    if (pid == 0) _exit(fn(i) ? 0 : 1);
    if (pid < 0) ok = false;
    else children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // ok stands last so that waitpid runs for each child even after an earlier one failed.
    ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  return ok;
}

}  // namespace kvdltest
