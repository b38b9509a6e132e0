// A temporary machine with an in-process module "restest.dll" carrying the
// resources compiled from tests/platform/res at build time.
#pragma once
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace kvdltest {

inline const std::vector<char>& TestBlob() {
  static const std::vector<char> blob = [] {
    std::ifstream in(KVDL_TEST_RESOURCE_BLOB, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return blob;
}

// Loads "restest.dll" with the given blob (the test blob by default).
class ResourceTest : public MachineTest {
 protected:
  void SetUp() override { Load(TestBlob()); }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    plat::UnregisterModule(u"restest.dll");
    SetThreadUILanguage(0);
  }
  void Load(const std::vector<char>& blob) {
    if (module_) FreeLibrary(module_);
    blob_ = blob;
    plat::RegisterModule(u"restest.dll", {}, nullptr, blob_.data(), blob_.size());
    module_ = LoadLibraryW(u"restest.dll");
    ASSERT_NE(module_, nullptr);
  }
  HMODULE module_ = nullptr;
  std::vector<char> blob_;
};

}  // namespace kvdltest
