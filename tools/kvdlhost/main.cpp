// kvdlhost's entry: global options, the command lookup, help and the checks a
// command's row asks for before its handler runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <string>

#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

struct Option {
  const char* name;
  const char* value;  // nullptr: a flag
  const char* text;
};

constexpr Option kOptions[] = {
    {"--machine", "DIR", "the machine folder (default $KVDL_MACHINE, else $HOME/.kvdl/machine)"},
    {"--user", "NAME", "run as this user of the machine (default: its interactive user)"},
    {"--codepage", "CP", "the process's ANSI code page (default: the machine's)"},
    {"--verbose", nullptr, "say which caller kind and user the settings commands act as"},
    {"--help", nullptr, "this help; after a command, the command's usage"},
};

bool g_verbose = false;

// What the command line asked for, besides the command's own arguments.
struct Invocation {
  Args words;  // the command's name words and arguments, options removed
  bool help = false;
  bool userGiven = false;
};

// One line of an aligned two-column list: the left text padded to width.
void PrintRow(const std::string& left, std::size_t width, const char* text) {
  std::printf("  %-*s  %s\n", static_cast<int>(width), left.c_str(), text);
}

void PrintGeneralHelp() {
  std::printf(
      "kvdlhost runs the KVDL printer driver on a simulated Windows machine.\n\n"
      "usage: kvdlhost [OPTIONS] COMMAND [ARGUMENTS]\n\nOptions:\n");
  std::size_t width = 0;
  auto optionLeft = [](const Option& o) { return std::string(o.name) + (o.value ? std::string(" ") + o.value : ""); };
  for (const Option& o : kOptions) width = std::max(width, optionLeft(o).size());
  for (const Option& o : kOptions) PrintRow(optionLeft(o), width, o.text);
  std::printf("\nCommands (kvdlhost help COMMAND, or COMMAND --help, shows one's usage):\n");
  width = 0;
  for (const Command& c : Commands()) width = std::max(width, std::strlen(c.name));
  for (const Command& c : Commands()) PrintRow(c.name, width, c.summary);
}

std::string UsageLine(const Command& c) {
  return std::string("usage: kvdlhost [OPTIONS] ") + c.name + (*c.usage ? " " : "") + c.usage;
}

void PrintCommandHelp(const Command& c) {
  std::printf("%s\n  %s\n", UsageLine(c).c_str(), c.summary);
  if (c.details) std::printf("%s\n", c.details);
}

// The number of leading words of `words` that make up a command's name, or 0.
std::size_t NameMatch(const Command& c, const Args& words) {
  std::size_t n = 0;
  const char* p = c.name;
  while (*p) {
    const char* end = std::strchr(p, ' ');
    std::size_t len = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (n >= words.size() || words[n] != std::string(p, len)) return 0;
    ++n;
    p += len + (end ? 1 : 0);
  }
  return n;
}

// The row whose name is the longest run of leading words; null when none.
const Command* FindCommand(const Args& words, std::size_t& nameWords) {
  const Command* best = nullptr;
  nameWords = 0;
  for (const Command& c : Commands()) {
    std::size_t n = NameMatch(c, words);
    if (n > nameWords) {
      best = &c;
      nameWords = n;
    }
  }
  return best;
}

// The rows whose name starts with the word (a command group such as "printer").
std::vector<const Command*> Group(const std::string& word) {
  std::vector<const Command*> rows;
  for (const Command& c : Commands())
    if (NameMatch(c, Args{word}) == 1 || std::string(c.name).rfind(word + " ", 0) == 0) rows.push_back(&c);
  return rows;
}

// Help for the command named by words: one row, or every row of a group.
int Help(const Args& words) {
  if (words.empty()) {
    PrintGeneralHelp();
    return kOk;
  }
  std::size_t nameWords = 0;
  const Command* c = FindCommand(words, nameWords);
  if (c && nameWords == words.size()) {
    PrintCommandHelp(*c);
    return kOk;
  }
  std::vector<const Command*> rows = words.size() == 1 ? Group(words[0]) : std::vector<const Command*>{};
  if (rows.empty()) {
    std::string all;
    for (const auto& w : words) all += (all.empty() ? "" : " ") + w;
    std::fprintf(stderr, "kvdlhost: no command '%s' (kvdlhost help lists them)\n", all.c_str());
    return kBadUsage;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) std::printf("\n");
    PrintCommandHelp(*rows[i]);
  }
  return kOk;
}

// Parses the global options wherever they stand; the rest are the command's
// words. kOk, or kBadUsage after saying what is wrong.
int ParseOptions(int argc, char** argv, Invocation& inv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const Option* opt = nullptr;
    for (const Option& o : kOptions)
      if (a == o.name || (a == "-h" && std::strcmp(o.name, "--help") == 0)) opt = &o;
    if (!opt) {
      inv.words.push_back(a);
      continue;
    }
    if (!opt->value) {
      if (std::strcmp(opt->name, "--verbose") == 0) {
        g_verbose = true;
      } else {
        inv.help = true;
      }
      continue;
    }
    if (i + 1 >= argc) return Usage(a + " needs a value (" + opt->value + ")");
    std::string v = argv[++i];
    if (a == "--machine") {
      if (v.empty()) return Usage("--machine needs a folder, not an empty name");
      plat::SetMachineRoot(v);
    } else if (a == "--user") {
      if (v.empty()) return Usage("--user needs a user name, not an empty one");
      plat::SetProcessUser(plat::FromUtf8(v));
      inv.userGiven = true;
    } else if (a == "--codepage") {
      char* end = nullptr;
      unsigned long cp = std::strtoul(v.c_str(), &end, 10);
      if (v.empty() || *end || cp > 0xFFFF || !plat::SetProcessCodePage(static_cast<UINT>(cp)))
        return Usage("unknown code page '" + v + "'");
    }
  }
  return kOk;
}

}  // namespace

bool Verbose() { return g_verbose; }

int Usage(const std::string& message) {
  std::fprintf(stderr, "kvdlhost: %s\n", message.c_str());
  return kBadUsage;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kvdlhost: %s\n", message.c_str());
  return kFailed;
}

}  // namespace kvdlhost

int main(int argc, char** argv) {
  using namespace kvdlhost;
  Invocation inv;
  if (ParseOptions(argc, argv, inv) != kOk) {
    std::fprintf(stderr, "(kvdlhost help shows the options and commands)\n");
    return kBadUsage;
  }
  if (!inv.words.empty() && inv.words[0] == "help") return Help(Args(inv.words.begin() + 1, inv.words.end()));
  if (inv.words.empty()) {
    if (inv.help) return Help({});
    PrintGeneralHelp();
    return kBadUsage;
  }

  std::size_t nameWords = 0;
  const Command* cmd = FindCommand(inv.words, nameWords);
  if (inv.help) {
    if (cmd) return Help(Args(inv.words.begin(), inv.words.begin() + static_cast<std::ptrdiff_t>(nameWords)));
    return Help(Args(inv.words.begin(), inv.words.begin() + 1));
  }
  if (!cmd) {
    std::vector<const Command*> group = Group(inv.words[0]);
    if (group.empty()) return Usage("unknown command '" + inv.words[0] + "' (kvdlhost help lists the commands)");
    std::string names;
    for (const Command* c : group) names += std::string(names.empty() ? "" : ", ") + c->name;
    return Usage((inv.words.size() > 1 ? "unknown command '" + inv.words[0] + " " + inv.words[1] + "'"
                                       : "'" + inv.words[0] + "' needs a command") +
                 "; there are: " + names);
  }

  // The machine the row asks for, and a user it knows.
  if (cmd->machine == MachineUse::kExisting) {
    if (int rc = RequireMachine()) return rc;
    if (inv.userGiven)
      if (int rc = RequireKnownUser()) return rc;
  }
  int rc = kFailed;
  try {
    rc = cmd->run(Args(inv.words.begin() + static_cast<std::ptrdiff_t>(nameWords), inv.words.end()));
  } catch (const std::bad_alloc&) {
    // A command that runs out of memory fails and says so; it never ends
    // the process by an uncaught exception.
    rc = Fail(std::string(cmd->name) + ": out of memory", ERROR_NOT_ENOUGH_MEMORY);
  }
  if (rc == kBadUsage) std::fprintf(stderr, "%s\n", UsageLine(*cmd).c_str());
  return rc;
}
