// Programs of the simulated machine. A program is a host executable (ELF) at
// a Windows path of the machine; CreateProcessW runs it directly, never
// through a shell, in the mapped working directory, with this process's host
// environment plus KVDL_MACHINE (the machine folder) and KVDL_USER (the
// calling thread's identity, which the program's platform takes as its
// process user). The program's arguments are the command line split as the
// C runtime of Windows splits it, its first word (the program's own name)
// replaced by the host path.
//
// Process and thread handles are waited on with WaitForSingleObject and
// closed with CloseHandle; closing them does not end the program. Under the
// test clock a timed wait advances the clock while it polls, so a bounded
// wait runs out at once in real time.
//
// Deliberate differences from Windows: the application name is required and
// taken only as a path (no search of PATH, no program name read from the
// command line); an environment block of the caller's own is refused
// (ERROR_INVALID_PARAMETER); creation flags, inherited handles, security
// attributes and the start-up window fields are accepted and change nothing.
#pragma once
#include "platform/handles.h"
#include "platform/security/security.h"
#include "platform/types.h"

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
// GetExitCodeProcess of a program that still runs.
inline constexpr DWORD STILL_ACTIVE = 259;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;
static_assert(sizeof(STARTUPINFOW) == 104 && offsetof(STARTUPINFOW, dwFlags) == 60 &&
              offsetof(STARTUPINFOW, wShowWindow) == 64 && offsetof(STARTUPINFOW, hStdInput) == 80);

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;
static_assert(sizeof(PROCESS_INFORMATION) == 24);

extern "C" {
// Starts a program. Errors: ERROR_INVALID_PARAMETER (no application name, no
// start-up information or process information, an environment block);
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND (no such program);
// ERROR_ACCESS_DENIED (a folder, or a program the host may not execute);
// ERROR_BAD_EXE_FORMAT (a file that is not a host executable);
// ERROR_DIRECTORY (the working directory is not a folder). A null working
// directory is the program's own folder.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
// STILL_ACTIVE while the program runs; then its host exit status (1 when a
// signal ended it, the code given to TerminateProcess when that ended it).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends the program at once with the given exit code; ERROR_ACCESS_DENIED when
// it has ended already.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetProcessId(HANDLE process);
}

namespace plat::detail {
// WaitForSingleObject on a process or thread handle (sync.cpp hands them
// over): WAIT_OBJECT_0 once the program has ended, WAIT_TIMEOUT, WAIT_FAILED.
DWORD WaitForProcess(HANDLE handle, DWORD timeoutMs);
// Whether a handle is a process or thread handle of this module.
bool IsProcessHandle(HANDLE handle);
}  // namespace plat::detail
