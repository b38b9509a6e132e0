// The "Office" machine (see SpoolerTest) with the printer opened by an
// administrator, a test context of it carrying a UI record, and helpers that
// read printer data back.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/item_context.h"
#include "code64/ui64/entry/ui_record.h"
#include "platform/spooler/spooler_fixture.h"

namespace kvdltest {

class UiPrinterTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    saved_ = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"admin");
    printer_ = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_NE(printer_, nullptr);
    ctx()->printer = printer_;
    ASSERT_EQ(UiRecordCreate(ctx()), 1);
  }
  void TearDown() override {
    UiRecordFree(ctx());
    if (printer_ != nullptr) ClosePrinter(printer_);
    plat::SetThreadIdentity(saved_);
  }

  SettingsContext* ctx() { return ctx_.get(); }

  // A printer-data value's bytes; empty with found false when it is missing.
  std::vector<BYTE> Data(const std::u16string& name, bool* found = nullptr) {
    std::u16string n = name;
    DWORD type = 0, needed = 0;
    std::vector<BYTE> bytes(4096);
    bool ok = GetPrinterDataW(printer_, n.data(), &type, bytes.data(), static_cast<DWORD>(bytes.size()), &needed) ==
              ERROR_SUCCESS;
    if (found != nullptr) *found = ok;
    bytes.resize(ok ? needed : 0);
    return bytes;
  }
  void SetData(const std::u16string& name, DWORD type, const void* data, DWORD size) {
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void SetText(const std::u16string& name, const std::u16string& text) {
    SetData(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
  }
  static std::vector<BYTE> Bytes(const std::u16string& text, bool withNul) {
    std::vector<BYTE> b((text.size() + (withNul ? 1 : 0)) * sizeof(WCHAR), 0);
    std::memcpy(b.data(), text.data(), text.size() * sizeof(WCHAR));
    return b;
  }

  HANDLE printer_ = nullptr;
  ItemContext ctx_;
  std::u16string saved_;
};

}  // namespace kvdltest
