#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> cmds;
  return cmds;
}

void PrintHelp() {
  std::printf(
      "kvdlhost: runs the KVDL printer driver on a simulated Windows machine.\n"
      "The machine folder is $KVDL_MACHINE (default $HOME/.kvdl/machine), or --machine DIR.\n"
      "Options: --machine DIR  --user NAME  --codepage CP  --help\n\nCommands:\n");
  for (const auto& [name, cmd] : Commands()) std::printf("%s\n", cmd.usage);
}

}  // namespace

bool RegisterCommand(const Command& cmd) {
  Commands()[cmd.name] = cmd;
  return true;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "kvdlhost: %s (see kvdlhost --help)\n", message.c_str());
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kvdlhost: %s\n", message.c_str());
  return 1;
}

}  // namespace kvdlhost

int main(int argc, char** argv) {
  using namespace kvdlhost;
  Args args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* opt) -> const char* {
      if (i + 1 >= argc) {
        Usage(std::string(opt) + " needs a value");
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      PrintHelp();
      return 0;
    } else if (a == "--machine") {
      plat::SetMachineRoot(value("--machine"));
    } else if (a == "--user") {
      plat::SetProcessUser(plat::FromUtf8(value("--user")));
    } else if (a == "--codepage") {
      const char* cp = value("--codepage");
      if (!plat::SetProcessCodePage(static_cast<UINT>(std::strtoul(cp, nullptr, 10))))
        return Usage(std::string("unknown code page ") + cp);
    } else {
      args.push_back(a);
    }
  }
  if (args.empty()) {
    PrintHelp();
    return 2;
  }
  auto it = Commands().find(args[0]);
  if (it == Commands().end()) return Usage("unknown command '" + args[0] + "'");
  return it->second.run(Args(args.begin() + 1, args.end()));
}
