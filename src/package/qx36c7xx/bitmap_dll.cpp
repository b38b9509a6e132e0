// The bitmap DLL holds only pictures (attached from bitmaps.rct after
// linking); it exports no functions.
namespace {
[[maybe_unused]] constexpr int kResourceOnly = 1;
}  // namespace
