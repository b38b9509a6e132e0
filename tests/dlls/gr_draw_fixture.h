// Pages played through the graphics DLL of the driver directory and the
// spool file decoded strictly and drawn by kvdldump, for the drawing tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gr_printer_fixture.h"
#include "job_stream.h"
#include "platform/player/player.h"
#include "raster.h"

namespace kvdltest {

// The records, pictures, dash steps and patterns, and issues of a decoded job.
struct Drawn : kvdldump::Sink {
  explicit Drawn(kvdldump::RasterOptions options)
      : raster(options, [this](int page, const kvdlhost::RgbImage& image) { pages[page] = image; }) {}
  void OnPageRecord(const kvdldump::OuterRecord& block, const kvdldump::PageRecord& r) override {
    ops.push_back(r.op);
    // Dash step and pattern of each line-width record.
    if (r.op == 0x33 && r.length >= 8)
      dashes.push_back({r.bytes[1], static_cast<std::uint32_t>(r.bytes[4] | r.bytes[5] << 8 | r.bytes[6] << 16) |
                                         static_cast<std::uint32_t>(r.bytes[7]) << 24});
    // Miter limit (x 256) of each line-join record.
    if (r.op == 0x36 && r.length >= 8)
      miters.push_back(static_cast<std::uint32_t>(r.bytes[4] | r.bytes[5] << 8 | r.bytes[6] << 16) |
                       static_cast<std::uint32_t>(r.bytes[7]) << 24);
    raster.OnPageRecord(block, r);
  }
  void OnPageDone(int job, int page) override { raster.OnPageDone(job, page); }
  void OnIssue(const kvdldump::Issue& i) override { issues.push_back(std::to_string(i.offset) + ": " + i.text); }
  kvdldump::RasterSink raster;
  std::map<int, kvdlhost::RgbImage> pages;
  std::vector<std::uint8_t> ops;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> dashes;
  std::vector<std::uint32_t> miters;
  std::vector<std::string> issues;
};

class GrDrawTest : public GrPrinterTest {
 protected:
  bool Play(const std::string& text) {
    plat::player::Script script;
    std::string parseError;
    EXPECT_TRUE(plat::player::ParseScript(text, script, parseError)) << parseError;
    return plat::player::PlayScript(script, {u"Office", {}}, report_, error_);
  }
  // The spool file drawn at full size.
  std::unique_ptr<Drawn> Draw() const {
    auto d = std::make_unique<Drawn>(kvdldump::RasterOptions{});
    std::ifstream in(report_.spoolFile, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kvdldump::DecodeJobStream(bytes.data(), bytes.size(), {}, *d);
    return d;
  }
  static std::uint32_t At(const kvdlhost::RgbImage& p, int x, int y) {
    return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
  }

  PathGuard path_;
  plat::player::PlayReport report_;
  plat::player::PlayError error_;
};

}  // namespace kvdltest
