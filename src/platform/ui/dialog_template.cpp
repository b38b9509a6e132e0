// The dialog template reader.
#include "platform/ui/dialog_template.h"

#include <array>
#include <cstring>

#include "platform/ui/user.h"

namespace plat::ui {
namespace {

struct PredefinedRow {
  WORD ordinal;
  const char16_t* name;
};
constexpr std::array kPredefined{
    PredefinedRow{0x80, u"Button"},    PredefinedRow{0x81, u"Edit"},     PredefinedRow{0x82, u"Static"},
    PredefinedRow{0x83, u"ListBox"},   PredefinedRow{0x84, u"ScrollBar"}, PredefinedRow{0x85, u"ComboBox"},
};

// A bounded cursor over the template bytes; every read checks the bound and
// a failed read poisons the cursor.
class Reader {
 public:
  Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  const BYTE* here() const { return data_ + pos_; }

  template <typename T>
  T Read() {
    T v{};
    if (!ok_ || size_ - pos_ < sizeof(T)) {
      ok_ = false;
      return v;
    }
    std::memcpy(&v, data_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  void Skip(std::size_t n) {
    if (!ok_ || size_ - pos_ < n)
      ok_ = false;
    else
      pos_ += n;
  }
  // Alignment is counted from the template's start, as resources place
  // templates on DWORD boundaries.
  void Align(std::size_t to) {
    std::size_t pad = (to - pos_ % to) % to;
    Skip(pad);
  }
  std::u16string String() {
    std::u16string s;
    while (ok_) {
      auto c = Read<char16_t>();
      if (!ok_ || c == 0) break;
      s.push_back(c);
    }
    return s;
  }
  NameOrOrdinal NameOrOrd() {
    NameOrOrdinal n;
    auto first = Read<WORD>();
    if (!ok_ || first == 0) return n;
    if (first == 0xFFFF) {
      n.isOrdinal = true;
      n.ordinal = Read<WORD>();
      return n;
    }
    n.name.push_back(static_cast<char16_t>(first));
    n.name += String();
    return n;
  }

 private:
  const BYTE* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

bool ReadItem(Reader& r, bool extended, DialogItem& item) {
  r.Align(4);
  if (extended) {
    item.helpId = r.Read<DWORD>();
    item.exStyle = r.Read<DWORD>();
    item.style = r.Read<DWORD>();
  } else {
    item.style = r.Read<DWORD>();
    item.exStyle = r.Read<DWORD>();
  }
  item.x = r.Read<short>();
  item.y = r.Read<short>();
  item.cx = r.Read<short>();
  item.cy = r.Read<short>();
  item.id = extended ? r.Read<DWORD>() : r.Read<WORD>();
  item.cls = r.NameOrOrd();
  item.title = r.NameOrOrd();
  // Creation data: a size word, then the data. In the classic format the
  // size counts the size word itself; in the extended format it does not.
  const BYTE* start = r.here();
  auto count = r.Read<WORD>();
  if (!r.ok()) return false;
  std::size_t bytes = count;
  if (!extended && count) {
    if (count < sizeof(WORD)) return false;
    bytes = count - sizeof(WORD);
  }
  if (bytes) {
    item.data = start;
    item.dataSize = bytes;
  }
  r.Skip(bytes);
  return r.ok();
}

}  // namespace

const char16_t* PredefinedClassName(WORD ordinal) {
  for (const PredefinedRow& row : kPredefined)
    if (row.ordinal == ordinal) return row.name;
  return nullptr;
}

bool ReadDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate& out) {
  out = DialogTemplate{};
  if (!data) return false;
  Reader r(data, size);
  auto first = r.Read<WORD>();
  auto second = r.Read<WORD>();
  if (!r.ok()) return false;
  WORD count = 0;
  if (first == 1 && second == 0xFFFF) {
    out.extended = true;
    out.helpId = r.Read<DWORD>();
    out.exStyle = r.Read<DWORD>();
    out.style = r.Read<DWORD>();
  } else {
    out.style = static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16);
    out.exStyle = r.Read<DWORD>();
  }
  count = r.Read<WORD>();
  out.x = r.Read<short>();
  out.y = r.Read<short>();
  out.cx = r.Read<short>();
  out.cy = r.Read<short>();
  out.menu = r.NameOrOrd();
  out.cls = r.NameOrOrd();
  out.title = r.String();
  if (out.style & DS_SETFONT) {
    out.pointSize = r.Read<WORD>();
    if (out.extended) {
      out.weight = r.Read<WORD>();
      out.italic = r.Read<BYTE>();
      out.charset = r.Read<BYTE>();
    }
    out.font = r.String();
  }
  if (!r.ok()) return false;
  // Each item takes at least 24 bytes: a count beyond what the size holds
  // is refused before anything is reserved for it.
  if (count > (size - r.pos()) / 24) return false;
  out.items.resize(count);
  for (DialogItem& item : out.items)
    if (!ReadItem(r, out.extended, item)) return false;
  return true;
}

}  // namespace plat::ui
