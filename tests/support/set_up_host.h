// A fixture's set-up through kvdlhost (its `printer add`), run once per test
// program: later tests that start from the same machine get a copy of the
// machine the first run left. A sanitized `printer add` costs more than a
// second of CPU, and the sanitizer build runs a program's suites in batches.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/machine_copy.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace kvdltest {

namespace setup_detail {

// The placeholder of a machine's folder in a set-up's arguments and output.
inline constexpr std::string_view kMachinePlaceholder = "\x01machine\x01";

inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What a set-up run may depend on in a machine folder: each folder, file and
// link by its path, kind and mode, and each file's bytes (a fresh machine
// holds a few small files).
inline std::string MachineState(const std::string& root) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::filesystem::file_status st = it->symlink_status();
    std::string entry = it->path().lexically_relative(root).string() + '\0' +
                        std::to_string(static_cast<int>(st.type())) + '\0' +
                        std::to_string(static_cast<unsigned>(st.permissions())) + '\0';
    if (st.type() == std::filesystem::file_type::regular) {
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      entry += bytes.str();
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end());
  std::string state;
  for (const std::string& e : entries) state += e + '\n';
  return state;
}

// The machines set-up runs left, for the program's later tests; removed
// when the program ends.
struct Template {
  std::string folder;  // holds the copy, as folder + "/machine"
  std::string out;     // with the placeholder for the machine's folder
};
struct Templates {
  std::map<std::string, Template> byStart;
  ~Templates() {
    std::error_code ec;
    for (const auto& [start, t] : byStart) std::filesystem::remove_all(t.folder, ec);
  }
};
inline Templates g_templates;

}  // namespace setup_detail

// Runs kvdlhost on the machine for a test's set-up, with arguments already
// quoted for the shell, as RunHost does. Run once per test program for each
// start: a later test whose machine holds the same folders and files (names,
// modes, bytes), with the same environment and arguments (the first
// machine's folder in them standing for the later test's own), gets a copy
// of the machine that first run left (plat::CopyMachine) and the first run's
// output instead of another run (a run that failed is not kept); a program
// running a single test (CTest's one process a test), or a machine that
// already holds an attribute table, just runs it. For
// set-up whose result depends on nothing else, before the process has
// opened anything of the machine (the copy's content is moved into the
// machine folder, which the process sees as another process's change); a
// test of the command itself runs it with RunHost.
inline int SetUpHost(const TestMachine& machine, const std::string& args, std::string* out = nullptr) {
  using namespace setup_detail;
  const std::string& root = machine.root();
  // A program running a single test keeps nothing for later. A machine
  // holding an attribute table (one a printer was added to, say) never
  // starts like another: the table's rows carry inode numbers.
  if (::testing::UnitTest::GetInstance()->test_to_run_count() <= 1 || std::filesystem::exists(root + "/fileattrs.txt"))
    return RunHost("--machine '" + root + "' " + args, out);
  // The start: the arguments, the environment kvdlhost inherits and the
  // machine as it stands.
  std::string start = ReplaceAll(args, root, kMachinePlaceholder) + '\n';
  for (char** e = environ; *e; ++e) start += std::string(*e) + '\n';
  start += MachineState(root);
  auto found = g_templates.byStart.find(start);
  if (found != g_templates.byStart.end()) {
    // The copy is made beside the machine and its content moved in, so the
    // process sees the machine folder change as it sees another process's
    // changes (what it keeps of the machine, its facts and code page
    // included, stays as the first run's test had it).
    const std::string copy = root + "-setup";
    EXPECT_TRUE(plat::CopyMachine(found->second.folder + "/machine", copy)) << GetLastError();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
      std::filesystem::remove_all(entry.path(), ec);
    for (const auto& entry : std::filesystem::directory_iterator(copy, ec))
      std::filesystem::rename(entry.path(), root + "/" + entry.path().filename().string(), ec);
    std::filesystem::remove_all(copy, ec);
    if (out) *out = ReplaceAll(found->second.out, kMachinePlaceholder, root);
    return 0;
  }
  std::string text;
  const int code = RunHost(root, args, text);
  if (out) *out = text;
  if (code != 0) return code;
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/kvdl-setup-XXXXXX";
  if (!mkdtemp(folder.data())) return 0;
  Template made{folder, ReplaceAll(text, root, kMachinePlaceholder)};
  const bool copied = plat::CopyMachine(root, folder + "/machine");
  EXPECT_TRUE(copied) << GetLastError();
  std::error_code ec;
  if (copied)
    g_templates.byStart.emplace(std::move(start), std::move(made));
  else
    std::filesystem::remove_all(folder, ec);
  return 0;
}
inline int SetUpHost(const TestMachine& machine, const std::string& args, std::string& out) {
  return SetUpHost(machine, args, &out);
}

}  // namespace kvdltest
