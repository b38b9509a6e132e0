// The window generation: a count that the window system moves after every
// change of any window of the process, by any thread: a window made or
// destroyed, moved, sized, shown or hidden, given another style, parent or
// place in the z-order. What a thread worked out from windows (their order
// and rectangles) while the count stood at one value still holds while it
// reads that value again: the count is read before the windows are, and
// every change moves it after it is made, so a change that was under way or
// came later shows as a moved count. A change another thread finished
// before the read is seen by it.
#pragma once
#include <cstdint>

namespace plat::ui {

std::uint64_t WindowChangeCount();

}  // namespace plat::ui
