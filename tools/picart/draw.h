// Drawing of one picture of the list, and the colour table it is written
// with.
#pragma once
#include <vector>

#include "canvas.h"
#include "files.h"
#include "picture_list.h"

namespace picart {

// The picture's line art; clear pixels are its transparent parts (none in
// background, track and sample pictures, which are drawn opaque).
stsart::Canvas Draw(const Picture& p);
// The colour table of a picture: 16 entries for 4 bits, 256 for 8 bits.
std::vector<Rgb> TableFor(const Picture& p);
// The index clear pixels take: the key for keyed pictures, the backdrop of
// background pictures and white for opaque ones.
int ClearIndexFor(const Picture& p);
// The hover (8000) and pressed (8001) cursors: an arrow, pressed with a ring.
stsart::Canvas DrawCursor(bool pressed);

}  // namespace picart
