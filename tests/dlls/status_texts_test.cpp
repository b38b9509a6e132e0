// The status-data DLL hands out its texts from its own string tables, in the
// code page of the language the caller chose.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class StatusTextsDll : public kvdltest::MachineTest {};

TEST_F(StatusTextsDll, NamesFromTheDllStringTables) {
  HMODULE module = LoadLibraryW(u"stsdat64.dll");
  ASSERT_NE(module, nullptr);
  using SetLocaleProc = BOOL (*)(LPCSTR);
  using DeviceNameProc = BOOL (*)(DWORD, const void*, DWORD, LPSTR, LPDWORD);
  auto setLocale = reinterpret_cast<SetLocaleProc>(GetProcAddress(module, "PatSetLocale"));
  auto deviceName = reinterpret_cast<DeviceNameProc>(GetProcAddress(module, "PatGetDeviceName"));
  ASSERT_TRUE(setLocale && deviceName);
  auto name = [&](const char* locale, DWORD kind, const void* key, DWORD tag) -> std::string {
    char buffer[256] = {};
    DWORD size = sizeof buffer;
    EXPECT_TRUE(setLocale(locale));
    if (!deviceName(kind, key, tag, buffer, &size)) return "#" + std::to_string(GetLastError());
    return buffer;
  };
  DWORD option538 = 538;
  EXPECT_EQ(name("EN", 1, "Bypass Tray", 0x97), "Bypass Tray");
  EXPECT_EQ(name("EN", 3, &option538, 0x96), "Punch Unit (4 Holes)");
  EXPECT_EQ(name("JP", 1, "Bypass Tray", 0x97), "\x8E\xE8\x8D\xB7\x82\xB5\x83\x67\x83\x8C\x83\x43");
  EXPECT_EQ(name("JP", 3, &option538, 0x96), "");  // no Japanese text for this option
  EXPECT_EQ(name("CS", 1, "Bypass Tray", 0x97), "Ru\xE8n\xED podava\xE8");
  FreeLibrary(module);
}

}  // namespace
