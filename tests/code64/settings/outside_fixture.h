// A machine with the "Office" printer (see SpoolerTest), a settings context
// with a block bound to an open handle of it, and helpers that place the
// stand-in DLLs of the driver package in the machine's folders.
#pragma once
#include <filesystem>
#include <string>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/item_context.h"
#include "platform/spooler/spooler_fixture.h"

namespace kvdltest {

class OutsideTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    printer_ = Open(kPrinter);
    ASSERT_NE(printer_, nullptr);
    ctx_.get()->printer = printer_;
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
  }

  // Copies a built DLL into a Windows folder of the machine under a name.
  void Install(const std::string& binName, const std::u16string& folder, const std::u16string& asName) {
    std::filesystem::path dst(machine_.Host(folder + u"\\" + asName));
    std::filesystem::create_directories(dst.parent_path());
    std::filesystem::copy_file(BinDir() + "/" + binName, dst, std::filesystem::copy_options::overwrite_existing);
  }
  static std::u16string DriverDir() { return plat::DriverDirectory(); }

  SettingsContext* ctx() { return ctx_.get(); }
  std::uint64_t Value(std::uint16_t id) { return CtxGetItemValue(ctx(), id); }
  std::u16string Text(std::uint16_t id) {
    WCHAR buf[300] = {};
    CtxGetItemText(ctx(), CtxFindItem(ctx(), id), buf, 300);
    return buf;
  }
  void SetText(std::uint16_t id, const std::u16string& text) {
    CtxSetItemText(ctx(), CtxFindItem(ctx(), id), text.c_str());
  }

  HANDLE printer_ = nullptr;
  ItemContext ctx_;
};

}  // namespace kvdltest
