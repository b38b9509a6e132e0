// The load-share offered marks: every enable marks the rows whose stored
// values its printer's rules leave enabled; marks are process-wide and only
// ever set, and enables on several threads lose none.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "code64/exclude/api_handles.h"
#include "code64/exclude/api_levels.h"
#include "code64/exclude/kvdlexc.h"
#include "platform/handles.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace kvdltest {
namespace {

std::string ReadSource(const std::string& rel) {
  std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ApiLoadShareTest : public MachineTest {
 protected:
  void SetUp() override {
    // The sample disables load sharing 16 to 18 without the storage option;
    // the second printer has it.
    AddPrinter("Plain", false);
    AddPrinter("Shared", true);
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    ApiResetProcessState();
  }
  void TearDown() override {
    ApiResetProcessState();
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
  void AddPrinter(const std::string& name, bool storage) {
    // The storage option is a device item the printer's stored data would
    // fit; the copy's rule sees it fitted by never holding.
    std::string text = ReadSource("models/KX5500AA.KPD");
    const std::string judge = "*Judge 24=NoStorage: ", unfitted = "KPD_OutputOptionTypeHDD == 0";
    const std::size_t at = text.find(judge + unfitted);
    ASSERT_NE(at, std::string::npos) << "the sample has no storage rule";
    if (storage) text.replace(at + judge.size(), unfitted.size(), "KPD_Copies < 0");
    const std::string file = machine_.root() + "/" + name + ".kpd";
    std::ofstream(file, std::ios::binary) << text;
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(machine_, "--user admin printer add " + name + " --model '" + file + "'", out), 0)
        << out;
  }
  static std::vector<std::int32_t> Marked() {
    std::vector<std::int32_t> stored;
    const ApiTables* t = ApiTablesInUse();
    for (int i = 0; i < t->loadShareCount; ++i)
      if (t->loadShare[i].offered.load() != 0) stored.push_back(t->loadShare[i].storedValue);
    return stored;
  }
};

TEST_F(ApiLoadShareTest, MarksFollowThePrinterAndStaySet) {
  const KvdlApiHandle plain = KVDLDrvEnable("Plain");
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(Marked(), (std::vector<std::int32_t>{0, 1, 2}));
  const KvdlApiHandle shared = KVDLDrvEnable("Shared");
  ASSERT_NE(shared, 0u);
  EXPECT_EQ(Marked(), (std::vector<std::int32_t>{0, 16, 1, 17, 2, 18}));
  EXPECT_EQ(KVDLDrvDisable(shared), 1);
  EXPECT_EQ(Marked(), (std::vector<std::int32_t>{0, 16, 1, 17, 2, 18}));
  // A later enable of the printer without the option clears nothing.
  const KvdlApiHandle again = KVDLDrvEnable("Plain");
  ASSERT_NE(again, 0u);
  EXPECT_EQ(Marked(), (std::vector<std::int32_t>{0, 16, 1, 17, 2, 18}));
  KVDLDrvDisable(again);
  KVDLDrvDisable(plain);
}

// Eight threads enable, initialise and disable handles on both printers at
// once: every handle is its own, no mark is lost, nothing stays open.
TEST_F(ApiLoadShareTest, EightThreadsOnTwoPrinters) {
  ASSERT_EQ(KVDLDrvDisable(KVDLDrvEnable("Plain")), 1);  // the library's mutex made once
  const std::size_t open = plat::OpenHandleCount();
  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int r = 0; r < kRounds; ++r) {
        const KvdlApiHandle h = KVDLDrvEnable(t % 2 == 0 ? "Plain" : "Shared");
        KvdlInitRecord rec{0, 9 + t % 8};
        if (h == 0 || KVDLDrvInit(h, &rec) != 1 || ApiFindHandle(h) == nullptr ||
            ApiHandleOfContext(ApiFindHandle(h)->context) != h || KVDLDrvDisable(h) != 1)
          ++failures[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(Marked(), (std::vector<std::int32_t>{0, 16, 1, 17, 2, 18}));
  EXPECT_EQ(ApiLiveHandleCount(), 0);
  EXPECT_EQ(plat::OpenHandleCount(), open);
  // No driver-directory ini: every init is capped at the requested 3.
  EXPECT_EQ(ApiGetCurrentLevel(), 3);
}

}  // namespace
}  // namespace kvdltest
