// The DLL tests' way into the built kvdlexc.dll as an application takes it:
// the library loaded and its exports found by name, a handle opened at a
// level; the status records the calls exchange; and printers added from
// edited copies of the sample model.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "platform/win32.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace kvdltest {

// The size KVDLDrvGetDevmode fills: the public part and the driver's own.
constexpr std::int32_t kExcDevmodeSize = 1236;

// One status record, large enough for every item; byte 0 holds the version.
struct ExcRecord : std::array<BYTE, 1024> {
  explicit ExcRecord(std::uint32_t version = 1) : std::array<BYTE, 1024>{} { Put(0, version); }
  // A record of version with the 32-bit fields at their offsets.
  static ExcRecord Of(std::uint32_t version, std::initializer_list<std::pair<std::size_t, std::uint32_t>> fields) {
    ExcRecord r(version);
    for (const auto& [offset, value] : fields) r.Put(offset, value);
    return r;
  }
  ExcRecord& Put(std::size_t offset, std::uint32_t v) {
    std::memcpy(data() + offset, &v, sizeof v);
    return *this;
  }
  // A text with its NUL.
  ExcRecord& Text(std::size_t offset, const char* text) {
    std::memcpy(data() + offset, text, std::strlen(text) + 1);
    return *this;
  }
  std::uint32_t Get(std::size_t offset) const {
    std::uint32_t v = 0;
    std::memcpy(&v, data() + offset, sizeof v);
    return v;
  }
};

// The 32-bit and the signed 16-bit field at offset of a record.
inline std::uint32_t U32(const ExcRecord& r, std::size_t offset) { return r.Get(offset); }
inline std::int32_t S16(const ExcRecord& r, std::size_t offset) {
  std::int16_t v = 0;
  std::memcpy(&v, r.data() + offset, sizeof v);
  return v;
}

// The loaded kvdlexc.dll with the exports the tests call, and one handle.
struct ExcApi {
  HMODULE dll = nullptr;
  decltype(&KVDLDrvEnable) enable = nullptr;
  decltype(&KVDLDrvInit) init = nullptr;
  decltype(&KVDLDrvDisable) disable = nullptr;
  decltype(&KVDLDrvGetLastError) lastError = nullptr;
  decltype(&KVDLDrvGetDevmode) devmode = nullptr;
  decltype(&KVDLDrvGetStatus) get = nullptr;
  decltype(&KVDLDrvGetCaps) caps = nullptr;
  decltype(&KVDLDrvSetStatus) set = nullptr;
  KvdlApiHandle h = 0;

  template <typename F>
  void Find(F& f, const char* name) {
    f = reinterpret_cast<F>(GetProcAddress(dll, name));
  }
  // Loads the DLL and finds every export; false if one is missing.
  bool Load() {
    dll = LoadLibraryW(u"kvdlexc.dll");
    if (dll == nullptr) return false;
    Find(enable, "KVDLDrvEnable");
    Find(init, "KVDLDrvInit");
    Find(disable, "KVDLDrvDisable");
    Find(lastError, "KVDLDrvGetLastError");
    Find(devmode, "KVDLDrvGetDevmode");
    Find(get, "KVDLDrvGetStatus");
    Find(caps, "KVDLDrvGetCaps");
    Find(set, "KVDLDrvSetStatus");
    return enable && init && disable && lastError && devmode && get && caps && set;
  }
  // Loads the DLL and opens a handle on printer at level.
  bool Open(const char* printer, std::int32_t level = 16) {
    if (!Load()) return false;
    h = enable(printer);
    const KvdlInitRecord record{0, level};
    return h != 0 && init(h, &record) == 1;
  }
  ~ExcApi() {
    if (h != 0) disable(h);
    if (dll != nullptr) FreeLibrary(dll);
  }
  ExcApi() = default;
  ExcApi(const ExcApi&) = delete;
  ExcApi& operator=(const ExcApi&) = delete;

  // The item's record as the get handler fills it.
  ExcRecord Get(std::uint32_t id, std::uint32_t version = 1) {
    ExcRecord r(version);
    get(h, id, r.data(), version);
    return r;
  }
  // A field of the item's record, or all ones when the read fails.
  std::uint32_t Read(std::uint32_t id, std::uint32_t version, std::size_t offset) {
    ExcRecord r(version);
    return get(h, id, r.data(), version) > 0 ? r.Get(offset) : 0xFFFFFFFFu;
  }
  std::int32_t Set(std::uint32_t id, ExcRecord& r) { return set(h, id, r.data(), nullptr, 0); }
  // The DEVMODE as KVDLDrvGetDevmode fills it, empty when the call fails.
  std::vector<BYTE> Devmode() {
    std::vector<BYTE> dm(kExcDevmodeSize);
    return devmode(h, 1, reinterpret_cast<DEVMODEW*>(dm.data())) == kExcDevmodeSize ? dm : std::vector<BYTE>{};
  }
  DWORD DmFields() {
    const std::vector<BYTE> dm = Devmode();
    return dm.empty() ? 0xFFFFFFFF : reinterpret_cast<const DEVMODEW*>(dm.data())->dmFields;
  }
  // Sets the current last error to 7, so that a refusal's own code shows.
  void ClearLastError() {
    ExcRecord r(1);
    set(h, 9, r.data(), nullptr, 0);  // copies 0: refused with 7
  }
};

// Prints what failed in a child process, where gtest's assertions do not
// reach the parent; returns ok.
inline bool Check(bool ok, const std::string& what) {
  if (!ok) std::fprintf(stderr, "failed: %s\n", what.c_str());
  return ok;
}

// Adds printer name with a copy of the sample model whose texts are
// replaced, each edit's text found once.
inline void AddSampleCopyPrinter(TestMachine& machine, const std::string& name,
                                 const std::vector<std::pair<std::string, std::string>>& edits) {
  std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/KX5500AA.KPD", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  const std::string file = machine.root() + "/" + name + ".kpd";
  std::ofstream(file, std::ios::binary) << text;
  std::string out;
  ASSERT_EQ(SetUpHost(machine, "--user admin printer add " + name + " --model '" + file + "'", out), 0) << out;
}

}  // namespace kvdltest
