// kvdlrc: compiles plain-text resource descriptions (.rct) into the resource
// blob a module carries in its ".kvdlrsrc" section.
//   kvdlrc -o OUT [--depfile DEP] FILE.rct...
// The depfile (make syntax) lists every .rct file and every file they name,
// so the build re-runs the compiler when any of them changes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "rct_lex.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kvdlrc -o OUT [--depfile DEP] FILE.rct...\n");
  return 2;
}

// Make syntax: spaces, '#' and '$' in a path are escaped.
std::string DepEscape(const std::string& p) {
  std::string out;
  for (char c : p) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, depfile;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "-o" || a == "--depfile") && i + 1 < argc) {
      (a == "-o" ? output : depfile) = argv[++i];
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      inputs.push_back(a);
    }
  }
  if (output.empty() || inputs.empty()) return Usage();

  kvdlrc::ResourceSet set;
  bool ok = true;
  for (const auto& in : inputs) ok = kvdlrc::ReadRct(in, set) && ok;
  if (!ok || !kvdlrc::LintFormats(set)) return 1;
  if (set.version.present && kvdlrc::BuildVersionBlock(set.version).size() > 0xFFFF) {
    std::fprintf(stderr, "kvdlrc: error: the version resource exceeds 65535 bytes\n");
    return 1;
  }
  std::vector<std::uint8_t> blob = kvdlrc::BuildBlob(set);
  if (!WriteFile(output, blob.data(), blob.size())) {
    std::fprintf(stderr, "kvdlrc: error: cannot write %s\n", output.c_str());
    return 1;
  }
  if (!depfile.empty()) {
    std::string dep = DepEscape(output) + ":";
    std::set<std::string> listed;
    for (const auto& f : set.inputs)
      if (listed.insert(f).second) dep += " \\\n  " + DepEscape(f);
    dep += "\n";
    if (!WriteFile(depfile, dep.data(), dep.size())) {
      std::fprintf(stderr, "kvdlrc: error: cannot write %s\n", depfile.c_str());
      return 1;
    }
  }
  return 0;
}
