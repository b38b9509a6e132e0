// Helpers of the status-data tests: a record that frees what the parsers
// stored in it, tree release, reply files and list snapshots.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "status/sts_records.h"
#include "sts_record_release.h"

namespace ststest {

// A version-404 record owned by the test.
struct Record {
  StsPrnInfoEx info{};
  Record() { info.dwVersion = kStsMinVersion; }
  ~Record() { ReleaseRecord(&info); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  StsPrnInfoEx* operator->() { return &info; }
  StsPrnInfoEx* get() { return &info; }
};

struct TreeDeleter {
  void operator()(StsNode* n) const { FreeTree(n); }
};

// Item ids of a list, in list order.
inline std::vector<int> Ids(StsPrnInfoEx* record, const char* key) {
  std::vector<int> ids;
  StsListRef list;
  if (!StsPrnInfoList(record, key, &list)) return ids;
  for (auto* item = static_cast<StsItemHeader*>(StsListHead(list)); item; item = StsNextItem(item))
    ids.push_back(item->id);
  return ids;
}

inline std::string ReadReply(const std::string& name) {
  std::ifstream in(std::string(STS_REPLY_DIR) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  EXPECT_FALSE(out.str().empty()) << name;
  return out.str();
}

inline std::string Str(const char* s) { return s ? s : "(null)"; }

}  // namespace ststest
