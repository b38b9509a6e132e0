// A printer of the sample model (models/KX5500AA.KPD) on a fresh machine,
// with the UI DLL's steps installed and the test running as an
// administrator: full settings contexts of it, its printer data, and the
// settings directory made.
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

class SampleUiTest : public MachineTest {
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
    CtxProcessDetach();
    CtxSeams() = savedSeams_;
    CtxLibraryBuildSteps() = savedSteps_;
    RuleGetSources() = savedRuleSources_;
    CtxSetLibraryHost(CtxLibraryHost::Api);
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
  SettingsSeams savedSeams_ = CtxSeams();
  CtxBuildSeams savedSteps_ = CtxLibraryBuildSteps();
  // The process attach installs the rule evaluator's sources too; later
  // tests of the bare model must not evaluate through them.
  RuleSources savedRuleSources_ = RuleGetSources();
};

}  // namespace kvdltest
