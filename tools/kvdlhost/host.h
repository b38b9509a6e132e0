// kvdlhost: the command-line stand-in for the spooler and GDI. Each command
// group lives in its own file and registers itself with HOST_COMMAND.
#pragma once
#include <string>
#include <vector>

namespace kvdlhost {

using Args = std::vector<std::string>;
// A command returns the process exit code: 0 success, 1 failure, 2 bad usage.
using CommandFn = int (*)(const Args& args);

struct Command {
  const char* name;
  const char* usage;  // one or more lines, shown by --help
  CommandFn run;
};

bool RegisterCommand(const Command& cmd);
// Prints "kvdlhost: <message>" to stderr and returns 2 (bad usage).
int Usage(const std::string& message);
// Prints "kvdlhost: <message>" to stderr and returns 1 (failure).
int Fail(const std::string& message);

}  // namespace kvdlhost

#define HOST_COMMAND_CAT2(a, b) a##b
#define HOST_COMMAND_CAT(a, b) HOST_COMMAND_CAT2(a, b)
#define HOST_COMMAND(name, usage, fn) \
  static const bool HOST_COMMAND_CAT(kRegistered_, __LINE__) = ::kvdlhost::RegisterCommand({name, usage, fn})
