// Test helpers of the picture, flat-record and management-information
// tests: a printer-information record that frees its lists, and a status
// tree pointing at it.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "status/sts_records.h"
#include "sts_record_release.h"

namespace stspictest {

// A StsPrnInfoEx of version 404 that owns its lists and strings.
class OwnedRecord {
 public:
  OwnedRecord() { record.dwVersion = kStsMinVersion; }
  ~OwnedRecord() { ststest::ReleaseRecord(&record); }
  OwnedRecord(const OwnedRecord&) = delete;
  OwnedRecord& operator=(const OwnedRecord&) = delete;

  void AddDevices(std::initializer_list<WORD> codes) {
    for (WORD code : codes) ASSERT_TRUE(StsPrnInfoAddItem(&record, "pDeviceInfo", StsNewItem(sizeof(StsDeviceInfo), code)));
  }
  void AddStatuses(std::initializer_list<LONG> codes) {
    for (LONG code : codes) StsPrnInfoAddStatus(&record, code);
  }

  StsPrnInfoEx record{};
};

// A status tree (root tag 10) whose general record and per-kind record are
// both the given record. The per-kind record of kind 0x8000 hangs under the
// tag given by the root's data length.
class StatusTree {
 public:
  explicit StatusTree(StsPrnInfoEx* record, DWORD customTag = 7) {
    BYTE data[16] = {};
    root = StsNodeCreate(nullptr, kStsTagStatusRoot, customTag ? data : nullptr, customTag);
    StsNodeCreate(root, kStsTagGeneralRecord, &record, sizeof record);
    StsNodeCreate(root, kStsTagKindRecord, &record, sizeof record);
    if (customTag) StsNodeCreate(root, customTag, &record, sizeof record);
  }
  ~StatusTree() { ststest::FreeTree(root); }
  StatusTree(const StatusTree&) = delete;
  StatusTree& operator=(const StatusTree&) = delete;

  StsNode* root = nullptr;
};

}  // namespace stspictest
