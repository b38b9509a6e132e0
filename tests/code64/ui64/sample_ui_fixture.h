// Printer Sample of the sample model (models/KX5500AA.KPD) on a fresh
// machine, with the settings library attached as the UI DLL attaches it:
// SampleUiTest runs the test as the administrator who added the printer
// (full settings contexts of it, its printer data, and the settings
// directory made); SampleUiUserTest runs it as the machine's ordinary user
// with the printer opened for use.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace kvdltest {

// The settings library attached as the UI DLL attaches it, its steps
// installed; what the attach changed is put back after the test.
class UiAttachedTest : public MachineTest {
 protected:
  static constexpr const char16_t* kName = u"Sample";

  void SetUp() override {
    // The driver keeps its answers about the machine (terminal server, OS
    // version) for the life of the process; a fresh machine starts without
    // those an earlier test left, as a new process would.
    EnvResetCachedAnswers();
    CtxProcessAttach(CtxLibraryHost::Ui);
    JobOwnerInstallSeams();
    UiInstallSeams();
  }
  void TearDown() override {
    CtxProcessDetach();
    CtxSeams() = savedSeams_;
    CtxLibraryBuildSteps() = savedSteps_;
    RuleGetSources() = savedRuleSources_;
    CtxSetLibraryHost(CtxLibraryHost::Api);
  }

  SettingsSeams savedSeams_ = CtxSeams();
  CtxBuildSeams savedSteps_ = CtxLibraryBuildSteps();
  // The process attach installs the rule evaluator's sources too; later
  // tests of the bare model must not evaluate through them.
  RuleSources savedRuleSources_ = RuleGetSources();
};

// Printer Sample added by an administrator (support/sample_printer.h) and
// opened for use by the test's ordinary user.
class SampleUiUserTest : public UiAttachedTest {
 protected:
  void SetUp() override {
    UiAttachedTest::SetUp();
    printer_ = AddSamplePrinter(machine_, kName);
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    UiAttachedTest::TearDown();
  }

  // Runs f with the printer opened by an administrator.
  template <typename F>
  void AsAdmin(F f) {
    std::u16string saved = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"admin");
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = kName;
    EXPECT_TRUE(OpenPrinterW(name.data(), &admin, &d));
    if (admin != nullptr) {
      f(admin);
      ClosePrinter(admin);
    }
    plat::SetThreadIdentity(saved);
  }
  // The printer's HelpFileName, set by an administrator.
  void SetHelpFileName(const std::u16string& text) {
    AsAdmin([&](HANDLE admin) {
      std::u16string value = u"HelpFileName";
      SetPrinterDataW(admin, value.data(), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                      static_cast<DWORD>((text.size() + 1) * 2));
    });
  }

  HANDLE printer_ = nullptr;
};

class SampleUiTest : public UiAttachedTest {
 protected:
  void SetUp() override {
    UiAttachedTest::SetUp();
    saved_ = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"admin");
    machine_.WriteFile(plat::DriverDirectory() + u"\\KX5500AA.KPD", SampleModelText());
    std::u16string driver = u"KVDL Sample", gr = u"kvdlgr.dll", data = u"KX5500AA.KPD", ui = u"kvdlui.dll";
    std::u16string help = HelpFile();
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = driver.data();
    di.pDriverPath = gr.data();
    di.pDataFile = data.data();
    di.pConfigFile = ui.data();
    di.pHelpFile = help.empty() ? nullptr : help.data();
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di)));
    std::u16string p = kName, port = u"FILE:";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = p.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(printer_, nullptr);
    WCHAR dir[kMaxPathChars] = {};
    ASSERT_GT(PrnFindSettingsDir(dir, kMaxPathChars, printer_), 0);
    CreateDirectoryW(dir, nullptr);
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    plat::SetThreadIdentity(saved_);
    UiAttachedTest::TearDown();
  }
  // The driver's help file, none by default.
  virtual std::u16string HelpFile() { return u""; }

  // A full context of the printer, destroyed at release.
  struct Context {
    SettingsContext* ctx = nullptr;
    explicit Context(HANDLE printer)
        : ctx(CtxOpenWithInfo(printer, printer, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr)) {}
    ~Context() { CtxReleaseAs(ctx, CtxReleaseDestroy); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    SettingsContext* operator->() const { return ctx; }
    operator SettingsContext*() const { return ctx; }
  };

  std::vector<BYTE> Data(const std::u16string& name, bool* found = nullptr) {
    std::u16string n = name;
    DWORD type = 0, needed = 0;
    std::vector<BYTE> bytes(16384);
    bool ok = GetPrinterDataW(printer_, n.data(), &type, bytes.data(), static_cast<DWORD>(bytes.size()), &needed) ==
              ERROR_SUCCESS;
    if (found != nullptr) *found = ok;
    bytes.resize(ok ? needed : 0);
    return bytes;
  }
  bool Has(const std::u16string& name) {
    bool found = false;
    Data(name, &found);
    return found;
  }
  std::uint32_t Number(const std::u16string& name) {
    std::vector<BYTE> b = Data(name);
    std::uint32_t v = 0;
    std::memcpy(&v, b.data(), std::min<std::size_t>(b.size(), 4));
    return v;
  }
  void SetData(const std::u16string& name, const void* data, DWORD size) {
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), REG_BINARY, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void Delete(const std::u16string& name) {
    std::u16string n = name;
    DeletePrinterDataW(printer_, n.data());
  }
  static std::u16string IniText(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                                const std::u16string& fallback = u"<absent>") {
    WCHAR buf[kMaxPathChars] = {};
    IniGetString(section.c_str(), key.c_str(), fallback.c_str(), buf, kMaxPathChars, path.c_str());
    return buf;
  }

  HANDLE printer_ = nullptr;
  std::u16string saved_;
};

}  // namespace kvdltest
