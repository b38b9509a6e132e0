// Reading cursor resources in the Windows binary formats: the group
// directory (RT_GROUP_CURSOR: a NEWHEADER of type 2 and its 14-byte entries)
// and the images it names (RT_CURSOR: the hot spot, then a DIB whose height
// counts the colour and mask halves, or a PNG). Resources come from language
// resource DLLs, so the readers never read past the size they are given and
// refuse what they cannot read whole.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace plat::ui {

struct CursorDirEntry {
  WORD width = 0;
  WORD height = 0;  // as the directory gives it (twice the image for a DIB)
  WORD planes = 0;
  WORD bitCount = 0;
  DWORD bytes = 0;
  WORD id = 0;  // the RT_CURSOR resource
};

struct CursorImage {
  POINT hotspot{};
  int width = 0;
  int height = 0;  // of the shown image (half the DIB's height)
  WORD bitCount = 0;
  bool png = false;
};

// False for a directory that is cut short, is not of cursors or has no entry.
bool ReadCursorGroup(const BYTE* data, std::size_t size, std::vector<CursorDirEntry>& out);
// The entry a 32 x 32 display takes: the width nearest 32, then the most
// colours; entries are never empty when called.
const CursorDirEntry& BestCursorEntry(const std::vector<CursorDirEntry>& entries);
// False for an image cut short, of an unknown header or bit count, or whose
// bits (colour table, colour and mask rows) do not fit its size.
bool ReadCursorImage(const BYTE* data, std::size_t size, CursorImage& out);

}  // namespace plat::ui
