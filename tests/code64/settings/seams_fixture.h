// Stand-ins of the later layers' seams for tests: each records its calls and
// answers from fields a test sets. Installed for the fixture's lifetime.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"

namespace kvdltest {

struct FakeLayers {
  // UcfSendEvent: events seen; event 54 answers fitClass, event 16 replaces
  // the text by moduleText when set.
  std::vector<std::uint32_t> events;
  std::uint32_t fitClass = 0;
  const char16_t* moduleText = nullptr;
  // UcfGetFreeSizeLimits: {min, max} per length flag when hasLimits.
  bool hasLimits = false;
  std::int32_t limits[2][2] = {};
  std::vector<std::int32_t> limitTrays;
  // PrsLoadFreeSize: indexes loaded.
  std::vector<int> loadedSlots;
  // Paper geometry: {width, length} in dots written for the source and the
  // destination paper codes.
  std::int32_t srcSize[2] = {};
  std::int32_t dstSize[2] = {};
  std::vector<std::int32_t> srcPapers, dstPapers;
  // PjlListAllowedValues: the first answer and the values listed.
  int pjlFirstAnswer = 1;
  std::vector<std::int32_t> pjlValues;

  static FakeLayers*& Current() {
    static FakeLayers* current = nullptr;
    return current;
  }
};

class SeamsFixture {
 public:
  SeamsFixture() {
    FakeLayers::Current() = &fake;
    saved_ = CtxSeams();
    SettingsSeams& ops = CtxSeams();
    ops.ucfSendEvent = [](SettingsContext*, std::uint32_t code, void* payload) {
      FakeLayers& f = *FakeLayers::Current();
      f.events.push_back(code);
      if (code == 54) *static_cast<std::uint32_t*>(payload) = f.fitClass;
      if (code == 16 && f.moduleText != nullptr) {
        struct Event {
          std::uint64_t id;
          WCHAR* text;
        };
        WCHAR* t = static_cast<Event*>(payload)->text;
        std::size_t i = 0;
        for (; f.moduleText[i] != 0; ++i) t[i] = f.moduleText[i];
        t[i] = 0;
      }
    };
    ops.ucfGetFreeSizeLimits = [](SettingsContext*, std::int32_t tray, std::int32_t, std::int32_t* mn,
                                  std::int32_t* mx, int lengthFlag) {
      FakeLayers& f = *FakeLayers::Current();
      f.limitTrays.push_back(tray);
      if (!f.hasLimits) return 0;
      *mn = f.limits[lengthFlag][0];
      *mx = f.limits[lengthFlag][1];
      return 1;
    };
    ops.prsLoadFreeSize = [](SettingsContext*, int index) { FakeLayers::Current()->loadedSlots.push_back(index); };
    ops.dmSetSrcPaperOriented = [](std::int32_t paper, std::uint16_t, SettingsContext* ctx, BYTE*) {
      FakeLayers& f = *FakeLayers::Current();
      f.srcPapers.push_back(paper);
      CtxSetItemValue(ctx, 41, static_cast<std::uint32_t>(f.srcSize[0]));
      CtxSetItemValue(ctx, 40, static_cast<std::uint32_t>(f.srcSize[1]));
    };
    ops.dmSetDstPaperOriented = [](std::int32_t paper, std::uint16_t, SettingsContext* ctx, BYTE*) {
      FakeLayers& f = *FakeLayers::Current();
      f.dstPapers.push_back(paper);
      CtxSetItemValue(ctx, 48, static_cast<std::uint32_t>(f.dstSize[0]));
      CtxSetItemValue(ctx, 47, static_cast<std::uint32_t>(f.dstSize[1]));
    };
    ops.pjlListAllowedValues = [](SettingsContext*, std::uint16_t item, std::int32_t capacity, std::int32_t* values,
                                  std::int32_t* count) {
      FakeLayers& f = *FakeLayers::Current();
      EXPECT_EQ(item, 119);
      *count = static_cast<std::int32_t>(f.pjlValues.size());
      if (values == nullptr || capacity < *count) return f.pjlFirstAnswer;
      for (std::size_t i = 0; i < f.pjlValues.size(); ++i) values[i] = f.pjlValues[i];
      return 0;
    };
  }
  ~SeamsFixture() {
    CtxSeams() = saved_;
    FakeLayers::Current() = nullptr;
  }
  SeamsFixture(const SeamsFixture&) = delete;
  SeamsFixture& operator=(const SeamsFixture&) = delete;

  FakeLayers fake;

 private:
  SettingsSeams saved_;
};

}  // namespace kvdltest
