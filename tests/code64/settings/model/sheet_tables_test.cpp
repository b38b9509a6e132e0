// The property sheets' page sources against what the driver needs of them:
// each page is complete or holds only the rows carried ahead for the
// settings API, every expectation holds, every bound item is a setting of
// the sample printer of a kind the control can show, the generated rows
// equal the sources, the language DLL's templates match the rows, and the
// settings API's lookups find the carried rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_records.h"
#include "code64/ui64/sheet/sheet_tables.h"
#include "model_context.h"
#include "page_source.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/driving.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::ModelContext;
using kvdltest::ReadSourceFile;
using sheetsrc::ControlSource;
using sheetsrc::PageSource;

const char* const kPagesDir = KVDL_SOURCE_DIR "/src/code64/settings/page_tables";

// Items the rows bind that the sample printer does not describe yet. The
// sample grows in parallel; empty this list as it gains them.
// Black text and photo correction of the user quality dialog (135, 136), the
// post-print tray names (1453 to 1461), the user code with its switch
// (10002, 10003), the display unit (171), application sorting (192), remote
// print with its number and address kind (216, 231, 229), the custom paper's
// tray (342), the same-paper switches of the cover, separator and back cover
// (836 to 838), the stored custom size's name, tray and feed (915, 918, 919)
// and the stamp work items (935, 937 to 944, 946, 947, 951, 952).
const std::set<std::uint16_t> kItemsMissingInSample = {
    135, 136, 171, 192, 216, 229, 231, 342, 836, 837, 838, 915, 918, 919, 935, 937, 938, 939, 940,
    941, 942, 943, 944, 946, 947, 951, 952, 1453, 1454, 1455, 1456, 1457, 1458, 1459, 1460, 1461, 10002, 10003};

struct PageExpectation {
  std::string name;
  int count = 0;
};
// A control expectation; page 0 matches the page that holds the id under the
// expected name (id 0: any id), and "*" leaves the item, extra block or flags
// unchecked.
struct ControlExpectation {
  int line = 0;
  std::uint16_t page = 0, id = 0, type = 0;
  std::string name, item, extra, flags;
  bool carried = false;
};
struct Expectations {
  std::map<std::uint16_t, PageExpectation> pages;
  std::vector<ControlExpectation> controls;
};

Expectations ReadExpectations() {
  std::istringstream in(ReadSourceFile("src/code64/settings/page_tables/control_expectations.txt"));
  Expectations out;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream w(text);
    std::string first;
    w >> first;
    if (first == "page") {
      int id = 0;
      PageExpectation p;
      w >> id >> p.name >> p.count;
      out.pages[static_cast<std::uint16_t>(id)] = p;
      continue;
    }
    ControlExpectation c;
    c.line = line;
    std::string id, type, carried;
    w >> id >> c.name >> type >> c.item >> c.extra >> c.flags >> carried;
    c.page = first == "*" ? 0 : static_cast<std::uint16_t>(std::stoul(first));
    c.id = id == "*" ? 0 : static_cast<std::uint16_t>(std::stoul(id));
    c.type = type == "-" ? 0 : static_cast<std::uint16_t>(std::stoul(type));
    c.carried = carried == "carried";
    out.controls.push_back(c);
  }
  return out;
}

// The item a source's item word names: 0 for none or for a field name that
// names no item.
std::uint16_t ResolveItem(const std::string& word) {
  if (word.empty() || word == "-") return 0;
  if (word[0] == '#') return static_cast<std::uint16_t>(std::stoul(word.substr(1)));
  for (const std::string& name : sheetsrc::ItemSymbolCandidates(word)) {
    const SymbolRow* r = CtxFindSymbolByName(name.c_str());
    if (r != nullptr && r->itemId != 0 && std::strncmp(r->name, "KPD_IDC_", 8) != 0) return r->itemId;
  }
  return 0;
}

// The node kinds a control type can show.
bool KindFitsType(std::uint16_t kind, std::uint16_t type) {
  const std::uint16_t base = KindBase(kind);
  switch (type) {
    case 22:
      return base == KindWord(ModelKind::Boolean) || KindIsList(kind);
    case 48:
      // Or a number whose list a feature module fills (the stamp list).
      return KindIsList(kind) || base == KindWord(ModelKind::Numeric);
    case 2: case 41: case 42: case 43: case 47: case 50: case 105:
      return KindIsList(kind);
    case 1: case 4:
      // A label or frame that the rules hide or grey with the setting it names.
      return true;
    case 61:
      return base == KindWord(ModelKind::String);
    case 23: case 63: case 81: case 82: case 84: case 85:
      return base == KindWord(ModelKind::Numeric);
    default:
      return false;
  }
}

// The items kept in 1200-dpi dots that controls show in display units: the
// shifts and margins (96 to 99), the two creep widths (691, 692) and the
// custom sizes.
std::set<std::uint16_t> DotItems() {
  std::set<std::uint16_t> out = {96, 97, 98, 99, 691, 692};
  for (const char* name : {"kdmPaperFreeSizeWidth", "kdmPaperFreeSizeLength", "kdmPrintFreeSizeWidth",
                           "kdmPrintFreeSizeLength", "wdmFreeSizeWidth", "wdmFreeSizeLength"})
    out.insert(ResolveItem(name));
  return out;
}

std::string Where(const PageSource& p, std::uint16_t id) {
  return "page " + std::to_string(p.id) + " control " + std::to_string(id) + ": ";
}

// The checks of the page sources; one message per fault, naming page and
// control. ctx holds the sample printer's model.
std::vector<std::string> CheckPages(const std::vector<PageSource>& pages, const Expectations& e, SettingsContext* ctx) {
  std::vector<std::string> faults;
  std::map<std::uint16_t, const PageSource*> byId;
  for (const PageSource& p : pages) byId[p.id] = &p;
  if (pages.size() != e.pages.size()) faults.push_back(std::to_string(pages.size()) + " page sources");
  for (const auto& [id, want] : e.pages) {
    auto it = byId.find(id);
    if (it == byId.end()) {
      faults.push_back("page " + std::to_string(id) + ": no source");
      continue;
    }
    if (it->second->name != want.name || it->second->count != want.count)
      faults.push_back("page " + std::to_string(id) + ": " + it->second->name + " count " +
                       std::to_string(it->second->count) + ", expected " + want.name + " count " +
                       std::to_string(want.count));
  }
  // Complete, or only rows carried ahead.
  std::set<std::pair<std::uint16_t, std::uint16_t>> carried;
  for (const ControlExpectation& c : e.controls) {
    if (c.carried) carried.insert({c.page, c.id});
  }
  for (const PageSource& p : pages) {
    if (static_cast<int>(p.controls.size()) == p.count) continue;
    for (const ControlSource& c : p.controls) {
      if (!carried.count({p.id, c.id}))
        faults.push_back(Where(p, c.id) + "the page is neither complete nor only rows carried ahead");
    }
  }
  // Every expectation holds.
  for (const ControlExpectation& x : e.controls) {
    if (x.page == 0) {
      // Any page: the one holding the id under the expected name.
      bool found = false;
      for (const PageSource& p : pages) {
        auto c = std::find_if(p.controls.begin(), p.controls.end(),
                              [&](const ControlSource& s) {
                                return (x.id == 0 || s.id == x.id) && s.symbol == x.name;
                              });
        if (c == p.controls.end()) continue;
        found = true;
        if (x.type != 0 && c->type != x.type)
          faults.push_back(Where(p, c->id) + "type " + std::to_string(c->type) + ", expected " + std::to_string(x.type));
        if (x.item != "*" && ResolveItem(c->item) != ResolveItem(x.item))
          faults.push_back(Where(p, c->id) + "item " + (c->item.empty() ? "-" : c->item) + ", expected " + x.item);
      }
      if (!found)
        faults.push_back("control " + (x.id == 0 ? std::string("*") : std::to_string(x.id)) + " " + x.name + ": on no page");
      continue;
    }
    auto it = byId.find(x.page);
    if (it == byId.end()) continue;
    const PageSource& p = *it->second;
    const bool complete = static_cast<int>(p.controls.size()) == p.count;
    auto c = std::find_if(p.controls.begin(), p.controls.end(), [&](const ControlSource& s) { return s.id == x.id; });
    if (c == p.controls.end()) {
      if (x.carried || complete) faults.push_back(Where(p, x.id) + "missing");
      continue;
    }
    if (x.name != "-" && c->symbol != x.name) faults.push_back(Where(p, x.id) + "symbol " + c->symbol + ", expected " + x.name);
    if (x.type != 0 && c->type != x.type)
      faults.push_back(Where(p, x.id) + "type " + std::to_string(c->type) + ", expected " + std::to_string(x.type));
    if (ResolveItem(c->item) != ResolveItem(x.item))
      faults.push_back(Where(p, x.id) + "item " + (c->item.empty() ? "-" : c->item) + ", expected " + x.item);
    if ((x.extra == "-" ? "" : x.extra) != c->extra) faults.push_back(Where(p, x.id) + "extra block " + c->extra);
    if (c->flags != static_cast<std::uint32_t>(std::stoul(x.flags, nullptr, 0)))
      faults.push_back(Where(p, x.id) + "flags differ");
  }
  std::set<std::string> names;
  const std::set<std::uint16_t> dotItems = DotItems();
  std::set<std::string> designNamed;
  for (const ControlExpectation& x : e.controls) designNamed.insert(x.name);
  for (const PageSource& p : pages) {
    std::set<std::uint16_t> ids;
    std::map<std::string, std::uint16_t> radioItems;
    for (const ControlSource& c : p.controls) {
      if (!ids.insert(c.id).second) faults.push_back(Where(p, c.id) + "id used twice on the page");
      if (!names.insert(c.symbol).second && c.type != 41) faults.push_back(Where(p, c.id) + c.symbol + " used twice");
      const std::uint16_t item = ResolveItem(c.item);
      if (!c.item.empty() && item == 0) faults.push_back(Where(p, c.id) + "no item " + c.item);
      // A radio button stands for a value of its item.
      if (c.type == 41 && (item == 0 || CtxFindValueSymbol(static_cast<std::int16_t>(item), c.id) == nullptr))
        faults.push_back(Where(p, c.id) + "not a value id of item " + std::to_string(item));
      // A bound item with a symbol is a setting of the sample of a kind the
      // control shows; items without a symbol cannot be described.
      if (item != 0 && c.item[0] != '#' && !kItemsMissingInSample.count(item)) {
        const ItemNode* node = MdlFindNodeSlot(item, ctx);
        if (node == nullptr) {
          faults.push_back(Where(p, c.id) + "item " + std::to_string(item) + " is not in the sample");
        } else if (!KindFitsType(MdlNodeKind(node), c.type)) {
          faults.push_back(Where(p, c.id) + "item " + std::to_string(item) + " is of a kind type " +
                           std::to_string(c.type) + " cannot show");
        }
      }
      // A label or frame follows its setting's value control, so a lookup by
      // the item's symbol finds the value control.
      if ((c.type == 1 || c.type == 4) && item != 0 &&
          std::none_of(p.controls.begin(), p.controls.end(), [&](const ControlSource& v) {
            return &v < &c && v.type != 1 && v.type != 4 && ResolveItem(v.item) == item;
          }))
        faults.push_back(Where(p, c.id) + "a label of item " + std::to_string(item) + " before its value control");
      // A static shows the value text of the list it is bound to in place of
      // its own text, so a caption or frame of our own names no list: only
      // the value statics the design names are bound to one.
      const bool caption = c.type == 4 || (c.type == 1 && !c.title.empty() && c.title.back() == ':');
      if (caption && item != 0 && !designNamed.count(c.symbol)) {
        const ItemNode* node = MdlFindNodeSlot(item, ctx);
        if (node != nullptr && KindIsList(MdlNodeKind(node)))
          faults.push_back(Where(p, c.id) + "a caption bound to list " + std::to_string(item) +
                           " shows the list's value instead of its text");
      }
      // Display units exactly on the numeric controls bound to an item in
      // dots: without them a typed length would be stored as raw dots.
      const bool length = (c.type == 63 || c.type == 23 || c.type == 81) && dotItems.count(item) != 0;
      if ((c.flags & 0x80000000u) != 0 && !length)
        faults.push_back(Where(p, c.id) + "display-unit flag on a control that shows no length");
      if ((c.flags & 0x80000000u) == 0 && length)
        faults.push_back(Where(p, c.id) + "a length in dots shown without display units");
      // Extra blocks only on the types that read them.
      if (!c.extra.empty() && c.type != 2 && c.type != 21 && c.type != 43 && c.type != 48 && c.type != 42 &&
          c.type != 47 && c.type != 49 && c.type != 61 && c.type != 84 && c.type != 104)
        faults.push_back(Where(p, c.id) + "extra block on a type that reads none");
    }
  }
  return faults;
}

std::vector<PageSource> ReadSources() {
  std::vector<PageSource> pages;
  std::string error;
  EXPECT_TRUE(sheetsrc::ReadPages(kPagesDir, pages, error)) << error;
  return pages;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += s + "\n";
  return out;
}

// The tab a control of a page shows on, by control id, from the page's tab
// control block; a page without tabs gives an empty map.
std::map<std::uint16_t, int> TabOfControls(std::uint16_t pageId) {
  std::map<std::uint16_t, int> out;
  PageTable* table = CtxGetTemplatePages();
  for (int i = 0; i < table->count; ++i) {
    const PageDescriptor& page = table->rows[i];
    if (page.pageId != pageId) continue;
    for (int k = 0; k < page.controlCount; ++k) {
      const ControlEntry& c = page.controls[k];
      if (c.controlType != 104 || c.extra == nullptr) continue;
      const auto* tabs = static_cast<const TabPages*>(c.extra);
      for (int t = 0; t < tabs->count; ++t) {
        for (int n = 0; n < tabs->pages[t].controlCount; ++n) out[tabs->pages[t].controlIds[n]] = t;
      }
    }
  }
  return out;
}

TEST(SheetPages, SourcesMeetTheirChecks) {
  ModelContext m("");
  const auto pages = ReadSources();
  ASSERT_EQ(pages.size(), 79u);
  const auto faults = CheckPages(pages, ReadExpectations(), m.ctx());
  EXPECT_TRUE(faults.empty()) << Joined(faults);
  int declared = 0;
  std::set<std::pair<std::uint16_t, std::uint16_t>> displayUnits;
  for (const PageSource& p : pages) {
    declared += p.count;
    EXPECT_EQ(static_cast<int>(p.controls.size()), p.count) << "page " << p.id << " is not complete";
    for (const ControlSource& c : p.controls) {
      if ((c.flags & 0x80000000u) != 0) displayUnits.insert({p.id, c.id});
    }
  }
  EXPECT_EQ(declared, 1397);
  // The sizes, margins and shifts kept in 1200-dpi dots: the stored custom
  // size's three columns, the size input's three rows, the margins, shifts
  // and creep widths, each edit with its spin (the vertical shift has none).
  std::set<std::pair<std::uint16_t, std::uint16_t>> want;
  for (std::uint16_t id : {2220, 2221, 2224, 2225, 2392, 2393, 2394, 2395, 2398, 2399, 2400, 2401}) want.insert({1017, id});
  for (std::uint16_t id : {2682, 2683, 2684, 2685, 2686, 2687, 2689, 2690, 2691, 2692, 2693, 2694}) want.insert({1041, id});
  for (std::uint16_t id : {2352, 3916, 2355, 3918, 2396, 3920, 2605, 3187, 3188, 3191, 3192}) want.insert({1024, id});
  EXPECT_EQ(want.size(), 35u);
  EXPECT_EQ(displayUnits, want);
  // Every control the design names with its id is listed (the five radios
  // whose values the items do not offer aside), and each was checked above.
  const Expectations e = ReadExpectations();
  EXPECT_EQ(std::count_if(e.controls.begin(), e.controls.end(),
                          [](const ControlExpectation& c) { return c.page == 0 && c.id != 0; }),
            222);
  // And the 76 it names without their ids.
  EXPECT_EQ(std::count_if(e.controls.begin(), e.controls.end(),
                          [](const ControlExpectation& c) { return c.page == 0 && c.id == 0; }),
            76);
}

// One row's type, a page's count or a radio button's id altered: the checks
// name the page and the control.
TEST(SheetPages, AlteredSourcesFailNamingPageAndControl) {
  ModelContext m("");
  const Expectations e = ReadExpectations();
  struct Case {
    const char* what;
    std::uint16_t page;
    std::string from, to, fault;
  };
  const Case cases[] = {
      {"type", 1002, "2017 KPD_IDC_PRESET_CHOICE_PAPERSIZE 48", "2017 KPD_IDC_PRESET_CHOICE_PAPERSIZE 43",
       "page 1002 control 2017: type 43, expected 48"},
      {"count", 1003, "count=45", "count=46", "page 1003: KPD_IDD_EDIT count 46, expected KPD_IDD_EDIT count 45"},
      {"item", 1042, "2071 KPD_IDC_BASIC_CHOICE_COVER 22 kdmFuncSelectCover", "2071 KPD_IDC_BASIC_CHOICE_COVER 22 kdmFuncSelectMark",
       "page 1042 control 2071: item kdmFuncSelectMark, expected kdmFuncSelectCover"},
      {"row not carried", 1022, "count=33", "count=34",
       "page 1022 control 2310: the page is neither complete nor only rows carried ahead"},
      // A numeric edit bound to a number that is no length.
      {"display units on a scale", 1018, "help=21105", "help=21105 flags=0x80000000",
       "page 1018 control 2419: display-unit flag on a control that shows no length"},
      {"display units on a density", 1022, "help=22416", "help=22416 flags=0x80000000",
       "page 1022 control 2322: display-unit flag on a control that shows no length"},
      // A length in dots edited without display units stores what is typed
      // as dots: an edit on a finishing-page row, a spin on the margin dialog.
      {"margin edit in dots", 1004, "3303 KPD_IDC_FINISH_CHOICE_OUTPUT 48 kdmOutputTrayID 182 76 61 80",
       "3303 KPD_IDC_FINISH_EDIT_MARGIN_ODD 63 kdmMarginOdd 182 76 45 13",
       "page 1004 control 3303: a length in dots shown without display units"},
      {"shift spin in dots", 1024, "buddy=2396 flags=0x80000000", "buddy=2396",
       "page 1024 control 3920: a length in dots shown without display units"},
      {"named control renamed", 4024, "3039 KPD_IDC_DENSITY_BMP_SAMPLE", "3039 KPD_IDC_DENSITY_BMP_PICTURE",
       "control 3039 KPD_IDC_DENSITY_BMP_SAMPLE: on no page"},
      {"control named without its id", 1004, "2104 KPD_IDC_FINISH_STATIC_STAPLE",
       "2104 KPD_IDC_FINISH_STATIC_STAPLES",
       "control * KPD_IDC_FINISH_STATIC_STAPLE: on no page"},
      {"named control's item", 1017, "2365 KPD_IDC_FREESIZE_EDIT_NAME 61 wdmFreeSizeName",
       "2365 KPD_IDC_FREESIZE_EDIT_NAME 61 wdmWmCharName", "page 1017 control 2365: item wdmWmCharName, expected #915"},
      // The captions of the emulation list and of the paper frame showed
      // "Auto" and a paper size in place of "Emulation:" and "Paper".
      {"caption bound to its list", 1005, "3342 KPD_IDC_OTHERS_STATIC_EMULATION 1 -",
       "3342 KPD_IDC_OTHERS_STATIC_EMULATION 1 kdmEmulation",
       "page 1005 control 3342: a caption bound to list " + std::to_string(ResolveItem("kdmEmulation")) +
           " shows the list's value instead of its text"},
      {"frame bound to its list", 1002, "3434 KPD_IDC_BASIC_GROUP_PAPER 4 -", "3434 KPD_IDC_BASIC_GROUP_PAPER 4 dmPaperSize",
       "page 1002 control 3434: a caption bound to list " + std::to_string(ResolveItem("dmPaperSize")) +
           " shows the list's value instead of its text"},
      {"carried row missing", 1022, "2878 KPD_IDC_STAMP_CHAR_CHECK_PRINTERSTAMP", "2877 KPD_IDC_STAMP_CHAR_CHECK_PRINTERSTAMP",
       "page 1022 control 2878: missing"},
  };
  for (const Case& c : cases) {
    auto pages = ReadSources();
    auto p = std::find_if(pages.begin(), pages.end(), [&](const PageSource& s) { return s.id == c.page; });
    ASSERT_NE(p, pages.end());
    std::string text = ReadSourceFile(std::string("src/code64/settings/page_tables/") + p->file);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    std::string error;
    ASSERT_TRUE(sheetsrc::ParsePage(text, p->file, *p, error)) << error;
    const auto faults = CheckPages(pages, e, m.ctx());
    EXPECT_TRUE(std::find(faults.begin(), faults.end(), c.fault) != faults.end()) << c.what << ":\n" << Joined(faults);
  }
  // A radio button whose id is no value of its item (orientation offers its
  // value ids 2026 and 2027).
  auto pages = ReadSources();
  auto p = std::find_if(pages.begin(), pages.end(), [](const PageSource& s) { return s.id == 4013; });
  ASSERT_NE(p, pages.end());
  std::string error;
  const std::string radio =
      "page 4013 KPD_IDD_DIALOG_ORIENTATION \"Orientation\" flags=0x4 help=20302 count=11 size=252,218\n"
      "2026 KPD_RADIOLIST_1 41 dmOrientation 7 7 80 10 \"Portrait\"\n"
      "2028 KPD_RADIOLIST_1 41 dmOrientation 7 21 80 10 \"Landscape\"\n";
  ASSERT_TRUE(sheetsrc::ParsePage(radio, p->file, *p, error)) << error;
  const auto faults = CheckPages(pages, e, m.ctx());
  EXPECT_TRUE(std::find(faults.begin(), faults.end(), "page 4013 control 2028: not a value id of item 7") != faults.end())
      << Joined(faults);
  EXPECT_TRUE(std::find_if(faults.begin(), faults.end(), [](const std::string& f) {
                return f.rfind("page 4013 control 2026:", 0) == 0 && f.find("value id") != std::string::npos;
              }) == faults.end())
      << Joined(faults);
}

TEST(SheetPages, MalformedSourcesAreRefusedWithFileAndLine) {
  struct Case {
    const char* text;
    const char* fault;
  };
  const Case cases[] = {
      {"2001 KPD_IDC_X 50 - 0 0 1 1 \"\"\n", "t.page:1: controls come after the page line"},
      {"page 1 KPD_IDD_X \"X\" flags=1 count=1\n", "t.page:1: the page line needs flags=, count= and size="},
      // Every page names its caption: the tab title or the title bar.
      {"page 1 KPD_IDD_X flags=1 count=1 size=1,1\n",
       "t.page:1: the page line is: page <id> <KPD_ name> \"caption\" flags=... count=... size=cx,cy"},
      {"page 1 KPD_IDD_X \"\" flags=1 count=1 size=1,1\n",
       "t.page:1: the page's caption is empty: a tab or title bar would show nothing"},
      {"page 1 KPD_IDD_X \"X\" flags=1 \"Y\" count=1 size=1,1\n", "t.page:1: the page line has one caption"},
      {"page 1 KPD_IDD_X \"X\" flags=1 count=1 size=1,1\n2001 KPD_IDC_X 7 - 0 0 1 1 \"\"\n",
       "t.page:2: control 2001: unknown control type 7"},
      {"page 1 KPD_IDD_X \"X\" flags=1 count=2 size=1,1\n2001 KPD_IDC_X 50 - 0 0 1 1 \"\"\n2001 KPD_IDC_Y 50 - 0 0 1 1 \"\"\n",
       "t.page:3: control 2001: the id is already used on this page"},
      {"page 1 KPD_IDD_X \"X\" flags=1 count=0 size=1,1\n2001 KPD_IDC_X 50 - 0 0 1 1 \"\"\n",
       "t.page:2: page 1 holds more rows than its count 0"},
      {"page 1 KPD_IDD_X \"X\" flags=1 count=1 size=1,1\n2001 KPD_IDC_X 50 - 0 0 1 1 \"open\n", "t.page:2: a title's quote is not closed"},
      {"page 1 KPD_IDD_X \"X\" flags=1 count=1 size=1,1\n2001 KPD_IDC_X 50 - 0 0 1 1 \"\" tip=70000\n",
       "t.page:2: control 2001: bad number in tip=70000"},
      {"page 1 KPD_IDD_X \"X\" flags=1 count=1 size=1,1\n- 7 0 0 1 1 \"\"\n", "t.page:2: template-only window: unknown control type 7"},
      {"page 1 KPD_IDD_X \"X\" flags=1 count=1 size=1,1\n- 1 0 0 1 1 \"\" help=3\n",
       "t.page:2: a template-only window is: - type x y cx cy \"title\""},
  };
  for (const Case& c : cases) {
    PageSource p;
    std::string error;
    EXPECT_FALSE(sheetsrc::ParsePage(c.text, "t.page", p, error)) << c.text;
    EXPECT_EQ(error, c.fault);
  }
}

// The generated rows are the sources': ids, types, symbol rows naming the
// bound items, help, tip, note, buddy, event and flags.
TEST(SheetPages, GeneratedRowsEqualTheSources) {
  const auto pages = ReadSources();
  PageTable* table = CtxGetTemplatePages();
  ASSERT_EQ(table->count, static_cast<std::int16_t>(pages.size()));
  std::set<std::uint16_t> numbers;
  for (int i = 0; i < table->count; ++i) {
    const PageDescriptor& row = table->rows[i];
    const PageSource& p = pages[static_cast<std::size_t>(i)];
    ASSERT_EQ(row.pageId, p.id);
    EXPECT_STREQ(row.name, p.name.c_str());
    EXPECT_EQ(row.flags, p.flags);
    EXPECT_EQ(row.helpId, p.help);
    ASSERT_EQ(row.controlCount, static_cast<std::int16_t>(p.controls.size())) << p.id;
    for (int k = 0; k < row.controlCount; ++k) {
      const ControlEntry& c = row.controls[k];
      const ControlSource& s = p.controls[static_cast<std::size_t>(k)];
      SCOPED_TRACE(Where(p, s.id));
      EXPECT_EQ(c.controlId, s.id);
      EXPECT_EQ(c.controlType, s.type);
      const SymbolRow* sym = CtxFindSymbol(c.symbol);
      ASSERT_NE(sym, nullptr);
      EXPECT_STREQ(sym->name, s.symbol.c_str());
      EXPECT_EQ(sym->itemId, ResolveItem(s.item));
      EXPECT_GE(c.symbol, 644);
      EXPECT_TRUE(numbers.insert(c.symbol).second || s.type == 41);
      EXPECT_EQ(c.helpId, s.help);
      EXPECT_EQ(c.tipStringId, s.tip);
      EXPECT_EQ(c.infoMessageId, s.note);
      EXPECT_EQ(c.buddyId, s.buddy);
      EXPECT_EQ(c.eventCode, s.event);
      EXPECT_EQ(c.flags, s.flags);
      EXPECT_EQ(c.extra != nullptr, !s.extra.empty());
      EXPECT_EQ(c.node, nullptr);
      EXPECT_EQ(c.hwnd, nullptr);
    }
  }
  // A refusal block is what it says.
  const ControlEntry* tray = CtxFindControlById(nullptr, &table->rows[1], 2007);
  ASSERT_NE(tray, nullptr);
  const auto* refusal = static_cast<const RefusalInfo*>(tray->extra);
  EXPECT_EQ(refusal->kind, ExtraKind::Refusal);
  EXPECT_EQ(refusal->refuse, 1u);
  EXPECT_EQ(refusal->iconBitmapId, 7005u);
}

// The balance page's blocks: each slider steps by 1 and 10 over its own track
// bitmap, the repeat buttons step the three balance sliders down and up, and
// the sample picture's slots name the six sliders.
TEST(SheetPages, BalancePageBlocks) {
  PageTable* table = CtxGetTemplatePages();
  PageDescriptor* page = std::find_if(table->rows, table->rows + table->count,
                                      [](const PageDescriptor& p) { return p.pageId == 1038; });
  ASSERT_NE(page, table->rows + table->count);
  auto extra = [&](std::uint16_t id) -> const void* {
    const ControlEntry* c = CtxFindControlById(nullptr, page, static_cast<std::int16_t>(id));
    return c == nullptr ? nullptr : c->extra;
  };
  const std::uint16_t sliders[] = {2264, 2267, 2270, 2273, 2275, 2277};
  for (int i = 0; i < 6; ++i) {
    const auto* steps = static_cast<const SliderSteps*>(extra(sliders[i]));
    ASSERT_NE(steps, nullptr) << sliders[i];
    EXPECT_EQ(steps->kind, ExtraKind::SliderSteps);
    EXPECT_EQ(steps->lineStep, 1);
    EXPECT_EQ(steps->pageStep, 10);
    EXPECT_EQ(steps->trackBitmapId, 6162 + i);
  }
  for (auto [id, step] : {std::pair<std::uint16_t, int>{2502, -1}, {2503, 1}}) {
    const auto* repeat = static_cast<const RepeatList*>(extra(id));
    ASSERT_NE(repeat, nullptr) << id;
    EXPECT_EQ(repeat->kind, ExtraKind::Repeat);
    ASSERT_EQ(repeat->count, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(repeat->entries[i].controlId, sliders[3 + i]);
      EXPECT_EQ(repeat->entries[i].step, step);
    }
  }
  const auto* sample = static_cast<const SamplePictureBlock*>(extra(2249));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->kind, ExtraKind::SamplePicture);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sample->slots[i], sliders[i]);
}

// The margin dialog's tab control splits its controls: every control but the
// tab control, the default button, the buttons' anchor and the closing
// buttons is on exactly one of the two tabs, the margins with the optional
// area on the first and the header and footer on the second. The stamp and
// header-and-footer sliders step by 1 and 10 without a track bitmap.
TEST(SheetPages, MarginTabsAndPlusMinusSliders) {
  PageTable* table = CtxGetTemplatePages();
  auto page = [&](std::uint16_t id) {
    PageDescriptor* p = std::find_if(table->rows, table->rows + table->count,
                                     [&](const PageDescriptor& d) { return d.pageId == id; });
    return p == table->rows + table->count ? nullptr : p;
  };
  PageDescriptor* margin = page(1024);
  ASSERT_NE(margin, nullptr);
  const ControlEntry* tab = std::find_if(margin->controls, margin->controls + margin->controlCount,
                                         [](const ControlEntry& c) { return c.controlType == 104; });
  ASSERT_NE(tab, margin->controls + margin->controlCount);
  const auto* tabs = static_cast<const TabPages*>(tab->extra);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->kind, ExtraKind::Tabs);
  ASSERT_EQ(tabs->count, 2);
  EXPECT_EQ(tabs->pages[0].labelStringId, 13197);
  EXPECT_EQ(tabs->pages[1].labelStringId, 13198);
  const std::map<std::uint16_t, int> tabOf = TabOfControls(1024);
  int listed = 0;
  for (int t = 0; t < 2; ++t) listed += tabs->pages[t].controlCount;
  EXPECT_EQ(static_cast<std::size_t>(listed), tabOf.size()) << "a control on two tabs";
  const std::set<std::uint16_t> common = {tab->controlId, 2357, 3199, 1, 2, 9};
  for (int k = 0; k < margin->controlCount; ++k) {
    const std::uint16_t id = margin->controls[k].controlId;
    EXPECT_EQ(tabOf.count(id), common.count(id) ? 0u : 1u) << "control " << id;
  }
  for (const auto& [id, t] : tabOf) EXPECT_NE(CtxFindControlById(nullptr, margin, static_cast<std::int16_t>(id)), nullptr) << id;
  for (std::uint16_t id : {2352, 2355, 2396, 2605, 3181, 3187, 3191, 3194, 3195, 2505}) EXPECT_EQ(tabOf.at(id), 0) << id;
  for (std::uint16_t id : {2647, 2649, 2650, 2653, 2655, 2658, 2660, 2663, 2664, 2665}) EXPECT_EQ(tabOf.at(id), 1) << id;
  const std::pair<std::uint16_t, std::uint16_t> sliders[] = {{1022, 2323}, {1022, 2326}, {1022, 2329}, {1023, 2345}, {1024, 2650}};
  for (auto [pageId, id] : sliders) {
    PageDescriptor* p = page(pageId);
    ASSERT_NE(p, nullptr);
    const ControlEntry* c = CtxFindControlById(nullptr, p, static_cast<std::int16_t>(id));
    ASSERT_NE(c, nullptr) << id;
    EXPECT_EQ(c->controlType, 84) << id;
    const auto* steps = static_cast<const SliderSteps*>(c->extra);
    ASSERT_NE(steps, nullptr) << id;
    EXPECT_EQ(steps->kind, ExtraKind::SliderSteps);
    EXPECT_EQ(steps->lineStep, 1);
    EXPECT_EQ(steps->pageStep, 10);
    EXPECT_EQ(steps->trackBitmapId, 0);
  }
}

// The summary panes' line lists as transcribed: 74 lines for the maintenance
// pane, 69 for the status pane with its four colour-matching blocks.
TEST(SheetPages, SummaryLineLists) {
  std::istringstream in(ReadSourceFile("src/code64/settings/page_tables/summary_lists.txt"));
  std::map<std::string, std::vector<std::string>> lines;
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream w(text);
    std::string pane, label, on, value;
    ASSERT_TRUE(w >> pane >> label >> on >> value) << text;
    lines[pane].push_back(label + " " + on + " " + value);
  }
  ASSERT_EQ(lines["2148"].size(), 74u);
  ASSERT_EQ(lines["2248"].size(), 69u);
  EXPECT_EQ(lines["2148"][0], "1001 - KPD_IDC_PRESET_CHOICE_SOURCETRAY");
  EXPECT_EQ(lines["2148"][5], "253 KPD_IDC_BASIC_CHOICE_SCALE KPD_IDC_BASIC_CHOICE_SCALE_TYPE");
  EXPECT_EQ(lines["2148"][73], "13040 KPD_IDC_OTHERS_CHOICE_SPACE -");
  EXPECT_EQ(lines["2248"][13], "243 - KPD_IDC_USER_QUALITY_CHOICE_ICMMODE");
  EXPECT_EQ(lines["2248"][26], "1121 - -");
  EXPECT_EQ(lines["2248"][27], "1122 - -");
  EXPECT_EQ(lines["2248"][33], "1137 KPD_QualityFuncTextColorRevision -");
  EXPECT_EQ(lines["2248"][68], "1120 - KPD_ColorBalanceBImage");
  // The maintenance pane's block holds the lines in order, each name resolved
  // to the symbol the tables give it (0 for "-" and for a control whose page
  // is not filled yet).
  PageTable* table = CtxGetTemplatePages();
  PageDescriptor* maintenance = std::find_if(table->rows, table->rows + table->count,
                                             [](const PageDescriptor& p) { return p.pageId == 1007; });
  ASSERT_NE(maintenance, table->rows + table->count);
  const ControlEntry* pane = CtxFindControlById(nullptr, maintenance, 2148);
  ASSERT_NE(pane, nullptr);
  const auto* block = static_cast<const SummaryList*>(pane->extra);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->kind, ExtraKind::Refusal);
  ASSERT_EQ(block->count, 74);
  auto number = [](const std::string& name) -> std::uint16_t {
    const SymbolRow* r = name == "-" ? nullptr : CtxFindSymbolByName(name.c_str());
    return r == nullptr ? 0 : static_cast<std::uint16_t>(r->number);
  };
  for (int i = 0; i < 74; ++i) {
    std::istringstream w(lines["2148"][static_cast<std::size_t>(i)]);
    std::string label, on, value;
    w >> label >> on >> value;
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(block->lines[i].labelStringId, std::stoul(label));
    EXPECT_EQ(block->lines[i].switchSymbol, number(on));
    EXPECT_EQ(block->lines[i].valueSymbol, number(value));
    // Every page is filled, so every name of the pane resolves: the stamp,
    // header-and-footer, margin, cover and separator controls included.
    EXPECT_EQ(on == "-", block->lines[i].switchSymbol == 0) << on;
    EXPECT_EQ(value == "-", block->lines[i].valueSymbol == 0) << value;
  }
  // The document sheet's own lines: tray, scale type, N-up, duplex, stamp,
  // finishing and the others page.
  EXPECT_EQ(block->lines[0].valueSymbol, number("KPD_IDC_PRESET_CHOICE_SOURCETRAY"));
  EXPECT_NE(block->lines[0].valueSymbol, 0);
  EXPECT_NE(block->lines[5].switchSymbol, 0);
  EXPECT_NE(block->lines[73].switchSymbol, 0);
  // The status pane carries its 69 lines, the quality dialog's controls
  // resolved now that its pages are filled.
  PageDescriptor* status = std::find_if(table->rows, table->rows + table->count,
                                        [](const PageDescriptor& p) { return p.pageId == 1020; });
  ASSERT_NE(status, table->rows + table->count);
  const ControlEntry* statusPane = CtxFindControlById(nullptr, status, 2248);
  ASSERT_NE(statusPane, nullptr);
  const auto* statusBlock = static_cast<const SummaryList*>(statusPane->extra);
  ASSERT_NE(statusBlock, nullptr);
  EXPECT_EQ(statusBlock->kind, ExtraKind::Refusal);
  ASSERT_EQ(statusBlock->count, 69);
  for (int i = 0; i < 69; ++i) {
    std::istringstream w(lines["2248"][static_cast<std::size_t>(i)]);
    std::string label, on, value;
    w >> label >> on >> value;
    SCOPED_TRACE("status line " + std::to_string(i));
    EXPECT_EQ(statusBlock->lines[i].labelStringId, std::stoul(label));
    EXPECT_EQ(statusBlock->lines[i].switchSymbol, number(on));
    EXPECT_EQ(statusBlock->lines[i].valueSymbol, number(value));
    // As in the maintenance pane, every name resolves: a name the tables lack
    // would leave its line without a value.
    EXPECT_EQ(on == "-", statusBlock->lines[i].switchSymbol == 0) << on;
    EXPECT_EQ(value == "-", statusBlock->lines[i].valueSymbol == 0) << value;
  }
  EXPECT_EQ(statusBlock->lines[0].switchSymbol, number("KPD_IDC_USER_QUALITY_CHOICE_PRINTERSIDE"));
  EXPECT_NE(statusBlock->lines[0].switchSymbol, 0);
  EXPECT_NE(statusBlock->lines[1].valueSymbol, 0);
  // The names the tables already hold name the same control.
  for (const auto& [pane, list] : lines) {
    for (const std::string& l : list) {
      if (l.find("KPD_IDC_EDIT_CHOICE_STAMP_TYPE") != std::string::npos) {
        EXPECT_NE(CtxFindSymbolByName("KPD_IDC_EDIT_CHOICE_STAMP_TYPE"), nullptr);
      }
    }
  }
}

// A control's own symbol finds that control even where an earlier control of
// the page shows the same item; the item's symbol finds the first of them.
TEST(SheetPages, ControlSymbolsAndItemSymbolsFindTheirControls) {
  ModelContext m("");
  SettingsContext* ctx = m.ctx();
  PageDescriptor* page = CtxFindPage(ctx, 1041);
  ASSERT_NE(page, nullptr);
  ControlEntry* edit = CtxFindControlById(ctx, page, 2682);
  ControlEntry* spin = CtxFindControlById(ctx, page, 2685);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(CtxFindControlBySymbol(ctx, page, static_cast<std::int16_t>(spin->symbol)), spin);
  const SymbolRow* item = CtxFindSymbolByName("KPD_PaperFreeSizeLength");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(CtxFindControlBySymbol(ctx, page, static_cast<std::int16_t>(item->number)), edit);
  // Over every page: the paper size choice of the basic page.
  const SymbolRow* paper = CtxFindSymbolByName("KPD_PaperSize");
  ControlEntry* choice = CtxFindControlBySymbol(ctx, nullptr, static_cast<std::int16_t>(paper->number));
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->controlId, 2017);
  // A control's symbol never finds another control of its item: the toner
  // save check box of page 1029, though page 1006 comes first with one.
  const SymbolRow* own = CtxFindSymbolByName("KPD_IDC_USER_OTHERS_CHECK_TONERSAVE");
  ASSERT_NE(own, nullptr);
  ControlEntry* check = CtxFindControlBySymbol(ctx, nullptr, static_cast<std::int16_t>(own->number));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->controlId, 2414);
  // A symbol that names no item and no control finds nothing.
  EXPECT_EQ(CtxFindControlBySymbol(ctx, nullptr, static_cast<std::int16_t>(CtxFindSymbolByName("KPD_IDD_BASIC")->number)),
            nullptr);
}

// Whether an address lies in a mapping of the process that cannot be written.
bool IsReadOnly(const void* address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  while (std::getline(maps, line)) {
    unsigned long lo = 0, hi = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &lo, &hi, perms) != 3) continue;
    if (a >= lo && a < hi) return perms[1] != 'w';
  }
  return false;
}

// The template's rows are read-only: a run-time write cannot carry one
// sheet's window handles into every later context.
TEST(SheetPages, TemplateRowsAreReadOnly) {
  PageTable* table = CtxGetTemplatePages();
  EXPECT_TRUE(IsReadOnly(table->rows));
  int arrays = 0;
  for (int i = 0; i < table->count; ++i) {
    if (table->rows[i].controls == nullptr) continue;
    EXPECT_TRUE(IsReadOnly(table->rows[i].controls)) << table->rows[i].pageId;
    ++arrays;
  }
  EXPECT_GT(arrays, 10);
}

// The rows the settings API reads, found by its lookups and bound to the
// intended setting of the sample printer.
TEST(SheetPages, CarriedRowsAreFoundBoundToTheirSettings) {
  ModelContext m("");
  SettingsContext* ctx = m.ctx();
  struct Bound {
    std::int16_t page, control;
    std::uint16_t item;  // 0: none
  };
  std::vector<Bound> bound;
  for (int i = 0; i < TblCountItemControls(); ++i) {
    const ItemControlRow& r = TblGetItemControls()[i];
    EXPECT_EQ(CtxFindItemControl(r.itemId), &r);
    bound.push_back({r.pageId, r.controlId, static_cast<std::uint16_t>(r.itemId)});
  }
  EXPECT_EQ(bound.size(), 11u);
  const Bound more[] = {{1003, 2407, 0},  {1010, 2570, 0},  {1022, 2878, 0},  {1023, 2879, 0},
                        {1006, 2412, 68}, {1006, 2413, 200}, {1029, 2414, 68}, {1029, 2415, 200},
                        {4019, 2988, 1114}, {1021, 2260, 134}, {1021, 2574, 132}, {1021, 2820, 163},
                        {1038, 2263, 138},  {1038, 2266, 139},  {1038, 2269, 140},  {1038, 2272, 141},
                        {1038, 2274, 142},  {1038, 2276, 143},  {4010, 2256, 133},
                        // The other guarded settings, each on its feature's page,
                        // and the authentication switches and secrets.
                        {1002, 3427, 15},   {1006, 3377, 130},  {1006, 3365, 131},  {1006, 3372, 144},
                        {1005, 3349, 174},  {1006, 2122, 177},  {1006, 3371, 178},  {1006, 2134, 179},
                        {1005, 1057, 193},  {1005, 3340, 196},  {4034, 4149, 78},   {4034, 4150, 543},
                        {4019, 3422, 10354}, {4019, 3423, 10355}, {4022, 3006, 1113}, {4020, 2996, 1115},
                        {4021, 2999, 1116}};
  bound.insert(bound.end(), std::begin(more), std::end(more));
  for (const Bound& b : bound) {
    SCOPED_TRACE("page " + std::to_string(b.page) + " control " + std::to_string(b.control));
    PageDescriptor* page = CtxFindPage(ctx, b.page);
    ASSERT_NE(page, nullptr);
    ControlEntry* c = CtxFindControlById(ctx, page, b.control);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CtxFindControlBySymbol(ctx, page, static_cast<std::int16_t>(c->symbol)), c);
    EXPECT_EQ(CtxFindControlBySymbol(ctx, nullptr, static_cast<std::int16_t>(c->symbol)), c);
    SettingsItem* item = CtxFindItemBySymbol(ctx, c->symbol);
    if (b.item == 0) {
      EXPECT_EQ(item, nullptr);
      continue;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, b.item);
    // The item's own symbol, a model node's, finds the control too.
    if (item->symbol != 0) {
      EXPECT_EQ(CtxFindControlBySymbol(ctx, page, static_cast<std::int16_t>(item->symbol)), c);
    }
    if (item->symbol != 0 && !kItemsMissingInSample.count(b.item)) {
      EXPECT_NE(MdlFindNodeSlot(b.item, ctx), nullptr);
    }
  }
}

// The class and style a control type's template control may have.
bool ClassFitsType(const std::u16string& cls, DWORD style, std::uint16_t type) {
  const DWORD button = style & 0xF;
  if (cls == u"Button") {
    return (type == 4 && button == 7) || (type == 21 && (button == 0 || button == 1 || button == 0xB)) ||
           (type == 22 && (button == 2 || button == 3)) || (type == 41 && (button == 4 || button == 9));
  }
  if (cls == u"Static") return (type == 1 && (style & 0x1F) <= 2) || (type == 2 && (style & 0x1F) == 0xE);
  if (cls == u"ListBox") return type == 42 || ((type == 47 || type == 49 || type == 50) && (style & 0x30) != 0);
  if (cls == u"ComboBox") return (type == 43 || type == 48) && ((style & 3) == 2 || (style & 3) == 3);
  // A static text pane of many lines is a read-only multi-line edit.
  constexpr DWORD kReadOnlyLines = 0x4 | 0x800;  // ES_MULTILINE | ES_READONLY
  if (cls == u"Edit") return type == 61 || type == 63 || (type == 1 && (style & kReadOnlyLines) == kReadOnlyLines);
  if (cls == u"ScrollBar") return ((type == 23 || type == 81) && (style & 1) == 1) || ((type == 82 || type == 84) && (style & 1) == 0);
  if (cls == u"msctls_trackbar32") return type == 85;
  if (cls == u"SysTabControl32") return type == 104;
  if (cls == u"SysListView32") return type == 105;
  return false;
}

// The document sheet's pages and its dialogs: every window inside the page,
// and no two controls that show a value over each other (a drop-down list
// counted at its closed height). A tab control holds the controls of its
// tabs, and the controls of two tabs, shown one tab at a time, may share a
// place.
TEST(SheetPages, CompletePagesKeepTheirControlsApart) {
  struct Box {
    std::uint16_t id;
    int x, y, cx, cy;
  };
  int checked = 0;
  for (const PageSource& p : ReadSources()) {
    if (static_cast<int>(p.controls.size()) != p.count) continue;
    ++checked;
    const std::map<std::uint16_t, int> tabOf = TabOfControls(p.id);
    auto apart = [&](std::uint16_t a, std::uint16_t b) {
      auto ta = tabOf.find(a);
      auto tb = tabOf.find(b);
      return ta != tabOf.end() && tb != tabOf.end() && ta->second != tb->second;
    };
    std::vector<Box> values;
    auto inside = [&](std::uint16_t id, int x, int y, int cx, int cy) {
      EXPECT_TRUE(x >= 0 && y >= 0 && x + cx <= p.cx && y + cy <= p.cy)
          << Where(p, id) << "outside the page's " << p.cx << " x " << p.cy;
    };
    for (const sheetsrc::WindowSource& w : p.windows) inside(0xFFFF, w.x, w.y, w.cx, w.cy);
    for (const ControlSource& c : p.controls) {
      const int cy = (c.type == 43 || c.type == 48) ? 12 : c.cy;
      inside(c.id, c.x, c.y, c.cx, cy);
      if (c.type != 1 && c.type != 2 && c.type != 4 && c.type != 21 && c.type != 104)
        values.push_back({c.id, c.x, c.y, c.cx, cy});
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      for (std::size_t k = i + 1; k < values.size(); ++k) {
        const Box& a = values[i];
        const Box& b = values[k];
        if (apart(a.id, b.id)) continue;
        EXPECT_FALSE(a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy)
            << Where(p, a.id) << "overlaps control " << b.id;
      }
    }
  }
  EXPECT_GE(checked, 11);
}

class SheetTemplates : public kvdltest::MachineTest {};

// In the language DLL, loaded as the UI DLL loads it, every row has a
// template control of a class its type allows, every id-carrying template
// control has a row, and the strings the rows name resolve (the pictures
// they name are checked with the pages' pictures).
TEST_F(SheetTemplates, LanguageDllTemplatesMatchTheRows) {
  HMODULE module = LoadLibraryW(u"QX36L7us.dll");
  ASSERT_NE(module, nullptr);
  PageTable* table = CtxGetTemplatePages();
  for (int i = 0; i < table->count; ++i) {
    const PageDescriptor& page = table->rows[i];
    SCOPED_TRACE("page " + std::to_string(page.pageId));
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(page.pageId), RT_DIALOG);
    ASSERT_NE(res, nullptr);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    plat::ui::DialogTemplate t;
    ASSERT_TRUE(plat::ui::ReadDialogTemplate(data, SizeofResource(module, res), t));
    std::map<DWORD, const plat::ui::DialogItem*> items;
    for (const plat::ui::DialogItem& item : t.items) {
      if (item.id == 0xFFFF || item.id == 0xFFFFFFFFu) continue;
      EXPECT_TRUE(items.emplace(item.id, &item).second) << "template id " << item.id << " twice";
      EXPECT_NE(CtxFindControlById(nullptr, const_cast<PageDescriptor*>(&page), static_cast<std::int16_t>(item.id)),
                nullptr)
          << "template control " << item.id << " has no row";
    }
    for (int k = 0; k < page.controlCount; ++k) {
      const ControlEntry& c = page.controls[k];
      auto it = items.find(c.controlId);
      ASSERT_NE(it, items.end()) << "row " << c.controlId << " has no template control";
      const plat::ui::DialogItem& item = *it->second;
      const std::u16string cls = item.cls.isOrdinal ? std::u16string(plat::ui::PredefinedClassName(item.cls.ordinal))
                                                    : item.cls.name;
      EXPECT_TRUE(ClassFitsType(cls, item.style, c.controlType)) << "control " << c.controlId << " type " << c.controlType;
      // The strings the row names: its tip and note, a summary pane's line
      // labels and a tab control's tab labels.
      std::vector<std::uint16_t> strings = {c.tipStringId, c.infoMessageId};
      if (c.controlType == 61 && c.extra != nullptr && *static_cast<const ExtraKind*>(c.extra) == ExtraKind::Refusal) {
        const auto* list = static_cast<const SummaryList*>(c.extra);
        for (int n = 0; n < list->count; ++n) strings.push_back(list->lines[n].labelStringId);
      }
      if (c.controlType == 104 && c.extra != nullptr) {
        const auto* tabs = static_cast<const TabPages*>(c.extra);
        for (int n = 0; n < tabs->count; ++n) strings.push_back(tabs->pages[n].labelStringId);
      }
      WCHAR text[256];
      for (std::uint16_t id : strings) {
        if (id != 0) {
          EXPECT_GT(LoadStringW(module, id, text, 256), 0) << "control " << c.controlId << " string " << id;
        }
      }
    }
  }
  FreeLibrary(module);
}

// The chapter buttons' fixed captions and the margin dialog's tab labels are
// strings of the language DLL.
TEST_F(SheetTemplates, ChapterCaptionsAndMarginTabLabelsResolve) {
  HMODULE module = LoadLibraryW(u"QX36L7us.dll");
  ASSERT_NE(module, nullptr);
  WCHAR text[64];
  for (int id : {13194, 13195, 13196, 13197, 13198}) EXPECT_GT(LoadStringW(module, static_cast<UINT>(id), text, 64), 0) << id;
  FreeLibrary(module);
}

// Every edit of a secret, and the edits where a password or user code is
// typed again, show asterisks: their template controls carry ES_PASSWORD, and
// no other control does.
TEST_F(SheetTemplates, SecretEditsAreMaskedInTheirTemplates) {
  const std::set<std::pair<std::uint16_t, std::uint16_t>> typedAgain = {
      {4005, 2527}, {1027, 3408}, {1028, 3411}, {4020, 2996}, {4021, 2999}};
  HMODULE module = LoadLibraryW(u"QX36L7us.dll");
  ASSERT_NE(module, nullptr);
  int masked = 0;
  for (const PageSource& p : ReadSources()) {
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(p.id), RT_DIALOG);
    ASSERT_NE(res, nullptr) << "page " << p.id;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    plat::ui::DialogTemplate t;
    ASSERT_TRUE(plat::ui::ReadDialogTemplate(data, SizeofResource(module, res), t));
    for (const ControlSource& c : p.controls) {
      const std::uint16_t item = ResolveItem(c.item);
      const bool secret = (c.type == 61 || c.type == 63) && item != 0 && CtxIsSecretItem(item);
      const bool want = secret || typedAgain.count({p.id, c.id}) != 0;
      auto it = std::find_if(t.items.begin(), t.items.end(),
                             [&](const plat::ui::DialogItem& d) { return d.id == c.id; });
      ASSERT_NE(it, t.items.end()) << Where(p, c.id) << "no template control";
      EXPECT_EQ((it->style & ES_PASSWORD) != 0, want) << Where(p, c.id) << "ES_PASSWORD";
      masked += want ? 1 : 0;
    }
  }
  EXPECT_GE(masked, 6);
  FreeLibrary(module);
}

// The file-open page's template works as the platform's old-style file
// dialog template: the dialog lists the folder into the page's file list,
// and a file chosen there is the answer.
TEST_F(SheetTemplates, FileOpenTemplateListsAFolderAndReturnsTheChosenFile) {
  namespace ui = plat::ui;
  for (const char16_t* f : {u"C:\\Work\\a.qst", u"C:\\Work\\b.qst", u"C:\\Work\\c.bmp"}) machine_.WriteFile(f, "x");
  HMODULE module = LoadLibraryW(u"QX36L7us.dll");
  ASSERT_NE(module, nullptr);
  ui::ResetDriving();
  WCHAR file[MAX_PATH] = u"*.qst";
  OPENFILENAMEW o{};
  o.lStructSize = sizeof o;
  o.hInstance = module;
  o.lpstrFilter = u"Settings\0*.qst\0";
  o.lpstrFile = file;
  o.nMaxFile = MAX_PATH;
  o.lpstrInitialDir = u"C:\\Work";
  o.Flags = OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
  o.lpTemplateName = MAKEINTRESOURCEW(4001);
  // The second listed file, then OK.
  ui::SetScript({ui::Step{ui::ModalWindow(ui::ModalKind::FileDialog), ui::Select(kFileList, 1)},
                 ui::Step{ui::ModalWindow(ui::ModalKind::FileDialog), ui::PressOk()}});
  EXPECT_TRUE(GetOpenFileNameW(&o)) << CommDlgExtendedError();
  EXPECT_EQ(std::u16string(file), u"C:\\Work\\b.qst");
  EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
  ui::ResetDriving();
  FreeLibrary(module);
}

}  // namespace
