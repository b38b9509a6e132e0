// kvdldump JOB.bin [--listing] [--json] [--png DIR [--png-pixels N]] [--strict] [--passthrough-len N]
// kvdldump --help | -h
// Lists, checks and draws a KVDL job stream. Exit code 0 when decoded (and,
// with --strict, no rule is broken), 1 when --strict finds a problem, 2 for
// a usage error or a file that cannot be read or written. Only a regular
// file of at most 1 GiB is read: a folder, FIFO or device is refused.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "job_stream.h"
#include "listing.h"
#include "raster.h"

namespace {

using namespace kvdldump;

// Job files above this size are refused before they are read (the stream is
// decoded from memory).
constexpr std::uint64_t kMaxJobBytes = std::uint64_t{1} << 30;

constexpr const char* kUsage =
    "usage: kvdldump JOB.bin [--listing] [--json] [--png DIR [--png-pixels N]] [--strict] [--passthrough-len N]\n"
    "       kvdldump --help\n"
    "  --listing             one line per record, PJL line and page record (the default)\n"
    "  --json                the same as one JSON document\n"
    "  --png DIR             each page drawn into DIR/page-NNN.png, one line per page written;\n"
    "                        device-font text is drawn with a substitute outline font, named there\n"
    "  --png-pixels N        at most N pixels a page picture: larger pages are drawn at 1/2, 1/3, ...\n"
    "                        of their dots (default and most 36000000, an A4 page at 600 dpi at full size)\n"
    "  --strict              exit code 1 when any rule is broken\n"
    "  --passthrough-len N   the length of the pass-through data after the first job header\n"
    "  problems in the stream exit with 0 unless --strict is given (then 1); 2 for a usage error\n"
    "  or a file that cannot be read or written\n";

int Usage(const char* why) {
  std::cerr << "kvdldump: " << why << "\n" << kUsage;
  return 2;
}

// Reads the job file whole: a regular file within the size cap, else a
// message saying why it was refused.
bool ReadJob(const std::string& job, std::vector<std::uint8_t>* data) {
  struct stat st;
  const char* refusal = nullptr;
  if (stat(job.c_str(), &st) != 0) {
    std::cerr << "kvdldump: cannot open " << job << ": " << std::strerror(errno) << "\n";
    return false;
  }
  if (S_ISDIR(st.st_mode)) refusal = "is a folder, not a job file";
  else if (!S_ISREG(st.st_mode)) refusal = "is not a regular file (a FIFO, device or socket)";
  else if (static_cast<std::uint64_t>(st.st_size) > kMaxJobBytes) refusal = "is larger than 1 GiB";
  if (refusal) {
    std::cerr << "kvdldump: cannot read " << job << ": it " << refusal << "\n";
    return false;
  }
  std::ifstream in(job, std::ios::binary);
  if (!in) {
    std::cerr << "kvdldump: cannot open " << job << ": " << std::strerror(errno) << "\n";
    return false;
  }
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad() || data->size() > kMaxJobBytes) {
    std::cerr << "kvdldump: cannot read " << job << "\n";
    return false;
  }
  return true;
}

// Problems go to stderr when no listing or JSON output carries them.
class Outputs : public SinkList {
 public:
  bool problemsToStderr = false;
  void OnIssue(const Issue& i) override {
    SinkList::OnIssue(i);
    if (problemsToStderr) std::cerr << "kvdldump: problem at offset " << i.offset << ": " << i.text << "\n";
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string job;
  std::string pngDir;
  bool listing = false, json = false, strict = false, pixelsGiven = false;
  DecodeOptions options;
  RasterOptions rasterOptions;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return std::cout.flush() ? 0 : 2;
    }
    if (a == "--listing") listing = true;
    else if (a == "--json") json = true;
    else if (a == "--strict") strict = true;
    else if (a == "--png" || a == "--passthrough-len" || a == "--png-pixels") {
      if (i + 1 >= argc) return Usage((a + " needs a value").c_str());
      const std::string v = argv[++i];
      if (a == "--png") {
        pngDir = v;
        continue;
      }
      char* end = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      const bool number = !v.empty() && !*end && !errno && v[0] != '-';
      if (a == "--passthrough-len") {
        if (!number) return Usage(("bad pass-through length " + v).c_str());
        options.passThroughLength = n;
      } else {
        // The default is also the most a page picture may take: the job's
        // page sizes are outside input, and the option only draws smaller.
        if (!number || n == 0 || n > RasterOptions{}.maxPixels)
          return Usage(("bad pixel count " + v + " (1 to " + std::to_string(RasterOptions{}.maxPixels) + ")").c_str());
        rasterOptions.maxPixels = n;
        pixelsGiven = true;
      }
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else if (job.empty()) {
      job = a;
    } else {
      return Usage("more than one job file");
    }
  }
  if (job.empty()) return Usage("no job file");
  if (listing && json) return Usage("--listing and --json both write to standard output; choose one");
  if (!json && pngDir.empty() && !strict) listing = true;
  if (pngDir.empty() && pixelsGiven)
    return Usage("--png-pixels sizes the pictures of --png; give --png DIR");

  std::vector<std::uint8_t> data;
  if (!ReadJob(job, &data)) return 2;

  Outputs fan;
  // Pages drawn into DIR/page-NNN.png, each announced by a line with its
  // size and what its device-font text was drawn with (on standard output,
  // or standard error when a listing or JSON goes there); a file that cannot
  // be written ends with exit code 2.
  std::string pngError;
  std::ostream* progress = &std::cout;
  RasterSink* rasterSink = nullptr;
  RasterSink raster(rasterOptions, [&](int page, const kvdlhost::RgbImage& image) {
    if (!pngError.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.png", page);
    const std::filesystem::path path = std::filesystem::path(pngDir) / name;
    const std::vector<std::uint8_t> png = kvdlhost::EncodePng(image);
    if (png.empty()) {
      pngError = "cannot encode " + path.string();
      return;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
      pngError = "cannot write " + path.string() + ": " + std::strerror(errno);
      return;
    }
    *progress << "wrote " << path.string() << ": " << image.width << " x " << image.height << " pixels, " << png.size()
              << " bytes";
    const auto& substituted = rasterSink->Substitutions();
    if (!substituted.empty()) {
      *progress << "; device fonts drawn with substitutes:";
      const char* sep = " ";
      for (const std::string& line : substituted) *progress << sep << line, sep = "; ";
    }
    *progress << std::endl;
  });
  rasterSink = &raster;
  if (!pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    if (ec) {
      std::cerr << "kvdldump: cannot make the folder " << pngDir << ": " << ec.message() << "\n";
      return 2;
    }
    fan.Add(&raster);
  }
  if (listing || json) progress = &std::cerr;
  ListingSink listSink(std::cout);
  JsonSink jsonSink(std::cout);
  if (listing) fan.Add(&listSink);
  if (json) fan.Add(&jsonSink);
  fan.problemsToStderr = !listing && !json;
  const DecodeSummary summary = DecodeJobStream(data.data(), data.size(), options, fan);
  if (listing) listSink.Summary(summary);
  if (json) jsonSink.Finish(summary);
  std::cout.flush();
  if (!pngError.empty()) {
    std::cerr << "kvdldump: " << pngError << "\n";
    return 2;
  }
  if (!std::cout) {
    std::cerr << "kvdldump: cannot write standard output\n";
    return 2;
  }
  return strict && summary.issues > 0 ? 1 : 0;
}
