// The test programs start kvdlhost, kvdlapp and kvdldump with arguments
// quoted for the shell, and split them without one when they need nothing but
// quoting. Every case is checked against /bin/sh itself: the program must see
// exactly the words and the environment the shell would have given it.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/shell_words.h"
#include "support/test_machine.h"
#include <gtest/gtest.h>

namespace {

// A program's output cut at each separator (none after the last piece).
std::vector<std::string> Pieces(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(separator, at);
    pieces.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return pieces;
}

// The NUL-separated output of a program, as words.
std::vector<std::string> NulWords(const std::string& text) { return Pieces(text, '\0'); }

// The lines of a program's output in order: the shell passes the
// environment on in an order of its own.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines = Pieces(text, '\n');
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The words /bin/sh passes to a program for the arguments args.
std::vector<std::string> ShellWords(const std::string& args) {
  const std::string command = "exec /usr/bin/printf '%s\\0' first " + args;
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  for (char buf[4096]; pipe;) {
    const std::size_t n = fread(buf, 1, sizeof buf, pipe);
    if (n == 0) break;
    text.append(buf, n);
  }
  if (pipe) pclose(pipe);
  std::vector<std::string> words = NulWords(text);
  if (!words.empty()) words.erase(words.begin());
  return words;
}

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(SplitShellWordsTest, SplitsAsTheShellDoes) {
  const SplitCase cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"printer list", {"printer", "list"}},
      {"a  \tb ", {"a", "b"}},
      {"--machine '/tmp/kvdl m/x' ini get", {"--machine", "/tmp/kvdl m/x", "ini", "get"}},
      {"'' x \"\"", {"", "x", ""}},
      {"a'b c'd\"e f\"g", {"ab cde fg"}},
      {"'C:\\_kvdl\\office.qst'", {"C:\\_kvdl\\office.qst"}},
      {"C:\\\\Windows a\\ b \\$x \\'", {"C:\\Windows", "a b", "$x", "'"}},
      {"\"a\\\"b\\\\c\\d\\$\\`\"", {"a\"b\\c\\d$`"}},
      {"'$HOME `x` | ; < > * ? [ # ~'", {"$HOME `x` | ; < > * ? [ # ~"}},
      {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
      {"\"line\none\" 'two\nlines'", {"line\none", "two\nlines"}},
      {"k=v -_./,:=+@%^ 100%", {"k=v", "-_./,:=+@%^", "100%"}},
      {"\xe4\xb8\xad\xe6\x96\x87 'Caf\xc3\xa9'", {"\xe4\xb8\xad\xe6\x96\x87", "Caf\xc3\xa9"}},
  };
  for (const SplitCase& c : cases) {
    std::vector<std::string> words = {"left over"};
    ASSERT_TRUE(kvdltest::SplitShellWords(c.line, words)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
    EXPECT_EQ(ShellWords(c.line), c.words) << c.line;
  }
}

TEST(SplitShellWordsTest, LeavesToTheShellWhatNeedsIt) {
  const char* const lines[] = {
      "$HOME",       "a$b",          "`pwd`",        "\"$HOME\"",   "\"`pwd`\"",  "a|b",
      "a;b",         "a&b",          "a>f",          "a<f",         "2>&1",       "(a)",
      "*.ini",       "a?",           "[ab]",         "#comment",    "a#b",        "~/x",
      "a\nb",        "a\\\nb",       "\"a\\\nb\"",   "a\\",         "'open",      "\"open",
      "\"open\\\"",  "{a,b}",        "!x",           "a]",
  };
  for (const char* line : lines) {
    std::vector<std::string> words;
    EXPECT_FALSE(kvdltest::SplitShellWords(line, words)) << line;
  }
}

// RunProgram against the shell: the same words and the same environment,
// whether it splits the arguments itself or leaves them to the shell.
TEST(RunProgramTest, TheProgramSeesWhatTheShellWouldGiveIt) {
  const char* const argLines[] = {
      "'%s\\0' a 'b c' '' \"d\\\"e\"",
      "'%s\\0' \"$((1 + 2))\" x*y",
  };
  for (const char* args : argLines) {
    std::string out;
    ASSERT_EQ(kvdltest::RunProgram("/usr/bin/printf", args, 30, &out), 0) << args << "\n" << out;
    const std::string command = std::string("exec /usr/bin/printf ") + args;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string shell;
    for (char buf[4096];;) {
      const std::size_t n = fread(buf, 1, sizeof buf, pipe);
      if (n == 0) break;
      shell.append(buf, n);
    }
    pclose(pipe);
    EXPECT_EQ(NulWords(out), NulWords(shell)) << args;
  }

  // The shell exports PWD naming the working folder, even when the caller's
  // PWD is missing or names another folder.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::vector<std::vector<std::string>> envs = {{}, {"PWD=/"}, {"PWD=relative"}, {std::string("PWD=") + cwd}};
  for (const std::vector<std::string>& env : envs) {
    std::string direct, viaShell;
    ASSERT_EQ(kvdltest::RunProgram("/usr/bin/env", "", 30, &direct, env), 0) << direct;
    ASSERT_EQ(kvdltest::RunProgram("/usr/bin/env", "# through the shell", 30, &viaShell, env), 0) << viaShell;
    EXPECT_NE(("\n" + direct).find(std::string("\nPWD=") + cwd + "\n"), std::string::npos) << direct;
    EXPECT_EQ(SortedLines(direct), SortedLines(viaShell));
  }

  // A program that cannot start is reported as the shell reported it.
  std::string out;
  EXPECT_EQ(kvdltest::RunProgram("/nonexistent/kvdl-program", "a b", 30, &out), 127);
  EXPECT_NE(out.find("not found"), std::string::npos) << out;
}

}  // namespace
