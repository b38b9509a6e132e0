// A fresh temporary machine folder per test; the process is switched to it
// and the folder removed afterwards.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kvdltest {

class TestMachine {
 public:
  TestMachine();
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;
  const std::string& root() const { return root_; }
  // Host path of a Windows path of this machine (must map).
  std::string Host(const std::u16string& winPath) const;
  // Writes a file at a Windows path, making its folders.
  void WriteFile(const std::u16string& winPath, const std::string& bytes) const;
  // The bytes of the file at a Windows path; empty when there is none.
  std::string Read(const std::u16string& winPath) const;
  bool Exists(const std::u16string& winPath) const;
  // Replaces texts in the machine's facts file, each pair's first text by its
  // second; a text the file lacks fails the test.
  void EditFacts(const std::vector<std::pair<std::string, std::string>>& changes) const;

 private:
  std::string root_;
};

// Runs program with arguments already quoted for the shell, stdin from
// /dev/null, within a time limit (a program that hangs fails the test instead
// of stalling it: it is killed and 124 returned, as timeout(1) does); env
// holds NAME=value entries added to the environment. Arguments that use
// nothing but quoting are split as the shell would (SplitShellWords) and the
// program started directly; others go through /bin/sh, which execs the
// program, so no process stands between the test and it. Returns the exit
// code (-1 when it died of a signal or could not start) and, in out, what it
// wrote to stdout and stderr.
int RunProgram(const std::string& program, const std::string& args, int limitSeconds, std::string* out,
               const std::vector<std::string>& env = {});
// Runs the built kvdlhost with arguments already quoted for the shell, within
// 60 seconds (RunProgram).
int RunHost(const std::string& args, std::string* out = nullptr);
// The same on a machine folder: --machine is put in front of the arguments.
int RunHost(const std::string& machineRoot, const std::string& args, std::string& out);

// Whether the file at path starts with a PNG signature (what a --render
// picture must be).
bool IsPngFile(const std::string& path);

// A test fixture owning a TestMachine; Host runs kvdlhost on that machine.
class MachineTest : public ::testing::Test {
 protected:
  int Host(const std::string& args, std::string* out = nullptr);
  int Host(const std::string& args, std::string& out) { return Host(args, &out); }
  TestMachine machine_;
};

// A machine with printer Office added by an administrator, its model a
// stub description (enough for commands that keep to the settings ini).
class OfficePrinterTest : public MachineTest {
 protected:
  void SetUp() override;
};

// Runs fn(0) .. fn(count - 1), each in a forked child, and waits for them
// all; true when every child returned true.
bool RunInChildren(int count, const std::function<bool(int)>& fn);

// The folder holding the built DLLs and programs.
std::string BinDir();

// The value of key in section of an ini file's text; "<absent>" when it is
// not there.
std::string IniKey(const std::string& iniText, const std::string& section, const std::string& key);

// The window tree kvdlhost --dump printed under "NAME:" (a render line's
// picture or a sheet page): that line, the root window's line and the
// indented lines of its children; empty when there is none.
std::string DumpedTree(const std::string& out, const std::string& name);
// The line of the control with this id in a dumped tree; empty when absent.
std::string DumpedControl(const std::string& tree, int id);

// A hex dump of bytes for failure messages of golden-byte tests.
std::string HexDump(const void* data, std::size_t size);

}  // namespace kvdltest
