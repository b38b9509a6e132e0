// Test support: a status tree over one printer record whose statuses and
// installed options a test sets, with the texts of the resource files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "rct_strings.h"
#include "status/sts_text.h"

namespace ststest {

class StatusTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StsSetStringBlockFinder(&RctBlocks::Find);
    StsSetLanguage(0x0409);
    record_.dwVersion = kStsMinVersion;
    root_ = StsNodeCreate(nullptr, kStsTagStatusRoot, nullptr, 0);
    StsPrnInfoEx* address = &record_;
    StsNodeCreate(root_, kStsTagGeneralRecord, &address, sizeof address);
    StsNodeCreate(root_, kStsTagKindRecord, &address, sizeof address);
  }
  void TearDown() override {
    StsPrnInfoClearList(&record_, "pEngineStatus");
    StsPrnInfoClearList(&record_, "pDeviceInfo");
    for (StsNode* n = StsNodeFirstChild(root_); n;) {
      StsNode* next = StsNodeNextSibling(n);
      GlobalFree(n);
      n = next;
    }
    GlobalFree(root_);
    StsSetLanguage(kStsDefaultLanguage);
    StsSetStringBlockFinder(nullptr);
  }

  void Statuses(std::initializer_list<LONG> codes) {
    for (LONG c : codes) StsPrnInfoAddStatus(&record_, c);
  }
  void Devices(std::initializer_list<WORD> codes) {
    for (WORD c : codes) StsPrnInfoAddItem(&record_, "pDeviceInfo", StsNewItem(sizeof(StsDeviceInfo), c));
  }
  // Sets the text of every status item with the code.
  void StatusText(LONG code, const char* text) {
    for (StsEngineStatus* s = record_.pEngineStatus; s; s = static_cast<StsEngineStatus*>(s->next))
      if (s->code == code) std::strncpy(s->text, text, sizeof s->text - 1);
  }

  // The status text by the export; the last error goes to *error.
  std::string StatusString(DWORD kind, DWORD variant, DWORD* error = nullptr) {
    char buffer[kStsTextCapacity] = {};
    DWORD size = sizeof buffer;
    BOOL ok = PatGetStatusString(kind, root_, kStsCallStatus, variant, buffer, &size);
    DWORD rc = GetLastError();
    if (error) *error = rc;
    EXPECT_EQ(ok != FALSE, rc == kStsOk);
    return ok ? std::string(buffer) : std::string();
  }

  // The English (or the current language's) text of a string id.
  static std::string Text(UINT id) {
    char buffer[kStsTextCapacity];
    EXPECT_EQ(StsLoadString(id, buffer, sizeof buffer), DWORD{kStsOk}) << id;
    return buffer;
  }

  StsPrnInfoEx record_{};
  StsNode* root_ = nullptr;
};

}  // namespace ststest
