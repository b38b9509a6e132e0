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
  kvdldump::SinkList all;
  all.Add(&listing), all.Add(&json), all.Add(&raster);
  kvdldump::DecodeOptions decode;
  decode.passThroughLength = size > 0 && (data[0] & 1) ? size / 3 : 0;
  const kvdldump::DecodeSummary summary = kvdldump::DecodeJobStream(data, size, decode, all);
  listing.Summary(summary);
  json.Finish(summary);
  return 0;
}
