// Text listing and JSON output of a decoded job stream, written as the
// decoder goes (memory stays flat for any stream size).
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "job_stream.h"

namespace kvdldump {

// One line per record, PJL line and page record; problems marked with "!".
class ListingSink : public Sink {
 public:
  explicit ListingSink(std::ostream& out) : out_(out) {}
  ~ListingSink() override { Flush(); }
  void OnRecord(const OuterRecord& r) override;
  void OnTextLine(const OuterRecord& r, const PjlLine& line) override;
  void OnPassThrough(std::uint64_t offset, std::size_t size) override;
  void OnPageRecord(const OuterRecord& block, const PageRecord& r) override;
  void OnIssue(const Issue& issue) override;
  void Summary(const DecodeSummary& s);
  void Flush();

 private:
  void Maybe() {
    if (buf_.size() >= 1 << 16) Flush();
  }
  std::ostream& out_;
  std::string buf_;
};

// One JSON document: the records in order (text records with their lines,
// page blocks with the page records they complete), then the problems and
// a summary. Finish() closes the document.
class JsonSink : public Sink {
 public:
  explicit JsonSink(std::ostream& out) : out_(out) {}
  void OnRecord(const OuterRecord& r) override;
  void OnTextLine(const OuterRecord& r, const PjlLine& line) override;
  void OnPassThrough(std::uint64_t offset, std::size_t size) override;
  void OnPageRecord(const OuterRecord& block, const PageRecord& r) override;
  void OnIssue(const Issue& issue) override;
  void Finish(const DecodeSummary& s);

 private:
  void Open(const char* array);
  void CloseRecord();
  void Maybe();
  std::ostream& out_;
  std::string buf_;
  bool first_ = true;
  bool recordOpen_ = false;
  const char* array_ = nullptr;
  std::vector<Issue> issues_;  // the first kMaxIssues
  static constexpr std::size_t kMaxIssues = 10000;
};

// The bytes of a text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

}  // namespace kvdldump
