// A temporary machine folder for a fuzz target: laid out, made current, and
// removed when the process exits.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win32.h"

namespace kvdlfuzz {

inline std::string& MachineFolder() {
  static std::string root;
  return root;
}

// Makes the machine once (prefix: "/tmp/kvdl-NAME-fuzz"); aborts when it
// cannot, as no input could be run.
inline const std::string& MakeTempMachine(const std::string& prefix) {
  std::string& root = MachineFolder();
  if (!root.empty()) return root;
  std::string dir = prefix + "-XXXXXX";
  if (!mkdtemp(dir.data()) || !plat::MachineInit(dir)) std::abort();
  root = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(MachineFolder(), ec);
  });
  return root;
}

}  // namespace kvdlfuzz
