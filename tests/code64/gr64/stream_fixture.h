// A device record on its own pool with a page buffer and a write function
// that keeps every call, and the kvdldump decoder to read what came out.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/gr64/gr_records.h"
#include "job_stream.h"

namespace kvdltest {

// Bytes as hex, 16 to a line, for failure messages.
inline std::string HexDump(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char buf[24];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) {
      std::snprintf(buf, sizeof buf, "\n%04zx:", i);
      out += buf;
    }
    std::snprintf(buf, sizeof buf, " %02x", bytes[i]);
    out += buf;
  }
  return out;
}

inline std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n) { return {p, p + n}; }

// What the decoder found: issues and page records.
struct Decoded : kvdldump::Sink {
  std::vector<std::string> issues;
  std::vector<std::vector<std::uint8_t>> records;  // page records
  std::vector<std::uint8_t> tags;                  // outer records
  void OnRecord(const kvdldump::OuterRecord& r) override { tags.push_back(r.tag); }
  void OnPageRecord(const kvdldump::OuterRecord&, const kvdldump::PageRecord& r) override {
    records.emplace_back(r.bytes, r.bytes + r.length);
  }
  void OnIssue(const kvdldump::Issue& i) override { issues.push_back(std::to_string(i.offset) + ": " + i.text); }
};

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GrPoolSetFillByte(0xCD);
    pool_ = GrPoolCreate();
    ASSERT_NE(pool_, nullptr);
    pdev_ = static_cast<GrPdev*>(GrPoolAlloc(pool_, sizeof(GrPdev)));
    ASSERT_NE(pdev_, nullptr);
    std::memset(static_cast<void*>(pdev_), 0, sizeof(GrPdev));
    pdev_->pool = pool_;
    pdev_->pageCount = 1;
    pdev_->resolution = 600;
    pdev_->printWidthDots = 4760;
    pdev_->printLengthDots = 6814;
    s_ = &pdev_->stream;
    s_->owner = pdev_;
    s_->outputModule = reinterpret_cast<HMODULE>(1);
    s_->outputHandle = reinterpret_cast<std::uintptr_t>(this);
    s_->writeFunction = &StreamTest::Write;
    CmdResetPageBuffer(s_);
    // The first block comes from the record, which the pool filled too.
    std::memset(s_->firstBlock.data, 0xCD, kPageBlockBytes);
  }
  void TearDown() override {
    GrPoolDestroy(pool_);
    GrPoolSetFillByte(-1);
  }

  static BOOL Write(ULONG_PTR output, LPVOID bytes, DWORD count, LPDWORD written) {
    auto* self = reinterpret_cast<StreamTest*>(output);
    self->calls_.push_back(count);
    auto* p = static_cast<std::uint8_t*>(bytes);
    DWORD take = count;
    if (self->shortAt_ && self->calls_.size() == self->shortAt_) take = count - 1;
    self->out_.insert(self->out_.end(), p, p + take);
    *written = take;
    return TRUE;
  }

  // An empty text of the job header generator.
  static int EmptyText(SettingsContext*, std::uint32_t, char*, std::uint32_t* length) {
    *length = 0;
    return 0;
  }
  // Starts a page: job start (once), page start, and the page-start record.
  void BeginPage() {
    if (out_.empty()) {
      ASSERT_TRUE(SplWriteJobStart(s_, nullptr, &EmptyText));
    }
    ASSERT_TRUE(SplWritePageStart(s_, nullptr, &EmptyText));
    ASSERT_NE(CmdAddPageStart(pdev_), nullptr);
  }
  void EndPage() {
    ASSERT_NE(CmdAddPageEnd(s_), nullptr);
    ASSERT_TRUE(CmdFlushPageBuffer(s_));
    ASSERT_TRUE(SplWritePageEnd(s_, nullptr, &EmptyText));
  }
  // Fills the first block with clip resets to four bytes short, so that the
  // next reservation needs a block of its own.
  void FillFirstBlock() {
    while (s_->current->end - s_->current->cur > 4) ASSERT_NE(CmdAddClipReset(s_), nullptr);
  }
  // Decodes what was written; strict: no issue at all.
  Decoded Decode() {
    Decoded d;
    kvdldump::DecodeJobStream(out_.data(), out_.size(), kvdldump::DecodeOptions{}, d);
    return d;
  }
  // The page records between page start and page end of a strictly decoded
  // one-page stream.
  std::vector<std::vector<std::uint8_t>> StrictRecords() {
    Decoded d = Decode();
    EXPECT_TRUE(d.issues.empty()) << Joined(d.issues) << HexDump(out_);
    return Inner(d);
  }
  static std::vector<std::vector<std::uint8_t>> Inner(const Decoded& d) {
    if (d.records.size() < 2) return {};
    return {d.records.begin() + 1, d.records.end() - 1};
  }

  GrPool* pool_ = nullptr;
  GrPdev* pdev_ = nullptr;
  GrOutputStream* s_ = nullptr;
  std::vector<std::uint8_t> out_;
  std::vector<DWORD> calls_;
  std::size_t shortAt_ = 0;  // 1-based write call that takes one byte less
};

}  // namespace kvdltest
