// Formatting the status texts of a printer record with 50 statuses: the
// status monitor asks for the title and the message on every poll.
#include <benchmark/benchmark.h>

#include "../tests/code64/status/rct_strings.h"

namespace {

class StatusRecord {
 public:
  explicit StatusRecord(int statuses) {
    record_.dwVersion = kStsMinVersion;
    // A spread of trays, covers, toners and warnings; the load-paper
    // statuses share the top priority so every one of them is formatted.
    static const LONG codes[] = {41000, 41100, 41200, 41300, 41400, 41500, 30330, 10072, 13200, 40992};
    for (int i = 0; i < statuses; ++i) StsPrnInfoAddStatus(&record_, codes[i % 10] + (i / 10) * (codes[i % 10] / 10000 == 4 ? 1 : 0));
    StsPrnInfoAddItem(&record_, "pDeviceInfo", StsNewItem(sizeof(StsDeviceInfo), kStsDevBookletFinisher));
    root_ = StsNodeCreate(nullptr, kStsTagStatusRoot, nullptr, 0);
    StsPrnInfoEx* address = &record_;
    general_ = StsNodeCreate(root_, kStsTagGeneralRecord, &address, sizeof address);
    kind_ = StsNodeCreate(root_, kStsTagKindRecord, &address, sizeof address);
  }
  ~StatusRecord() {
    StsPrnInfoClearList(&record_, "pEngineStatus");
    StsPrnInfoClearList(&record_, "pDeviceInfo");
    GlobalFree(kind_);
    GlobalFree(general_);
    GlobalFree(root_);
  }
  const StsNode* root() const { return root_; }

 private:
  StsPrnInfoEx record_{};
  StsNode* root_;
  StsNode* general_;
  StsNode* kind_;
};

void BM_StatusTexts(benchmark::State& state, const char* locale) {
  StsSetStringBlockFinder(&ststest::RctBlocks::Find);
  PatSetLocale(locale);
  StatusRecord record(50);
  char buffer[kStsTextCapacity];
  for (auto _ : state) {
    for (DWORD variant : {1u, 2u}) {
      DWORD size = sizeof buffer;
      if (!PatGetStatusString(1, record.root(), kStsCallStatus, variant, buffer, &size))
        state.SkipWithError("no status text");
      benchmark::DoNotOptimize(buffer);
    }
  }
  StsSetStringBlockFinder(nullptr);
}

BENCHMARK_CAPTURE(BM_StatusTexts, English, "EN");
BENCHMARK_CAPTURE(BM_StatusTexts, Japanese, "JP");

}  // namespace
