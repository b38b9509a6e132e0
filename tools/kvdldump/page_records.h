// Page records: the display list inside page-block records. Each record
// starts with its opcode, takes a whole multiple of 4 bytes and is either of
// fixed size or carries its size (32-bit at byte 4, or a field of its own).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace kvdldump {

enum class Op : std::uint8_t {
  kRect = 0x10,
  kCurvePath = 0x11,
  kLinePath = 0x12,
  kSpans = 0x13,
  kImage = 0x20,
  kColour = 0x30,
  kRop = 0x31,
  kMix = 0x32,
  kLineWidth = 0x33,
  kDashOffset = 0x34,
  kLineCap = 0x35,
  kLineJoin = 0x36,
  kClipReset = 0x37,
  kBrush = 0x40,
  kFont = 0x50,
  kText = 0x51,
  kGlyphString = 0x52,
  kCachedGlyph = 0x53,
  kGlyphDef = 0x54,
  kGlyphRun = 0x55,
  kDownloadFont = 0x56,
  kGlyphImage = 0x57,
  kPageStart = 0x60,
  kPageEnd = 0x61,
};

struct PageRecord {
  std::uint64_t offset = 0;  // of the opcode in the stream
  std::uint8_t op = 0;
  const std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;  // the whole record
};

// The opcode's name, or null for an opcode the format does not use.
const char* OpName(std::uint8_t op);

// How many leading bytes tell a record's size (0 for an unknown opcode).
std::size_t SizeFieldBytes(std::uint8_t op);

// The record's size from its first SizeFieldBytes(op) bytes.
std::uint64_t RecordSize(const std::uint8_t* head);

// The record's length rule and the rules of its fields; appends problems.
void CheckPageRecord(const PageRecord& r, std::vector<std::string>* problems);

// Records are reserved whole in the page buffer, except that an image's
// header and groups of its rows are reserved apart: a record cut by a
// page-block boundary (cuts: offsets in the record) must be an image cut
// after its header or between rows.
void CheckRecordCuts(const PageRecord& r, const std::vector<std::uint64_t>& cuts, std::vector<std::string>* problems);

// Receives a record's fields by name, for the listing and JSON output.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Int(const char* name, std::int64_t value) = 0;
  // digits: the least number of hex digits shown.
  virtual void Hex(const char* name, std::uint32_t value, int digits) = 0;
  virtual void Text(const char* name, const std::string& value) = 0;
  virtual void Ints(const char* name, const std::vector<std::int64_t>& values) = 0;
};
void VisitFields(const PageRecord& r, FieldVisitor& v);

// A path record's subpaths: points in 28.4 fixed point; a curve adds three
// points (two controls and its end), a line one.
struct PathSegment {
  bool curve = false;
  std::int32_t pts[6] = {};
};
struct Subpath {
  std::int32_t startX = 0, startY = 0;
  std::vector<PathSegment> segments;
};
struct PathView {
  int kind = 0;  // 0 stroke, 1/2 fill alternate/winding, 3/4 stroke and fill, 5 clip
  bool closed = false;
  bool multiple = false;
  std::int32_t bounds[4] = {};
  std::int32_t weight = 0;
  std::vector<Subpath> subpaths;
  std::uint64_t words = 0;  // 32-bit words of subpath data
  bool wellFormed = true;   // segment types known and the data fills the record exactly
};
bool ReadPath(const PageRecord& r, PathView* out);

// An image record.
struct ImageView {
  std::uint32_t format = 0;  // bytes 2, 3 and 1 as bits 0-7, 8-15, 16-23
  int bits = 1;
  bool palette = false;
  const std::uint8_t* paletteBytes = nullptr;  // 3 bytes an entry, blue green red
  std::uint32_t width = 0, rows = 0;
  std::uint64_t stride = 0;
  const std::uint8_t* rowBytes = nullptr;
  std::int32_t dest[4] = {};    // x, y, x + width, y + height
  std::int32_t source[2] = {};
  std::int32_t box[4] = {};     // x, y, width, height
  std::uint64_t expectedLength = 0;
};
bool ReadImage(const PageRecord& r, ImageView* out);

// The bitmap of a glyph image or glyph definition.
struct GlyphView {
  std::uint8_t flags = 0;
  std::uint16_t code = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t byteCount = 0;
  int compression = 0;
  const std::uint8_t* data = nullptr;  // null when the record has no bitmap
  std::int32_t box[4] = {};            // glyph images only
  std::uint64_t RawSize() const { return (std::uint64_t{width} + 7) / 8 * height; }
};
bool ReadGlyph(const PageRecord& r, GlyphView* out);

// A glyph is known to the printer by its code within the font in force and
// the kind of text (glyph index or character); a font is told apart by the
// bytes of its font record.
std::uint64_t FontIdentity(const PageRecord& fontRecord);
std::uint64_t GlyphKey(std::uint64_t font, std::uint8_t flags, std::uint16_t code);

// The rules that span more than one record of a page: page start first and
// page end last, span-list flag sequences, glyph references defined earlier.
class PageRules {
 public:
  void Record(const PageRecord& r, std::vector<std::string>* problems);
  void End(std::vector<std::string>* problems);
  bool Ended() const { return ended_; }

 private:
  std::uint64_t count_ = 0;
  bool ended_ = false;
  bool spansOpen_ = false;
  std::uint64_t font_ = 0;
  std::unordered_set<std::uint64_t> glyphs_;
};

}  // namespace kvdldump
