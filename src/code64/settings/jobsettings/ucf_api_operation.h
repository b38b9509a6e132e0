// The settings API's way into the feature modules: one operation number and
// a caller-owned request record whose fields depend on the operation.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/settings/jobsettings/chapter_list.h"

enum UcfApiOp : std::uint32_t {
  UcfApiCmmCount = 0,
  UcfApiCmmName = 1,
  UcfApiChapterInsert = 2,
  UcfApiChapterDelete = 3,
  UcfApiChapterClear = 4,
  UcfApiChapterRead = 5,
  UcfApiChapterCompare = 6,
};

// The request records, one per operation; numbers are 32-bit, texts and
// lists full-width pointers. Result fields are 0 on success.
struct UcfApiCountRequest {
  std::uint32_t count;  // out
};
inline constexpr int kUcfApiNameChars = 33;  // the name buffer, terminator included
struct UcfApiNameRequest {
  std::int32_t index;
  WCHAR* name;  // at least kUcfApiNameChars characters
  std::uint32_t zero;
};
// pages: the first page and 0, the one-page list the insertion takes; last
// page 0 or equal to the first for a single page.
struct UcfApiInsertRequest {
  std::uint32_t pages[2];
  std::uint32_t lastPage;
  std::uint32_t result;  // out
};
struct UcfApiIndexRequest {
  std::int32_t index;
  std::uint32_t result;  // out
};
struct UcfApiResultRequest {
  std::uint32_t result;  // out
};
struct UcfApiReadRequest {
  std::int32_t index;
  std::uint32_t page, kind, tray, print, lastPage;  // out; lastPage only for ranges
};
struct UcfApiCompareRequest {
  const ChapterEntry* a;
  const ChapterEntry* b;
  std::uint32_t result;  // out
};

// 1 when op is one of the operations (its outcome in the record), else 0
// with nothing touched.
int UcfApiOperation(SettingsContext* ctx, std::uint32_t op, void* request);
