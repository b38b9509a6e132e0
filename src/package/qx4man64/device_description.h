// The simulated device behind the bidirectional library stand-in: one
// description per printer under HKLM\Software\TARVO\BidiDevice\<printer>,
// written by `kvdlhost device PRINTER set`.
//
// Values (all optional):
// - Model (REG_SZ): the device's model name;
// - Ready (DWORD, default 1): whether the device answers ready;
// - Trays (REG_SZ): "id:paper:media:flags" entries separated by blanks or
//   commas (numbers decimal or 0x hex);
// - Options (REG_SZ): option ids separated by blanks or commas;
// - Memory (DWORD): memory size in KB; MemoryType (DWORD);
// - SystemVersion, EmulationVersion, Other (REG_SZ): the version texts;
// - faults: FaultSlot (DWORD, the call-table slot that fails) with
//   FaultError (DWORD, its platform error); ShortList (DWORD, an information
//   id delivered one entry short); OversizeCount (DWORD, an information id
//   whose answer claims far more entries than it delivers); OversizeNeeded
//   (DWORD, an information id whose needed size is 1 MiB).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace qx4man {

inline constexpr const WCHAR* kDeviceRootKey = u"Software\\TARVO\\BidiDevice";
inline constexpr DWORD kNoFault = 0xFFFFFFFFu;

struct Tray {
  std::uint32_t id = 0;
  std::uint32_t paper = 0;
  std::uint32_t media = 0;
  std::uint32_t flags = 0;
};

struct Device {
  std::u16string model;
  bool ready = true;
  std::vector<Tray> trays;
  std::vector<std::uint32_t> options;
  DWORD memoryKb = 0;
  DWORD memoryType = 0;
  bool hasMemoryType = false;
  std::string systemVersion;
  std::string emulationVersion;
  std::string other;
  DWORD faultSlot = kNoFault;
  DWORD faultError = 0;
  DWORD shortList = 0;
  DWORD oversizeCount = 0;
  DWORD oversizeNeeded = 0;
};

// Reads a printer's description; false when it has none.
bool LoadDevice(const WCHAR* printerName, Device& out);
// Parses "id:paper:media:flags" entries and plain number lists; entries that
// do not parse are skipped.
std::vector<Tray> ParseTrays(std::u16string_view text);
std::vector<std::uint32_t> ParseNumbers(std::u16string_view text);

}  // namespace qx4man
