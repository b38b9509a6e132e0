#include "support/set_up_host.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/machine_copy.h"
#include "platform/win32.h"

namespace kvdltest {

namespace {

// The placeholder of a machine's folder in a set-up's arguments and output.
constexpr std::string_view kMachinePlaceholder = "\x01machine\x01";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The file's bytes; empty when it cannot be read.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  return !out.fail();
}

// What a set-up run may depend on in a machine folder: each folder, file and
// link by its path, kind and mode, and each file's bytes (a fresh machine
// holds a few small files).
std::string MachineState(const std::string& root) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::filesystem::file_status st = it->symlink_status();
    std::string entry = it->path().lexically_relative(root).string() + '\0' +
                        std::to_string(static_cast<int>(st.type())) + '\0' +
                        std::to_string(static_cast<unsigned>(st.permissions())) + '\0';
    if (st.type() == std::filesystem::file_type::regular) entry += ReadAll(it->path().string());
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end());
  std::string state;
  for (const std::string& e : entries) state += e + '\n';
  return state;
}

// A fresh folder under TMPDIR (or /tmp) whose name starts with prefix; empty
// when none could be made.
std::string MakeTempFolder(const std::string& prefix) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/" + prefix + "-XXXXXX";
  return mkdtemp(folder.data()) ? folder : std::string();
}

// Where the set-ups run so far are kept, one folder each: the machine the
// run left ("machine"), its output with the placeholder for the machine's
// folder ("out") and, written last so that a half-kept one never matches,
// the start it ran from ("start"). A batch's share when it forked this
// process (SetUpShare), else the process's own folder, made at its first
// kept set-up and removed when it ends.
struct KeptSetUps {
  std::string share;
  std::string own;
  ~KeptSetUps() {
    std::error_code ec;
    if (!own.empty()) std::filesystem::remove_all(own, ec);
  }
  // Empty when no folder could be made.
  const std::string& Folder() {
    if (!share.empty()) return share;
    if (own.empty()) own = MakeTempFolder("kvdl-setup");
    return own;
  }
};
KeptSetUps g_kept;

// The folder of the set-up kept for start; empty when there is none.
std::string FindKept(const std::string& start) {
  std::error_code ec;
  const std::string& kept = g_kept.Folder();
  if (kept.empty()) return {};
  for (const auto& entry : std::filesystem::directory_iterator(kept, ec)) {
    const std::string folder = entry.path().string();
    if (ReadAll(folder + "/start") == start) return folder;
  }
  return {};
}

// Keeps what the set-up run from start left on the machine, with its output.
void Keep(const std::string& root, const std::string& start, const std::string& text) {
  const std::string& kept = g_kept.Folder();
  if (kept.empty()) return;
  std::string folder = kept + "/setup-XXXXXX";
  if (!mkdtemp(folder.data())) return;
  const bool copied = plat::CopyMachine(root, folder + "/machine");
  EXPECT_TRUE(copied) << GetLastError();
  std::error_code ec;
  if (!copied || !WriteAll(folder + "/out", ReplaceAll(text, root, kMachinePlaceholder)) ||
      !WriteAll(folder + "/start", start))
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

SetUpShare::SetUpShare() : outer_(g_kept.share) { g_kept.share = MakeTempFolder("kvdl-setups"); }

SetUpShare::~SetUpShare() {
  std::error_code ec;
  if (!g_kept.share.empty()) std::filesystem::remove_all(g_kept.share, ec);
  g_kept.share = outer_;
}

int SetUpHost(const TestMachine& machine, const std::string& args, std::string* out) {
  const std::string& root = machine.root();
  // A program running a single test on its own keeps nothing for later. A
  // machine holding an attribute table (one a printer was added to, say)
  // never starts like another: the table's rows carry inode numbers.
  if ((g_kept.share.empty() && ::testing::UnitTest::GetInstance()->test_to_run_count() <= 1) ||
      std::filesystem::exists(root + "/fileattrs.txt"))
    return RunHost("--machine '" + root + "' " + args, out);
  // The start: the arguments, the environment kvdlhost inherits and the
  // machine as it stands.
  std::string start = ReplaceAll(args, root, kMachinePlaceholder) + '\n';
  for (char** e = environ; *e; ++e) start += std::string(*e) + '\n';
  start += MachineState(root);
  const std::string found = FindKept(start);
  if (!found.empty()) {
    // The copy is made beside the machine and its content moved in, so the
    // process sees the machine folder change as it sees another process's
    // changes (what it keeps of the machine, its facts and code page
    // included, stays as the first run's test had it).
    const std::string copy = root + "-setup";
    EXPECT_TRUE(plat::CopyMachine(found + "/machine", copy)) << GetLastError();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
      std::filesystem::remove_all(entry.path(), ec);
    for (const auto& entry : std::filesystem::directory_iterator(copy, ec))
      std::filesystem::rename(entry.path(), root + "/" + entry.path().filename().string(), ec);
    std::filesystem::remove_all(copy, ec);
    if (out) *out = ReplaceAll(ReadAll(found + "/out"), kMachinePlaceholder, root);
    return 0;
  }
  std::string text;
  const int code = RunHost(root, args, text);
  if (out) *out = text;
  if (code == 0) Keep(root, start, text);
  return code;
}

}  // namespace kvdltest
