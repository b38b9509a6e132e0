// The one routine that sets up a printer's stored settings: run when the
// spooler initialises a new printer, when a connection is added, when the
// driver's default DEVMODE of a printer never set up is asked for, when a
// DEVMODE of another version is converted, and by the installation check.
// Every step after the context's creation ignores its own failure; a
// repeated installation overwrites or re-creates what the first one wrote.
#pragma once
#include <cstdint>

#include "code64/settings/context/env_locks.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "platform/spooler/devmode.h"

// Installation kinds (3 and 4 are not used).
enum InstallKind : int {
  InstKindDefault = 0,          // the driver default of a printer on this machine; DEVMODE out
  InstKindFirst = 1,            // first installation on the machine
  InstKindConnection = 2,       // a connection
  InstKindBatch = 5,            // kind 0 with item synchronisation (batch keys waiting)
  InstKindUserUpgrade = 6,      // kind 2 for a terminal-server user's own copy
  InstKindConnectionCheck = 7,  // kind 2 from the installation check of a connection
};

// Hook events of installation: the lists repaired (48) and the model
// registration of a connection (49, payload InstRegisterEvent).
inline constexpr std::uint32_t kUiEventListsRepaired = 48;
inline constexpr std::uint32_t kUiEventRegisterConnection = 49;
// A module that wants a connection's model registered sets answer to 1.
struct InstRegisterEvent {
  std::int32_t kind;
  std::int32_t answer;
};

// "PackInstallDone" of the settings ini's printer section.
inline constexpr const WCHAR* kInstPackDoneKey = u"PackInstallDone";
// "DrvInstVersion" of the settings ini's printer section.
inline constexpr const WCHAR* kInstVersionKey = u"DrvInstVersion";

// Sets up the printer's stored settings. out, when given, receives the
// finished DEVMODE (DmGetTotalSize bytes) for kinds 0 and 5 only. 1 success;
// 0 only when the context cannot be made. The caller holds the driver mutex
// (InstallLock) and an InstallScope.
int InstInstallPrinter(HANDLE printer, DEVMODEW* out, int kind);

// The driver mutex and the installation scope of one installation, held by
// every caller of InstInstallPrinter: two installations in different
// processes would otherwise interleave their read-modify-writes of the
// machine settings ini. The mutex is re-entrant for its thread.
class InstallLock {
 public:
  InstallLock() : mutex_(nullptr) {}
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

 private:
  EnvDriverMutexScope mutex_;
  InstallScope scope_;
};
