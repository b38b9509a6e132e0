// Every page script of models/scripts printed on the sample printer over the
// settings a job asks for: paper (Letter, A4, A3, a custom size) x
// resolution (300, 600, 1200 dpi) x copies (1, 3) x collation x duplex (off,
// long edge). Each job decodes strict-clean, and its PJL header, its page
// records and the device GDI was told of agree with the settings. One test a
// script, each playing its cross product in one process.
// A page in raster mode goes out as its whole bitmap (267 MB for A3 at 1200
// dpi, some 4 s to make), and its bands do not depend on the copies,
// collation and duplex: the raster script plays those combinations at
// 300 dpi and one of them (the most asked: 3 collated copies on both sides)
// at 600 and 1200 dpi.
// The sanitizer build runs the same code many times slower and looks for
// faults of memory, which the sizes of the pages reach and the header's
// texts do not: there each paper meets each resolution once, the copies,
// collation and duplex turning through their eight combinations over those
// twelve jobs, and the raster script makes its large bitmaps for the custom
// paper only (its odd widths end rows between bytes).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "job_stream.h"
#include "platform/player/player.h"
#include "platform/win32.h"
#include "support/print_machine.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The papers of the table: the DEVMODE's code (a custom size by its sides in
// 0.1 mm), the PAPER name the header must send, and the printable area the
// sample model gives it at 300, 600 and 1200 dpi (portrait; a custom size
// has the 1/6-inch margins of the model's papers around its own sides).
struct Paper {
  const char* name;
  short code;
  short width10, length10;  // custom sides, 0 for a standard paper
  const char* pjl;
  std::uint32_t area[3][2];
};
constexpr Paper kPapers[] = {
    {"Letter", 1, 0, 0, "LETTER", {{2450, 3200}, {4900, 6400}, {9800, 12800}}},
    {"A4", 9, 0, 0, "A4", {{2380, 3408}, {4760, 6816}, {9520, 13632}}},
    {"A3", 8, 0, 0, "A3", {{3408, 4861}, {6816, 9721}, {13631, 19443}}},
    // 150.0 x 250.0 mm: 1771 x 2952 dots at 300 dpi, 3543 x 5905 at 600,
    // 7086 x 11810 at 1200, less the margins.
    {"custom", 256, 1500, 2500, "CUSTOM", {{1671, 2852}, {3343, 5705}, {6686, 11410}}},
};
constexpr int kPaperCount = static_cast<int>(std::size(kPapers));
constexpr int kCustomPaper = kPaperCount - 1;
constexpr std::uint32_t kResolutions[] = {300, 600, 1200};

// Whether this is the sanitizer build (g++ and clang name it differently).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// What one job asks for.
struct Ask {
  const Paper* paper;
  int resolution;  // index into kResolutions
  short copies;
  bool collate;
  bool duplex;
  std::string Name() const {
    return std::string(paper->name) + " " + std::to_string(kResolutions[resolution]) + " dpi, " +
           std::to_string(copies) + (collate ? " collated" : "") + " copies, " + (duplex ? "long edge" : "one-sided");
  }
};

// Public DEVMODE fields by name, put on the job's DEVMODE after the script's
// own devmode lines; other names are private items at their DEVMODE place,
// as the scripts' setting lines give them.
struct Field {
  const char* name;
  std::size_t offset;
  std::size_t size;
  DWORD bit;  // dmFields bit, 0 for a private item
};
constexpr Field kFields[] = {
    {"dmPaperSize", offsetof(DEVMODEW, dmPaperSize), 2, DM_PAPERSIZE},
    {"dmPaperLength", offsetof(DEVMODEW, dmPaperLength), 2, DM_PAPERLENGTH},
    {"dmPaperWidth", offsetof(DEVMODEW, dmPaperWidth), 2, DM_PAPERWIDTH},
    {"dmPrintQuality", offsetof(DEVMODEW, dmPrintQuality), 2, DM_PRINTQUALITY},
    {"dmYResolution", offsetof(DEVMODEW, dmYResolution), 2, DM_YRESOLUTION},
    {"dmCopies", offsetof(DEVMODEW, dmCopies), 2, DM_COPIES},
    {"dmCollate", offsetof(DEVMODEW, dmCollate), 2, DM_COLLATE},
    {"dmDuplex", offsetof(DEVMODEW, dmDuplex), 2, DM_DUPLEX},
    {"kdmRidIzedir", 224, 4, 0},
    {"kdmImagePrint", 583, 1, 0},
};

bool ApplyFields(std::vector<BYTE>& devmode, const std::vector<plat::player::SettingValue>& settings,
                 std::string& error) {
  for (const auto& s : settings) {
    const Field* field = nullptr;
    for (const Field& f : kFields)
      if (s.name == f.name) field = &f;
    if (field == nullptr || field->offset + field->size > devmode.size()) {
      error = "no field " + s.name;
      return false;
    }
    const std::uint32_t value = static_cast<std::uint32_t>(std::stol(s.value));
    std::memcpy(devmode.data() + field->offset, &value, field->size);
    DWORD fields = 0;
    std::memcpy(&fields, devmode.data() + offsetof(DEVMODEW, dmFields), sizeof fields);
    fields |= field->bit;
    std::memcpy(devmode.data() + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
  }
  return true;
}

std::vector<plat::player::SettingValue> SettingsOf(const Ask& a) {
  const std::string dpi = std::to_string(kResolutions[a.resolution]);
  std::vector<plat::player::SettingValue> s = {
      {"dmPaperSize", std::to_string(a.paper->code)}, {"dmPrintQuality", dpi}, {"dmYResolution", dpi},
      {"dmCopies", std::to_string(a.copies)},         {"dmCollate", a.collate ? "1" : "0"},
      {"dmDuplex", a.duplex ? "2" : "1"}};
  if (a.paper->width10 != 0) {
    s.push_back({"dmPaperWidth", std::to_string(a.paper->width10)});
    s.push_back({"dmPaperLength", std::to_string(a.paper->length10)});
  }
  return s;
}

// A job as the decoder reads it: its problems, and per job section (a new
// one after every reset) the SET lines of its texts and its pages'
// page-start records.
struct PageStart {
  std::uint32_t width, length, xres, yres;
};
struct Section {
  std::map<std::string, std::string> set;
  std::vector<PageStart> pages;
};
struct JobReading : kvdldump::Sink {
  std::vector<std::string> problems;
  std::vector<Section> sections;
  void OnRecord(const kvdldump::OuterRecord& r) override {
    if (r.role == kvdldump::RecordRole::kJobStartText) sections.emplace_back();
  }
  void OnTextLine(const kvdldump::OuterRecord&, const kvdldump::PjlLine& line) override {
    if (line.kind == kvdldump::PjlKind::kSet && !sections.empty())
      sections.back().set[std::string(line.key)] = std::string(line.value);
  }
  void OnPageRecord(const kvdldump::OuterRecord&, const kvdldump::PageRecord& r) override {
    if (r.op != 0x60 || r.length < 16 || sections.empty()) return;
    auto u32 = [&](int at) {
      return std::uint32_t{r.bytes[at]} | std::uint32_t{r.bytes[at + 1]} << 8 | std::uint32_t{r.bytes[at + 2]} << 16 |
             std::uint32_t{r.bytes[at + 3]} << 24;
    };
    auto u16 = [&](int at) { return std::uint32_t{r.bytes[at]} | std::uint32_t{r.bytes[at + 1]} << 8; };
    sections.back().pages.push_back({u32(4), u32(8), u16(12), u16(14)});
  }
  void OnIssue(const kvdldump::Issue& i) override { problems.push_back(std::to_string(i.offset) + ": " + i.text); }
};

// What a script changes of the job by itself: its extra settings, and the
// fields its resetdc line gives the second device (the orientation and the
// copies of the reset job section).
struct ScriptCase {
  const char* file;
  std::vector<plat::player::SettingValue> extra;
  bool resetToLandscape;
  short resetCopies;
  bool raster;  // every combination at 300 dpi only, see above
};

// Whether a script plays paper p at resolution r with a combination of
// copies (4: three), collation (2) and duplex (1); see the top of the file.
bool Plays(const ScriptCase& sc, int p, int r, int combination) {
  if (kSanitized) return combination == (p * 3 + r) % 8 && (!sc.raster || r == 0 || p == kCustomPaper);
  return !sc.raster || r == 0 || combination == 7;
}

class PrintSettingsEndToEnd : public MachineTest, public ::testing::WithParamInterface<ScriptCase> {
 protected:
  void SetUp() override {
    std::string out;
    ASSERT_EQ(SetUpHost(machine_,
                        "--user admin printer add Office --model '" KVDL_SOURCE_DIR
                        "/models/KX5500AA.KPD' --driver KX5500AA",
                        out),
              0)
        << out;
  }
  PathGuard path_;
};

// A spool file's bytes, read in one piece: a raster page at 1200 dpi is a
// quarter of a gigabyte, which a byte-wise copy takes seconds over.
Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) bytes.clear();
  return bytes;
}

std::string Expect(const std::map<std::string, std::string>& set, const char* name, const std::string& want) {
  const auto it = set.find(name);
  const std::string got = it == set.end() ? "(none)" : it->second;
  return got == want ? "" : std::string(name) + "=" + got + ", not " + want + "; ";
}

TEST_P(PrintSettingsEndToEnd, HeaderPagesAndDeviceAgreeWithTheSettings) {
  const ScriptCase& sc = GetParam();
  std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/scripts/" + sc.file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plat::player::Script script;
  std::string parseError;
  ASSERT_TRUE(plat::player::ParseScript(text, script, parseError)) << parseError;
  int jobs = 0;
  for (int p = 0; p < kPaperCount; ++p)
    for (int r = 0; r < 3; ++r)
      for (int combination = 0; combination < 8; ++combination) {
        if (!Plays(sc, p, r, combination)) continue;
        const Paper& paper = kPapers[p];
        const short copies = combination & 4 ? 3 : 1;
        const bool collate = (combination & 2) != 0, duplex = (combination & 1) != 0;
        const Ask ask{&paper, r, copies, collate, duplex};
        SCOPED_TRACE(ask.Name());
        plat::player::PlayOptions options(u"Office", {});
        options.settings = SettingsOf(ask);
        options.settings.insert(options.settings.end(), sc.extra.begin(), sc.extra.end());
        options.applySettings = ApplyFields;
        // The spooler deletes a printed job's spool file: the job's bytes
        // are the player's copy.
        options.jobCopy = machine_.root() + "/job.bin";
        plat::player::PlayReport report;
        plat::player::PlayError error;
        ASSERT_TRUE(plat::player::PlayScript(script, options, report, error)) << error.what;
        // The device GDI draws on: the printable area at the resolution.
        const std::uint32_t dpi = kResolutions[r];
        std::uint32_t w = paper.area[r][0], l = paper.area[r][1];
        if (sc.resetToLandscape) std::swap(w, l);
        EXPECT_EQ(report.gdi.ulLogPixelsX, dpi);
        EXPECT_EQ(report.gdi.ulLogPixelsY, dpi);
        EXPECT_EQ(report.gdi.ulHorzRes, w);
        EXPECT_EQ(report.gdi.ulVertRes, l);
        if (report.spoolFile.empty()) continue;  // a script without pages
        const Bytes job = FileBytes(options.jobCopy);
        JobReading reading;
        kvdldump::DecodeJobStream(job.data(), job.size(), {}, reading);
        ++jobs;
        EXPECT_TRUE(reading.problems.empty()) << ::testing::PrintToString(reading.problems);
        ASSERT_FALSE(reading.sections.empty());
        for (std::size_t s = 0; s < reading.sections.size(); ++s) {
          const Section& section = reading.sections[s];
          const bool reset = s > 0 && sc.resetToLandscape;
          const short wantCopies = s > 0 && sc.resetCopies != 0 ? sc.resetCopies : copies;
          // The sample printer cannot sort (no storage, 128 MB): the
          // merge drops collation.
          const std::string header = Expect(section.set, "PAPER", paper.pjl) +
                                     Expect(section.set, "RESOLUTION", std::to_string(dpi)) +
                                     Expect(section.set, "QTY", std::to_string(wantCopies)) +
                                     Expect(section.set, "COLLATE", "OFF") +
                                     Expect(section.set, "DUPLEX", duplex ? "ON" : "OFF") +
                                     Expect(section.set, "ORIENTATION", reset ? "LANDSCAPE" : "PORTRAIT");
          EXPECT_EQ(header, "") << "job section " << s + 1;
          std::uint32_t pw = paper.area[r][0], pl = paper.area[r][1];
          if (reset) std::swap(pw, pl);
          for (const PageStart& page : section.pages) {
            EXPECT_EQ(page.xres, dpi);
            EXPECT_EQ(page.yres, dpi);
            EXPECT_EQ(page.width, pw);
            EXPECT_EQ(page.length, pl);
          }
        }
      }
  if (std::string(sc.file) != "enable-only.kps") {
    if (kSanitized)
      EXPECT_EQ(jobs, sc.raster ? 4 + 2 : 4 * 3);
    else
      EXPECT_EQ(jobs, sc.raster ? 4 * (8 + 1 + 1) : 4 * 3 * 2 * 2 * 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, PrintSettingsEndToEnd,
                         ::testing::Values(ScriptCase{"two-pages.kps", {}, false, 0, false},
                                           ScriptCase{"roads.kps", {}, false, 0, false},
                                           ScriptCase{"banded.kps", {}, false, 0, true},
                                           ScriptCase{"passthrough.kps", {{"kdmRidIzedir", "1"}}, false, 0, false},
                                           ScriptCase{"resetdc.kps", {}, true, 2, false},
                                           ScriptCase{"enable-only.kps", {}, false, 0, false}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           n = n.substr(0, n.find('.'));
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace kvdltest
