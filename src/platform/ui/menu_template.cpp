// The menu template reader.
#include "platform/ui/menu_template.h"

#include "platform/ui/menus.h"
#include "platform/ui/template_reader.h"

namespace plat::ui {
namespace {

// The resInfo bits of an extended item.
constexpr WORD kExPopup = 0x01;
constexpr WORD kExLast = 0x80;

// The option bits of a plain item that are states; the others (but MF_END
// and MF_POPUP, which give the structure) are types.
constexpr WORD kPlainStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT;
constexpr WORD kPlainStructureBits = MF_END | MF_POPUP;

// An item with no id, no text, no popup and no drawing of its own is a
// separator (the resource compiler writes SEPARATOR so), in either format.
void MarkSeparator(MenuTemplateItem& item) {
  if (!item.popup && item.id == 0 && item.text.empty() && !(item.type & (MFT_OWNERDRAW | MFT_BITMAP)))
    item.type |= MFT_SEPARATOR;
}

bool ReadPlainLevel(BoundedReader& r, int depth, std::vector<MenuTemplateItem>& out) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    MenuTemplateItem item;
    auto option = r.Read<WORD>();
    item.popup = (option & MF_POPUP) != 0;
    if (!item.popup) item.id = r.Read<WORD>();
    item.text = r.String();
    if (!r.ok()) return false;
    item.state = option & kPlainStateBits;
    item.type = option & ~(kPlainStateBits | kPlainStructureBits);
    if (item.popup && !ReadPlainLevel(r, depth + 1, item.items)) return false;
    MarkSeparator(item);
    out.push_back(std::move(item));
    if (option & MF_END) return true;
  }
}

bool ReadExtendedLevel(BoundedReader& r, int depth, std::vector<MenuTemplateItem>& out) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    // Items start on DWORD boundaries, counted from the template's start.
    r.Align(4);
    MenuTemplateItem item;
    item.type = r.Read<DWORD>();
    item.state = r.Read<DWORD>();
    item.id = r.Read<DWORD>();
    auto info = r.Read<WORD>();
    item.text = r.String();
    item.popup = (info & kExPopup) != 0;
    if (item.popup) {
      r.Align(4);
      item.helpId = r.Read<DWORD>();
    }
    if (!r.ok()) return false;
    if (item.popup && !ReadExtendedLevel(r, depth + 1, item.items)) return false;
    MarkSeparator(item);
    out.push_back(std::move(item));
    if (info & kExLast) return true;
  }
}

}  // namespace

bool ReadMenuTemplate(const BYTE* data, std::size_t size, MenuTemplate& out) {
  out = MenuTemplate{};
  if (!data) return false;
  BoundedReader r(data, size);
  auto version = r.Read<WORD>();
  auto offset = r.Read<WORD>();
  if (!r.ok() || version > 1) return false;
  out.extended = version == 1;
  // The offset counts from the end of the offset field; the extended header
  // keeps its help id there.
  if (out.extended) {
    if (offset < sizeof(DWORD)) return false;
    out.helpId = r.Read<DWORD>();
    r.Skip(offset - sizeof(DWORD));
  } else {
    r.Skip(offset);
  }
  if (!r.ok()) return false;
  return out.extended ? ReadExtendedLevel(r, 1, out.items) : ReadPlainLevel(r, 1, out.items);
}

}  // namespace plat::ui
