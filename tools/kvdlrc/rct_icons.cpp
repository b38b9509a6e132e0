// ICON and CURSOR statements: an .ico or .cur file becomes one RT_ICON or
// RT_CURSOR resource per image (ids numbered from 1 in statement order) and
// an RT_GROUP_ICON or RT_GROUP_CURSOR directory under the statement's name.
//
// File: a 6-byte header (reserved 0, type 1 icon / 2 cursor, image count),
// then 16-byte entries (width, height, colour count, reserved, then planes
// and bit count for icons or the hot spot x and y for cursors, then the
// image's size and offset in the file).
// RT_ICON: the image bytes. RT_CURSOR: WORD hot spot x, WORD hot spot y,
// then the image bytes.
// Group directory: the 6-byte header, then 14-byte entries. Icons: width,
// height, colour count, reserved, WORD planes, WORD bit count, DWORD size,
// WORD image id. Cursors: WORD width, WORD height (twice the image height:
// the colour and mask rows), WORD planes, WORD bit count, DWORD size (with
// the 4 hot-spot bytes), WORD image id. Planes and bit count come from the
// image's BITMAPINFOHEADER where the file's entry leaves them 0 (always for
// cursors); PNG images keep the entry's numbers.
#include "rct_lex.h"

namespace kvdlrc {
namespace {

std::uint32_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

constexpr std::size_t kFileHeader = 6, kFileEntry = 16, kInfoHeader = 40;
constexpr std::uint16_t kRtCursor = 1, kRtIcon = 3, kRtGroupCursor = 12, kRtGroupIcon = 14;

}  // namespace

bool AddIconFile(Reader& r, bool cursor, const ResName& name, const std::string& label, std::uint16_t lang,
                 const std::vector<std::uint8_t>& file, const std::string& fileName, ResourceSet& set) {
  const char* kind = cursor ? "a .cur file" : "an .ico file";
  if (file.size() < kFileHeader || Get16(file, 0) != 0 || Get16(file, 2) != (cursor ? 2u : 1u))
    return r.Error(fileName + " is not " + kind);
  std::size_t count = Get16(file, 4);
  if (count == 0 || file.size() < kFileHeader + count * kFileEntry)
    return r.Error(fileName + ": the image directory is empty or cut short");
  std::uint16_t& next = cursor ? set.nextCursorImage : set.nextIconImage;
  if (next + count > 0xFFFF) return r.Error("too many icon or cursor images");

  BinaryResource group;
  group.type = cursor ? kRtGroupCursor : kRtGroupIcon;
  group.name = name;
  group.language = lang;
  Put16(group.data, 0);
  Put16(group.data, cursor ? 2 : 1);
  Put16(group.data, static_cast<std::uint32_t>(count));
  std::vector<BinaryResource> images;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t e = kFileHeader + i * kFileEntry;
    std::uint32_t size = Get32(file, e + 8), offset = Get32(file, e + 12);
    if (size == 0 || offset > file.size() || size > file.size() - offset)
      return r.Error(fileName + ": image " + std::to_string(i + 1) + " lies outside the file");
    std::vector<std::uint8_t> image(file.begin() + offset, file.begin() + offset + size);
    bool dib = size >= kInfoHeader && Get32(image, 0) == kInfoHeader;
    bool png = size >= 8 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G';
    if (!dib && !png) return r.Error(fileName + ": image " + std::to_string(i + 1) + " is neither a DIB nor a PNG");
    std::uint32_t planes = Get16(file, e + 4), bits = Get16(file, e + 6);
    if (dib && (cursor || planes == 0)) planes = Get16(image, 12);
    if (dib && (cursor || bits == 0)) bits = Get16(image, 14);
    std::uint16_t id = next++;

    BinaryResource res;
    res.type = cursor ? kRtCursor : kRtIcon;
    res.name.id = id;
    res.language = lang;
    if (cursor) {
      Put16(res.data, Get16(file, e + 4));  // the hot spot
      Put16(res.data, Get16(file, e + 6));
    }
    res.data.insert(res.data.end(), image.begin(), image.end());
    images.push_back(std::move(res));

    std::uint32_t width = file[e] ? file[e] : 256, height = file[e + 1] ? file[e + 1] : 256;
    if (cursor) {
      Put16(group.data, width);
      Put16(group.data, height * 2);
    } else {
      group.data.push_back(file[e]);
      group.data.push_back(file[e + 1]);
      group.data.push_back(file[e + 2]);
      group.data.push_back(0);
    }
    Put16(group.data, planes);
    Put16(group.data, bits);
    Put32(group.data, size + (cursor ? 4 : 0));
    Put16(group.data, id);
  }
  if (!AddBinary(r, set, std::move(group), label)) return false;
  for (auto& img : images) set.binaries.push_back(std::move(img));
  return true;
}

}  // namespace kvdlrc
