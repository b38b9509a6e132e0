// The English language resource DLL holds only resources (attached from
// strings_us.rct after linking); it exports no functions.
namespace {
[[maybe_unused]] constexpr int kResourceOnly = 1;
}  // namespace
