// The simulated Windows machine: one host folder holds its drives, registry,
// spooler and facts. KVDL_MACHINE names the folder; without it the machine is
// $HOME/.kvdl/machine. Windows paths map to files under the drive folders.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {

// The machine folder in use (absolute host path, no trailing slash).
std::string MachineRoot();
// Switches this process to another machine folder (tests, the host).
void SetMachineRoot(const std::string& hostDir);
// A number that changes with every switch of the machine folder: a host
// path made from the folder while it read n stays right while it reads n
// (read it before making the path).
std::uint64_t MachineRootGeneration();

// Lays out a machine: drive C with Windows, System32, the spooler's driver
// directory, Program Files, Users\<user>, and the default facts. Existing
// content is kept. Returns false when the folder cannot be made.
bool MachineInit(const std::string& hostDir);

// Host folder of one part of the machine: "registry", "spooler", ...
std::string MachinePart(std::string_view part);

// Maps a Windows path ("C:\Windows\x", "c:/a/b", "\\server\share\x") to a
// host path inside the machine. Each existing component is matched without
// regard to case; components that do not exist keep their spelling. A path
// that is relative, names no drive, uses ".." to climb above its root, names a
// device ("CON", "\\.\"), or resolves through a symbolic link to a place
// outside the machine is refused (false, last error ERROR_ACCESS_DENIED or
// ERROR_INVALID_NAME / ERROR_BAD_PATHNAME). A repeated mapping of an existing
// object comes from a per-process cache, checked on each use (path_cache.h).
bool MapPath(std::u16string_view winPath, std::string& hostOut);

// The Windows path of a host path inside the machine (for GetModuleFileName
// and similar); empty when the host path is outside every drive.
std::u16string UnmapPath(const std::string& hostPath);

// Windows folders of this machine.
std::u16string SystemDirectory();       // C:\Windows\System32
std::u16string WindowsDirectory();      // C:\Windows
std::u16string DriverDirectory();       // C:\Windows\System32\spool\drivers\x64\3
std::u16string ProgramFilesDirectory(); // C:\Program Files

}  // namespace plat

extern "C" {
UINT GetSystemDirectoryW(LPWSTR buf, UINT cch);
UINT GetWindowsDirectoryW(LPWSTR buf, UINT cch);
UINT GetSystemWindowsDirectoryW(LPWSTR buf, UINT cch);
UINT GetSystemDirectoryA(LPSTR buf, UINT cch);
DWORD GetFullPathNameW(LPCWSTR path, DWORD cch, LPWSTR buf, LPWSTR* filePart);
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buf, DWORD cch);
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buf, DWORD cch);
DWORD ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD cch);
}
