// A settings API handle on a printer of the sample model (or of a copy of it
// with some lines replaced), and the context the shared operations take.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/text/text.h"
#include "platform/win32.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace kvdltest {

class ApiPrinterTest : public MachineTest {
 protected:
  using Edits = std::vector<std::pair<std::string, std::string>>;

  void TearDown() override {
    if (handle_ != 0) KVDLDrvDisable(handle_);
    ApiResetProcessState();
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
  // Adds printer name from the sample with each edit's first text replaced
  // by its second, and opens a handle on it.
  void Open(const std::string& name, const Edits& edits = {}) {
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/KX5500AA.KPD", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    for (const auto& [from, to] : edits) {
      const std::size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << "the sample has no line " << from;
      text.replace(at, from.size(), to);
    }
    const std::string file = machine_.root() + "/" + name + ".kpd";
    std::ofstream(file, std::ios::binary) << text;
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(machine_, "--user admin printer add " + name + " --model '" + file + "'", out), 0)
        << out;
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    ApiResetProcessState();
    handle_ = KVDLDrvEnable(name.c_str());
    ASSERT_NE(handle_, 0u);
    ApiHandleRecord* record = ApiFindHandle(handle_);
    ASSERT_NE(record, nullptr);
    ctx_ = record->context;
    ASSERT_NE(ctx_, nullptr);
    ASSERT_NE(ctx_->block, nullptr);
  }

  // Copies a built DLL into the driver directory of the open printer, as
  // the driver package puts it there.
  void InstallBesideDriver(const std::string& built) {
    const std::filesystem::path dst(machine_.Host(std::u16string(CtxGetDriverFilePath(ctx_, plat::FromUtf8(built).c_str()))));
    std::filesystem::create_directories(dst.parent_path());
    std::filesystem::copy_file(BinDir() + "/" + built, dst, std::filesystem::copy_options::overwrite_existing);
  }

  KvdlApiHandle handle_ = 0;
  SettingsContext* ctx_ = nullptr;
};

}  // namespace kvdltest
