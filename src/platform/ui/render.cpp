// Rendering windows to pictures: the thread's messages are pumped to idle,
// then the top-level window is painted whole (its frame, then WM_PAINT to
// each visible window, parents before children, siblings from the top of
// the z-order down) onto its surface, and the window's rectangle of that
// surface is handed back.
#include <cstdio>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/image/png.h"
#include "platform/lasterror.h"
#include "platform/ui/control_draw.h"
#include "platform/ui/render.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

void PaintTree(HWND h, bool top) {
  if (!IsWindow(h)) return;
  if (!top && !(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE)) return;
  PaintFrame(h);
  AddUpdate(h, nullptr, true);
  SendMessageW(h, WM_PAINT, 0, 0);
  std::vector<HWND> children;
  if (auto w = FindQuiet(h)) {
    Guard g(Lock());
    children = w->children;
  }
  // Siblings paint in z-order, top first, as the window manager hands out
  // WM_PAINT: where they overlap, a lower sibling paints over a higher one
  // unless it has WS_CLIPSIBLINGS, whose DC leaves out the siblings above.
  for (HWND c : children) PaintTree(c, false);
}

}  // namespace

// Messages taken from the queue at most: a program that posts forever
// still gets its picture.
constexpr int kPumpLimit = 100000;

void PumpToIdle() {
  MSG msg{};
  for (int n = 0; n < kPumpLimit && TakeMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (msg.message == WM_QUIT) {
      // The quit stays for the program's own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool Render(HWND hwnd, Image& out) {
  auto w = Find(hwnd);
  if (!w) return false;
  if (w->thread != std::this_thread::get_id()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return false;
  }
  PumpToIdle();
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  plat::dc::DropDeadSurfaces();
  HWND root = GetAncestor(hwnd, GA_ROOT);
  // A clean surface, so whatever nothing paints is the same every time.
  HDC whole = GetWindowDC(root);
  RECT rootRect{};
  GetWindowRect(root, &rootRect);
  PatBlt(whole, 0, 0, rootRect.right - rootRect.left, rootRect.bottom - rootRect.top, BLACKNESS);
  ReleaseDC(root, whole);
  PaintTree(root, true);

  plat::dc::SurfaceView view;
  if (!plat::dc::WindowSurface(root, &view)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  RECT r{};
  GetWindowRect(hwnd, &r);
  int x0 = r.left - rootRect.left, y0 = r.top - rootRect.top;
  out.width = std::max(0, std::min<int>(r.right - r.left, view.width - x0));
  out.height = std::max(0, std::min<int>(r.bottom - r.top, view.height - y0));
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] =
          view.pixels[static_cast<std::size_t>(y + y0) * static_cast<std::size_t>(view.width) +
                      static_cast<std::size_t>(x + x0)] &
          0xFFFFFF;
  return true;
}

bool WritePng(const Image& image, const std::string& path) {
  std::vector<std::uint8_t> bytes = plat::image::EncodePng(image);
  if (bytes.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

}  // namespace plat::ui
