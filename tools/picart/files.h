// The picture files the drawing tool writes: palettised .bmp files and the
// two cursors as .cur files.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace picart {

using Rgb = std::array<std::uint8_t, 3>;

// The key colour of 8-bit pictures: COLORREF 0x3300CC (red 0xCC, green 0,
// blue 0x33); index 255 of their colour table holds it and nothing else does.
inline constexpr Rgb kKey8{0xCC, 0x00, 0x33};
inline constexpr int kKeyIndex8 = 255;
// The key of 4-bit pictures is their bottom-left pixel's colour: index 15,
// a magenta that no drawing uses.
inline constexpr Rgb kKey4{0xFF, 0x00, 0xFF};
inline constexpr int kKeyIndex4 = 15;

// Writes the canvas as an uncompressed bottom-up .bmp of 4 or 8 bits with
// the given colour table (16 or 256 entries); clear pixels become
// `clearIndex`.
bool WritePicture(const stsart::Canvas& canvas, int bits, const std::vector<Rgb>& table, int clearIndex,
                  const std::string& path);
// Writes a 32 x 32 one-bit cursor: black where the canvas is kBlack, white
// where it is drawn in any other colour, transparent where clear.
bool WriteCursor(const stsart::Canvas& canvas, int hotX, int hotY, const std::string& path);

}  // namespace picart
