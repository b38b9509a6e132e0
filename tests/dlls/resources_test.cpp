// Resources attached to a DLL at build time reach the loader: the status
// data DLL's version resource, by the module's own path and by bare name.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class DllResources : public kvdltest::MachineTest {};

TEST_F(DllResources, StatusDllCarriesAVersionResource) {
  HMODULE h = LoadLibraryW(u"stsdat64.dll");
  ASSERT_NE(h, nullptr);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(h, path, MAX_PATH), 0u);
  for (const char* name : {static_cast<const char*>(path), "stsdat64.dll", "STSDAT64"}) {
    DWORD size = GetFileVersionInfoSizeA(name, nullptr);
    ASSERT_GT(size, 0u) << name << " error " << GetLastError();
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(name, 0, size, data.data())) << name;
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", &value, &length)) << name;
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  }
  FreeLibrary(h);
}

}  // namespace
