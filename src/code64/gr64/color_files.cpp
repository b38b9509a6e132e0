// The colour-matching data files of each model, by machine code: a file
// stem and the group whose rules pick the selector character. The files
// ship in the driver directory; the job header only names them.
#include "code64/gr64/job_header.h"

namespace {

// The sample printer (machine 157) is a colour printer with per-object
// matching and transparency media, so it stands in the second group.
constexpr ColorModelRow kColorModels[] = {
    {101, "KX41CM", ColorGroup::First},     {102, "KX42CM", ColorGroup::First},
    {155, "KX53CM", ColorGroup::Second},    {156, "KX54CM", ColorGroup::Second},
    {157, "KX55CM", ColorGroup::Second},    {201, "KX61CM", ColorGroup::Third},
    {202, "KX62CM", ColorGroup::Third},     {203, "KX63CM", ColorGroup::Third},
    {204, "KX64CM", ColorGroup::Third},     {205, "KX65CM", ColorGroup::Third},
    {206, "KX66CM", ColorGroup::Third},     {207, "KX67CM", ColorGroup::Third},
    {211, "KX71CM", ColorGroup::ThirdPlus}, {212, "KX72CM", ColorGroup::ThirdPlus},
    {213, "KX73CM", ColorGroup::ThirdPlus}, {214, "KX74CM", ColorGroup::ThirdPlus},
    {215, "KX75CM", ColorGroup::ThirdPlus}, {216, "KX76CM", ColorGroup::ThirdPlus},
    {250, "KX90CM", ColorGroup::OwnFile},
};
constexpr ColorModelRow kDefaultColorModel = {0, "KVDLCM", ColorGroup::Default};

bool IsPlainMode(std::uint32_t m) { return m == 1 || m == 128 || m == 130; }

}  // namespace

const ColorModelRow& JobFindColorModel(std::uint32_t machine) {
  for (const ColorModelRow& row : kColorModels)
    if (row.machine == machine) return row;
  return kDefaultColorModel;
}

char JobColorMatchSelector(ColorGroup group, std::uint32_t mode, bool media2) {
  switch (group) {
    case ColorGroup::First:
      if (mode == 1) return media2 ? '3' : '1';
      return media2 ? '4' : '2';
    case ColorGroup::Third:
    case ColorGroup::ThirdPlus:
      // Only the plain modes have a file of their own: any other mode names
      // no file rather than the bare directory.
      return IsPlainMode(mode) ? '1' : 0;
    default:
      if (mode == 0 || mode == 131) return 0;
      if (IsPlainMode(mode)) return media2 ? '3' : '1';
      return media2 ? '4' : '2';
  }
}

char JobObjectColorSelector(ColorGroup group, std::uint32_t c) {
  switch (group) {
    case ColorGroup::Third:
      return c == 2 ? '2' : c == 6 ? '3' : c == 32 ? 'H' : '1';
    case ColorGroup::ThirdPlus:
      return c == 2 ? '2' : c == 6 ? '3' : c == 32 || c == 36 ? 'H' : c == 37 ? 'B' : '1';
    case ColorGroup::OwnFile:
      return '.';
    default:
      return c == 2 ? '2' : c == 6 ? '3' : '1';
  }
}
