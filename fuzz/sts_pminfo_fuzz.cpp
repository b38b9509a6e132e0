// Fuzzes the management-information conversion: the input is read as a
// description of a delivery (flags, lists, records, numbers and texts, some
// of them "not available"), which is built in memory and converted twice
// into one record, followed by the flat record of the result.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "status/sts_flat.h"
#include "status/sts_pminfo.h"
#include "../tests/code64/status/sts_record_release.h"

namespace {

const char* const kNames[] = {"Tray 1", "Tray 3 (LCT)", "Bypass Tray", "Mailbox Tray 3", "KVEM",
                              "Adobe PostScript 3", "PCL XL Emulation", "Finisher Shift Tray"};
const void* const kNone = reinterpret_cast<const void*>(~UINT_PTR{0});

// Everything the delivery points at lives here until the input is done.
struct Builder {
  FuzzedDataProvider& in;
  std::deque<std::string> texts;
  std::deque<std::vector<std::uint8_t>> records;
  std::deque<std::vector<const void*>> arrays;
  std::deque<StsPMList> lists;

  const char* Text() {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: return nullptr;
      case 1: return static_cast<const char*>(kNone);
      case 2: return kNames[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)];
      default: texts.push_back(in.ConsumeRandomLengthString(300)); return texts.back().c_str();
    }
  }
  DWORD Number() { return in.ConsumeBool() ? kStsPMNone : in.ConsumeIntegral<DWORD>(); }

  // A record of the given size: numbers at the DWORD offsets, texts at the
  // pointer offsets.
  const void* Record(std::size_t size, std::initializer_list<std::size_t> textOffsets) {
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) return in.ConsumeBool() ? nullptr : kNone;
    records.emplace_back(size);
    std::vector<std::uint8_t>& r = records.back();
    for (std::size_t off = 0; off + 4 <= size; off += 4) {
      DWORD v = Number();
      std::memcpy(&r[off], &v, 4);
    }
    for (std::size_t off : textOffsets) {
      const char* t = Text();
      std::memcpy(&r[off], &t, sizeof t);
    }
    return r.data();
  }

  const void* List(std::size_t size, std::initializer_list<std::size_t> textOffsets) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: return nullptr;
      case 1: return kNone;
      case 2: lists.push_back({kStsPMNone, 0, nullptr}); return &lists.back();
      default: break;
    }
    arrays.emplace_back();
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 8);
    for (std::size_t i = 0; i < n; ++i) arrays.back().push_back(Record(size, textOffsets));
    lists.push_back({static_cast<DWORD>(n), 0, arrays.back().data()});
    return &lists.back();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  StsPrnInfoEx record{};
  record.dwVersion = kStsMinVersion;
  for (int round = 0; round < 2; ++round) {
    Builder b{in, {}, {}, {}, {}};
    const void* slots[11] = {};
    bool device = in.ConsumeBool();
    DWORD kind = (device ? 1u : 0x8000u) | (in.ConsumeBool() ? 0x80000000u : 0u);
    DWORD flags = in.ConsumeIntegral<DWORD>();
    if (device) {
      slots[0] = b.Record(4, {});
      slots[1] = b.List(sizeof(StsPMFont), {0});
      slots[2] = b.List(sizeof(StsPMEmulation), {8, 16});
      slots[6] = b.List(sizeof(StsPMEngineStatus), {8});
    } else {
      slots[0] = b.Record(sizeof(StsPMModelBlock), {0, 8, 24});
      slots[1] = b.List(sizeof(StsPMTray), {0, 40});
      slots[2] = b.List(sizeof(StsPMOutBin), {0});
      slots[6] = b.List(sizeof(StsPMDevice), {});
      slots[10] = b.List(sizeof(StsPMTray), {0, 40});
    }
    PatPMInfoToPrnInfoEx(kind, slots, device ? 'd' : 'h', flags, &record);
  }
  StsPrnInfo flat;
  PatPrnInfoExToPrnInfo(&record, &flat, 0xFFFFFFFF);

  ststest::ReleaseRecord(&record);
  return 0;
}
