// The settings library set up as the DLL that links it sets it up at process
// attach (library host, cache locks, the seams of its later parts), and taken
// down as at process detach. Every benchmark that reaches the library holds
// one for its whole run, so that no call fails for want of a step that only
// process attach installs. The host is the DLL whose calls the benchmark
// stands for: the UI DLL for its contexts and merges, the API DLL for calls
// that run the same in every DLL (a preset is then applied from its file).
#pragma once
#include "code64/settings/context/context_seams.h"

namespace kvdlbench {

struct SettingsLibrary {
  explicit SettingsLibrary(CtxLibraryHost host) { CtxProcessAttach(host); }
  ~SettingsLibrary() { CtxProcessDetach(); }
  SettingsLibrary(const SettingsLibrary&) = delete;
  SettingsLibrary& operator=(const SettingsLibrary&) = delete;
};

}  // namespace kvdlbench
