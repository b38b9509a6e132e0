// The scenario folder a deletion removes comes from the list file beside a
// user's settings file, which the user can write: whatever the bytes, the
// check stays inside them, and a path it accepts names a scenario file
// directly inside a time-stamp folder of the settings directory's "kvdl"
// folder, so that no step of it leaves that folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code64/ui64/entry/scenario_export.h"

namespace {

constexpr const char16_t* kSettingsDir = u"C:\\_kvdl";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two bytes a character, as the list file's text reads.
  std::u16string path;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    path.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  path = path.c_str();
  if (InstIsScenarioFilePath(path.c_str(), kSettingsDir) == 0) return 0;
  const std::u16string prefix = u"c:\\_kvdl\\kvdl\\";
  if (path.size() <= prefix.size() || path.size() >= 260) std::abort();
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = path[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != prefix[i]) std::abort();
  }
  const std::u16string rest = path.substr(prefix.size());
  const std::size_t cut = rest.find(u'\\');
  if (cut == std::u16string::npos || rest.find(u'\\', cut + 1) != std::u16string::npos) std::abort();
  if (rest.find(u'/') != std::u16string::npos || rest.substr(0, 2) == u".." || cut < 14) std::abort();
  for (std::size_t i = 0; i < 14; ++i)
    if (rest[i] < u'0' || rest[i] > u'9') std::abort();
  if (InstIsScenarioFileName(rest.substr(cut + 1).c_str(), u"qsb") == 0) std::abort();
  return 0;
}
