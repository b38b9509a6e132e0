// The English language resource DLL holds the strings the settings library
// asks for by id: custom-size names, preset list entries, unit names, the
// current custom papers, and range formats with exactly two text
// placeholders.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class ResourceDll : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"QX36L7us.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }
  std::string Text(UINT id) {
    WCHAR buf[256];
    LoadStringW(module_, id, buf, 256);
    return plat::ToUtf8(buf);
  }
  HMODULE module_ = nullptr;
};

TEST_F(ResourceDll, StringsTheSettingsLibraryUses) {
  for (UINT i = 0; i < 10; ++i) EXPECT_EQ(Text(109 + i), "Custom Size " + std::to_string(i + 1));
  for (UINT i = 0; i < 16; ++i) EXPECT_EQ(Text(119 + i), "PresetList" + std::to_string(i));
  EXPECT_EQ(Text(153), "mm");
  EXPECT_EQ(Text(154), "inch");
  for (UINT id : {29u, 37u, 813u, 821u, 50017u, 50025u, 752u, 753u, 13379u, 13383u, 13708u, 13723u}) {
    EXPECT_FALSE(Text(id).empty()) << id;
  }
  for (UINT id = 13273; id <= 13276; ++id) {
    std::string format = Text(id);
    std::size_t first = format.find("%s");
    ASSERT_NE(first, std::string::npos) << id;
    std::size_t second = format.find("%s", first + 2);
    ASSERT_NE(second, std::string::npos) << id;
    EXPECT_EQ(format.find('%', second + 2), std::string::npos) << id;
    EXPECT_EQ(format.find('%', first + 2), second) << id;
  }
  EXPECT_EQ(Text(7777), "");
}

// The texts the UI DLL sends by escape 122 at the start of a document.
TEST_F(ResourceDll, PageNumberFormsOfTheEscapeTextTable) {
  EXPECT_EQ(Text(15000), "Page n");
  EXPECT_EQ(Text(15001), "n of N");
  EXPECT_EQ(Text(15002), "Page n of N");
}

}  // namespace
