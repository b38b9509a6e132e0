// Formatting the status texts of a printer record with 50 statuses: the
// status monitor asks for the title and the message on every poll.
#include <benchmark/benchmark.h>

#include "../tests/code64/status/rct_strings.h"

namespace {

class StatusRecord {
 public:
  explicit StatusRecord(int statuses) {
    record_.dwVersion = kStsMinVersion;
    // Load-paper statuses of all six trays with different paper sizes
    // (410yy to 415yy share the top priority, so every one becomes a text
    // entry), then less urgent warnings that are ranked and left out.
    for (int i = 0; i < statuses; ++i) {
      LONG code = i < 40 ? 41001 + (i % 6) * 100 + i / 6 : 30330 + (i % 4);
      StsPrnInfoAddStatus(&record_, code);
    }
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
    bool got = true;
    for (DWORD variant : {1u, 2u}) {
      DWORD size = sizeof buffer;
      got = got && PatGetStatusString(1, record.root(), kStsCallStatus, variant, buffer, &size) && buffer[0] != '\0';
    }
    if (!got) {
      state.SkipWithError("no status text");
      break;
    }
  }
  StsSetStringBlockFinder(nullptr);
}

BENCHMARK_CAPTURE(BM_StatusTexts, English, "EN");
BENCHMARK_CAPTURE(BM_StatusTexts, Japanese, "JP");

}  // namespace
