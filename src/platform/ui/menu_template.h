// Reading menu templates in the Windows binary formats: the plain one
// (MENUITEMTEMPLATEHEADER, version 0, with MENUITEMTEMPLATE items) and the
// extended one (MENUEX_TEMPLATE_HEADER, version 1, with MENUEX_TEMPLATE_ITEM
// items). Templates come from language resource DLLs, so the reader never
// reads past the size it is given and refuses what it cannot read whole.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::ui {

struct MenuTemplateItem {
  UINT type = 0;   // MFT_ bits (MF_ bits of the same values in a plain template)
  UINT state = 0;  // MFS_ bits
  UINT id = 0;
  DWORD helpId = 0;  // popups of an extended template
  bool popup = false;
  std::u16string text;
  std::vector<MenuTemplateItem> items;  // a popup's items
};

struct MenuTemplate {
  bool extended = false;
  DWORD helpId = 0;
  std::vector<MenuTemplateItem> items;
};

// Popups nest at most this deep; a deeper template is refused (the reader
// recurses once per level).
inline constexpr int kMaxMenuDepth = 16;

// Reads a template of size bytes at data. False for a template that is cut
// short, has an unknown version, an item text without its terminator, or
// nests popups deeper than kMaxMenuDepth.
bool ReadMenuTemplate(const BYTE* data, std::size_t size, MenuTemplate& out);

}  // namespace plat::ui
