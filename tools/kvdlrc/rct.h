// The resource compiler's model: what a set of .rct files describes, and the
// two steps that turn them into a resource blob.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kvdlrc {

// A type or resource name: an integer id, or an upper-case name.
struct ResName {
  std::uint16_t id = 0;
  std::u16string name;  // empty for an id
  bool operator<(const ResName& o) const {
    // Names sort before ids, as in a Windows resource directory.
    if (name.empty() != o.name.empty()) return !name.empty();
    return name.empty() ? id < o.id : name < o.name;
  }
  bool operator==(const ResName& o) const { return id == o.id && name == o.name; }
};

// One binary resource (bitmap, RCDATA, and the compiled dialogs, menus,
// icons and cursors).
struct BinaryResource {
  std::uint16_t type = 0;
  ResName name;
  std::uint16_t language = 0;
  std::vector<std::uint8_t> data;
};

// The version resource: fixed numbers and string pairs in statement order.
struct VersionInfo {
  bool present = false;
  std::uint16_t language = 0;
  std::uint16_t fileVersion[4] = {0, 0, 0, 0};
  std::uint16_t productVersion[4] = {0, 0, 0, 0};
  std::vector<std::pair<std::u16string, std::u16string>> strings;
};

struct ResourceSet {
  // Strings by (language, id).
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::u16string> strings;
  // Where each string was defined ("file:line"), for the format lint.
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> stringWhere;
  // Ids of the strings the driver hands to printf as formats (FORMATS).
  std::set<std::uint16_t> formats;
  // The next free ids of the RT_ICON and RT_CURSOR images that ICON and
  // CURSOR statements add.
  std::uint16_t nextIconImage = 1;
  std::uint16_t nextCursorImage = 1;
  std::vector<BinaryResource> binaries;
  VersionInfo version;
  // Every file read (the .rct files and the files they name), for the depfile.
  std::vector<std::string> inputs;
};

// Reads one .rct file into the set. On error prints "file:line: message" to
// stderr and returns false.
bool ReadRct(const std::string& path, ResourceSet& set);

// Builds the blob: string tables grouped in blocks of 16, the version
// resource, and the binaries.
std::vector<std::uint8_t> BuildBlob(const ResourceSet& set);

// Builds the VS_VERSIONINFO bytes of a version resource.
std::vector<std::uint8_t> BuildVersionBlock(const VersionInfo& info);

}  // namespace kvdlrc
