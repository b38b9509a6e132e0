// PNG output of the host's pictures: the platform's PNG writer.
#pragma once
#include "platform/image/png.h"

namespace kvdlhost {

using plat::image::Adler32;
using plat::image::Crc32;
using plat::image::EncodePng;
using plat::image::RgbImage;

}  // namespace kvdlhost
