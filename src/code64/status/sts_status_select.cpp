// Status-code patterns, priorities and the choice of the most urgent statuses.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "status/sts_text.h"

// Chooses the codes that share the best priority among the engine status items and the no-response
// flag. Codes are compared as decimal text so that table patterns can hold wildcard letters.
// StsSelectTopStatuses finds the table, ranks the codes through StsStatusPriority, and keeps every
// code that ties for the lowest number.
StsCodeText StsFormatCode(LONG code) {
  StsCodeText t;
  std::snprintf(t.text, sizeof t.text, "%lu", static_cast<unsigned long>(static_cast<DWORD>(code)));
  return t;
}

bool StsMatchCodePattern(const char* pattern, const char* codeText) {
  std::size_t i = 0;
  for (; pattern[i] != '\0' && codeText[i] != '\0'; ++i) {
    bool wildcard = pattern[i] >= 'a' && pattern[i] <= 'z';
    if (!wildcard && pattern[i] != codeText[i]) return false;
  }
  // Both texts must end together: "410yy" against "4100" stops with a letter left over and fails.
  return pattern[i] == '\0' && codeText[i] == '\0';
}

bool StsFindPriorityTable(DWORD kind, const StsPriorityRow** rows, std::size_t* count) {
  // The whole kind word is compared, so an extra bit leaves the kind without a table and
  // StsSelectTopStatuses returns kStsNotFound.
  if (kind != kStsKindGeneral && kind != (kStsKindAlternate | kStsKindGeneral)) return false;
  *rows = kStsPriorityTable;
  *count = kStsPriorityCount;
  return true;
}

WORD StsStatusPriority(const StsPriorityRow* rows, std::size_t count, LONG code) {
  StsCodeText text = StsFormatCode(code);
  // Exact rows get a full pass first, so one wins even when a matching wildcard row stands above
  // it.
  for (std::size_t i = 0; i < count; ++i)
    if (std::strcmp(rows[i].pattern, text.text) == 0) return rows[i].priority;
  for (std::size_t i = 0; i < count; ++i)
    if (StsMatchCodePattern(rows[i].pattern, text.text)) return rows[i].priority;
  return kStsUnlistedPriority;
}

DWORD StsSelectTopStatuses(const StsStatusRequest& request, std::vector<LONG>* codes) {
  const StsPriorityRow* rows = nullptr;
  std::size_t count = 0;
  if (!StsFindPriorityTable(request.kind, &rows, &count)) return kStsNotFound;
  const StsPrnInfoEx& info = *request.prnInfo;

  // The list is walked by its links and never beyond its count, so a broken
  // or circular list still ends.
  struct Ranked {
    LONG code;
    WORD priority;
  };
  std::vector<Ranked> ranked;
  try {
    const StsEngineStatus* item = info.pEngineStatus;
    for (DWORD i = 0; item && i < info.dwEngineStatusCount; ++i) {
      ranked.push_back({item->code, StsStatusPriority(rows, count, item->code)});
      item = static_cast<const StsEngineStatus*>(item->next);
    }
    // Priorities 5, 2 and 2 give 2 and keep both of those codes. If every code is unlisted, the
    // best stays 0xFFFF and all of them are kept.
    WORD best = kStsUnlistedPriority;
    for (const Ranked& r : ranked) best = std::min(best, r.priority);
    WORD noResponse = StsStatusPriority(rows, count, kStsNoResponseCode);
    if (info.bNoResponse) best = std::min(best, noResponse);

    codes->clear();
    for (const Ranked& r : ranked)
      if (r.priority == best) codes->push_back(r.code);
    // The flag adds its code only when that code is at least as urgent as everything in the list.
    if (info.bNoResponse && noResponse == best) codes->push_back(kStsNoResponseCode);
  } catch (const std::bad_alloc&) {
    return kStsNoMemory;
  }
  // In unsigned order a negative code comes after the positive ones, so -254 follows 40800.
  std::sort(codes->begin(), codes->end(),
            [](LONG a, LONG b) { return static_cast<DWORD>(a) < static_cast<DWORD>(b); });
  return kStsOk;
}
