// The dialog template reader.
#include "platform/ui/dialog_template.h"

#include <array>
#include <cstring>

#include "platform/ui/template_reader.h"
#include "platform/ui/user.h"

namespace plat::ui {
namespace {

using Reader = BoundedReader;

// Parses a binary dialog template into a DialogTemplate, copying the strings but leaving each
// item's creation data as a pointer into the caller's bytes, which must therefore outlive the
// items. ReadDialogTemplate tells the two formats apart by the first two words, reads the header
// and calls ReadItem for each item. One reader carries the position through all of it, so the
// fields must be read in exactly their stored order.
struct PredefinedRow {
  WORD ordinal;
  const char16_t* name;
};
constexpr std::array kPredefined{
    PredefinedRow{0x80, u"Button"},    PredefinedRow{0x81, u"Edit"},     PredefinedRow{0x82, u"Static"},
    PredefinedRow{0x83, u"ListBox"},   PredefinedRow{0x84, u"ScrollBar"}, PredefinedRow{0x85, u"ComboBox"},
};

NameOrOrdinal ReadNameOrOrdinal(Reader& r) {
  NameOrOrdinal n;
  auto first = r.Read<WORD>();
  if (!r.ok() || first == 0) return n;
  if (first == 0xFFFF) {
    n.isOrdinal = true;
    n.ordinal = r.Read<WORD>();
    return n;
  }
  // The word just read was already the first character, so it goes back in front: for "OK" first
  // is O and String() supplies the K.
  n.name.push_back(static_cast<char16_t>(first));
  n.name += r.String();
  return n;
}

bool ReadItem(Reader& r, bool extended, DialogItem& item) {
  // The strings and data before an item vary in length, so the padding up to the next DWORD
  // boundary is skipped first.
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
  // The id is four bytes wide in the extended format and two in the classic one; the wrong width
  // would shift every field after it.
  item.id = extended ? r.Read<DWORD>() : r.Read<WORD>();
  item.cls = ReadNameOrOrdinal(r);
  item.title = ReadNameOrOrdinal(r);
  // Creation data: a size word, then the data. In the classic format the
  // size counts the size word itself; in the extended format it does not.
  const BYTE* start = r.here();
  auto count = r.Read<WORD>();
  if (!r.ok()) return false;
  std::size_t bytes = count;
  // A classic count of 6 means 4 bytes of data, and a count of 1 is impossible. An extended count
  // of 6 means 6 bytes.
  if (!extended && count) {
    if (count < sizeof(WORD)) return false;
    bytes = count - sizeof(WORD);
  }
  // Without any data the pointer stays null, so the control gets no creation parameter.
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
    // In the classic format the two words already read are the low and high halves of the style.
    out.style = static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16);
    out.exStyle = r.Read<DWORD>();
  }
  count = r.Read<WORD>();
  out.x = r.Read<short>();
  out.y = r.Read<short>();
  out.cx = r.Read<short>();
  out.cy = r.Read<short>();
  out.menu = ReadNameOrOrdinal(r);
  out.cls = ReadNameOrOrdinal(r);
  out.title = r.String();
  // These fields are present only with DS_SETFONT; reading them without it would eat into the
  // first item.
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
