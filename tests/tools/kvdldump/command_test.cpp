// kvdldump as a person runs it: files it must refuse, each with exit code 2
// and a message naming the file and the reason, and never a crash or a stall.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "support/test_machine.h"

namespace {

// Runs kvdldump with the arguments (bounded in time, so a stall fails the
// test instead of hanging it; drawing whole pages takes minutes in the
// sanitizer build); its exit code and what it wrote.
int RunDump(const std::string& args, std::string* out, int seconds = 20) {
  return kvdltest::RunProgram(KVDLDUMP_PATH, args, seconds, out);
}

struct BadJob {
  const char* what;
  // Makes the object in the folder and returns kvdldump's arguments.
  std::function<std::string(const std::string& dir)> args;
  int exitCode;
  const char* message;
};

TEST(KvdlDumpCommand, RefusesWhatIsNoJobFile) {
  const BadJob cases[] = {
      {"folder",
       [](const std::string& d) {
         std::filesystem::create_directory(d + "/jobs");
         return d + "/jobs";
       },
       2, "/jobs: it is a folder, not a job file"},
      {"FIFO",
       [](const std::string& d) {
         EXPECT_EQ(mkfifo((d + "/pipe.bin").c_str(), 0644), 0);
         return d + "/pipe.bin";
       },
       2, "/pipe.bin: it is not a regular file (a FIFO, device or socket)"},
      {"link to /dev/zero",
       [](const std::string& d) {
         EXPECT_EQ(symlink("/dev/zero", (d + "/zero.bin").c_str()), 0);
         return d + "/zero.bin --png " + d + "/out";
       },
       2, "/zero.bin: it is not a regular file"},
      {"missing file", [](const std::string& d) { return d + "/none.bin"; }, 2,
       "cannot open " /* the path */},
      {"no job file", [](const std::string&) { return std::string("--strict"); }, 2,
       "problems in the stream exit with 0 unless --strict is given"},
  };
  for (const BadJob& c : cases) {
    const std::string dir = (std::filesystem::temp_directory_path() / ("kvdldump_cmd_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string out;
    EXPECT_EQ(RunDump(c.args(dir), &out), c.exitCode) << c.what << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(out.rfind("kvdldump: ", 0), 0u) << c.what << ": no message first\n" << out;
    std::filesystem::remove_all(dir);
  }
}

// The sample stream the README points at decodes without a problem, and
// --png makes its folder and draws both pages, a line for each as written.
TEST(KvdlDumpCommand, TheSampleStreamDecodesCleanly) {
  const std::string dir = (std::filesystem::temp_directory_path() / ("kvdldump_sample_" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(dir);
  std::string out;
  EXPECT_EQ(RunDump(std::string("'") + KVDL_SOURCE_DIR + "/models/KX55JOB.BIN' --strict --png '" + dir + "/pages'", &out, 240), 0)
      << out;
  const std::string written = "wrote " + dir + "/pages/page-00";
  EXPECT_EQ(out.rfind(written + "1.png: ", 0), 0u) << out;
  EXPECT_NE(out.find("\n" + written + "2.png: "), std::string::npos) << out;
  EXPECT_NE(out.find(" pixels, "), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  for (const char* page : {"/pages/page-001.png", "/pages/page-002.png"}) EXPECT_TRUE(std::filesystem::exists(dir + page)) << page;
  EXPECT_EQ(RunDump(std::string("'") + KVDL_SOURCE_DIR + "/models/KX55JOB.BIN'", &out), 0) << out;
  EXPECT_NE(out.find("jobs 1, pages 2, records 12, page records 17, problems 0\n"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

// --png-pixels bounds the pictures: the A4 page at 600 dpi (4960 x 7016
// dots) drawn at 1/9 of its dots fits 500,000 pixels; the count needs --png
// and must be a positive number no larger than the default (the job's page
// sizes are outside input: the option only draws smaller).
TEST(KvdlDumpCommand, PngPixelsDrawsSmallerPictures) {
  const std::string dir = (std::filesystem::temp_directory_path() / ("kvdldump_pixels_" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(dir);
  const std::string job = std::string("'") + KVDL_SOURCE_DIR + "/models/KX55JOB.BIN'";
  std::string out;
  EXPECT_EQ(RunDump(job + " --strict --png '" + dir + "' --png-pixels 500000", &out), 0) << out;
  EXPECT_NE(out.find("/page-001.png: 552 x 780 pixels, "), std::string::npos) << out;
  for (const char* bad : {" --png-pixels 500000", " --png-pixels 0 --png x", " --png x --png-pixels -5", " --png x --png-pixels",
                          " --png x --png-pixels 36000001"}) {
    EXPECT_EQ(RunDump(job + bad, &out), 2) << bad << "\n" << out;
    EXPECT_EQ(out.rfind("kvdldump: ", 0), 0u) << bad << "\n" << out;
  }
  std::filesystem::remove_all(dir);
}

// --help and -h print the usage on standard output and succeed.
TEST(KvdlDumpCommand, HelpPrintsTheUsage) {
  for (const char* option : {"--help", "-h", "job.bin --help"}) {
    std::string out;
    EXPECT_EQ(RunDump(option, &out), 0) << option << "\n" << out;
    EXPECT_EQ(out.rfind("usage: kvdldump JOB.bin", 0), 0u) << option << "\n" << out;
    EXPECT_NE(out.find("--png DIR"), std::string::npos) << out;
  }
}

}  // namespace
