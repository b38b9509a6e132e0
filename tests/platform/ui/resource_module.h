// An in-process module carrying resources given as raw bytes in the Windows
// binary formats (menus, cursor groups and images), for the window-system
// tests that load them by id.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/modules/resource_blob.h"
#include "platform/win32.h"

namespace kvdltest {

struct RawResource {
  WORD type;
  WORD id;
  std::vector<BYTE> bytes;
};

// Registers the module under a name and loads it; unloads and unregisters
// it when it goes.
class ResourceModule {
 public:
  ResourceModule(std::u16string name, const std::vector<RawResource>& resources) : name_(std::move(name)) {
    std::vector<BYTE> blob(sizeof(kvdlres::BlobHeader) + resources.size() * sizeof(kvdlres::BlobEntry));
    kvdlres::BlobHeader header{{'K', 'V', 'R', 'S'}, kvdlres::kVersion, static_cast<std::uint32_t>(resources.size()),
                               sizeof(kvdlres::BlobHeader)};
    std::memcpy(blob.data(), &header, sizeof header);
    for (std::size_t i = 0; i < resources.size(); ++i) {
      while (blob.size() % kvdlres::kDataAlign) blob.push_back(0);
      const RawResource& r = resources[i];
      kvdlres::BlobEntry entry{r.type, r.id, 0x0409, 0, static_cast<std::uint32_t>(blob.size()),
                               static_cast<std::uint32_t>(r.bytes.size()), 0};
      std::memcpy(blob.data() + sizeof header + i * sizeof entry, &entry, sizeof entry);
      blob.insert(blob.end(), r.bytes.begin(), r.bytes.end());
    }
    storage_.resize((blob.size() + 7) / 8);
    std::memcpy(storage_.data(), blob.data(), blob.size());
    plat::RegisterModule(name_, {{"Unused", reinterpret_cast<void*>(&Unused)}}, nullptr, storage_.data(),
                         blob.size());
    module_ = LoadLibraryW(name_.c_str());
  }
  ~ResourceModule() {
    if (module_) FreeLibrary(module_);
    plat::UnregisterModule(name_);
  }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;
  HMODULE get() const { return module_; }

 private:
  static void Unused() {}
  std::u16string name_;
  std::vector<std::uint64_t> storage_;
  HMODULE module_ = nullptr;
};

// Bytes from hex text; spaces and line breaks are ignored.
inline std::vector<BYTE> FromHex(const std::string& hex) {
  std::vector<BYTE> out;
  int nibbles = 0, value = 0;
  for (char c : hex) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    value = value * 16 + v;
    if (++nibbles == 2) {
      out.push_back(static_cast<BYTE>(value));
      nibbles = value = 0;
    }
  }
  return out;
}

}  // namespace kvdltest
