// The commands the README and docs/commands.md show run as a person runs
// them: every line of their ```sh blocks, in order, through /bin/sh from the
// top of the source tree, on a fresh machine. Blocks fenced ```sh slow (the
// install, the builds, the test and benchmark runs) are left to the reader.
// The build's program folder stands for build/default/bin/, a fresh folder
// for /tmp/kvdl-tour, and HOME is that folder, so no command reaches the
// person's own files. A command that exits non-zero fails the test, named
// with what it printed; the commands after it are not run, since each may
// build on the ones before.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace {

// The commands of a Markdown file's ```sh blocks: one a line, a line ending
// in a backslash joined with the next; blank lines and comment lines skipped.
std::vector<std::string> ShellCommands(const std::string& markdown) {
  std::vector<std::string> commands;
  std::istringstream lines(markdown);
  std::string line, pending;
  bool inBlock = false;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock && line == "```sh";
      continue;
    }
    if (!inBlock) continue;
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    line = pending + line;
    pending.clear();
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '#') continue;
    commands.push_back(line);
  }
  return commands;
}

// Every occurrence of from in text replaced by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// text in single quotes for the shell.
std::string Quoted(const std::string& text) { return "'" + ReplaceAll(text, "'", "'\\''") + "'"; }

class ReadmeCommandsTest : public kvdltest::MachineTest {
 protected:
  // Runs the file's commands in order; returns how many ran.
  int RunCommands(const std::string& file) {
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good()) << file << " cannot be read";
    const std::string tour = machine_.root() + "/tour";
    std::filesystem::create_directories(tour);
    std::vector<std::string> env = {"HOME=" + tour, "KVDL_MACHINE=" + tour + "/machine"};
    int ran = 0;
    for (const std::string& command : ShellCommands(text.str())) {
      const std::string line =
          ReplaceAll(ReplaceAll(command, "build/default/bin/", kvdltest::BinDir() + "/"), "/tmp/kvdl-tour", tour);
      if (line.rfind("export ", 0) == 0 && line.find_first_of(" ;&|$`'\"", 7) == std::string::npos) {
        // A later value of a name replaces the earlier one.
        const std::string entry = line.substr(7), name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        env.push_back(entry);
        continue;
      }
      std::string out;
      const int code = kvdltest::RunProgram(
          "/bin/sh", "-c " + Quoted("cd " + Quoted(KVDL_SOURCE_DIR) + " && " + line), 120, &out, env);
      if (code != 0) {
        ADD_FAILURE() << file << ": the command exited with " << code << ":\n  " << command << "\nit printed:\n"
                      << out;
        return ran;
      }
      ++ran;
    }
    return ran;
  }
};

TEST_F(ReadmeCommandsTest, TheReadmesCommandsRunOnAFreshMachine) {
  // The tour's blocks hold at least a dozen commands; fewer means the
  // blocks were not found and nothing was tried.
  EXPECT_GE(RunCommands("README.md"), 12);
}

TEST_F(ReadmeCommandsTest, TheMoreCommandsRunOnAFreshMachine) { EXPECT_GE(RunCommands("docs/commands.md"), 30); }

// Every picture the README shows is in the tree (tools/readme-pictures
// makes them).
TEST(ReadmeCommandsParse, TheReadmesPicturesAreThere) {
  std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  int pictures = 0;
  for (std::size_t at = readme.find("]("); at != std::string::npos; at = readme.find("](", at + 2)) {
    const std::size_t end = readme.find(')', at);
    const std::string path = readme.substr(at + 2, end - at - 2);
    if (path.rfind("docs/pictures/", 0) != 0) continue;
    ++pictures;
    EXPECT_TRUE(kvdltest::IsPngFile(std::string(KVDL_SOURCE_DIR) + "/" + path)) << path;
  }
  EXPECT_GE(pictures, 4);
}

// The slow blocks and everything outside ```sh blocks are left out; joined
// lines and comments are read as the shell reads them.
TEST(ReadmeCommandsParse, OnlyShellBlocksAreCommands) {
  const std::string markdown =
      "```sh slow\ncmake --workflow --preset default\n```\n"
      "text kvdlhost outside\n"
      "```sh\n# a comment\n\nkvdlhost machine init\nkvdlhost print Office \\\n  --out x.bin\n```\n"
      "```\nnot shell\n```\n";
  EXPECT_EQ(ShellCommands(markdown), (std::vector<std::string>{"kvdlhost machine init", "kvdlhost print Office   --out x.bin"}));
}

}  // namespace
