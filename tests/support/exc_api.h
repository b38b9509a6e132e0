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
#include "code64/exclude/kvdlexc_imports.h"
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

// Every export of the built kvdlexc.dll, found by name as an application
// finds them; the library is freed with the table.
struct ExcExports : KvdlExcImports {
  HMODULE dll = nullptr;
  // Loads the DLL and finds every export; false if the DLL or one is missing.
  bool Load() {
    dll = LoadLibraryW(u"kvdlexc.dll");
    if (dll == nullptr) return false;
    const char* missing = FindAll(dll);
    if (missing != nullptr) std::fprintf(stderr, "kvdlexc.dll does not export %s\n", missing);
    return missing == nullptr;
  }
  // A handle on printer initialised at level; 0 (and no handle left open)
  // when either step fails.
  KvdlApiHandle Enable(const char* printer, std::int32_t level) {
    const KvdlApiHandle made = enable(printer);
    const KvdlInitRecord record{0, level};
    if (made != 0 && init(made, &record) == 1) return made;
    if (made != 0) disable(made);
    return 0;
  }
  ~ExcExports() {
    if (dll != nullptr) FreeLibrary(dll);
  }
  ExcExports() = default;
  ExcExports(const ExcExports&) = delete;
  ExcExports& operator=(const ExcExports&) = delete;
};

// The loaded kvdlexc.dll and one handle of the KVDLDrv family.
struct ExcApi : ExcExports {
  KvdlApiHandle h = 0;

  // Loads the DLL and opens a handle on printer at level.
  bool Open(const char* printer, std::int32_t level = 16) {
    if (!Load()) return false;
    h = Enable(printer, level);
    return h != 0;
  }
  // The handle is closed before the base frees the library.
  ~ExcApi() {
    if (h != 0) disable(h);
  }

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
  ASSERT_EQ(SetUpHost(machine, "--user admin printer add '" + name + "' --model '" + file + "'", out), 0) << out;
}

}  // namespace kvdltest
