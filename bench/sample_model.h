// The text of the sample model description, for the model benchmarks.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace kvdlbench {

inline std::string SampleModelText() {
  std::ifstream in(KVDL_SOURCE_DIR "/models/KX5500AA.KPD", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kvdlbench
