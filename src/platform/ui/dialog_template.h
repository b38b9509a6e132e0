// Reading dialog templates in the Windows binary format: DLGTEMPLATE with
// DLGITEMTEMPLATE items, and DLGTEMPLATEEX (version 1, signature 0xFFFF)
// with its extended items. Templates come from language resource DLLs, so the
// reader never reads past the size it is given and refuses what it cannot
// read whole.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::ui {

// A name or an ordinal, as the template arrays hold them (0x0000: none,
// 0xFFFF then a WORD: an ordinal, else a terminated UTF-16 string).
struct NameOrOrdinal {
  std::u16string name;
  WORD ordinal = 0;
  bool isOrdinal = false;
  bool empty() const { return !isOrdinal && name.empty(); }
};

struct DialogItem {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal cls;
  NameOrOrdinal title;
  const BYTE* data = nullptr;  // creation data, starting at its size word
  std::size_t dataSize = 0;    // bytes after the size word
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal cls;
  std::u16string title;
  WORD pointSize = 0;  // with DS_SETFONT
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string font;
  std::vector<DialogItem> items;
};

// Reads a template of size bytes at data. False for a template that is cut
// short, has an unknown version, or names more items than it holds.
bool ReadDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate& out);

// The class name of a predefined control ordinal (0x80 Button .. 0x85
// ComboBox); null for another ordinal.
const char16_t* PredefinedClassName(WORD ordinal);

}  // namespace plat::ui
