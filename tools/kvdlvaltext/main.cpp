// kvdlvaltext: writes the display texts of the value ids as a resource
// description (.rct) from a source keyed by value name, so that a value keeps
// its text when the value ids of the name table move.
//   kvdlvaltext -o OUT.rct SOURCE
// Source lines ("#" starts a comment line):
//   LANGUAGE 0x0409                      copied to the output
//   KDMPAPERSIZE_9 "A4"                  the text of one value name
//   KDMEMULATION_3 GENERATED             "Emulation: 3", for a value no page
//                                        shows (marked in the output)
//   KDMLANG_CZECH SHARED                 takes the text of the other names
//                                        of its value id
//   SAME KDMTRAY1PAPER ... AS KDMPAPERSIZE
//                                        a name KDMTRAY1PAPER_x without a line
//                                        of its own takes KDMPAPERSIZE_x's
// Every value name of the table that has a display string (an item's value
// whose value id is not 0) must get a text, a line must name a value of the
// table, and the names sharing one value id (one string id) must agree on its
// text: each failure names the row and ends the run with 1, so the build
// stops. Texts are copied as written (the resource compiler decodes escapes
// and lints them as formats: the output declares every id under FORMATS).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/name_tables.h"

namespace {

enum class TextKind { Text, Generated, Shared };

struct Entry {
  TextKind kind = TextKind::Text;
  std::string text;  // as written between the quotes
  int line = 0;
  bool used = false;
};

struct SameRule {
  std::vector<std::string> members;
  std::string base;
  int line = 0;
  bool used = false;
};

struct Source {
  std::string path;
  std::string language;
  std::map<std::string, Entry> entries;
  std::vector<SameRule> same;
};

bool g_failed = false;

void Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "%s: error: %s\n", where.c_str(), what.c_str());
  g_failed = true;
}

std::string At(const Source& s, int line) { return s.path + ":" + std::to_string(line); }

// Splits a line into words; a quoted text keeps its escapes and is returned
// with its quotes. False when a quote is not closed.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::size_t start = i;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
      }
      if (i >= line.size()) return false;
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    }
    words.push_back(line.substr(start, i - start));
  }
  return true;
}

bool ReadSource(const std::string& path, Source& s) {
  std::ifstream in(path);
  if (!in) {
    Fail(path, "cannot read the value-text source");
    return false;
  }
  s.path = path;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::vector<std::string> w;
    if (!SplitWords(line, w)) {
      Fail(At(s, n), "unclosed quote");
      continue;
    }
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "LANGUAGE" && w.size() == 2) {
      s.language = w[1];
    } else if (w[0] == "SAME") {
      SameRule rule;
      rule.line = n;
      std::size_t k = 1;
      for (; k < w.size() && w[k] != "AS"; ++k) rule.members.push_back(w[k]);
      if (rule.members.empty() || k + 2 != w.size()) {
        Fail(At(s, n), "SAME takes value-name prefixes, AS and one prefix");
        continue;
      }
      rule.base = w[k + 1];
      s.same.push_back(rule);
    } else if (w.size() == 2 && w[0].rfind("KDM", 0) == 0) {
      Entry e;
      e.line = n;
      if (w[1] == "GENERATED") {
        e.kind = TextKind::Generated;
      } else if (w[1] == "SHARED") {
        e.kind = TextKind::Shared;
      } else if (w[1].size() >= 3 && w[1].front() == '"') {
        e.text = w[1].substr(1, w[1].size() - 2);
      } else {
        Fail(At(s, n), "a value name takes a quoted text, GENERATED or SHARED");
        continue;
      }
      if (e.kind == TextKind::Text && e.text.empty()) {
        Fail(At(s, n), "the text of " + w[0] + " is empty");
        continue;
      }
      auto [it, fresh] = s.entries.emplace(w[0], e);
      if (!fresh) Fail(At(s, n), w[0] + " already has a text on line " + std::to_string(it->second.line));
    } else {
      Fail(At(s, n), "not a statement: " + line);
    }
  }
  if (s.language.empty()) Fail(path, "no LANGUAGE line");
  return true;
}

// The item name of a row for a generated text: its symbol without "KPD_".
std::string ItemName(const ValueNameRow& row) {
  const SymbolTable* symbols = TblGetSymbols();
  for (std::uint64_t i = 0; i < symbols->count; ++i) {
    const SymbolRow& sym = symbols->rows[i];
    if (sym.number != row.symbol || sym.name == nullptr) continue;
    std::string name = sym.name;
    return name.rfind("KPD_", 0) == 0 ? name.substr(4) : name;
  }
  return "Item " + std::to_string(row.itemId);
}

std::string Suffix(const std::string& name, const std::string& prefix) {
  return name.size() > prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0 &&
                 name[prefix.size()] == '_'
             ? name.substr(prefix.size() + 1)
             : std::string();
}

// "item: value", the value part being the name after its item's prefix
// ("LoadShare: 16", "NUPType: 33_ALT"), or after its last "_".
std::string GeneratedText(const ValueNameRow& row) {
  const std::string item = ItemName(row);
  std::string prefix = "KDM";
  for (char c : item) prefix += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const std::string name = row.name;
  std::string value = Suffix(name, prefix);
  if (value.empty()) value = name.substr(name.rfind('_') + 1);
  return item + ": " + value;
}

// The text of a row: own line, else a SAME rule's base. Null entry: none.
struct Resolved {
  const Entry* entry = nullptr;
  std::string via;  // the base name a SAME rule led to
};

Resolved Resolve(Source& s, const std::string& name) {
  auto own = s.entries.find(name);
  if (own != s.entries.end()) {
    own->second.used = true;
    return {&own->second, {}};
  }
  for (SameRule& rule : s.same) {
    for (const std::string& member : rule.members) {
      std::string suffix = Suffix(name, member);
      if (suffix.empty()) continue;
      rule.used = true;
      std::string base = rule.base + "_" + suffix;
      auto it = s.entries.find(base);
      if (it == s.entries.end() || it->second.kind == TextKind::Shared) return {nullptr, base};
      it->second.used = true;
      return {&it->second, base};
    }
  }
  return {};
}

struct StringOut {
  std::string text;
  std::string name;  // the row that set it
  bool generated = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string out, source;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (source.empty()) {
      source = argv[i];
    } else {
      out.clear();
      break;
    }
  }
  if (out.empty() || source.empty()) {
    std::fprintf(stderr, "usage: kvdlvaltext -o OUT.rct SOURCE\n");
    return 2;
  }
  Source s;
  if (!ReadSource(source, s)) return 1;

  const ValueNameTable* table = TblGetValueNames();
  std::set<std::string> tableNames;
  std::map<std::uint16_t, StringOut> strings;
  std::vector<const ValueNameRow*> shared;
  for (std::uint64_t i = 0; i < table->count; ++i) {
    const ValueNameRow& row = table->rows[i];
    if (row.name == nullptr) continue;
    tableNames.insert(row.name);
    // Resource-only rows (item 0) name pictures; value id 0 ends a value map
    // and has no display string.
    if (row.itemId == 0 || row.isValue != 1 || row.valueId == 0) continue;
    const std::string name = row.name;
    Resolved r = Resolve(s, name);
    const std::string where = source + ": value name " + name + " (item " + std::to_string(row.itemId) +
                              ", value id " + std::to_string(row.valueId) + ")";
    if (r.entry == nullptr) {
      Fail(where, r.via.empty() ? "has no text" : "has no text: " + r.via + " of its SAME rule has none");
      continue;
    }
    if (r.entry->kind == TextKind::Shared) {
      shared.push_back(&row);
      continue;
    }
    StringOut text{r.entry->text, name, r.entry->kind == TextKind::Generated};
    if (text.generated) text.text = GeneratedText(row);
    auto [it, fresh] = strings.emplace(row.valueId, text);
    if (!fresh && it->second.text != text.text) {
      Fail(where, "has the text \"" + text.text + "\" but " + it->second.name + " of the same string id has \"" +
                      it->second.text + "\"");
    }
  }
  for (const ValueNameRow* row : shared) {
    if (!strings.count(row->valueId)) {
      Fail(source + ": value name " + std::string(row->name),
           "is SHARED but no other name of value id " + std::to_string(row->valueId) + " has a text");
    }
  }
  for (const auto& [name, e] : s.entries) {
    if (!tableNames.count(name)) {
      Fail(At(s, e.line), "text for " + name + ", which the value-name table does not have");
    } else if (!e.used) {
      Fail(At(s, e.line), name + " has no display string (resource-only or value id 0)");
    }
  }
  for (const SameRule& rule : s.same) {
    if (!rule.used) Fail(At(s, rule.line), "SAME names no value of the table");
  }
  if (g_failed) return 1;

  std::ostringstream rct;
  rct << "# Generated by kvdlvaltext from " << source << "; do not edit.\n";
  rct << "LANGUAGE " << s.language << "\n";
  for (const auto& [id, text] : strings) {
    rct << "STRING " << id << " \"" << text.text << "\"  # " << text.name << (text.generated ? " (generated)" : "")
        << "\n";
  }
  // Static texts use value texts as formats: every one is linted.
  std::size_t n = 0;
  for (const auto& entry : strings) rct << (n++ % 16 == 0 ? "\nFORMATS" : "") << " " << entry.first;
  rct << "\n";
  std::ofstream file(out, std::ios::trunc);
  file << rct.str();
  if (!file) {
    std::fprintf(stderr, "%s: error: cannot write\n", out.c_str());
    return 1;
  }
  return 0;
}
