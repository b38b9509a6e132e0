// The test programs' main: GoogleTest's, plus one mode for running many
// tests cheaply while each still runs in a process of its own.
//
// With --each-in-own-process, the program runs every test its filter selects
// in a child forked right after start (static initialisation done, no test
// run yet), one after the other: each test sees the state a fresh start of
// the program gives it, as when it runs alone, without paying an exec, the
// loader's relocations and the static initialisation again for every test.
// The children keep their fixtures' set-ups for the later ones in a folder
// of the batch's (SetUpShare), as a program running its tests one after the
// other keeps them for itself: each child still starts fresh, with a copy of
// the machine such a set-up left. A failed or crashed test is named in a
// closing summary, and so is one that skipped itself; the program fails if
// any test did. When the program already runs a second thread at that point
// (a fork would lose it), each child executes the program anew instead,
// with the test's name as its filter, and answers as a forked child does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <string_view>
#include <vector>

#include "support/set_up_share.h"

namespace {

constexpr std::string_view kEachFlag = "--each-in-own-process";
// Given to a child that executes the program anew for one test.
constexpr std::string_view kOneTestFlag = "--each-in-own-process-child";
// A child's exit code for its one test skipped (GoogleTest answers 0 then).
constexpr int kSkippedExit = 77;

// The exit code of a child that ran the one test its filter names: 1 when
// the filter named not exactly one test (the name was not GoogleTest's),
// kSkippedExit when the test skipped itself, else GoogleTest's result.
int OneTestExit(int result) {
  const testing::UnitTest* unit = testing::UnitTest::GetInstance();
  if (unit->test_to_run_count() != 1) return 1;
  if (result == 0 && unit->skipped_test_count() == 1) return kSkippedExit;
  return result;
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

// The tests the filter selects, in GoogleTest's order, as GoogleTest's own
// listing gives them (a child lists with the program's filter); disabled
// ones only when asked for, as GoogleTest runs them. Returns false when the
// listing fails.
bool SelectedTests(std::vector<std::string>& names) {
  int out[2];
  if (pipe(out) != 0) {
    std::perror("pipe");
    return false;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return false;
  }
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    close(out[1]);
    GTEST_FLAG_SET(list_tests, true);
    std::exit(RUN_ALL_TESTS());
  }
  close(out[1]);
  std::string listing;
  char buffer[4096];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    listing.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "listing the tests failed\n");
    return false;
  }
  // Suite lines start in column 0 and end with a dot, test lines are
  // indented by two; either may carry a "  # TypeParam = ..." comment.
  const bool alsoDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
  std::string_view rest = listing;
  std::string_view suite;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const bool isTest = line.starts_with("  ");
    if (isTest) line.remove_prefix(2);
    line = line.substr(0, line.find("  #"));
    if (line.empty()) continue;
    if (!isTest) {
      suite = line.substr(0, line.size() - (line.ends_with('.') ? 1 : 0));
      continue;
    }
    const bool disabled = suite.starts_with("DISABLED_") || line.starts_with("DISABLED_");
    if (alsoDisabled || !disabled) names.push_back(std::string(suite) + "." + std::string(line));
  }
  return true;
}

// Runs each selected test in a child of its own; returns the exit code.
// `args` are the program's arguments without the mode's flag and the
// filter, for a child that executes the program anew.
int RunEachInOwnProcess(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  if (!SelectedTests(names)) return 1;
  const bool reexec = ThreadCount() > 1;
  const kvdltest::SetUpShare share;
  std::vector<std::string> failed, skipped;
  for (const std::string& name : names) {
    // Prepared before the fork: a child of a threaded program only execs.
    std::vector<std::string> childArgs = args;
    childArgs.emplace_back(kOneTestFlag);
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
      std::exit(OneTestExit(RUN_ALL_TESTS()));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        std::perror("waitpid");
        return 1;
      }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkippedExit) {
      skipped.push_back(name);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failed.push_back(WIFSIGNALED(status) ? name + " (signal " + std::to_string(WTERMSIG(status)) + ")"
                                           : name);
    }
  }
  std::printf("[==========] %zu tests ran, each in its own process; %zu skipped, %zu failed.\n", names.size(),
              skipped.size(), failed.size());
  for (const std::string& name : skipped) std::printf("[  SKIPPED ] %s\n", name.c_str());
  for (const std::string& name : failed) std::printf("[  FAILED  ] %s\n", name.c_str());
  return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments as given, without the mode's flag and the filter, for a
  // child that executes the program anew.
  bool each = false, oneTest = false;
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kEachFlag) {
      each = true;
    } else if (arg == kOneTestFlag) {
      oneTest = true;
    } else if (!arg.starts_with("--gtest_filter=")) {
      args.emplace_back(arg);
    }
  }
  testing::InitGoogleTest(&argc, argv);
  // A listing, and a death test's child (started again with the program's
  // arguments as given), run as GoogleTest runs them.
  if (each && !GTEST_FLAG_GET(list_tests) && GTEST_FLAG_GET(internal_run_death_test).empty()) {
    return RunEachInOwnProcess(args);
  }
  // A child started anew by a batch answers as a forked one does.
  if (oneTest && GTEST_FLAG_GET(internal_run_death_test).empty()) return OneTestExit(RUN_ALL_TESTS());
  return RUN_ALL_TESTS();
}
