// Job streams read by kvdldump: any bytes decode, list, turn into JSON and
// draw without a crash, within the input's bounds and a small picture.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>

#include "job_stream.h"
#include "listing.h"
#include "raster.h"

namespace {

class NullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int overflow(int c) override { return c; }
};

class Both : public kvdldump::Sink {
 public:
  Both(kvdldump::Sink& a, kvdldump::Sink& b, kvdldump::Sink& c) : s_{&a, &b, &c} {}
  void OnRecord(const kvdldump::OuterRecord& r) override {
    for (auto* s : s_) s->OnRecord(r);
  }
  void OnTextLine(const kvdldump::OuterRecord& r, const kvdldump::PjlLine& l) override {
    for (auto* s : s_) s->OnTextLine(r, l);
  }
  void OnPassThrough(std::uint64_t o, std::size_t n) override {
    for (auto* s : s_) s->OnPassThrough(o, n);
  }
  void OnPageRecord(const kvdldump::OuterRecord& b, const kvdldump::PageRecord& r) override {
    for (auto* s : s_) s->OnPageRecord(b, r);
  }
  void OnPageDone(int job, int page) override {
    for (auto* s : s_) s->OnPageDone(job, page);
  }
  void OnIssue(const kvdldump::Issue& i) override {
    for (auto* s : s_) s->OnIssue(i);
  }

 private:
  kvdldump::Sink* s_[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NullBuffer null;
  std::ostream out(&null);
  kvdldump::ListingSink listing(out);
  kvdldump::JsonSink json(out);
  kvdldump::RasterOptions options;
  options.maxPixels = 1 << 14;
  kvdldump::RasterSink raster(options, [](int, const kvdlhost::RgbImage& image) {
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) __builtin_trap();
  });
  Both all(listing, json, raster);
  kvdldump::DecodeOptions decode;
  decode.passThroughLength = size > 0 && (data[0] & 1) ? size / 3 : 0;
  const kvdldump::DecodeSummary summary = kvdldump::DecodeJobStream(data, size, decode, all);
  listing.Summary(summary);
  json.Finish(summary);
  return 0;
}
