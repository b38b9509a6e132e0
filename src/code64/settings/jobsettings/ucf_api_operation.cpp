// The module operations the settings API runs on its handle's context:
// colour-matching profiles and the chapter list without any UI.
#include "code64/settings/jobsettings/ucf_api_operation.h"

#include <cstdio>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"

namespace {

// Op 2: one page or one page range, refused without the chapter page or for
// pages outside 1 to 65535.
std::uint32_t InsertOne(SettingsContext* ctx, const UcfApiInsertRequest& in) {
  PageDescriptor* page = CtxFindPage(ctx, kChapterPageId);
  const std::uint32_t first = in.pages[0];
  if (page == nullptr || first == 0 || first > kChapterLastPage || in.lastPage > kChapterLastPage) return 1;
  // "65535-65535" is the longest text.
  char text[kChapterRangeChars];
  if (in.lastPage != 0 && in.lastPage != first) {
    std::snprintf(text, sizeof text, "%u-%u", first, in.lastPage);
  } else {
    std::snprintf(text, sizeof text, "%u", first);
  }
  WCHAR range[kChapterRangeChars] = {};
  for (int i = 0; i < kChapterRangeChars - 1 && text[i] != 0; ++i) range[i] = static_cast<WCHAR>(text[i]);
  const std::uint32_t pages[2] = {first, 0};
  return static_cast<std::uint32_t>(UcfInsertChapters(ctx, page, pages, 0, range));
}

// Op 5: one entry as the printer's section of the settings ini stores it.
void ReadStored(SettingsContext* ctx, UcfApiReadRequest& io) {
  io.page = UcfReadChapterKey(ctx, nullptr, 0, io.index, ChapterKeyPage);
  io.kind = UcfReadChapterKey(ctx, nullptr, 0, io.index, ChapterKeyKind);
  io.tray = UcfReadChapterKey(ctx, nullptr, 0, io.index, ChapterKeyTray);
  io.print = UcfReadChapterKey(ctx, nullptr, 0, io.index, ChapterKeyPrint);
  if (io.kind != kChapterKindRange) return;
  WCHAR range[kChapterRangeChars] = {};
  UcfReadChapterText(ctx, nullptr, 0, io.index, range);
  io.lastPage = range[0] != 0 ? UcfRangeTextEnd(range) : io.page;
}

}  // namespace

int UcfApiOperation(SettingsContext* ctx, std::uint32_t op, void* request) {
  if (op > UcfApiChapterCompare) return 0;
  if (request == nullptr) return 1;
  switch (static_cast<UcfApiOp>(op)) {
    case UcfApiCmmCount:
      static_cast<UcfApiCountRequest*>(request)->count = static_cast<std::uint32_t>(UcfGetCmmCount(ctx));
      break;
    case UcfApiCmmName: {
      auto* in = static_cast<UcfApiNameRequest*>(request);
      UcfSelectCmmProfile(ctx, in->index);
      SettingsItem* item = UcfCmmControlItem(ctx, kCmmNameControl, true);
      if (item != nullptr && in->name != nullptr) CtxGetItemText(ctx, item, in->name, kUcfApiNameChars);
      break;
    }
    case UcfApiChapterInsert: {
      auto* in = static_cast<UcfApiInsertRequest*>(request);
      in->result = InsertOne(ctx, *in);
      break;
    }
    case UcfApiChapterDelete: {
      auto* in = static_cast<UcfApiIndexRequest*>(request);
      UcfSetChapterRequestIndex(ctx, in->index);
      in->result = static_cast<std::uint32_t>(UcfDeleteChapter(ctx));
      break;
    }
    case UcfApiChapterClear:
      static_cast<UcfApiResultRequest*>(request)->result = static_cast<std::uint32_t>(UcfClearChapters(ctx));
      break;
    case UcfApiChapterRead:
      ReadStored(ctx, *static_cast<UcfApiReadRequest*>(request));
      break;
    case UcfApiChapterCompare: {
      auto* in = static_cast<UcfApiCompareRequest*>(request);
      in->result = static_cast<std::uint32_t>(UcfCompareChapterLists(ctx, in->a, in->b));
      break;
    }
  }
  return 1;
}
