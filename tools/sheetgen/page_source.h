// The page sources of the property sheets: one text file per page or dialog,
// one line per control in template order. The generator turns them into the
// settings library's page and control rows, the control symbol rows and the
// dialog templates of the language DLL; the checks read them too.
//
// Format (blank lines and lines starting with '#' are ignored):
//   page <page id> <symbol name> "<caption>" flags=<n> [help=<n>] count=<n> size=<cx>,<cy>
//   <control id> <symbol name> <type> <item> <x> <y> <cx> <cy> "<title>" [key=value...]
//   - <type> <x> <y> <cx> <cy> "<title>"
// The caption is the template's: the tab title of a sheet page, the title
// bar of a dialog; every page has one. The second control form is a
// template-only window (a label or frame the
// rules never hide or grey): id -1 in the template and no row.
// <item> is "-" (none), a settings field name (kdmPresetNo) or #<item id>
// for an item without a symbol of its own. Optional keys: help, tip, note,
// buddy, event (numbers), flags (number, 0x for hex), extra (the name of
// an extra block), hide=text (an edit that shows asterisks for what is
// typed, as every edit of a secret does), draw=owner (a push button the
// engine paints: its caption and its model node's pictures) and view=report (a list view of
// owner-drawn rows with columns, one row selected at a time) or view=lines (a
// text pane shown as a read-only multi-line edit with a vertical scroll bar,
// for texts of many lines). count is the page's full control
// count; a page may hold fewer rows while its data is being filled. Titles are plain text without
// quotes or control characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sheetsrc {

struct ControlSource {
  int line = 0;
  std::uint16_t id = 0;
  std::string symbol;
  std::uint16_t type = 0;
  std::string item;  // "" none, a field name, or "#id"
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
  std::uint16_t help = 0, tip = 0, note = 0, buddy = 0, event = 0;
  std::uint32_t flags = 0;
  std::string extra;
  bool hideText = false;  // ES_PASSWORD in the template
  bool ownerDrawn = false;  // BS_OWNERDRAW for BS_PUSHBUTTON in the template
  bool reportView = false;  // LVS_REPORT, LVS_SINGLESEL, LVS_SHOWSELALWAYS, LVS_OWNERDRAWFIXED
  bool linesView = false;   // a read-only multi-line EDIT in the template
};

// A template-only window: placed in the template before row `before`.
struct WindowSource {
  std::size_t before = 0;
  std::uint16_t type = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
};

struct PageSource {
  std::string file;
  std::uint16_t id = 0;
  std::string name;
  std::string caption;
  std::uint32_t flags = 0;
  std::uint32_t help = 0;
  int count = 0;
  int cx = 0, cy = 0;
  std::vector<ControlSource> controls;
  std::vector<WindowSource> windows;
};

// Parses one page source; false with a message naming the file and line.
bool ParsePage(const std::string& text, const std::string& file, PageSource& out, std::string& error);

// Reads every *.page file of a folder in file-name order (the page table's
// order); false with a message on the first fault.
bool ReadPages(const std::string& folder, std::vector<PageSource>& out, std::string& error);

// The control types a row may have, and the template class and style each
// takes (a predefined class name or a quoted window class).
struct ControlKind {
  std::uint16_t type;
  const char* cls;
  const char* style;
};
const ControlKind* FindControlKind(std::uint16_t type);

// The item a field name stands for, by the symbol naming scheme: the symbol
// "KPD_" + the whole field name, else "KPD_" + the name without its dm, kdm
// or wdm prefix. Returns the candidate symbol names in that order.
std::vector<std::string> ItemSymbolCandidates(const std::string& field);

}  // namespace sheetsrc
