// Fixtures' set-ups kept for later tests when each test runs in a child of
// its own: a later child whose machine starts as an earlier one's did gets a
// copy of the machine that set-up left, not another `printer add`.
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "support/set_up_host.h"
#include "support/set_up_share.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// What a child found after its set-up.
struct SetUpSeen {
  int code = -1;
  std::string out;    // the set-up's output, its machine's folder as <machine>
  std::string files;  // each regular file's path and bytes, the attribute table's aside
  bool ran = false;   // a file was written after the set-up started
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// In a forked child: a fresh machine with a model description, printer
// Office added on it by SetUpHost. The attribute table's rows carry inode
// numbers, which differ between copies.
bool AddOfficeInChild(const std::string& report) {
  return kvdltest::RunInChildren(1, [&](int) {
    kvdltest::TestMachine machine;
    const std::string model = machine.root() + "/KX5500.kpd";
    std::ofstream(model) << "*PPD-Adobe: \"4.3\"\n";
    timespec start{};
    clock_gettime(CLOCK_REALTIME, &start);
    std::string out;
    const int code = kvdltest::SetUpHost(machine, "--user admin printer add Office --model '" + model + "'", out);
    std::map<std::string, std::string> files;
    bool ran = false;
    for (const auto& entry : fs::recursive_directory_iterator(machine.root())) {
      if (!entry.is_regular_file() || entry.path().filename() == "fileattrs.txt") continue;
      files[entry.path().lexically_relative(machine.root()).string()] = ReadAll(entry.path());
      struct stat st {};
      stat(entry.path().c_str(), &st);
      ran = ran || st.st_mtim.tv_sec > start.tv_sec ||
            (st.st_mtim.tv_sec == start.tv_sec && st.st_mtim.tv_nsec >= start.tv_nsec);
    }
    std::string listing;
    for (const auto& [path, bytes] : files) listing += path + '\n' + std::to_string(bytes.size()) + '\n' + bytes;
    for (std::size_t at = out.find(machine.root()); at != std::string::npos; at = out.find(machine.root(), at))
      out.replace(at, machine.root().size(), "<machine>");
    std::ofstream(report, std::ios::binary) << code << '\n' << ran << '\n' << out.size() << '\n' << out << listing;
    return true;
  });
}

SetUpSeen ReadSeen(const std::string& report) {
  std::ifstream in(report, std::ios::binary);
  SetUpSeen seen;
  std::size_t outSize = 0;
  in >> seen.code >> seen.ran >> outSize;
  in.get();
  seen.out.resize(outSize);
  in.read(seen.out.data(), static_cast<std::streamsize>(outSize));
  seen.files.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return seen;
}

TEST(SetUpShareTest, ALaterChildCopiesTheMachineAnEarlierChildsSetUpLeft) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string reports = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/kvdl-share-test-XXXXXX";
  ASSERT_NE(mkdtemp(reports.data()), nullptr);
  SetUpSeen first, second;
  {
    const kvdltest::SetUpShare share;
    ASSERT_TRUE(AddOfficeInChild(reports + "/first"));
    ASSERT_TRUE(AddOfficeInChild(reports + "/second"));
    first = ReadSeen(reports + "/first");
    second = ReadSeen(reports + "/second");
  }
  std::error_code ec;
  fs::remove_all(reports, ec);

  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_TRUE(first.ran);
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_FALSE(second.ran) << "the second child ran printer add instead of copying the first one's machine";
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.files, first.files);
  EXPECT_FALSE(second.files.empty());
}

}  // namespace
