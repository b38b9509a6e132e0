// The interface between the UI DLL and the ZulmoUI plug-in, the package's
// UI plug-in that adds a page of its own to the device property sheet: its
// two exports, the interface table of version 256 and the 40-byte page
// parameters handed to it. Shared by the UI DLL and the plug-in's stand-in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "platform/ui/propsheet.h"

inline constexpr const char* kZulmoGetInterfaceExport = "TBUIGetInterface";
inline constexpr const char* kZulmoDisposeInterfaceExport = "TBUIDisposeInterface";
inline constexpr DWORD kZulmoInterfaceVersion = 256;

// The record entry 3 receives, little-endian, 40 bytes.
struct ZulmoPageParams {
  std::uint32_t size;           // 40
  std::uint32_t reserved0;
  const WCHAR* printerName;     // the printer's name, NUL-terminated
  std::uint32_t mayChange;      // 1 when the user may change device settings
  std::uint32_t colour;         // 1 for a colour model
  std::uint32_t authMode;       // the printer's authentication mode
  std::uint16_t modelValues[3]; // the three 16-bit values of the driver's model-list row
  std::uint16_t kind;           // 17
  std::uint16_t version;        // 1
  std::uint16_t reserved1;
};
inline constexpr std::uint32_t kZulmoParamsSize = 40;
inline constexpr std::uint16_t kZulmoParamsKind = 17;
inline constexpr std::uint16_t kZulmoParamsVersion = 1;
static_assert(sizeof(ZulmoPageParams) == kZulmoParamsSize);
static_assert(offsetof(ZulmoPageParams, size) == 0);
static_assert(offsetof(ZulmoPageParams, reserved0) == 4);
static_assert(offsetof(ZulmoPageParams, printerName) == 8);
static_assert(offsetof(ZulmoPageParams, mayChange) == 16);
static_assert(offsetof(ZulmoPageParams, colour) == 20);
static_assert(offsetof(ZulmoPageParams, authMode) == 24);
static_assert(offsetof(ZulmoPageParams, modelValues) == 28);
static_assert(offsetof(ZulmoPageParams, kind) == 34);
static_assert(offsetof(ZulmoPageParams, version) == 36);
static_assert(offsetof(ZulmoPageParams, reserved1) == 38);

// The interface table of version 256, entries in order. The driver does not
// use entry 0; it tests only entry 3's answer (0: the page handle is valid)
// and whether entry 1 gave an instance.
struct ZulmoInterface {
  DWORD (*query)(void* instance);                                                      // 0
  DWORD (*create)(void** instance);                                                    // 1
  DWORD (*release)(void* instance);                                                    // 2
  DWORD (*getPage)(const ZulmoPageParams* params, HPROPSHEETPAGE* page, void* instance);  // 3
};
// TBUIGetInterface(version, out table) answers 0 with the table;
// TBUIDisposeInterface(table) gives it back.
using ZulmoGetInterfaceProc = DWORD (*)(DWORD version, ZulmoInterface** table);
using ZulmoDisposeInterfaceProc = DWORD (*)(ZulmoInterface* table);
