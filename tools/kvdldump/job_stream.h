// Decoder of a KVDL job stream: the outer records (8-byte header: tag, three
// zero bytes, 32-bit little-endian payload length), the job grammar around
// them, the PJL lines of the text records and the page records inside the
// page-block records. The decoder reports what it finds to a sink and checks
// every rule of the format on the way; each broken rule is an Issue.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "page_records.h"
#include "pjl_text.h"

namespace kvdldump {

enum class Tag : std::uint8_t {
  kPageData = 0xF0,   // empty, follows every page-start text
  kPageEnd = 0xF1,    // page-end text
  kJobStart = 0xF3,   // job-start text, job-name line, notification line
  kPageStart = 0xF4,  // page-start text
  kPageBlock = 0xF5,  // one block of page records
  kDevmode = 0xF7,    // the whole DEVMODE
};

// The tag's name, or null for a tag the format does not use.
const char* TagName(std::uint8_t tag);

// What an outer record is within the job.
enum class RecordRole {
  kJobStartText,
  kJobNameLine,
  kNotificationLine,
  kDevmode,
  kPageStartText,
  kPageData,
  kPageBlock,
  kPageEndText,
  kUnknown,
};

const char* RoleName(RecordRole role);

struct OuterRecord {
  std::uint64_t offset = 0;      // of the header in the stream
  std::uint8_t tag = 0;
  std::uint32_t length = 0;      // as the header says
  const std::uint8_t* payload = nullptr;
  std::size_t available = 0;     // payload bytes present (less than length when cut short)
  RecordRole role = RecordRole::kUnknown;
  int job = 0;                   // 1-based job section (a new one after every reset)
  int page = 0;                  // 1-based page, 0 outside pages
};

// Fields of the DEVMODE record (public part, UTF-16 device name).
struct DevmodeInfo {
  std::string deviceName;  // ASCII characters kept, others as '?'
  std::uint16_t size = 0;
  std::uint16_t driverExtra = 0;
};
bool ReadDevmode(const std::uint8_t* p, std::size_t n, DevmodeInfo* out);

struct Issue {
  std::uint64_t offset = 0;
  std::string text;
};

// Receives the decoded stream in order. Page records arrive between the
// page-block records that hold them (a record cut by a block boundary
// arrives after the block that completes it).
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void OnRecord(const OuterRecord&) {}
  virtual void OnTextLine(const OuterRecord&, const PjlLine&) {}
  virtual void OnPassThrough(std::uint64_t /*offset*/, std::size_t /*size*/) {}
  virtual void OnPageRecord(const OuterRecord& /*block*/, const PageRecord&) {}
  virtual void OnPageDone(int /*job*/, int /*page*/) {}
  virtual void OnIssue(const Issue&) {}
};

// Passes every event to each of its sinks, in the order they were added.
class SinkList : public Sink {
 public:
  void Add(Sink* sink) { sinks_.push_back(sink); }
  void OnRecord(const OuterRecord& r) override;
  void OnTextLine(const OuterRecord& r, const PjlLine& line) override;
  void OnPassThrough(std::uint64_t offset, std::size_t size) override;
  void OnPageRecord(const OuterRecord& block, const PageRecord& r) override;
  void OnPageDone(int job, int page) override;
  void OnIssue(const Issue& issue) override;

 private:
  std::vector<Sink*> sinks_;
};

struct DecodeOptions {
  // Bytes of pass-through data after the first job header; 0 finds its end
  // by looking for the next page start (page-start text and empty record).
  std::uint64_t passThroughLength = 0;
};

struct DecodeSummary {
  std::uint64_t records = 0;
  std::uint64_t pageRecords = 0;
  int jobs = 0;
  int pages = 0;
  std::uint64_t issues = 0;
};

DecodeSummary DecodeJobStream(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Sink& sink);

}  // namespace kvdldump
