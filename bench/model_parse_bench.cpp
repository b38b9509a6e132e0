// Compiling model descriptions: the sample description, and generated
// descriptions of 1 MB and 8 MB that declare every item with a symbol
// (choice items with their named values and command texts, the others as
// numeric ranges), with comments and values over several lines, over and
// over; and a generated description of 2000 Judges that name earlier ones,
// with per-value rules, consequences and an Exclusive row for every item
// symbol; and a paper item with many printable-area lines; and, from the
// description file, generated descriptions of 25 KB, 1 MB and 8 MB, and
// font lists of 16 KB to 4 MB (whose time and peak heap bytes per input
// byte must stay flat: the 4 MB list may cost at most twice per byte what
// the 16 KB one costs, both measured in one run). Reports MB/s of
// description text. The grown sample and the narrow KX-5500L
// description are compared in items per second within one run: the sample
// must compile at least half as many items per second as the narrow one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_machine.h"
#include "heap_peak.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/rule_records.h"
#include "sample_model.h"

namespace {

std::string Sample() { return kvdlbench::SampleModelText(); }

// One declaration of every item with a symbol.
std::string OnePass() {
  std::map<std::uint16_t, std::vector<const char*>> values;
  const ValueNameTable* names = TblGetValueNames();
  for (std::uint64_t i = 0; i < names->count; ++i) {
    if (names->rows[i].isValue && names->rows[i].itemId > 0)
      values[static_cast<std::uint16_t>(names->rows[i].itemId)].push_back(names->rows[i].name);
  }
  std::string text = "*% generated description\r\n*FileVersion: 7.62\r\n";
  const SymbolTable* symbols = TblGetSymbols();
  for (std::uint64_t i = 0; i < symbols->count; ++i) {
    const SymbolRow& s = symbols->rows[i];
    if (s.itemId == 0) continue;
    std::string key = s.name;
    auto it = values.find(s.itemId);
    if (it == values.end()) {
      text += "*OpenUI *" + key + ": Numeric\r\n*NumericValue: 1 \"0 10 0 100 0 0 0 0\"\r\n*CloseUI\r\n";
      continue;
    }
    text += "*% " + key + "\r\n*OpenUI *" + key + ": PickOne\r\n*Default" + key + ": " + it->second.front() + "\r\n";
    for (const char* v : it->second)
      text += "*" + key + " " + v + ": \"@PJL SET " + v + "=ON<0D 0A>\r\n@PJL COMMENT " + key + "\"\r\n";
    text += "*OptionCommand: { \"<1B>E\" \"<1B>%-12345X\" }\r\n*CloseUI\r\n";
  }
  return text;
}

std::string Generated(std::size_t bytes) {
  const std::string pass = OnePass();
  std::string text;
  while (text.size() < bytes) text += pass;
  // Cut back to the last whole declaration within the size.
  const std::size_t cut = text.rfind("*CloseUI\r\n", bytes);
  if (cut != std::string::npos && cut > 0) text.resize(cut + 10);
  return text;
}

// 2000 Judges, each naming the one at half its number (so the inlined
// programs stay short), value rules, consequences and Exclusive rows.
std::string ManyRules() {
  std::string text = "*FileVersion: 7.62\r\n*Judge 1=J1: KPD_Copies > 1\r\n";
  for (int i = 2; i <= 2000; ++i) {
    const std::string n = std::to_string(i);
    text += "*Judge " + n + "=J" + n + ": (KPD_Copies > " + std::to_string(i % 100) + ") && (J" +
            std::to_string(i / 2) + " || (!(KPD_PaperSize == KDMPAPERSIZE_9)))\r\n";
  }
  text += "*Item 1=PaperRules: { KDMPAPERSIZE_9 J10 NULL NULL KDMPAPERSIZE_1 NULL J20 NULL }\r\n";
  text += "*Action 1=CopiesOne: { KPD_Copies 1 KPD_IDD_BASIC 0 }\r\n";
  text += "*Transact 1=Reset: { J1999 CopiesOne Judge2000 Action1 }\r\n";
  text += "*Exclusive: {\r\n";
  const SymbolTable* symbols = TblGetSymbols();
  for (std::uint64_t i = 0; i < symbols->count; ++i) {
    const std::string j = "J" + std::to_string(1 + i % 2000);
    text += std::string("  ") + symbols->rows[i].name + " " + j + " NULL PaperRules NULL Reset NULL " + j + "\r\n";
  }
  return text + "}\r\n";
}

// One paper item whose two papers have n printable-area lines each, the
// papers' lines taking turns.
std::string ManyPageValues(int n) {
  std::string text =
      "*FileVersion: 7.62\r\n*OpenUI *KPD_PaperSize: PickPage\r\n*DefaultKPD_PaperSize: KDMPAPERSIZE_9\r\n"
      "*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"\r\n*KPD_PaperSize KDMPAPERSIZE_1: \"LT\"\r\n";
  for (int i = 0; i < n; ++i) {
    const std::string margin = std::to_string(i % 200);
    for (const char* paper : {"9", "1"}) {
      text += std::string("*PageValue KPD_PaperSize KDMPAPERSIZE_") + paper + ": 600 KDMORIENTATION_1 \"" + margin +
              " " + margin + " 4760 6816 4960 7016\"\r\n";
    }
  }
  return text + "*CloseUI\r\n";
}

void Compile(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    ModelParseResult* r = MdlParseBuffer(text.data(), text.size());
    const bool parsed = r != nullptr;
    MdlFreeParseResult(r);
    if (!kvdlbench::Check(state, parsed, "no model")) break;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// Writes the text to the description file; false when it could not.
bool WriteDescription(const WCHAR* path, const std::string& text) {
  CreateDirectoryW(u"C:\\models", nullptr);
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
  return written == text.size();
}

// One compile from the file: processor seconds of this thread and the peak
// heap bytes above what was in use before; false when no model came out.
struct FileCompile {
  double seconds = 0;
  std::int64_t peakBytes = 0;
};
bool CompileFileOnce(const WCHAR* path, FileCompile* out) {
  const std::int64_t heap = kvdlbench::HeapPeakStart();
  const double start = kvdlbench::ThreadCpuSeconds();
  ModelParseResult* r = MdlParseDataFile(path);
  out->seconds = kvdlbench::ThreadCpuSeconds() - start;
  out->peakBytes = kvdlbench::HeapPeakSince(heap);
  const bool parsed = r != nullptr;
  MdlFreeParseResult(r);
  return parsed;
}

// Compiles the text written to a description file, from the file; the
// counter peak_bytes_per_byte is the highest peak of heap bytes of one
// compile per byte of text.
void CompileFile(benchmark::State& state, const std::string& text) {
  kvdlbench::TempMachine machine;
  const WCHAR* path = u"C:\\models\\BENCH.KPD";
  if (!kvdlbench::Check(state, WriteDescription(path, text), "description not written")) return;
  std::int64_t peak = 0;
  for (auto _ : state) {
    FileCompile once;
    if (!kvdlbench::Check(state, CompileFileOnce(path, &once), "no model")) break;
    peak = std::max(peak, once.peakBytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["peak_bytes_per_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}

// A DeviceFonts list of at least bytes of text.
std::string FontList(std::size_t bytes) {
  std::string text = "*FileVersion: 7.62\r\n*DeviceFonts: IDList {";
  for (int i = 0; text.size() < bytes; ++i) text += " {\"Font number " + std::to_string(i) + "\" " + std::to_string(i) + "}";
  return text + " }\r\n";
}

void BM_CompileSample(benchmark::State& state) { Compile(state, Sample()); }

std::string NarrowSample() {
  std::ifstream in(KVDL_SOURCE_DIR "/models/KX5500AB.KPD", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int ItemNodes(const std::string& text) {
  ModelParseResult* r = MdlParseBuffer(text.data(), text.size());
  int nodes = 0;
  for (const ItemNode* n = r ? r->header.firstNode : nullptr; n; n = n->next) ++nodes;
  MdlFreeParseResult(r);
  return nodes;
}

// Processor seconds of this thread to compile the text once, so that a
// loaded machine's scheduling weighs on neither description.
double CompileSeconds(const std::string& text, bool* failed) {
  const double start = kvdlbench::ThreadCpuSeconds();
  ModelParseResult* r = MdlParseBuffer(text.data(), text.size());
  const double end = kvdlbench::ThreadCpuSeconds();
  *failed = *failed || r == nullptr;
  MdlFreeParseResult(r);
  return end - start;
}

// Both descriptions compiled in turn in every iteration; the counters are
// the item nodes each compiles per second.
void BM_CompileItemsAgainstNarrow(benchmark::State& state) {
  const std::string sample = Sample(), narrow = NarrowSample();
  const int sampleItems = ItemNodes(sample), narrowItems = ItemNodes(narrow);
  if (sampleItems == 0 || narrowItems == 0) {
    state.SkipWithError("a description compiled to no items");
    return;
  }
  double sampleSeconds = 0, narrowSeconds = 0;
  bool failed = false;
  for (auto _ : state) {
    sampleSeconds += CompileSeconds(sample, &failed);
    narrowSeconds += CompileSeconds(narrow, &failed);
  }
  if (failed) {
    state.SkipWithError("no model");
    return;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double sampleRate = sampleItems * iterations / sampleSeconds;
  const double narrowRate = narrowItems * iterations / narrowSeconds;
  state.counters["sample_items_per_s"] = sampleRate;
  state.counters["narrow_items_per_s"] = narrowRate;
  kvdlbench::AtLeast(state, "ratio", sampleRate / narrowRate, 0.5,
                     "grown sample vs narrow KX-5500L description, items compiled per second");
}

void BM_CompileFileGenerated(benchmark::State& state) {
  CompileFile(state, Generated(static_cast<std::size_t>(state.range(0)) << 10));
}
void BM_CompileFontList(benchmark::State& state) {
  CompileFile(state, FontList(static_cast<std::size_t>(state.range(0)) << 10));
}
// The 16 KB, 256 KB and 4 MB font lists compiled from the file in turn: per
// input byte, each larger one may take at most twice the processor time and
// twice the peak heap bytes of the 16 KB one (the medians of the rounds).
void BM_CompileFontListFlat(benchmark::State& state) {
  kvdlbench::TempMachine machine;
  struct Size {
    const char* name;
    std::size_t bytes;
    const WCHAR* path;
    int times;  // compiles a round, so that each size takes a similar time
    std::string text;
    std::vector<double> timeRatios, peakRatios;
  } sizes[] = {{"16KB", 16 << 10, u"C:\\models\\SMALL.KPD", 16, {}, {}, {}},
               {"256KB", 256 << 10, u"C:\\models\\MIDDLE.KPD", 1, {}, {}, {}},
               {"4MB", 4 << 20, u"C:\\models\\LARGE.KPD", 1, {}, {}, {}}};
  for (Size& z : sizes) {
    z.text = FontList(z.bytes);
    if (!kvdlbench::Check(state, WriteDescription(z.path, z.text), "description not written")) return;
  }
  for (auto _ : state) {
    double perByte[3] = {}, peakPerByte[3] = {};
    for (int k = 0; k < 3; ++k) {
      double seconds = 0;
      std::int64_t peak = 0;
      for (int i = 0; i < sizes[k].times; ++i) {
        FileCompile run;
        if (!kvdlbench::Check(state, CompileFileOnce(sizes[k].path, &run), "no model")) return;
        seconds += run.seconds;
        peak = std::max(peak, run.peakBytes);
      }
      const auto bytes = static_cast<double>(sizes[k].text.size());
      perByte[k] = seconds / sizes[k].times / bytes;
      peakPerByte[k] = static_cast<double>(peak) / bytes;
    }
    for (int k = 1; k < 3; ++k) {
      sizes[k].timeRatios.push_back(perByte[k] / perByte[0]);
      sizes[k].peakRatios.push_back(peakPerByte[k] / peakPerByte[0]);
    }
  }
  for (int k = 1; k < 3; ++k) {
    Size& z = sizes[k];
    std::sort(z.timeRatios.begin(), z.timeRatios.end());
    std::sort(z.peakRatios.begin(), z.peakRatios.end());
    const double timeRatio = z.timeRatios[z.timeRatios.size() / 2];
    const double peakRatio = z.peakRatios[z.peakRatios.size() / 2];
    const std::string time = std::string("time_per_byte_") + z.name + "/16KB";
    const std::string peak = std::string("peak_per_byte_") + z.name + "/16KB";
    const std::string list = std::string(z.name) + " vs 16 KB font list, ";
    kvdlbench::AtMost(state, time.c_str(), timeRatio, 2, (list + "processor time per byte").c_str());
    kvdlbench::AtMost(state, peak.c_str(), peakRatio, 2, (list + "peak heap bytes per byte").c_str());
  }
}

void BM_CompileRules(benchmark::State& state) {
  const std::string text = ManyRules();
  // Every Judge must compile, or the benchmark measures something else.
  ModelParseResult* r = MdlParseBuffer(text.data(), text.size());
  int judges = 0;
  for (const JudgeNode* j = r ? r->judges.first : nullptr; j; j = j->next) ++judges;
  MdlFreeParseResult(r);
  if (!kvdlbench::Check(state, judges == 2000, "Judges missing")) return;
  Compile(state, text);
}
void BM_CompileGenerated(benchmark::State& state) {
  Compile(state, Generated(static_cast<std::size_t>(state.range(0)) << 20));
}

void BM_CompilePageValues(benchmark::State& state) {
  Compile(state, ManyPageValues(static_cast<int>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_CompileSample);
BENCHMARK(BM_CompileItemsAgainstNarrow);
// Sizes in KiB.
BENCHMARK(BM_CompileFileGenerated)->Arg(25)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileFontList)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileFontListFlat)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileGenerated)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompilePageValues)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
