// Whole host files: reads sized around the file's own size, copies made by
// the kernel into a temporary file renamed over the target, and the ELF
// sections read in pieces from a DLL, whole or damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file_replace.h"
#include "platform/modules/elf_section.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;

// Bytes of a given length that differ from position to position.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return s;
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names in a folder other than . and ..: what a failed replacement must not
// leave behind.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

using HostFileTest = MachineTest;

// Sizes on both sides of the read's first guess (the file's size) and of a
// 64 KiB read.
TEST_F(HostFileTest, ReadsFilesOfEverySizeWhole) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{65536},
                           std::size_t{65537}, std::size_t{300001}}) {
    const std::string path = machine_.root() + "/read.bin";
    const std::string bytes = Pattern(size, static_cast<unsigned>(size));
    Put(path, bytes);
    std::string got = "stale";
    DWORD err = 0;
    ASSERT_TRUE(plat::ReadHostFile(path, got, err)) << size << " error " << err;
    EXPECT_EQ(got.size(), size);
    EXPECT_TRUE(got == bytes) << "size " << size;
  }
}

TEST_F(HostFileTest, CopiesReplaceTheTargetWhole) {
  const std::string dir = machine_.root() + "/copy";
  std::filesystem::create_directories(dir);
  const std::string from = dir + "/from.dll", to = dir + "/to.dll";
  struct Case {
    const char* what;
    std::size_t size;
    bool targetExists;
    unsigned targetMode;  // of an existing target; a new one gets 0644
  };
  const Case cases[] = {
      {"empty file, new target", 0, false, 0},
      {"one byte, new target", 1, false, 0},
      {"several megabytes, new target", 3u << 20, false, 0},
      {"larger over smaller, mode kept", 200000, true, 0600},
      {"smaller over larger, mode kept", 10, true, 0640},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(to);
    const std::string bytes = Pattern(c.size, 3);
    Put(from, bytes);
    int old = -1;
    if (c.targetExists) {
      Put(to, Pattern(c.size == 10 ? 100000 : 5, 9));
      chmod(to.c_str(), c.targetMode);
      old = open(to.c_str(), O_RDONLY);
    }
    const std::string before = c.targetExists ? Slurp(to) : std::string();
    DWORD err = 0;
    ASSERT_TRUE(plat::CopyHostFile(from, to, err)) << c.what << " error " << err;
    EXPECT_TRUE(Slurp(to) == bytes) << c.what;
    EXPECT_EQ(ModeOf(to), c.targetExists ? c.targetMode : 0644u) << c.what;
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"from.dll", "to.dll"})) << c.what;
    if (old >= 0) {
      // A process that has the old file open (or loaded) keeps its bytes.
      std::string kept(before.size() + 1, '\0');
      ssize_t n = pread(old, kept.data(), kept.size(), 0);
      close(old);
      EXPECT_TRUE(n == static_cast<ssize_t>(before.size()) && kept.compare(0, before.size(), before) == 0) << c.what;
    }
  }
}

TEST_F(HostFileTest, CopiesThatCannotBeMadeLeaveTheTargetAlone) {
  const std::string dir = machine_.root() + "/refused";
  std::filesystem::create_directories(dir + "/folder");
  const std::string to = dir + "/to.dll";
  Put(dir + "/from.dll", "new bytes");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  struct Case {
    const char* what;
    std::string from;
    bool readOnlyTarget;
    DWORD error;
  };
  const Case cases[] = {
      {"missing source", dir + "/absent.dll", false, ERROR_FILE_NOT_FOUND},
      {"source is a FIFO (must not block)", dir + "/fifo", false, ERROR_ACCESS_DENIED},
      {"source is a folder", dir + "/folder", false, ERROR_ACCESS_DENIED},
      {"read-only target", dir + "/from.dll", true, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    Put(to, "old bytes");
    chmod(to.c_str(), c.readOnlyTarget ? 0444 : 0644);
    DWORD err = 0;
    EXPECT_FALSE(plat::CopyHostFile(c.from, to, err)) << c.what;
    EXPECT_EQ(err, c.error) << c.what;
    EXPECT_EQ(Slurp(to), "old bytes") << c.what;
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"fifo", "folder", "from.dll", "to.dll"})) << c.what;
    chmod(to.c_str(), 0644);
  }
}

// The sections of a DLL of the build, read from the whole file and from
// copies cut short: a cut file is refused, never read past its end.
TEST_F(HostFileTest, ElfSectionsOfWholeAndCutImages) {
  const std::string dll = kvdltest::BinDir() + "/stsdat64.dll";
  const std::string whole = Slurp(dll);
  ASSERT_GT(whole.size(), 4096u);
  std::vector<char> resources;
  ASSERT_TRUE(plat::ReadElfSection(dll, plat::kResourceSection, resources));
  ASSERT_FALSE(resources.empty());
  // The section's bytes are where the file has them.
  EXPECT_NE(whole.find(std::string(resources.data(), std::min<std::size_t>(resources.size(), 256))),
            std::string::npos);
  std::vector<char> none;
  EXPECT_FALSE(plat::ReadElfSection(dll, ".no-such-section", none));
  std::vector<std::string> exports;
  ASSERT_TRUE(plat::ReadElfExports(dll, exports));
  EXPECT_FALSE(exports.empty());

  const std::string cut = machine_.root() + "/cut.dll";
  for (std::size_t size : {std::size_t{0}, std::size_t{16}, std::size_t{63}, std::size_t{64}, whole.size() / 2,
                           whole.size() - 1}) {
    Put(cut, whole.substr(0, size));
    std::vector<char> got;
    std::vector<std::string> names;
    EXPECT_FALSE(plat::ReadElfSection(cut, plat::kResourceSection, got)) << "cut at " << size;
    EXPECT_FALSE(plat::ReadElfExports(cut, names)) << "cut at " << size;
  }
  const std::string fifo = machine_.root() + "/fifo.dll";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_FALSE(plat::ReadElfSection(fifo, plat::kResourceSection, resources));
}

}  // namespace
