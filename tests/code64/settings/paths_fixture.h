// Contexts on the fixture printer and on a connection to a shared printer,
// with helpers that set registry values, printer data and folders.
#pragma once
#include <string>

#include "code64/settings/context/settings_paths.h"
#include "context_fixture.h"
#include "platform/registry/registry.h"

namespace kvdltest {

class PathsTest : public ContextTest {
 protected:
  void TearDown() override {
    for (SettingsContext* c : contexts_) CtxRelease(c, CtxReleaseDestroy);
    if (connection_ != nullptr) ClosePrinter(connection_);
    ContextTest::TearDown();
  }

  SettingsContext* Light(HANDLE printer = nullptr, std::uint32_t kind = CallerKindUi) {
    SettingsContext* ctx = Create(kBuildTypeLight, kind, printer);
    if (ctx != nullptr) contexts_.push_back(ctx);
    return ctx;
  }

  // A context with a settings block (build type 0 over the fake steps).
  SettingsContext* Full(HANDLE printer = nullptr) {
    SettingsContext* ctx = Create(CtxFlagNoMutex, CallerKindExc, printer);
    if (ctx != nullptr) contexts_.push_back(ctx);
    return ctx;
  }

  // A shared printer "Shared" with the directory value, reached through the
  // connection \\SRV\ShareName (a remote printer).
  HANDLE Connection(const std::u16string& clientDir) {
    std::u16string conn = u"\\\\SRV\\ShareName";
    {
      AsUser admin(u"admin");
      HANDLE h = AddPrinter(u"Shared", kDriver, PRINTER_ATTRIBUTE_SHARED, nullptr, u"ShareName");
      EXPECT_NE(h, nullptr);
      if (!clientDir.empty()) SetText(h, kSettingsDirClientValue, clientDir);
      ClosePrinter(h);
      EXPECT_TRUE(AddPrinterConnectionW(conn.data()));
    }
    connection_ = Open(conn);
    return connection_;
  }

  static void SetText(HANDLE printer, const WCHAR* name, const std::u16string& text) {
    SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                    static_cast<DWORD>((text.size() + 1) * 2));
  }

  static void SetHklm(const WCHAR* key, const WCHAR* name, DWORD type, const void* data, DWORD size) {
    AsUser admin(u"admin");
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  static void SetHklmText(const WCHAR* key, const WCHAR* name, const std::u16string& text) {
    SetHklm(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
  }

  void MakeFolder(const std::u16string& dir) { machine_.WriteFile(dir + u"\\.keep", ""); }

  static std::u16string Dir(int (*fn)(WCHAR*, int, SettingsContext*), SettingsContext* ctx) {
    WCHAR buf[kMaxPathChars] = {};
    return fn(buf, kMaxPathChars, ctx) > 0 ? std::u16string(buf) : std::u16string(u"<none>");
  }

  std::vector<SettingsContext*> contexts_;
  HANDLE connection_ = nullptr;
};

}  // namespace kvdltest
