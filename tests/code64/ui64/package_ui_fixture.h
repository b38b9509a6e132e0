// The sample printer (SampleUiTest) with the sample package's
// driver-directory ini, installer ini and shipped preset list in its driver
// directory, as `kvdlhost printer add` puts them there, and helpers for the
// settings ini's list sections.
#pragma once
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/settings_block.h"
#include "code64/ui64/sample_ui_fixture.h"
#include "platform/modules/modules.h"
#include "platform/profile/profile.h"
#include "platform/text/facts.h"

namespace kvdltest {

class PackageUiTest : public SampleUiTest {
 protected:
  void SetUp() override {
    SampleUiTest::SetUp();
    for (const char* name : {"QX36M759.ini", "QXINST.INI", "KX55PRST.INI"}) CopyModelFile(name);
  }
  static std::string SourceText(const std::string& relative) {
    std::ifstream in(std::string(KVDL_SOURCE_DIR "/") + relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void CopyModelFile(const std::string& name) {
    machine_.WriteFile(DriverFile(std::u16string(name.begin(), name.end())), SourceText("models/" + name));
  }
  static std::u16string DriverFile(const std::u16string& leaf) { return plat::DriverDirectory() + u"\\" + leaf; }
  static std::u16string DriverIni() { return DriverFile(u"QX36M759.ini"); }
  std::u16string SettingsDir() {
    WCHAR dir[kMaxPathChars] = {};
    PrnFindSettingsDir(dir, kMaxPathChars, printer_);
    return dir;
  }
  static std::u16string SettingsIni(SettingsContext* ctx) { return CtxGetSettingsIniPath(ctx); }
  // The key=value lines of a section ("" when the section is absent).
  static std::u16string Section(const std::u16string& ini, const std::u16string& section) {
    std::vector<WCHAR> buf(65536);
    DWORD n = GetPrivateProfileSectionW(section.c_str(), buf.data(), static_cast<DWORD>(buf.size()), ini.c_str());
    return std::u16string(buf.data(), n);
  }
  static std::vector<std::u16string> SectionNames(const std::u16string& ini) {
    std::vector<WCHAR> buf(65536);
    DWORD n = GetPrivateProfileSectionNamesW(buf.data(), static_cast<DWORD>(buf.size()), ini.c_str());
    std::vector<std::u16string> names;
    for (DWORD i = 0; i < n;) {
      std::u16string name(buf.data() + i);
      i += static_cast<DWORD>(name.size()) + 1;
      if (!name.empty()) names.push_back(name);
    }
    return names;
  }
  static void Put(const std::u16string& ini, const std::u16string& section, const char16_t* key,
                  const char16_t* value) {
    ASSERT_TRUE(IniWriteString(section.c_str(), key, value, ini.c_str()));
  }
  static std::vector<BYTE> Block(SettingsContext* ctx) { return {ctx->block, ctx->block + kSettingsBlockSize}; }
  // A terminal server: a server edition with the terminal-server suite, and
  // the driver directory's terminal-server DLL answering that it is one.
  static void TurnOnTerminalServer(const std::u16string& driverDir) {
    plat::MachineFacts f = plat::Facts();
    f.osMajor = 10;
    f.server = true;
    f.terminalServer = true;
    ASSERT_TRUE(plat::SetFacts(f));
    plat::RegisterModule(kTerminalServerDll, {{kTerminalServerExport, reinterpret_cast<void*>(&TsAnswer)}}, nullptr,
                         nullptr, 0, driverDir);
    EnvResetCachedAnswers();
  }
  static int TsAnswer() { return 1; }
};

}  // namespace kvdltest
