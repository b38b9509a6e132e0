// A page rasteriser: draws the page records of each page into an RGB
// picture, so a person can look at what the printer was asked to print.
// Device-font text (positioned text and glyph strings of a font by name),
// whose glyphs live in the printer, is drawn with a substitute outline font
// (device_text.h) and each page says what it substituted; outline text is
// filled, downloaded glyphs drawn from their bits.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "device_text.h"
#include "job_stream.h"
#include "png_writer.h"

namespace kvdldump {

struct RasterOptions {
  // Pages with more dots are drawn at 1/2, 1/3, ... of their size so that
  // the picture holds at most this many pixels (an A4 page at 600 dpi fits).
  std::uint64_t maxPixels = 36'000'000;
};

class RasterSink : public Sink {
 public:
  // onPage receives each finished page with its 1-based number in the stream.
  RasterSink(RasterOptions options, std::function<void(int page, const kvdlhost::RgbImage&)> onPage)
      : options_(options), onPage_(std::move(onPage)) {}
  void OnPageRecord(const OuterRecord& block, const PageRecord& r) override;
  void OnPageDone(int job, int page) override;
  // The dots of the page per picture pixel (1 at full size).
  int Scale() const { return scale_; }
  // During onPage: what the page's device-font text was drawn with, one
  // line a font (none when the page has no device-font text).
  const std::set<std::string>& Substitutions() const { return deviceText_.Substitutions(); }

 private:
  struct Glyph {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> bits;
  };
  void StartPage(const PageRecord& r);
  std::uint32_t PaintAt(std::int64_t x, std::int64_t y, bool* paint) const;
  // rop: the ROP as the drawing reads it (FillRop for fills and glyph bits).
  void Plot(std::int64_t cx, std::int64_t cy, std::uint32_t paint, std::uint32_t source, std::uint8_t rop);
  void FillRect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b);
  void DrawPath(const PageRecord& r);
  void DrawOutlineText(const PageRecord& r);
  void DrawSpans(const PageRecord& r);
  void DrawImage(const PageRecord& r);
  void DrawGlyphBits(std::int64_t left, std::int64_t top, std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& bits);
  void DrawGlyphRecord(const PageRecord& r);
  void DrawGlyphRun(const PageRecord& r);
  void DrawGlyphString(const PageRecord& r);
  void DrawPositionedText(const PageRecord& r);
  // A device-font glyph with its origin on the baseline at (x, y).
  void DrawDeviceGlyph(double x, double y, std::uint16_t code);
  // Paints the pixels [from, to) of picture row cy with the pen colour, or
  // the brush when pen is null, through the ROP and the clip.
  void FillSpan(int cy, int from, int to, const std::uint32_t* pen);

  RasterOptions options_;
  std::function<void(int, const kvdlhost::RgbImage&)> onPage_;
  kvdlhost::RgbImage canvas_;
  bool open_ = false;
  int scale_ = 1;
  // Graphics state, as the printer keeps it within a page.
  std::uint32_t colours_[3] = {0, 0xFFFFFF, 0};
  bool hasColour_[3] = {true, false, false};
  std::uint8_t rop_ = 0xCC;
  std::uint8_t mix_ = 2;
  int lineWidth_ = 1;
  int brushKind_ = 0;  // 0 solid, 1 one-bit pattern, 24 24-bit pattern
  int brushSize_ = 0;
  std::vector<std::uint8_t> brushBits_;
  bool clipOn_ = false;
  std::vector<std::uint8_t> clip_;  // one byte per picture pixel
  std::uint64_t font_ = 0;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
  DeviceText deviceText_;
};

}  // namespace kvdldump
