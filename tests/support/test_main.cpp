// The test programs' main: GoogleTest's, plus one mode for running many
// tests cheaply while each still runs in a process of its own.
//
// With --each-in-own-process, the program runs every test its filter selects
// in a child forked right after start (static initialisation done, no test
// run yet), one after the other: each test sees the state a fresh start of
// the program gives it, as when it runs alone, without paying an exec, the
// loader's relocations and the static initialisation again for every test.
// A failed or crashed test is named in a closing summary; the program fails
// if any test did. When the program already runs a second thread at that
// point (a fork would lose it), each child executes the program anew
// instead, with the test's name as its filter.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kEachFlag = "--each-in-own-process";

// GoogleTest's wildcard match: '*' any run of characters, '?' one.
bool GlobMatches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Whether any of the ':'-separated patterns matches.
bool AnyMatches(std::string_view patterns, std::string_view name) {
  while (true) {
    const size_t colon = patterns.find(':');
    if (GlobMatches(patterns.substr(0, colon), name)) return true;
    if (colon == std::string_view::npos) return false;
    patterns.remove_prefix(colon + 1);
  }
}

// GoogleTest's filter: positive patterns, then optionally '-' and negative
// ones; no positive pattern means every test.
bool FilterSelects(std::string_view filter, std::string_view name) {
  const size_t dash = filter.find('-');
  std::string_view positive = filter.substr(0, dash);
  if (positive.empty()) positive = "*";
  if (!AnyMatches(positive, name)) return false;
  return dash == std::string_view::npos || !AnyMatches(filter.substr(dash + 1), name);
}

int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

// The tests the filter selects, in GoogleTest's order; disabled ones only
// when asked for, as GoogleTest itself does.
std::vector<std::string> SelectedTests() {
  const std::string filter = GTEST_FLAG_GET(filter);
  const bool alsoDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
  std::vector<std::string> names;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& info = *suite.GetTestInfo(t);
      std::string name = std::string(suite.name()) + "." + info.name();
      const bool disabled = std::string_view(suite.name()).starts_with("DISABLED_") ||
                            std::string_view(info.name()).starts_with("DISABLED_");
      if ((alsoDisabled || !disabled) && FilterSelects(filter, name)) {
        names.push_back(std::move(name));
      }
    }
  }
  return names;
}

// Runs each selected test in a child of its own; returns the exit code.
// `args` are the program's arguments without the mode's flag and the
// filter, for a child that executes the program anew.
int RunEachInOwnProcess(const std::vector<std::string>& args) {
  const std::vector<std::string> names = SelectedTests();
  const bool reexec = ThreadCount() > 1;
  std::vector<std::string> failed;
  for (const std::string& name : names) {
    // Prepared before the fork: a child of a threaded program only execs.
    std::vector<std::string> childArgs = args;
    childArgs.push_back("--gtest_filter=" + name);
    std::vector<char*> argv;
    for (std::string& a : childArgs) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("fork");
      return 1;
    }
    if (pid == 0) {
      // A child left behind by a killed batch (a timeout) ends with it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (reexec) {
        execv("/proc/self/exe", argv.data());
        _exit(127);
      }
      GTEST_FLAG_SET(filter, name);
      std::exit(RUN_ALL_TESTS());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        std::perror("waitpid");
        return 1;
      }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failed.push_back(WIFSIGNALED(status) ? name + " (signal " + std::to_string(WTERMSIG(status)) + ")"
                                           : name);
    }
  }
  std::printf("[==========] %zu tests ran, each in its own process; %zu failed.\n", names.size(),
              failed.size());
  for (const std::string& name : failed) std::printf("[  FAILED  ] %s\n", name.c_str());
  return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments as given, without the mode's flag and the filter, for a
  // child that executes the program anew.
  bool each = false;
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kEachFlag) {
      each = true;
    } else if (!arg.starts_with("--gtest_filter=")) {
      args.emplace_back(arg);
    }
  }
  testing::InitGoogleTest(&argc, argv);
  if (each && !GTEST_FLAG_GET(list_tests)) return RunEachInOwnProcess(args);
  return RUN_ALL_TESTS();
}
