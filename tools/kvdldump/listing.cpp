/*
 * Turns the decoder's events into output: ListingSink writes one text line per event, JsonSink one
 * JSON document. Both collect text in a buffer and write it out in larger pieces, and both let
 * VisitFields go over a page record's fields, with ListFields or JsonFields giving them their
 * form. JsonSink leaves the object of an outer record open so that the lines or page records that
 * follow nest inside it, and holds problems back for an array of their own. Summary ends a listing
 * and Finish ends a JSON document; each writes out what is still buffered.
 */
#include "listing.h"


namespace kvdldump {
namespace {

// Appends v in upper-case hex, at least `digits` digits.
void AppendHex(std::string& out, std::uint64_t v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  char b[16];
  int n = 0;
  // Digits are collected lowest first and appended in reverse: 0x1F4 with 8 digits is stored as 4,
  // F, 1 and five zeros and comes out as 000001F4. Testing the value after the first digit makes
  // zero print as 0.
  do {
    b[n++] = kDigits[v & 15];
    v >>= 4;
  } while (v && n < 16);
  while (n < digits && n < 16) b[n++] = '0';
  while (n) out += b[--n];
}

std::string Hex(std::uint64_t v, int digits) {
  std::string s;
  AppendHex(s, v, digits);
  return s;
}

// Stream offsets: eight lower-case hex digits (more when needed).
void AppendOffset(std::string& out, std::uint64_t v) {
  // Only the digits appended here are lowered; the text already in out stays as it is.
  const std::size_t at = out.size();
  AppendHex(out, v, 8);
  for (std::size_t i = at; i < out.size(); ++i)
    if (out[i] >= 'A') out[i] = static_cast<char>(out[i] - 'A' + 'a');
}

// Printable ASCII as it is; ESC as \e, other bytes as \xHH.
std::string Escaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // unsigned char keeps bytes from 0x80 up positive; as negative values they would widen to
  // sixteen hex digits in Hex.
  for (unsigned char c : s) {
    if (c == 0x1B) out += "\\e";
    else if (c == '\\') out += "\\\\";
    else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else out += "\\x" + Hex(c, 2);
  }
  return out;
}

// An empty list adds nothing, which leaves a bare "name=" in the listing and [] in JSON.
void AppendJoined(std::string& o, const std::vector<std::int64_t>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) o += ',';
    o += std::to_string(values[i]);
  }
}

// Writes each field as a space, the name, = and the value. Name returns the buffer itself, so the
// value is appended right behind it.
class ListFields : public FieldVisitor {
 public:
  explicit ListFields(std::string& out) : out_(out) {}
  void Int(const char* name, std::int64_t value) override { Name(name) += std::to_string(value); }
  void Hex(const char* name, std::uint32_t value, int digits) override {
    Name(name) += "0x";
    AppendHex(out_, value, digits);
  }
  void Text(const char* name, const std::string& value) override { Name(name) += "\"" + Escaped(value) + "\""; }
  void Ints(const char* name, const std::vector<std::int64_t>& values) override { AppendJoined(Name(name), values); }

 private:
  std::string& Name(const char* name) {
    out_ += ' ';
    out_ += name;
    out_ += '=';
    return out_;
  }
  std::string& out_;
};

// Every field starts with a comma, so the object being written must already hold a member. Field
// names are not escaped.
class JsonFields : public FieldVisitor {
 public:
  explicit JsonFields(std::string& out) : out_(out) {}
  void Int(const char* name, std::int64_t value) override { Name(name) += std::to_string(value); }
  // JSON has no hexadecimal numbers, so the value is written in decimal and the digit count is
  // ignored.
  void Hex(const char* name, std::uint32_t value, int) override { Name(name) += std::to_string(value); }
  void Text(const char* name, const std::string& value) override { Name(name) += JsonString(value); }
  void Ints(const char* name, const std::vector<std::int64_t>& values) override {
    AppendJoined(Name(name) += '[', values);
    out_ += ']';
  }

 private:
  std::string& Name(const char* name) {
    out_ += ",\"";
    out_ += name;
    out_ += "\":";
    return out_;
  }
  std::string& out_;
};

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Bytes of the ANSI code page are kept as the code points 0-255.
      out += "\\u00" + Hex(c, 2);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void ListingSink::Flush() {
  out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
  buf_.clear();
}

// The length shown is the one in the header, even when fewer bytes are present. A job-start text
// might read: 00000000 F3 job-start 120 (job 1).
void ListingSink::OnRecord(const OuterRecord& r) {
  const char* name = TagName(r.tag);
  AppendOffset(buf_, r.offset);
  buf_ += ' ';
  AppendHex(buf_, r.tag, 2);
  buf_ += ' ';
  buf_ += name ? name : "unknown";
  buf_ += ' ';
  buf_ += std::to_string(r.length);
  if (r.role == RecordRole::kJobStartText) buf_ += " (job " + std::to_string(r.job) + ")";
  else if (r.role == RecordRole::kPageStartText) buf_ += " (page " + std::to_string(r.page) + ")";
  else if (r.role == RecordRole::kJobNameLine || r.role == RecordRole::kNotificationLine) buf_ += std::string(" (") + RoleName(r.role) + ")";
  else if (r.role == RecordRole::kDevmode) {
    DevmodeInfo dm;
    // A DEVMODE too short to read is listed without device and sizes.
    if (ReadDevmode(r.payload, r.available, &dm))
      buf_ += " device=\"" + Escaped(dm.deviceName) + "\" size=" + std::to_string(dm.size) + " extra=" + std::to_string(dm.driverExtra);
  }
  buf_ += '\n';
  Maybe();
}

void ListingSink::OnTextLine(const OuterRecord&, const PjlLine& line) {
  buf_ += "         ";
  buf_ += PjlKindName(line.kind);
  buf_ += ' ';
  buf_ += Escaped(line.body);
  buf_ += '\n';
  Maybe();
}

void ListingSink::OnPassThrough(std::uint64_t offset, std::size_t size) {
  AppendOffset(buf_, offset);
  buf_ += " pass-through " + std::to_string(size) + "\n";
}

void ListingSink::OnPageRecord(const OuterRecord&, const PageRecord& r) {
  AppendOffset(buf_, r.offset);
  buf_ += "   ";
  AppendHex(buf_, r.op, 2);
  buf_ += ' ';
  buf_ += OpName(r.op) ? OpName(r.op) : "unknown";
  buf_ += ' ';
  buf_ += std::to_string(r.length);
  // Holds a reference to buf_, so the fields land behind the length and before the line feed.
  ListFields fields(buf_);
  VisitFields(r, fields);
  buf_ += '\n';
  Maybe();
}

void ListingSink::OnIssue(const Issue& issue) {
  // The mark in the first column sets problems apart from records, whose lines begin with the
  // offset.
  buf_ += "! ";
  AppendOffset(buf_, issue.offset);
  buf_ += ' ';
  buf_ += issue.text;
  buf_ += '\n';
  Maybe();
}

void ListingSink::Summary(const DecodeSummary& s) {
  buf_ += "jobs " + std::to_string(s.jobs) + ", pages " + std::to_string(s.pages) + ", records " +
          std::to_string(s.records) + ", page records " + std::to_string(s.pageRecords) + ", problems " +
          std::to_string(s.issues) + "\n";
  // Sends out the lines still waiting in the buffer.
  Flush();
}

void JsonSink::Maybe() {
  // Writes once 65536 bytes have gathered. The text may be cut anywhere, even inside an open
  // object, since only buf_ is emptied and the nesting state stays.
  if (buf_.size() >= 1 << 16) {
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }
}

void JsonSink::CloseRecord() {
  // Nothing is open before the first record or right after pass-through data.
  if (!recordOpen_) return;
  // The inner array has to be closed before the object that holds it.
  if (array_) buf_ += ']';
  buf_ += '}';
  array_ = nullptr;
  recordOpen_ = false;
}

void JsonSink::Open(const char* array) {
  // Compares pointers, not text, so an array must be named by the same literal each time. When it
  // is already open, only the comma before the next element is needed.
  if (array_ == array) {
    buf_ += ',';
    return;
  }
  if (array_) buf_ += ']';
  buf_ += ",\"";
  buf_ += array;
  buf_ += "\":[";
  // Remembered until CloseRecord, which then knows that a closing bracket is due.
  array_ = array;
}

void JsonSink::OnRecord(const OuterRecord& r) {
  // The previous record can only be closed now, as nothing earlier tells that its last line or
  // page record has come.
  CloseRecord();
  // The first record also opens the document and its records array; later ones are set off by a
  // comma.
  buf_ += first_ ? "{\"records\":[\n" : ",\n";
  first_ = false;
  const char* name = TagName(r.tag);
  buf_ += "{\"offset\":" + std::to_string(r.offset) + ",\"tag\":" + std::to_string(r.tag) + ",\"name\":" +
          JsonString(name ? name : "unknown") + ",\"length\":" + std::to_string(r.length) + ",\"role\":" +
          JsonString(RoleName(r.role)) + ",\"job\":" + std::to_string(r.job) + ",\"page\":" + std::to_string(r.page);
  DevmodeInfo dm;
  if (r.role == RecordRole::kDevmode && ReadDevmode(r.payload, r.available, &dm))
    buf_ += ",\"device\":" + JsonString(dm.deviceName) + ",\"size\":" + std::to_string(dm.size) + ",\"driverExtra\":" +
            std::to_string(dm.driverExtra);
  // The closing brace is left to CloseRecord, so that Open can still add an array to this object.
  recordOpen_ = true;
  Maybe();
}

void JsonSink::OnTextLine(const OuterRecord&, const PjlLine& line) {
  Open("lines");
  buf_ += "{\"kind\":" + JsonString(PjlKindName(line.kind)) + ",\"text\":" + JsonString(line.body);
  // Only SET lines have a key and a value to show.
  if (line.kind == PjlKind::kSet) buf_ += ",\"key\":" + JsonString(line.key) + ",\"value\":" + JsonString(line.value);
  buf_ += '}';
  Maybe();
}

void JsonSink::OnPassThrough(std::uint64_t offset, std::size_t size) {
  CloseRecord();
  buf_ += first_ ? "{\"records\":[\n" : ",\n";
  first_ = false;
  // Written as a complete object, so recordOpen_ stays false and the next CloseRecord does
  // nothing.
  buf_ += "{\"offset\":" + std::to_string(offset) + ",\"passThrough\":" + std::to_string(size) + "}";
}

void JsonSink::OnPageRecord(const OuterRecord&, const PageRecord& r) {
  // A record cut by a block boundary appears under the block that completes it, as that is the
  // object open when it arrives.
  Open("pageRecords");
  buf_ += "\n {\"offset\":" + std::to_string(r.offset) + ",\"op\":" + std::to_string(r.op) + ",\"name\":" +
          JsonString(OpName(r.op) ? OpName(r.op) : "unknown") + ",\"length\":" + std::to_string(r.length);
  JsonFields fields(buf_);
  VisitFields(r, fields);
  buf_ += '}';
  Maybe();
}

void JsonSink::OnIssue(const Issue& issue) {
  // Problems arrive while a record's object may be open, so they are kept for Finish. Those past
  // the limit are dropped here but still counted in the summary.
  if (issues_.size() < kMaxIssues) issues_.push_back(issue);
}

void JsonSink::Finish(const DecodeSummary& s) {
  CloseRecord();
  // Without any record the array was never opened, so it is opened here and the document stays
  // valid JSON.
  buf_ += first_ ? "{\"records\":[" : "\n";
  buf_ += "],\n\"issues\":[";
  for (std::size_t i = 0; i < issues_.size(); ++i) {
    buf_ += i ? ",\n" : "\n";
    buf_ += "{\"offset\":" + std::to_string(issues_[i].offset) + ",\"text\":" + JsonString(issues_[i].text) + "}";
    // Many problems can follow, so the buffer is emptied on the way here too.
    Maybe();
  }
  buf_ += "],\n\"summary\":{\"jobs\":" + std::to_string(s.jobs) + ",\"pages\":" + std::to_string(s.pages) +
          ",\"records\":" + std::to_string(s.records) + ",\"pageRecords\":" + std::to_string(s.pageRecords) +
          ",\"issues\":" + std::to_string(s.issues) + "}}\n";
  out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
  buf_.clear();
  first_ = true;
}

}  // namespace kvdldump
