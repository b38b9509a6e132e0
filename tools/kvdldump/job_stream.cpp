/*
 * Walks a job stream record by record, follows the job grammar with a small state machine, and
 * hands the records, text lines, page records and problems to a sink. Decoder::Run reads each
 * outer header, lets the switch check the record and move the state, sends the record to the sink,
 * and only then decodes its content: Text for PJL lines, FeedBlock for page records. FeedBlock
 * joins records that span blocks and passes each complete one to EmitPageRecord, which runs the
 * rule checks. A broken rule is reported and decoding goes on wherever the next record can still
 * be found.
 */
#include "job_stream.h"

#include <algorithm>

#include "byte_reader.h"
#include "job_checks.h"

namespace kvdldump {
namespace {

// The driver's whole DEVMODE: public part 220 bytes, private part 1016.
constexpr std::uint64_t kDriverDevmodeSize = 1236;

// JobStartRecord tells the three kinds of job-start record apart by these prefixes, so spacing and
// case must match exactly.
constexpr std::string_view kJobNamePrefix = "@PJL SET JOBNAME = ";
constexpr std::string_view kNotificationPrefix = "@PJL COMMENT NOTIFICATION";

std::string HexByte(unsigned v) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(v >> 4) & 15] + kDigits[v & 15];
}

// Roles whose payload Run passes to Text to be split into PJL lines.
bool IsText(RecordRole role) {
  return role == RecordRole::kJobStartText || role == RecordRole::kJobNameLine ||
         role == RecordRole::kNotificationLine || role == RecordRole::kPageStartText || role == RecordRole::kPageEndText;
}

class Decoder {
 public:
  Decoder(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Sink& sink)
      : data_(data), size_(size), options_(options), sink_(sink) {}

  DecodeSummary Run();

 private:
  // kStart lasts until the first job-start text, which enters kJobHeader. A page-start text leads
  // to kPageOpen, the empty record after it to kInPage, and EndPage to kBetweenPages. A page
  // counts as open in both kPageOpen and kInPage.
  enum class State { kStart, kJobHeader, kPageOpen, kInPage, kBetweenPages };

  // Problems found while a record's header is read are held until the
  // record itself has gone to the sink, so they follow it in a listing.
  void Report(std::uint64_t offset, std::string text) {
    // Counted at once, held or not, so the summary's total does not depend on Release.
    ++summary_.issues;
    if (hold_) held_.push_back(Issue{offset, std::move(text)});
    else sink_.OnIssue(Issue{offset, std::move(text)});
  }
  void Release() {
    // Cleared first, so that problems found later, in the record's text or page records, go
    // straight to the sink.
    hold_ = false;
    for (const Issue& issue : held_) sink_.OnIssue(issue);
    held_.clear();
  }
  bool PassThrough(std::uint8_t tag, bool isTag);
  void JobStartRecord(OuterRecord& rec);
  void Text(const OuterRecord& rec);
  void BeginPage(std::uint64_t offset);
  void EndPage(std::uint64_t offset);
  void FeedBlock(const OuterRecord& rec);
  void EmitPageRecord(const OuterRecord& block, const std::uint8_t* bytes, std::uint64_t size, std::uint64_t offset,
                      const std::vector<std::uint64_t>& cuts);
  // Notes that the carried record is cut where its carried bytes end.
  void NoteCut() {
    // An empty block adds no bytes, so its end would fall on the cut already noted; the test keeps
    // each cut position in the list once.
    if (cuts_.empty() || cuts_.back() != carry_.size()) cuts_.push_back(carry_.size());
  }
  // Takes bytes into the carried part of a record cut by a block boundary.
  void Carry(const std::uint8_t*& p, std::size_t& n, std::size_t upTo) {
    // upTo is the wanted total size of carry_, not a number of bytes to add. Advancing p and n
    // here leaves the caller at the first byte not taken.
    if (carry_.size() >= upTo) return;
    std::size_t take = std::min(n, upTo - carry_.size());
    carry_.insert(carry_.end(), p, p + take);
    p += take;
    n -= take;
  }

  // Not owned; the payload pointers given to the sink point into it.
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  DecodeOptions options_;
  Sink& sink_;
  DecodeSummary summary_;
  State state_ = State::kStart;
  // Both counters run through the whole stream: a new job section raises job_ but does not restart
  // page_.
  int job_ = 0;
  int page_ = 0;
  int headerStage_ = 0;  // 0 job start, 1 job name, 2 notification, 3 DEVMODE
  bool passThroughSeen_ = false;
  // The page being decoded.
  PageRules rules_;
  std::vector<std::uint8_t> carry_;
  // Stream offset of the carried record's first byte, which lies in an earlier block than the one
  // that completes it.
  std::uint64_t carryOffset_ = 0;
  std::vector<std::uint64_t> cuts_;  // block boundaries inside the carried record
  const std::vector<std::uint64_t> noCuts_;
  // Set when the next record cannot be located; further blocks are then ignored until BeginPage
  // clears it.
  bool pageBroken_ = false;
  // Scratch list shared by EndPage and EmitPageRecord; each clears it before use.
  std::vector<std::string> problems_;
  bool hold_ = false;
  std::vector<Issue> held_;
  // The job's settings as the PJL lines and the DEVMODE record tell them.
  JobSettingsCheck settings_;
};

// Pass-through data (written unframed by the application) may follow the
// first job header. Its length is given, or it runs up to the next page start:
// a page-start text record directly followed by the empty record.
bool Decoder::PassThrough(std::uint8_t tag, bool isTag) {
  // Tried once per job section and only while its header is being read; JobStartRecord allows it
  // again.
  if (state_ != State::kJobHeader || passThroughSeen_) return false;
  const bool headerRecord = isTag && (tag == static_cast<std::uint8_t>(Tag::kJobStart) ||
                                      tag == static_cast<std::uint8_t>(Tag::kDevmode));
  // With a given length the data starts at the first record of job 1's header that is neither
  // job-start nor DEVMODE, even if its first byte looks like another tag. Without one, only a byte
  // that is no tag starts it.
  if (options_.passThroughLength > 0 ? headerRecord || job_ != 1 : isTag) return false;
  const std::size_t start = pos_;
  std::size_t end = size_;
  if (options_.passThroughLength > 0) {
    // Subtracting from what is left avoids the overflow that start + length could have. When the
    // length is too large, end stays at the end of the stream.
    if (options_.passThroughLength > size_ - start) Report(start, "pass-through data runs past the end of the stream");
    else end = start + options_.passThroughLength;
  } else {
    // A match needs two 8-byte headers, hence the 16 bytes. If none is found, the data runs to the
    // end of the stream.
    for (std::size_t q = start; q + 16 <= size_; ++q) {
      if (data_[q] != 0xF4 || data_[q + 1] || data_[q + 2] || data_[q + 3]) continue;
      const std::uint64_t len = U32(data_ + q + 4);
      // Leaves room for the payload and the empty record's header, so the eight bytes at next can
      // be read.
      if (len > size_ - q - 16) continue;
      const std::uint8_t* next = data_ + q + 8 + len;
      if (next[0] == 0xF0 && std::all_of(next + 1, next + 8, [](std::uint8_t b) { return b == 0; })) {
        end = q;
        break;
      }
    }
  }
  passThroughSeen_ = true;
  // The driver counts the pass-through data as the job's first page; the
  // page after it is page 2.
  ++page_;
  ++summary_.pages;
  sink_.OnPassThrough(start, end - start);
  pos_ = end;
  return true;
}

void Decoder::Text(const OuterRecord& rec) {
  const std::string_view text(reinterpret_cast<const char*>(rec.payload), rec.available);
  // Reported once for the whole record; the loop below drops the same finding for single lines.
  if (text.find('\0') != std::string_view::npos) Report(rec.offset, "NUL byte in a text record");
  std::vector<std::string> problems;
  for (const PjlLine& line : SplitPjlLines(text)) {
    sink_.OnTextLine(rec, line);
    if (line.kind == PjlKind::kSet) settings_.Set(line.key, PjlUnquoted(line.value));
    problems.clear();
    CheckPjlLine(line, &problems);
    // The offset adds the 8-byte header to the line's place in the payload. The problems of a line
    // follow the line itself.
    for (std::string& p : problems)
      if (p != "NUL byte in the text") Report(rec.offset + 8 + line.offset, std::move(p));
  }
}

void Decoder::JobStartRecord(OuterRecord& rec) {
  const std::string_view text(reinterpret_cast<const char*>(rec.payload), rec.available);
  if (text.substr(0, kJobNamePrefix.size()) == kJobNamePrefix)
    rec.role = RecordRole::kJobNameLine;
  else if (text.substr(0, kNotificationPrefix.size()) == kNotificationPrefix)
    rec.role = RecordRole::kNotificationLine;
  else
    rec.role = RecordRole::kJobStartText;
  // The open page is closed before the job counter moves, so OnPageDone still names the job the
  // page belongs to.
  if (state_ == State::kPageOpen || state_ == State::kInPage) {
    Report(rec.offset, "job-start record inside page " + std::to_string(page_));
    EndPage(rec.offset);
  }
  if (rec.role == RecordRole::kJobStartText) {
    ++job_;
    // Runs before Run passes this record to Text, so the record's own SET lines land in the
    // cleared settings.
    settings_.NewJob();
    state_ = State::kJobHeader;
    headerStage_ = 0;
    passThroughSeen_ = false;
    return;
  }
  const bool name = rec.role == RecordRole::kJobNameLine;
  if (state_ != State::kJobHeader) Report(rec.offset, std::string(name ? "job-name" : "notification") + " line outside a job header");
  else if (job_ != 1) Report(rec.offset, std::string(name ? "job-name" : "notification") + " line repeated after a reset");
  else if (headerStage_ >= (name ? 1 : 2)) Report(rec.offset, std::string(name ? "job-name" : "notification") + " line out of order");
  // max keeps a late line from moving the stage back, which would let further misplaced lines
  // pass.
  headerStage_ = std::max(headerStage_, name ? 1 : 2);
  if (name) {
    const std::size_t lf = text.find('\n');
    // One line feed is allowed, as the last byte of the record.
    if (lf != std::string_view::npos && lf + 1 != text.size()) Report(rec.offset, "job-name record holds more than one line");
  } else if (rec.length != 37) {
    Report(rec.offset, "notification record of " + std::to_string(rec.length) + " bytes, not 37");
  }
}

// Leaves state_ to the caller, which sets kPageOpen after a page-start text and kInPage for a
// block without one.
void Decoder::BeginPage(std::uint64_t) {
  ++page_;
  ++summary_.pages;
  rules_ = PageRules();
  carry_.clear();
  pageBroken_ = false;
}

void Decoder::EndPage(std::uint64_t offset) {
  // Bytes still carried belong to a record whose end never came, so it is reported at its own
  // start and never reaches OnPageRecord.
  if (!carry_.empty()) {
    Report(carryOffset_, "page record cut short by the end of the page's blocks");
    carry_.clear();
  }
  problems_.clear();
  // Skipped for a broken page, whose unread records would make the end-of-page rules report things
  // that may well be there.
  if (!pageBroken_) rules_.End(&problems_);
  for (std::string& p : problems_) Report(offset, "page " + std::to_string(page_) + ": " + p);
  sink_.OnPageDone(job_, page_);
  state_ = State::kBetweenPages;
}

// The bytes lie either in the stream or in carry_, which is emptied and reused afterwards, so a
// sink that wants them later has to copy them.
void Decoder::EmitPageRecord(const OuterRecord& block, const std::uint8_t* bytes, std::uint64_t size, std::uint64_t offset,
                             const std::vector<std::uint64_t>& cuts) {
  PageRecord r;
  r.offset = offset;
  r.op = bytes[0];
  r.bytes = bytes;
  r.length = static_cast<std::uint32_t>(size);
  ++summary_.pageRecords;
  problems_.clear();
  CheckPageRecord(r, &problems_);
  if (!cuts.empty()) CheckRecordCuts(r, cuts, &problems_);
  rules_.Record(r, &problems_);
  // The page-start record: width, length, x and y resolution.
  if (r.op == static_cast<std::uint8_t>(Op::kPageStart) && size >= 16)
    settings_.PageStart(U32(bytes + 4), U32(bytes + 8), U16(bytes + 12), U16(bytes + 14), &problems_);
  // Unlike those of an outer record, these problems reach the sink before the record they concern.
  for (std::string& p : problems_) Report(offset, std::string(OpName(r.op)) + ": " + p);
  sink_.OnPageRecord(block, r);
}

// Page records may cross block boundaries (an image's rows go into the
// buffer apart from its header): the bytes of a record cut by one are
// carried until the blocks that follow complete it.
void Decoder::FeedBlock(const OuterRecord& block) {
  const std::uint8_t* p = block.payload;
  std::size_t n = block.available;
  std::uint64_t off = block.offset + 8;
  if (pageBroken_) return;
  if (!carry_.empty()) {
    // The number of leading bytes needed to read the record's size. It is not zero here, as only
    // records with a known opcode are carried.
    const std::size_t head = SizeFieldBytes(carry_[0]);
    const std::size_t before = n;
    // First only enough bytes to know the size; the rest can be taken once the size is known.
    Carry(p, n, head);
    if (carry_.size() < head) return NoteCut();
    const std::uint64_t size = RecordSize(carry_.data());
    if (size < std::max<std::uint64_t>(head, 4)) {
      Report(carryOffset_, std::string(OpName(carry_[0])) + ": record size " + std::to_string(size) + " too small to go on");
      pageBroken_ = true;
      return;
    }
    // Example: a 100-byte record has 40 bytes in its first block and the next block holds 30. As
    // 60 > 30, all 30 are taken and the cuts become 40 and 70; a third block supplies the last 30.
    // carry_ never exceeds size, so the subtraction cannot wrap.
    if (size - carry_.size() > n) {
      Carry(p, n, carry_.size() + n);
      return NoteCut();
    }
    Carry(p, n, static_cast<std::size_t>(size));
    EmitPageRecord(block, carry_.data(), size, carryOffset_, cuts_);
    carry_.clear();
    cuts_.clear();
    // Moves on by the bytes this block gave to the carried record, so that the offsets of the
    // records after it stay right.
    off += before - n;
  }
  while (n > 0) {
    const std::size_t head = SizeFieldBytes(p[0]);
    // The size of an unknown record cannot be read, so there is no way to find the next one.
    if (head == 0) {
      Report(off, "unknown page-record opcode " + HexByte(p[0]) + "; rest of the page skipped");
      pageBroken_ = true;
      return;
    }
    std::uint64_t size = 0;
    if (n >= head) {
      size = RecordSize(p);
      // A size of at least 4 also guarantees that the loop advances; a size of zero would repeat
      // the same record forever.
      if (size < std::max<std::uint64_t>(head, 4)) {
        Report(off, std::string(OpName(p[0])) + ": record size " + std::to_string(size) + " too small to go on");
        pageBroken_ = true;
        return;
      }
    }
    // Either the size field or the record's body goes on in the next block. The rest of this block
    // starts a new carry with a fresh list of cuts.
    if (n < head || size > n) {
      carryOffset_ = off;
      carry_.assign(p, p + n);
      cuts_.clear();
      return NoteCut();
    }
    EmitPageRecord(block, p, size, off, noCuts_);
    p += size;
    n -= static_cast<std::size_t>(size);
    off += size;
  }
}

DecodeSummary Decoder::Run() {
  while (pos_ < size_) {
    // Too few bytes for a header: they are the tail of pass-through data or a cut-off record,
    // which ends the loop.
    if (size_ - pos_ < 8) {
      if (!PassThrough(0, false)) {
        Report(pos_, "stream ends inside a record header");
        break;
      }
      continue;
    }
    OuterRecord rec;
    rec.offset = pos_;
    rec.tag = data_[pos_];
    rec.length = U32(data_ + pos_ + 4);
    const bool zeros = data_[pos_ + 1] == 0 && data_[pos_ + 2] == 0 && data_[pos_ + 3] == 0;
    // At least 8 bytes are left here, so the subtraction cannot wrap.
    const bool fits = rec.length <= size_ - pos_ - 8;
    // Pass-through data is recognised by a first byte that is no record tag.
    if (PassThrough(rec.tag, TagName(rec.tag) != nullptr)) continue;
    // From here to Release problems are held back. OnPageDone is not, so a page closed by this
    // record is announced before the record itself.
    hold_ = true;
    if (!TagName(rec.tag)) Report(pos_, "unknown record tag " + HexByte(rec.tag));
    if (!zeros) Report(pos_, "header bytes 1-3 not zero");
    if (!fits) Report(pos_, "record of " + std::to_string(rec.length) + " bytes runs past the end of the stream");
    rec.payload = data_ + pos_ + 8;
    // Cut to what is present, so later code never reads past the stream, and the final step of the
    // loop lands exactly on its end.
    rec.available = fits ? rec.length : size_ - pos_ - 8;
    ++summary_.records;
    switch (static_cast<Tag>(rec.tag)) {
      case Tag::kJobStart:
        JobStartRecord(rec);
        break;
      case Tag::kDevmode: {
        rec.role = RecordRole::kDevmode;
        if (state_ != State::kJobHeader || headerStage_ >= 3) Report(pos_, "DEVMODE record outside a job header");
        headerStage_ = 3;
        DevmodeInfo dm;
        // Needs 102 bytes while ReadDevmode needs 72, so a record between the two is listed with
        // its name and sizes but takes no part in the settings check.
        settings_.Devmode(rec.payload, rec.available);
        if (!ReadDevmode(rec.payload, rec.available, &dm))
          Report(pos_, "DEVMODE record shorter than a DEVMODE's public fields");
        else if (rec.length != std::max<std::uint64_t>(std::uint64_t{dm.size} + dm.driverExtra, kDriverDevmodeSize))
          Report(pos_, "DEVMODE record of " + std::to_string(rec.length) + " bytes, not the larger of its size and driver extra (" +
                           std::to_string(dm.size + dm.driverExtra) + ") and the driver's " + std::to_string(kDriverDevmodeSize));
        break;
      }
      case Tag::kPageStart:
        rec.role = RecordRole::kPageStartText;
        if (state_ == State::kStart) Report(pos_, "page before any job-start record");
        if (state_ == State::kPageOpen || state_ == State::kInPage) {
          // The old page is closed before BeginPage raises the page number, so its problems carry
          // the right one.
          Report(pos_, "page-start record while page " + std::to_string(page_) + " is open");
          EndPage(pos_);
        }
        BeginPage(pos_);
        state_ = State::kPageOpen;
        break;
      case Tag::kPageData:
        rec.role = RecordRole::kPageData;
        if (rec.length != 0) Report(pos_, "empty record with a payload");
        if (state_ != State::kPageOpen) Report(pos_, "empty record not after a page-start text");
        // Any other state is kept, so a stray empty record neither opens nor closes a page.
        if (state_ == State::kPageOpen) state_ = State::kInPage;
        break;
      case Tag::kPageBlock:
        rec.role = RecordRole::kPageBlock;
        if (rec.length % 4 != 0) Report(pos_, "page block of " + std::to_string(rec.length) + " bytes, not a multiple of 4");
        if (state_ == State::kPageOpen) {
          Report(pos_, "page block before the empty record");
          state_ = State::kInPage;
        }
        // A block sent without a page start still carries a page's records:
        // it opens a page of its own and is decoded, its problem flagged.
        if (state_ != State::kInPage) {
          Report(pos_, "page block outside a page (decoded as page " + std::to_string(page_ + 1) + ")");
          BeginPage(pos_);
          state_ = State::kInPage;
        }
        break;
      case Tag::kPageEnd:
        rec.role = RecordRole::kPageEndText;
        if (state_ == State::kPageOpen) Report(pos_, "page-end text without the empty record");
        else if (state_ != State::kInPage) Report(pos_, "page-end text outside a page");
        break;
      default:
        rec.role = RecordRole::kUnknown;
        break;
    }
    rec.job = job_;
    // Read after the switch, so a page-start text already carries the number of the page it opens.
    rec.page = state_ == State::kPageOpen || state_ == State::kInPage ? page_ : 0;
    if (rec.role == RecordRole::kPageEndText && (state_ == State::kPageOpen || state_ == State::kInPage)) rec.page = page_;
    // The order matters: the record, its held problems, then its content, and for a page-end text
    // the end of the page last, so that its lines still come before OnPageDone.
    sink_.OnRecord(rec);
    Release();
    if (IsText(rec.role)) Text(rec);
    if (rec.role == RecordRole::kPageBlock && state_ == State::kInPage) FeedBlock(rec);
    if (rec.role == RecordRole::kPageEndText && (state_ == State::kPageOpen || state_ == State::kInPage)) EndPage(pos_);
    pos_ += 8 + rec.available;
  }
  // A page still open at the end is closed like any other, so its rules are checked and OnPageDone
  // is sent.
  if (state_ == State::kPageOpen || state_ == State::kInPage) {
    Report(size_, "stream ends inside page " + std::to_string(page_));
    EndPage(size_);
  }
  if (job_ == 0) Report(0, "no job-start record");
  summary_.jobs = job_;
  return summary_;
}

}  // namespace

// The null result doubles as the test for a known tag: Run uses it to recognise pass-through data
// and to report unknown records.
const char* TagName(std::uint8_t tag) {
  switch (static_cast<Tag>(tag)) {
    case Tag::kPageData: return "page-data";
    case Tag::kPageEnd: return "page-end";
    case Tag::kJobStart: return "job-start";
    case Tag::kPageStart: return "page-start";
    case Tag::kPageBlock: return "page-block";
    case Tag::kDevmode: return "devmode";
  }
  return nullptr;
}

const char* RoleName(RecordRole role) {
  switch (role) {
    case RecordRole::kJobStartText: return "job start";
    case RecordRole::kJobNameLine: return "job name";
    case RecordRole::kNotificationLine: return "notification";
    case RecordRole::kDevmode: return "DEVMODE";
    case RecordRole::kPageStartText: return "page start";
    case RecordRole::kPageData: return "page data";
    case RecordRole::kPageBlock: return "page block";
    case RecordRole::kPageEndText: return "page end";
    case RecordRole::kUnknown: return "unknown";
  }
  return "unknown";
}

bool ReadDevmode(const std::uint8_t* p, std::size_t n, DevmodeInfo* out) {
  // Reads up to the driver-extra field at offset 70, hence 72 bytes.
  if (n < 72) return false;
  out->deviceName.clear();
  // The name takes 32 UTF-16 units and ends at a zero unit or when all are used, so it needs no
  // terminator. A character made of two units gives two question marks.
  for (int i = 0; i < 32; ++i) {
    const std::uint16_t c = U16(p + 2 * i);
    if (c == 0) break;
    out->deviceName += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  out->size = U16(p + 68);
  out->driverExtra = U16(p + 70);
  return true;
}

// The sinks are called one after another and are not owned; they must outlive the list's use.
void SinkList::OnRecord(const OuterRecord& r) {
  for (Sink* s : sinks_) s->OnRecord(r);
}
void SinkList::OnTextLine(const OuterRecord& r, const PjlLine& line) {
  for (Sink* s : sinks_) s->OnTextLine(r, line);
}
void SinkList::OnPassThrough(std::uint64_t offset, std::size_t size) {
  for (Sink* s : sinks_) s->OnPassThrough(offset, size);
}
void SinkList::OnPageRecord(const OuterRecord& block, const PageRecord& r) {
  for (Sink* s : sinks_) s->OnPageRecord(block, r);
}
void SinkList::OnPageDone(int job, int page) {
  for (Sink* s : sinks_) s->OnPageDone(job, page);
}
void SinkList::OnIssue(const Issue& issue) {
  for (Sink* s : sinks_) s->OnIssue(issue);
}

// Each call has its own Decoder, so no state passes from one stream to the next; data and sink
// must stay valid until it returns.
DecodeSummary DecodeJobStream(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Sink& sink) {
  return Decoder(data, size, options, sink).Run();
}

}  // namespace kvdldump
