// sheetgen: turns the page sources into the settings library's page and
// control rows, the control symbol rows with the symbol table's by-name
// index, and one resource description of the pages' dialog templates, so
// rows and templates come from one source.
//   sheetgen --names NAME_TABLES.cpp --kept KEPT.list --pages DIR --cpp OUT.cpp
//            --rows OUT.inc --byname OUT.inc --rct OUT.rct [--summaries LIST]
// NAME_TABLES.cpp is the settings library's name table source: its symbol
// rows give the item, message and page symbols. KEPT.list gives the control
// rows that keep earlier numbers; every other control row is numbered after
// the last of both, or, when KEPT.list has a line "next N", from N on,
// passing over the kept numbers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "page_source.h"

namespace {

struct Symbol {
  unsigned item = 0;
  unsigned number = 0;
  std::string name;
};

int Usage() {
  std::fprintf(stderr,
               "usage: sheetgen --names FILE --kept FILE --pages DIR --cpp OUT --rows OUT --byname OUT --rct OUT"
               " [--summaries LIST]\n");
  return 2;
}

bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return static_cast<bool>(in);
}

// Writes only when the text changed, so an unchanged output does not rebuild
// what depends on it.
bool WriteText(const std::string& path, const std::string& text) {
  std::string old;
  if (ReadText(path, old) && old == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// The symbol rows of the name table source, in their order.
bool ReadSymbols(const std::string& text, std::vector<Symbol>& out, std::string& error) {
  std::size_t begin = text.find("const SymbolRow kSymbolRows[] = {");
  std::size_t end = begin == std::string::npos ? begin : text.find("\n};", begin);
  if (end == std::string::npos) {
    error = "the name tables hold no kSymbolRows block";
    return false;
  }
  static const std::regex row(R"re(\{(\d+), (\d+), 0, "([A-Za-z0-9_]+)"\})re");
  std::string block = text.substr(begin, end - begin);
  for (std::sregex_iterator it(block.begin(), block.end(), row), last; it != last; ++it) {
    out.push_back({static_cast<unsigned>(std::stoul((*it)[1])), static_cast<unsigned>(std::stoul((*it)[2])), (*it)[3]});
  }
  if (out.empty()) error = "the kSymbolRows block holds no rows";
  return !out.empty();
}

std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%Xu", v);
  return buf;
}

// A C identifier from an extra-block name (the sources name blocks by C++
// identifiers already; anything else is refused by the parser's rules).
bool IsIdentifier(const std::string& s) {
  return !s.empty() && !(s[0] >= '0' && s[0] <= '9') &&
         std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
         });
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return Usage();
    args[argv[i] + 2] = argv[i + 1];
  }
  for (const char* k : {"names", "kept", "pages", "cpp", "rows", "byname", "rct"}) {
    if (!args.count(k)) return Usage();
  }
  std::string text, error;
  std::vector<Symbol> symbols;
  if (!ReadText(args["names"], text) || !ReadSymbols(text, symbols, error)) {
    std::fprintf(stderr, "sheetgen: %s: %s\n", args["names"].c_str(), error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  std::vector<sheetsrc::PageSource> pages;
  if (!sheetsrc::ReadPages(args["pages"], pages, error)) {
    std::fprintf(stderr, "sheetgen: %s\n", error.c_str());
    return 1;
  }

  std::map<std::string, std::size_t> byName;
  unsigned last = 0;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    byName[symbols[i].name] = i;
    last = std::max(last, symbols[i].number);
  }
  const std::size_t itemRows = symbols.size();
  // Kept control numbers.
  std::map<std::string, unsigned> keptNumber;
  std::set<unsigned> keptNumbers;
  {
    std::string kept;
    if (!ReadText(args["kept"], kept)) {
      std::fprintf(stderr, "sheetgen: %s: cannot read\n", args["kept"].c_str());
      return 1;
    }
    std::istringstream in(kept);
    std::string line;
    std::set<unsigned> used;
    unsigned next = 0;
    for (int n = 1; std::getline(in, line); ++n) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream w(line);
      unsigned number = 0;
      std::string name;
      if (line.rfind("next ", 0) == 0) {
        w >> name >> number;
        if (number <= last || next != 0) {
          std::fprintf(stderr, "sheetgen: %s:%d: one \"next\" line, above the item rows\n", args["kept"].c_str(), n);
          return 1;
        }
        next = number;
        continue;
      }
      if (!(w >> number >> name) || byName.count(name) || keptNumber.count(name) || !used.insert(number).second ||
          number <= last) {
        std::fprintf(stderr, "sheetgen: %s:%d: a kept row is a new number and a new name above the item rows\n",
                     args["kept"].c_str(), n);
        return 1;
      }
      keptNumber[name] = number;
    }
    if (next != 0) {
      last = next - 1;
    } else {
      for (unsigned n : used) last = std::max(last, n);
    }
    keptNumbers = used;
  }
  std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> sharedBy;  // symbol -> page, type
  bool ok = true;
  auto fault = [&](const sheetsrc::PageSource& p, const sheetsrc::ControlSource& c, const std::string& why) {
    std::fprintf(stderr, "sheetgen: %s:%d: page %u control %u: %s\n", p.file.c_str(), c.line, p.id, c.id, why.c_str());
    ok = false;
  };
  // Symbol number of every control, in page order.
  std::vector<std::vector<unsigned>> numbers(pages.size());
  for (std::size_t pi = 0; pi < pages.size(); ++pi) {
    const sheetsrc::PageSource& p = pages[pi];
    if (!byName.count(p.name)) {
      std::fprintf(stderr, "sheetgen: %s: page %u: no symbol row %s\n", p.file.c_str(), p.id, p.name.c_str());
      ok = false;
    }
    for (const sheetsrc::ControlSource& c : p.controls) {
      numbers[pi].push_back(0);
      unsigned item = 0;
      if (c.item.size() > 1 && c.item[0] == '#') {
        item = static_cast<unsigned>(std::stoul(c.item.substr(1)));
      } else if (!c.item.empty()) {
        for (const std::string& cand : sheetsrc::ItemSymbolCandidates(c.item)) {
          auto it = byName.find(cand);
          if (it != byName.end() && it->second < itemRows && symbols[it->second].item != 0) {
            item = symbols[it->second].item;
            break;
          }
        }
        if (item == 0) {
          fault(p, c, "no settings item has the field name " + c.item);
          continue;
        }
      }
      auto it = byName.find(c.symbol);
      if (it == byName.end()) {
        auto kept = keptNumber.find(c.symbol);
        unsigned number = kept != keptNumber.end() ? kept->second : ++last;
        while (kept == keptNumber.end() && keptNumbers.count(number) != 0) number = ++last;
        byName[c.symbol] = symbols.size();
        symbols.push_back({item, number, c.symbol});
        sharedBy[c.symbol] = {p.id, c.type};
        numbers[pi].back() = number;
        continue;
      }
      Symbol& s = symbols[it->second];
      if (it->second < itemRows) {
        fault(p, c, c.symbol + " is an item, message or page symbol; a control has a row of its own");
        continue;
      }
      if (s.item != item) {
        fault(p, c, c.symbol + " names item " + std::to_string(s.item) + ", not " + std::to_string(item));
        continue;
      }
      auto shared = sharedBy.find(c.symbol);
      if (shared != sharedBy.end()) {
        // Only the radio buttons of one setting on one page share a row.
        if (shared->second.first != p.id || shared->second.second != 41 || c.type != 41) {
          fault(p, c, c.symbol + " is already the symbol of another control");
          continue;
        }
      } else {
        sharedBy[c.symbol] = {p.id, c.type};
      }
      numbers[pi].back() = s.number;
    }
  }
  if (!ok) return 1;

  // Control arrays and page rows.
  std::ostringstream cpp;
  cpp << "// Generated by sheetgen from src/code64/ui64/sheet/pages; do not edit.\n"
         "// The template's page and control rows. They are read-only: every\n"
         "// context that shows pages writes only its own copies.\n"
         "#include \"code64/settings/context/page_table.h\"\n"
         "#include \"code64/ui64/sheet/sheet_extra_blocks.h\"\n\n";
  // The summary panes' line lists (extra block kSummary<pane>): each line's
  // switch and value symbols resolved to numbers. A name no row has would
  // leave its line without a value, so it stops the build.
  if (args.count("summaries")) {
    std::string list;
    if (!ReadText(args["summaries"], list)) {
      std::fprintf(stderr, "sheetgen: %s: cannot read\n", args["summaries"].c_str());
      return 1;
    }
    std::map<std::string, std::vector<std::string>> panes;
    std::istringstream in(list);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream w(line);
      std::string pane, label, on, value;
      if (!(w >> pane >> label >> on >> value) || !IsIdentifier("p" + pane) || !IsIdentifier("l" + label)) {
        std::fprintf(stderr, "sheetgen: %s:%d: a line is: pane label switch value\n", args["summaries"].c_str(), n);
        return 1;
      }
      bool known = true;
      auto number = [&](const std::string& name) {
        if (name == "-") return 0u;
        auto it = byName.find(name);
        if (it != byName.end()) return static_cast<unsigned>(symbols[it->second].number);
        std::fprintf(stderr, "sheetgen: %s:%d: no symbol %s\n", args["summaries"].c_str(), n, name.c_str());
        known = false;
        return 0u;
      };
      const unsigned onNumber = number(on), valueNumber = number(value);
      if (!known) return 1;
      panes[pane].push_back("{" + label + ", " + std::to_string(onNumber) + ", " + std::to_string(valueNumber) + "}");
    }
    // Only the blocks a row names, so nothing generated goes unused.
    std::set<std::string> named;
    for (const sheetsrc::PageSource& p : pages) {
      for (const sheetsrc::ControlSource& c : p.controls) named.insert(c.extra);
    }
    cpp << "namespace sheet_blocks {\n\n";
    for (const auto& [pane, lines] : panes) {
      if (!named.count("kSummary" + pane)) continue;
      cpp << "const SummaryLine kSummary" << pane << "Lines[] = {\n";
      for (const std::string& l : lines) cpp << "    " << l << ",\n";
      cpp << "};\nconst SummaryList kSummary" << pane << "{ExtraKind::Refusal, " << lines.size() << ", kSummary" << pane
          << "Lines};\n\n";
    }
    cpp << "}  // namespace sheet_blocks\n\n";
  }
  cpp << "namespace settings_data {\nnamespace {\n\n";
  for (std::size_t pi = 0; pi < pages.size(); ++pi) {
    const sheetsrc::PageSource& p = pages[pi];
    if (p.controls.empty()) continue;
    cpp << "// " << p.name << "\nconst ControlEntry kPage" << p.id << "Controls[] = {\n";
    for (std::size_t i = 0; i < p.controls.size(); ++i) {
      const sheetsrc::ControlSource& c = p.controls[i];
      std::string extra = "nullptr";
      if (!c.extra.empty()) {
        if (!IsIdentifier(c.extra)) {
          std::fprintf(stderr, "sheetgen: %s:%d: bad extra block name %s\n", p.file.c_str(), c.line, c.extra.c_str());
          return 1;
        }
        extra = "&sheet_blocks::" + c.extra;
      }
      cpp << "    {" << numbers[pi][i] << ", " << c.id << ", " << c.type << ", " << c.help << ", " << c.tip << ", "
          << c.note << ", " << c.buddy << ", " << c.event << ", nullptr, nullptr, nullptr, " << extra << ", "
          << Hex(c.flags) << ", 0, nullptr, 0, 0, 0},\n";
    }
    cpp << "};\n\n";
  }
  cpp << "}  // namespace\n\nextern const PageDescriptor g_templatePageRows[kPageCount];\n"
         "const PageDescriptor g_templatePageRows[kPageCount] = {\n";
  for (const sheetsrc::PageSource& p : pages) {
    std::string controls = p.controls.empty() ? "nullptr, 0"
                                              : "const_cast<ControlEntry*>(kPage" + std::to_string(p.id) + "Controls), " +
                                                    std::to_string(p.controls.size());
    cpp << "    {" << p.id << ", " << symbols[byName[p.name]].number << ", " << Hex(p.flags) << ", \"" << p.name
        << "\", " << p.help << "u, " << controls << ", nullptr, 0},\n";
  }
  cpp << "};\n\n}  // namespace settings_data\n";

  // Control symbol rows after the kept ones, and the index of every row by
  // name (bytewise).
  std::ostringstream rows, index;
  rows << "// Generated by sheetgen: control symbol rows of the page sources.\n";
  std::sort(symbols.begin() + static_cast<std::ptrdiff_t>(itemRows), symbols.end(),
            [](const Symbol& a, const Symbol& b) { return a.number < b.number; });
  for (std::size_t i = itemRows; i < symbols.size(); ++i)
    rows << "    {" << symbols[i].item << ", " << symbols[i].number << ", 0, \"" << symbols[i].name << "\"},\n";
  std::vector<std::size_t> order(symbols.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::strcmp(symbols[a].name.c_str(), symbols[b].name.c_str()) < 0;
  });
  index << "// Generated by sheetgen: symbol row indexes in bytewise name order.\n";
  for (std::size_t i = 0; i < order.size(); ++i) index << order[i] << (i % 16 == 15 ? ",\n" : ", ");
  index << "\n";

  // Dialog templates: every page, its rows in template order.
  std::ostringstream rct;
  rct << "# Generated by sheetgen from the page sources: the pages' dialog templates.\nLANGUAGE 0x0409\n";
  for (const sheetsrc::PageSource& p : pages) {
    rct << "\nDIALOGEX " << p.id << ", 0, 0, " << p.cx << ", " << p.cy << ", " << p.help << "\n";
    rct << ((p.flags & 0x3) ? "STYLE DS_CONTROL|WS_CHILD|DS_3DLOOK\n" : "STYLE WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_3DLOOK\n");
    rct << "CAPTION \"" << p.caption << "\"\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n";
    // Template-only windows (id -1) in their places between the rows.
    std::size_t next = 0;
    auto windowsBefore = [&](std::size_t row) {
      for (; next < p.windows.size() && p.windows[next].before <= row; ++next) {
        const sheetsrc::WindowSource& w = p.windows[next];
        const sheetsrc::ControlKind* k = sheetsrc::FindControlKind(w.type);
        rct << "  CONTROL \"" << w.title << "\", -1, " << k->cls << ", " << k->style << ", " << w.x << ", " << w.y
            << ", " << w.cx << ", " << w.cy << ", 0, 0\n";
      }
    };
    for (std::size_t i = 0; i < p.controls.size(); ++i) {
      const sheetsrc::ControlSource& c = p.controls[i];
      windowsBefore(i);
      // A text pane of many lines is a read-only multi-line edit whatever its
      // row's kind.
      static constexpr sheetsrc::ControlKind kLinesPane{
          0, "EDIT", "WS_CHILD|WS_VISIBLE|WS_BORDER|WS_VSCROLL|ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL"};
      // A button the engine paints is BS_OWNERDRAW in place of BS_PUSHBUTTON
      // (0): the same style with the draw bits added.
      static constexpr sheetsrc::ControlKind kOwnerButton{
          21, "BUTTON", "WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW"};
      const sheetsrc::ControlKind* k = c.linesView    ? &kLinesPane
                                       : c.ownerDrawn ? &kOwnerButton
                                                      : sheetsrc::FindControlKind(c.type);
      rct << "  CONTROL \"" << c.title << "\", " << c.id << ", " << k->cls << ", " << k->style
          << (c.hideText ? "|ES_PASSWORD" : "")
          << (c.reportView ? "|LVS_REPORT|LVS_SINGLESEL|LVS_SHOWSELALWAYS|LVS_OWNERDRAWFIXED" : "") << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << ", 0, " << c.help << "\n";
    }
    windowsBefore(p.controls.size());
    rct << "END\n";
  }

  if (!WriteText(args["cpp"], cpp.str()) || !WriteText(args["rows"], rows.str()) ||
      !WriteText(args["byname"], index.str()) || !WriteText(args["rct"], rct.str())) {
    std::fprintf(stderr, "sheetgen: cannot write the outputs\n");
    return 1;
  }
  return 0;
}
