// MENU blocks, compiled to the standard RT_MENU format: a header of two
// zero words (version 0, no extra header bytes), then the items in order.
// A popup item is WORD flags (with MF_POPUP) and its terminated text,
// followed by its own items; a command item is WORD flags, WORD id and its
// terminated text. The last item of each level carries MF_END.
//
//   MENU <id-or-NAME>
//   BEGIN
//     MENUITEM "text" id [option...]
//     MENUITEM SEPARATOR       (flags 0, id 0, empty text, as RC writes it)
//     POPUP "text" [option...]
//     BEGIN
//       ...
//     END
//   END
// Options: GRAYED, INACTIVE, CHECKED, MENUBREAK, MENUBARBREAK, HELP.
//
// MENUEX blocks compile to the extended format: a header of WORD version 1,
// WORD offset 4 and DWORD help id 0, then items each on a 4-byte boundary:
// DWORD type, DWORD state, DWORD id, WORD flags (0x01 popup, 0x80 last of
// its level), the terminated text, padding, and for a popup its DWORD help
// id followed by its items. Lines as RC writes them, with numbers:
//     MENUITEM "text" [id [type [state]]]   MENUITEM SEPARATOR (type 0x800)
//     POPUP "text" [id [type [state [helpid]]]]
#include <array>
#include <string_view>

#include "rct_lex.h"

namespace kvdlrc {
namespace {

constexpr std::uint16_t kMfPopup = 0x10, kMfEnd = 0x80;

struct OptionName {
  std::string_view name;
  std::uint16_t flag;
};
constexpr std::array kOptions{
    OptionName{"GRAYED", 0x1},     OptionName{"INACTIVE", 0x2},    OptionName{"CHECKED", 0x8},
    OptionName{"MENUBARBREAK", 0x20}, OptionName{"MENUBREAK", 0x40}, OptionName{"HELP", 0x4000},
};

struct Item {
  std::uint16_t flags = 0;
  std::uint32_t id = 0;
  std::uint32_t type = 0, state = 0, helpId = 0;  // MENUEX
  std::u16string text;
  bool popup = false;
  std::vector<Item> children;
};

bool ParseOptions(Reader& r, const std::vector<Token>& t, std::size_t from, std::uint16_t& flags) {
  for (std::size_t k = from; k < t.size(); ++k) {
    std::string o = t[k].quoted ? std::string() : Upper(t[k].word);
    bool found = false;
    for (const OptionName& n : kOptions)
      if (n.name == o) {
        flags |= n.flag;
        found = true;
      }
    if (!found) return r.Error("unknown menu option '" + t[k].word + "'");
  }
  return true;
}

// MENUEX numbers after the text: id, type, state and (popups) help id.
bool ParseExNumbers(Reader& r, const std::vector<Token>& t, bool popup, Item& item) {
  std::uint32_t* fields[] = {&item.id, &item.type, &item.state, &item.helpId};
  std::size_t most = popup ? 4 : 3;
  if (t.size() - 2 > most) return r.Error(std::string(popup ? "POPUP" : "MENUITEM") + " takes at most " +
                                          std::to_string(most) + " numbers after its text");
  for (std::size_t k = 2; k < t.size(); ++k) {
    unsigned long v;
    if (t[k].quoted || !ParseNumber(t[k].word, 0xFFFFFFFFul, v)) return r.Error("bad number '" + t[k].word + "'");
    *fields[k - 2] = static_cast<std::uint32_t>(v);
  }
  return true;
}

// Reads the items of one BEGIN ... END level; `at` is the BEGIN line and
// moves to the END line. `depth` counts the menu's own level as 1, as the
// menu loader does, so a menu compiled here is one the loader takes.
bool ParseLevel(Reader& r, const std::vector<Line>& lines, std::size_t& at, int depth, bool extended,
                std::vector<Item>& out) {
  int begin = lines[at].number;
  while (++at < lines.size()) {
    r.line = lines[at].number;
    const std::vector<Token>& t = lines[at].tokens;
    std::string kw = t[0].quoted ? std::string() : Upper(t[0].word);
    if (kw == "END" && t.size() == 1) {
      if (out.empty()) return r.Error("a menu level needs at least one item");
      return true;
    }
    Item item;
    if (kw == "MENUITEM" && t.size() == 2 && !t[1].quoted && Upper(t[1].word) == "SEPARATOR") {
      if (extended) item.type = 0x800;  // MFT_SEPARATOR
      out.push_back(item);
      continue;
    }
    if (extended && (kw == "MENUITEM" || kw == "POPUP")) {
      if (t.size() < 2 || !t[1].quoted) return r.Error(kw + " takes a quoted text");
      item.text = t[1].text;
      item.popup = kw == "POPUP";
      if (!ParseExNumbers(r, t, item.popup, item)) return false;
    } else if (kw == "MENUITEM") {
      unsigned long id;
      if (t.size() < 3 || !t[1].quoted) return r.Error("MENUITEM takes a quoted text and an id, or SEPARATOR");
      if (t[2].quoted || !ParseNumber(t[2].word, 0xFFFF, id)) return r.Error("bad menu item id '" + t[2].word + "'");
      item.text = t[1].text;
      item.id = static_cast<std::uint16_t>(id);
      if (!ParseOptions(r, t, 3, item.flags)) return false;
    } else if (kw == "POPUP") {
      if (t.size() < 2 || !t[1].quoted) return r.Error("POPUP takes a quoted text");
      item.text = t[1].text;
      item.popup = true;
      if (!ParseOptions(r, t, 2, item.flags)) return false;
    } else {
      return r.Error("a menu holds MENUITEM and POPUP lines and ends with END");
    }
    if (item.popup) {
      if (depth >= 16) return r.Error("menus nest at most 16 levels deep");
      if (++at >= lines.size() || lines[at].tokens.size() != 1 || Upper(lines[at].tokens[0].word) != "BEGIN" ||
          lines[at].tokens[0].quoted) {
        if (at < lines.size()) r.line = lines[at].number;
        return r.Error("POPUP must be followed by BEGIN");
      }
      if (!ParseLevel(r, lines, at, depth + 1, extended, item.children)) return false;
    }
    out.push_back(std::move(item));
  }
  r.line = begin;
  return r.Error("BEGIN without its END");
}

void Write(std::vector<std::uint8_t>& out, const std::vector<Item>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    std::uint16_t flags = static_cast<std::uint16_t>(it.flags | (it.popup ? kMfPopup : 0) |
                                                     (i + 1 == items.size() ? kMfEnd : 0));
    Put16(out, flags);
    if (!it.popup) Put16(out, it.id);
    PutText0(out, it.text);
    if (it.popup) Write(out, it.children);
  }
}

void WriteEx(std::vector<std::uint8_t>& out, const std::vector<Item>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    while (out.size() % 4) out.push_back(0);
    Put32(out, it.type);
    Put32(out, it.state);
    Put32(out, it.id);
    Put16(out, (it.popup ? 0x01u : 0u) | (i + 1 == items.size() ? 0x80u : 0u));
    PutText0(out, it.text);
    if (!it.popup) continue;
    while (out.size() % 4) out.push_back(0);
    Put32(out, it.helpId);
    WriteEx(out, it.children);
  }
}

}  // namespace

bool ParseMenu(Reader& r, const std::vector<Line>& lines, std::size_t& at, ResourceSet& set, std::uint16_t lang) {
  const std::vector<Token>& t = lines[at].tokens;
  BinaryResource res;
  res.type = 4;  // RT_MENU
  res.language = lang;
  bool extended = Upper(t[0].word) == "MENUEX";
  if (t.size() != 2) return r.Error(t[0].word + " takes 1 argument(s)");
  if (!ParseResName(r, t[1], res.name)) return false;
  if (++at >= lines.size() || lines[at].tokens.size() != 1 || lines[at].tokens[0].quoted ||
      Upper(lines[at].tokens[0].word) != "BEGIN") {
    if (at < lines.size()) r.line = lines[at].number;
    return r.Error(t[0].word + " must be followed by BEGIN");
  }
  std::vector<Item> items;
  if (!ParseLevel(r, lines, at, 1, extended, items)) {
    // Skip to the end of the broken block so its lines are not read as
    // statements of their own.
    while (at < lines.size() && !(lines[at].tokens.size() == 1 && Upper(lines[at].tokens[0].word) == "END")) ++at;
    return false;
  }
  if (extended) {
    Put16(res.data, 1);  // version
    Put16(res.data, 4);  // offset of the items after this word
    Put32(res.data, 0);  // help id
    WriteEx(res.data, items);
  } else {
    Put16(res.data, 0);
    Put16(res.data, 0);
    Write(res.data, items);
  }
  return AddBinary(r, set, std::move(res), "menu " + t[1].word);
}

}  // namespace kvdlrc
