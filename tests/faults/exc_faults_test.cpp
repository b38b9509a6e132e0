// Allocation failures inside every export of the settings API DLL, reached
// by name as an application reaches them, on a printer of the sample model:
// each export answers its failure value or what it answers without the
// fault, keeps the process alive and leaks nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "export_sweep.h"
#include "support/exc_api.h"
#include "platform/win32.h"
#include "support/sample_office.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

// Every export, each found or the test fails.
struct Exports : ExcExports {
  void Load() { ASSERT_TRUE(ExcExports::Load()); }
};

std::string Line(const std::string& key, const std::string& value) { return "@PJL SET " + key + " = " + value + " \r\n"; }

class ExcFaultTest : public MachineTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AddSampleOffice(machine_));
    // The highest API level, so that every road of the calls is open.
    machine_.WriteFile(plat::DriverDirectory() + u"\\QX36M759.ini", "[KVDLAPI]\r\nKVDLAPIVer=16\r\n");
  }
  // A handle at level 16 for the calls on one; a warm-up call loads what
  // the process keeps (the compiled model) before the sweeps count.
  KvdlApiHandle Open() {
    const KvdlApiHandle h = x_.enable("Office");
    const KvdlInitRecord record{0, 16};
    EXPECT_NE(h, 0u);
    EXPECT_EQ(x_.init(h, &record), 1);
    return h;
  }
  Exports x_;
};

// The KVDLDrv family: the frame, the item calls on a handle, the DEVMODE
// and quality calls, and the all-capabilities record.
TEST_F(ExcFaultTest, TheKvdlDrvExportsAnswerFailureWhenMemoryRunsOut) {
  ASSERT_NO_FATAL_FAILURE(x_.Load());
  x_.disable(Open());

  // The ini that cannot be read names no level, which answers 3.
  SweepExport("KVDLDrvCheckAPIVer", {.call = [&] {
                const std::int32_t level = x_.check("Office");
                return level == 3 ? Outcome::Failed : Judge(level, 0, 16);
              }});
  KvdlApiHandle made = 0;
  SweepExport("KVDLDrvEnable", {.call = [&] { return (made = x_.enable("Office")) != 0 ? Outcome::Succeeded
                                                                                       : Outcome::Failed; },
                                .after = [&] { x_.disable(std::exchange(made, 0u)); }});
  SweepExport("KVDLDrvDisable", {.before = [&] { made = x_.enable("Office"); },
                                 .call = [&] { return Judge(x_.disable(made), 0, 1); }});

  const KvdlApiHandle h = Open();
  const KvdlInitRecord level16{0, 16};
  SweepExport("KVDLDrvInit", {.call = [&] { return Judge(x_.init(h, &level16), 0, 1); }});
  const std::int32_t lastError = x_.lastError(h);
  SweepExport("KVDLDrvGetLastError", {.call = [&] { return Judge(x_.lastError(h), -1, lastError); }});

  // The copies record (status 9) read, then set to what it holds: the whole
  // transaction runs and changes nothing.
  std::vector<BYTE> copies(1024, 0), read(1024, 0);
  copies[0] = 1;
  const std::int32_t gotCopies = x_.get(h, 9, copies.data(), 1);
  ASSERT_GT(gotCopies, 0);
  SweepExport("KVDLDrvGetStatus", {.call = [&] {
                read.assign(1024, 0);
                read[0] = 1;
                const Outcome o = Judge(x_.get(h, 9, read.data(), 1), -1, gotCopies);
                return o == Outcome::Succeeded && read != copies ? Outcome::Wrong : o;
              }});
  ChangedItemsBitmap changed{};
  std::vector<BYTE> setRecord(copies.size());
  SweepExport("KVDLDrvSetStatus", {.call = [&] {
                std::memcpy(setRecord.data(), copies.data(), copies.size());
                return Judge(x_.set(h, 9, setRecord.data(), &changed, 0), -1, 0);
              }});
  EXPECT_EQ(x_.get(h, 9, read.data(), 1), gotCopies);
  EXPECT_EQ(read, copies) << "a failed set is rolled back";

  // A list capability (the paper sources), with and without a buffer.
  const std::int32_t sources = x_.caps(h, 2, nullptr);
  ASSERT_GT(sources, 0);
  std::vector<std::int32_t> list(static_cast<std::size_t>(sources)), clean(list.size());
  ASSERT_EQ(x_.caps(h, 2, clean.data()), sources);
  SweepExport("KVDLDrvGetCaps(count)", {.call = [&] { return Judge(x_.caps(h, 2, nullptr), -1, sources); }});
  SweepExport("KVDLDrvGetCaps(list)", {.call = [&] {
                const Outcome o = Judge(x_.caps(h, 2, list.data()), -1, sources);
                return o == Outcome::Succeeded && list != clean ? Outcome::Wrong : o;
              }});
  std::int32_t record = 0;
  SweepExport("KVDLDrvGetCaps(all)",
              {.call = [&] { return (record = x_.caps(h, kKvdlCapsCollectAll, nullptr)) != 0 ? Outcome::Succeeded
                                                                                                : Outcome::Failed; },
               .after = [&] {
                 if (record == 0) return;
                 const auto address = static_cast<std::uintptr_t>(std::exchange(record, 0));
                 EXPECT_EQ(x_.caps(h, kKvdlCapsFreeAll, reinterpret_cast<void*>(address)), 1);
               }});

  std::vector<BYTE> dm(kExcDevmodeSize), merged(kExcDevmodeSize);
  ASSERT_EQ(x_.devmode(h, 1, reinterpret_cast<DEVMODEW*>(dm.data())), kExcDevmodeSize) << x_.lastError(h);
  SweepExport("KVDLDrvGetDevmode",
              {.call = [&] { return Judge(x_.devmode(h, 1, reinterpret_cast<DEVMODEW*>(dm.data())), -1, kExcDevmodeSize); }});
  ASSERT_EQ(x_.devmode(h, 1, reinterpret_cast<DEVMODEW*>(dm.data())), kExcDevmodeSize);
  const std::int32_t mergedClean = x_.devmodeEx(h, 8, reinterpret_cast<DEVMODEW*>(merged.data()),
                                                reinterpret_cast<const DEVMODEW*>(dm.data()));
  SweepExport("KVDLDrvGetDevmodeEx", {.call = [&] {
                return Judge(x_.devmodeEx(h, 8, reinterpret_cast<DEVMODEW*>(merged.data()),
                                          reinterpret_cast<const DEVMODEW*>(dm.data())),
                             -1, mergedClean);
              }});
  SweepExport("KVDLDrvSaveQualityData", {.call = [&] { return Judge(x_.saveQuality(h), 0, 1); }});
  SweepExport("KVDLDrvRestoreQualityData", {.call = [&] { return Judge(x_.restoreQuality(h), 0, 1); }});
  x_.disable(h);
}

// The Exc family: a handle, the command base and updates, the lists and the
// exports by printer name.
TEST_F(ExcFaultTest, TheExcExportsAnswerFailureWhenMemoryRunsOut) {
  ASSERT_NO_FATAL_FAILURE(x_.Load());
  x_.excFree(x_.excGet("Office"));

  ExcHandle* made = nullptr;
  SweepExport("ExcGetExclusive",
              {.call = [&] { return (made = x_.excGet("Office")) != nullptr ? Outcome::Succeeded : Outcome::Failed; },
               .after = [&] { x_.excFree(std::exchange(made, nullptr)); }});
  SweepExport("ExcFreeExclusive", {.before = [&] { made = x_.excGet("Office"); },
                                   .call = [&] {
                                     x_.excFree(made);
                                     return Outcome::Succeeded;
                                   }});

  ExcHandle* h = x_.excGet("Office");
  ASSERT_NE(h, nullptr);
  const std::string base = Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "SAME") +
                           Line("TRAY", "ALL");
  std::int32_t needed = 0;
  const std::int32_t baseClean = x_.base(h, base.c_str(), &needed);
  SweepExport("ExcSetCommandBase", {.call = [&] { return Judge(x_.base(h, base.c_str(), &needed), -1, baseClean); }});
  ASSERT_EQ(x_.base(h, base.c_str(), &needed), baseClean);
  const std::string staple = Line("STAPLE", "LEFTTOP");
  const std::int32_t updateClean = x_.update(h, staple.c_str(), &needed);
  SweepExport("ExcUpdateCommand", {.call = [&] { return Judge(x_.update(h, staple.c_str(), &needed), -1, updateClean); }});

  char buffer[4096];
  // Each read export against its clean answer, the text included.
  struct Read {
    const char* name;
    std::function<std::int32_t()> call;
  };
  const Read reads[] = {
      {"ExcGetCommandBase", [&] { return x_.showBase(h, sizeof buffer, buffer, &needed); }},
      {"ExcGetCommandChange", [&] { return x_.change(h, sizeof buffer, buffer, &needed); }},
      {"ExcGetCommandValue", [&] { return x_.values(h, "APLPAGELAYOUT", 1, sizeof buffer, buffer, &needed); }},
      {"ExcGetPrinterOption", [&] { return x_.printerOption(h, "TRAY", sizeof buffer, buffer, &needed); }},
      {"ExcGetPrinterValue", [&] { return x_.printerValue(h, "TRAYPAPER1", sizeof buffer, buffer, &needed); }},
      {"ExcGetWaterMarkList", [&] { return x_.watermarks(h, 0, sizeof buffer, buffer, &needed); }},
      {"ExcGetIniFileName", [&] { return x_.iniName("Office", sizeof buffer, buffer, &needed); }},
      {"ExcGetDriverDevmode", [&] { return x_.driverDevmode("Office", 1, sizeof buffer, buffer, &needed); }},
  };
  char clean[sizeof buffer];
  for (const Read& r : reads) {
    std::memset(buffer, 0, sizeof buffer);
    const std::int32_t answer = r.call();
    const std::int32_t cleanNeeded = needed;
    std::memcpy(clean, buffer, sizeof buffer);
    SweepExport(r.name, {.call = [&] {
                  std::memset(buffer, 0, sizeof buffer);
                  const Outcome o = Judge(r.call(), -1, answer);
                  return o == Outcome::Succeeded && (needed != cleanNeeded || std::memcmp(buffer, clean, sizeof buffer) != 0)
                             ? Outcome::Wrong
                             : o;
                }});
  }
  x_.excFree(h);
}

// Loading the DLL runs its entry point, which refuses to attach when memory
// runs out; the load then fails and leaves nothing loaded.
TEST_F(ExcFaultTest, TheEntryPointRefusesToAttachWhenMemoryRunsOut) { SweepEntryPoint(u"kvdlexc.dll"); }

}  // namespace
}  // namespace kvdltest
