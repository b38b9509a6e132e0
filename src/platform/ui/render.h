// Rendering windows to pictures: pump the thread's messages to idle, paint
// the window and its children (parents first) onto its surface, and hand
// the pixels back, or write them as a PNG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/png.h"
#include "platform/types.h"

namespace plat::ui {

// 32-bit pixels 0x00RRGGBB, top-down, width * height of them: the
// platform's RGB picture, as the PNG writer takes it.
using Image = plat::image::RgbImage;

// Takes the thread's waiting messages and dispatches them until none is
// left (a program that posts forever is stopped after a bound).
void PumpToIdle();
// False (with the last error set) for a window that is not a live window
// of this thread.
bool Render(HWND hwnd, Image& out);
// False (with the last error set) when the file cannot be written.
bool WritePng(const Image& image, const std::string& path);

}  // namespace plat::ui
