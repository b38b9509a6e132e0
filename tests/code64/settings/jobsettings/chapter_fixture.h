// The "Office" context of the synchronisation tests with the job settings'
// record, the settings side's modules and the chapter limits set, and
// helpers that fill and read the chapter list.
#pragma once
#include <string>
#include <vector>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/rule_evaluator.h"
#include "sync_fixture.h"

namespace kvdltest {

inline constexpr std::uint16_t kChapterMax = 994, kChapterTrayMax = 995, kChapterNum = 996, kChapterTrayNum = 1000,
                               kChapterKind = 1002, kChapterTray = 1003, kChapterPrint = 1004;

class ChapterTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    savedSeams_ = CtxSeams();
    savedSources_ = RuleGetSources();
    JobInstallSeams();
    ASSERT_EQ(JobSideCreate(ctx()), 1);
    UcfInstallModules(ctx());
    Set(kChapterMax, 6);
    Set(kChapterTrayMax, 2);
  }
  void TearDown() override {
    UcfRemoveModules(ctx());
    JobSideFree(ctx());
    CtxSeams() = savedSeams_;
    RuleGetSources() = savedSources_;
    SyncTest::TearDown();
  }

  // Merges pages with the kind, tray and print items set first; a range
  // kind takes each page's text from texts.
  std::uint32_t Merge(std::vector<std::uint32_t> pages, BYTE kind = 0, std::uint16_t tray = 2, BYTE print = 0,
                      std::vector<std::u16string> texts = {}) {
    Set(kChapterKind, kind);
    Set(kChapterTray, tray);
    Set(kChapterPrint, print);
    pages.push_back(0);
    std::vector<WCHAR> ranges(pages.size() * kChapterRangeChars, 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::copy(texts[i].begin(), texts[i].end(), ranges.begin() + static_cast<std::ptrdiff_t>(i * kChapterRangeChars));
    }
    return UcfMergeChapters(ctx(), pages.data(), ranges.data());
  }
  // "page:tray" for each entry in use, "page-range:tray" for ranges.
  std::string Listing() {
    std::string out;
    for (std::int32_t i = 0;; ++i) {
      const ChapterEntry* e = UcfGetChapterEntry(ctx(), i);
      if (e == nullptr) break;
      if (!out.empty()) out += " ";
      out += std::to_string(e->page);
      if (e->kind == kChapterKindRange) out += "[" + plat::ToUtf8(e->range) + "]";
      out += ":" + std::to_string(e->tray);
    }
    return out;
  }

 private:
  SettingsSeams savedSeams_{};
  RuleSources savedSources_{};
};

}  // namespace kvdltest
