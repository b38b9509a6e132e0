// kvdlhost: the command-line stand-in for the spooler and GDI. Every command
// is one row of the command table (commands.cpp); main.cpp parses the global
// options, finds the row, checks the machine and runs the row's handler.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

struct SettingsContext;

// The model compiler's result (code64/settings/model/model_records.h).
struct ModelParseResult;

namespace kvdlhost {

using Args = std::vector<std::string>;
// A handler gets the arguments after the command's name and returns the
// process exit code: kOk, kFailed or kBadUsage.
using CommandFn = int (*)(const Args& args);

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadUsage = 2;

// What a command needs of the machine folder before its handler runs.
enum class MachineUse {
  kNone,      // nothing (help)
  kExisting,  // a laid-out, undamaged machine; refused otherwise
  kCreates,   // lays the machine out itself (machine init, demo)
};

struct Command {
  const char* name;     // one or more words: "printer add"
  const char* usage;    // the arguments after the name, "" for none
  const char* summary;  // one line for the command list
  MachineUse machine;
  CommandFn run;
  const char* details = nullptr;  // further lines for "help COMMAND"
};

// The command table.
std::span<const Command> Commands();

// Whether --verbose was given: commands then say on stderr how they acted.
bool Verbose();

// Prints "kvdlhost: <message>" to stderr and returns kBadUsage; main then
// prints the command's usage line.
int Usage(const std::string& message);
// Prints "kvdlhost: <message>" to stderr and returns kFailed.
int Fail(const std::string& message);
// Prints "kvdlhost: <what>: <text of the error>" and returns kFailed.
int Fail(const std::string& what, DWORD error);
// The standard text of a Windows error code, with its number:
// "The printer name is invalid. (error 1801)".
std::string ErrorText(DWORD error);

// Checks the machine folder in use: it exists, is a laid-out machine and its
// facts file is sound. kOk, or kFailed after saying what is wrong.
int RequireMachine();
// Checks that the process user (--user) is a user of the machine.
int RequireKnownUser();
// Checks a host file given to the host: it exists and is a regular file (no
// FIFO or device, also behind a symbolic link). label names it in messages.
// With mayBeMissing a file that does not exist passes.
int RequireRegularFile(const std::string& hostPath, const std::string& label, bool mayBeMissing = false);

// Reads a model description or cache file given to the host: a Windows path
// of the machine when it starts with a drive letter, else a regular file of
// the host. kOk, or kFailed after saying why.
int ReadModelFile(const std::string& file, std::string& bytes);
// Compiles a description's text read from file. Null, after saying why,
// when it cannot be compiled or the compiler refused a statement the
// compiled model cannot hold (the first one's line and reason).
ModelParseResult* CompileModelText(const std::string& file, const std::string& text);

// Reads a script file given to the host (a regular file of at most 64 MB);
// kOk, or kFailed after saying why.
int ReadScriptFile(const std::string& path, std::string& text);
// Prints a DEVMODE's fields; bytes is zero-padded to the whole DEVMODE,
// size is how many bytes there really were.
void PrintDevmode(const std::vector<BYTE>& bytes, std::size_t size);

// Operations the demo shares with the commands.
// Loads a DLL through the loader, says it attached, lists its exports when
// asked, frees it.
int LoadDll(const std::string& name, bool listExports);
struct PrinterSetup {
  std::string name, model, driver, port = "FILE:", server;
  bool bidi = false;
  // Test drivers of the build installed with the driver's files (as
  // dependent files); a printer carries none unless asked.
  std::vector<std::string> testDrivers;
};
// Installs the driver's files and the model description, adds the driver and
// the printer (and its connection with a server).
int AddPrinter(const PrinterSetup& setup);
// Stores the driver's default DEVMODE with a printer just added.
int StoreDefaultDevmode(const std::string& printer);
// Prints a printer, its driver and its printer data (values too with values).
int ShowPrinter(const std::string& name, bool values);

// The name of the administrator's lock whose switch is the item (a lock bit
// of the device record), as kvdlhost locks names it; null for another item.
const char* LockName(std::uint16_t bitItem);

// The driver directory of an open printer, with its final backslash; empty
// when the driver cannot be read.
std::u16string PrinterDriverDir(HANDLE printer);

// kvdlexc.dll of a printer's driver directory, loaded by its full path (in
// `path`); null once the failure is printed, with the exit code in `rc`.
HMODULE LoadPrinterApiDll(const std::string& printer, std::u16string& path, int& rc);

// Makes the settings folder of a context's settings ini when a printer no
// one has opened settings of yet has none; kOk, or the failure reported.
int MakeSettingsFolder(SettingsContext* ctx);

}  // namespace kvdlhost
