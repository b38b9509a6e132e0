// The "Office" printer opened by its administrator, a context over the
// sample model bound to it, the settings folder, and helpers that read
// printer data and ini values back.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/model/model_context.h"
#include "platform/spooler/spooler_fixture.h"

namespace kvdltest {

// The bytes at which two blocks differ, with both values, for a failure
// message.
inline std::string ByteDiff(const BYTE* before, const BYTE* after, std::size_t size) {
  // Stays empty when the blocks are equal. Otherwise each differing byte adds a line that starts
  // with its own line break, so the text can be streamed straight after a failure message. Both
  // blocks must hold at least size bytes.
  std::string out;
  char line[64];
  for (std::size_t i = 0; i < size; ++i) {
    if (before[i] == after[i]) continue;
    std::snprintf(line, sizeof line, "\n  offset %5zu: %02x -> %02x", i, before[i], after[i]);
    out += line;
  }
  return out;
}

class SyncTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    // The locks are set up before the model context is made and deleted after it is gone.
    EnvInitLocks();
    {
      // The block limits the change of user to the opening of the printer; the rest of SetUp runs
      // after admin has gone out of scope.
      AsUser admin(u"admin");
      printer_ = Open(kPrinter, PRINTER_ALL_ACCESS);
    }
    ASSERT_NE(printer_, nullptr);
    model_ = std::make_unique<ModelContext>("");
    // The context only borrows the handle. The fixture keeps it in printer_ and closes it in
    // TearDown.
    ctx()->printer = printer_;
    machine_.WriteFile(u"C:\\_kvdl\\.keep", "");
  }
  void TearDown() override {
    // Both lists are reached through ctx(), so they have to be freed before model_.reset() takes
    // the context away.
    FontFreeItemLists(ctx());
    CtxFreeSnapshotLists(ctx());
    model_.reset();
    if (printer_ != nullptr) ClosePrinter(printer_);
    EnvDeleteLocks();
  }

  SettingsContext* ctx() { return model_->ctx(); }
  std::uint64_t Value(std::uint16_t id) { return CtxGetItemValue(ctx(), id); }
  void Set(std::uint16_t id, std::uint64_t value) { CtxSetItemValue(ctx(), id, value); }
  void SetText(std::uint16_t id, const std::u16string& text) {
    CtxSetItemText(ctx(), CtxFindItem(ctx(), id), text.c_str());
  }
  std::u16string Text(std::uint16_t id) {
    WCHAR buf[600] = {};
    CtxGetItemText(ctx(), CtxFindItem(ctx(), id), buf, 600);
    return buf;
  }

  // A printer-data value's bytes and type; false when it is not there.
  bool Data(const std::u16string& name, std::vector<BYTE>* bytes = nullptr, DWORD* type = nullptr) {
    std::u16string n = name;
    DWORD t = 0, needed = 0;
    // The first call passes no buffer and only learns the size; its result is ignored because the
    // second call decides whether the value is there.
    GetPrinterDataW(printer_, n.data(), &t, nullptr, 0, &needed);
    // The spare byte keeps data() from being null for an empty value. It is not offered to the
    // second call and is cut off again by the resize.
    std::vector<BYTE> buf(needed + 1);
    if (GetPrinterDataW(printer_, n.data(), &t, buf.data(), needed, &needed) != ERROR_SUCCESS) return false;
    buf.resize(needed);
    if (bytes != nullptr) *bytes = buf;
    if (type != nullptr) *type = t;
    return true;
  }
  void PutData(const std::u16string& name, const void* data, DWORD size) {
    // The spooler call takes a non-const name, so it gets a writable copy.
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), REG_BINARY, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void DropData(const std::u16string& name) {
    std::u16string n = name;
    DeletePrinterDataW(printer_, n.data());
  }

  std::u16string IniPath() { return CtxGetSettingsIniPath(ctx()); }
  std::u16string Ini(const std::u16string& section, const std::u16string& key) {
    WCHAR buf[600] = {};
    IniGetString(section.c_str(), key.c_str(), u"<none>", buf, 600, IniPath().c_str());
    return buf;
  }
  void PutIni(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    // A failed assertion here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(IniWriteString(section.c_str(), key.c_str(), value.c_str(), IniPath().c_str()));
  }

  HANDLE printer_ = nullptr;
  std::unique_ptr<ModelContext> model_;
};

}  // namespace kvdltest
