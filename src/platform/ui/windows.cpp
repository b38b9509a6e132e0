// The class and window tables: registering classes, creating and destroying
// windows, their slots, relations, text and z-order.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <pthread.h>

#include "platform/gdi/dc.h"
#include "platform/lasterror.h"
#include "platform/ui/controls.h"
#include "platform/ui/driving.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

// Handle values count up in steps of two from 0x10010 and are never reused,
// so a stale window handle stays invalid.
constexpr std::uintptr_t kFirstHandle = 0x10010;
std::uintptr_t g_nextHandle = kFirstHandle;
ATOM g_nextAtom = 0xC000;

// The window table: a row per handle ever made, found by the handle's
// number. Rows stand in chunks that are never moved or freed, so the thread
// that made a window, the only one that can destroy it, reads its row
// without the lock: the row's owner is that thread while the window lives.
// A child's row also holds its links in its parent's child list (the
// parent's row and the next sibling), and a parent's row its top child,
// rewritten under the parent's sequence count whenever the list changes
// (ChildListChange), so that thread steps to the top child and the next
// sibling without the lock even while another thread changes the list. Each
// row costs 64 bytes for the life of the process (kChunkRows rows a chunk,
// at most kMaxChunks chunks: 64M handles). The fields a sibling step reads
// come first and a row fills one cache line of its own, so a step touches
// one line of the window and one of its parent.
struct alignas(64) WindowRow {
  std::atomic<std::uintptr_t> owner{0};  // ThreadMark of the owning thread, 0 for none
  std::atomic<WindowRow*> parent{nullptr};  // null for a top-level window or one leaving its list
  std::atomic<HWND> next{nullptr};    // the next sibling in z-order, null for the last
  std::atomic<WindowRow*> nextRow{nullptr};  // next's row, null for the last
  std::atomic<HWND> first{nullptr};   // the top child, null for none
  std::atomic<std::uint32_t> childSeq{0};  // odd while the window's child list changes
  WindowPtr window;
};
static_assert(sizeof(WindowRow) == 64, "a row is one cache line");
constexpr std::size_t kChunkRows = 4096;
constexpr std::size_t kMaxChunks = 16384;
std::atomic<WindowRow*> g_chunks[kMaxChunks];

// A number that tells the calling thread from every other live thread, as
// pthread_self does: where the compiler reads it, the thread pointer, which
// costs no call.
inline std::uintptr_t ThreadMark() {
#if defined(__x86_64__) && defined(__GLIBC__) && defined(__GNUC__) && !defined(__clang__)
  return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
#else
  return static_cast<std::uintptr_t>(pthread_self());
#endif
}

// A value below the first handle wraps to a step past the table.
inline WindowRow* RowOf(HWND hwnd) {
  const std::uintptr_t step = reinterpret_cast<std::uintptr_t>(hwnd) - kFirstHandle;
  if ((step & 1) != 0 || step / 2 >= kChunkRows * kMaxChunks) return nullptr;
  WindowRow* chunk = g_chunks[step / 2 / kChunkRows].load(std::memory_order_acquire);
  return chunk != nullptr ? &chunk[step / 2 % kChunkRows] : nullptr;
}

// The row of a new handle, its chunk made when it is the first; callers
// hold the lock. Null when the table is full.
WindowRow* MakeRow(std::uintptr_t value) {
  const std::size_t index = (value - kFirstHandle) / 2;
  if (index / kChunkRows >= kMaxChunks) return nullptr;
  std::atomic<WindowRow*>& slot = g_chunks[index / kChunkRows];
  if (slot.load(std::memory_order_relaxed) == nullptr) slot.store(new WindowRow[kChunkRows], std::memory_order_release);
  return &slot.load(std::memory_order_relaxed)[index % kChunkRows];
}

// Where the calling thread's last walk over a child list stands: the window
// it expects to step from next, that window's row, and the parent's row
// with the sequence count the links were read at (even). A step from the
// expected window reads its links from its row and answers them when the
// parent's count still holds that value: every change of the list moves
// the count (it is odd while the change lasts), and a link written by a
// change is read only after that change made the count odd, so an unchanged
// count after the reads means the links are those of the list as it stood.
// Rows are never freed and links are atomics, so a read that loses the race
// touches no freed memory; it is then made again on the ordinary road. A
// window in the list is alive: destroying a window takes it out of its list
// first. Each thread keeps its own walk, so no other thread writes it.
// A walk that stands at no window (none yet, or it ran off the end of its
// list) expects this value, which no handle has (handles are even), so that
// a step checks one comparison and a null handle is never taken for it.
constexpr std::uintptr_t kNoWalk = 1;
inline std::uintptr_t Expected(HWND found) {
  return found != nullptr ? reinterpret_cast<std::uintptr_t>(found) : kNoWalk;
}
struct SiblingWalk {
  std::uintptr_t expect = kNoWalk;  // the window's handle
  WindowRow* row = nullptr;
  WindowRow* parent = nullptr;
  std::uint32_t seq = 0;
};
// Initial-exec: one read of the thread pointer, no call, in this library.
[[gnu::tls_model("initial-exec")]] thread_local SiblingWalk t_walk;

// The window of a live row of the calling thread, else null.
const WindowPtr* OwnWindow(HWND hwnd) {
  WindowRow* row = RowOf(hwnd);
  return row != nullptr && row->owner.load(std::memory_order_acquire) == ThreadMark()
             ? &row->window
             : nullptr;
}
// FindOwn for this file's calls, which the exported name keeps out of line.
inline Window* OwnWindowOf(HWND hwnd) {
  const WindowPtr* own = OwnWindow(hwnd);
  return own != nullptr ? own->get() : nullptr;
}
std::vector<std::shared_ptr<WindowClass>>& Classes() {
  static std::vector<std::shared_ptr<WindowClass>> classes;
  return classes;
}

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// A class name argument: a string or an atom made with MAKEINTATOM.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance, bool anyInstance) {
  if (!name) return nullptr;
  std::shared_ptr<WindowClass> fallback;
  for (auto& c : Classes()) {
    bool named = IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                                      : SameName(c->name, name);
    if (!named) continue;
    if (c->wc.hInstance == instance) return c;
    if (c->system || anyInstance) fallback = c;
  }
  return fallback;
}

void Unlink(Window& w) {
  auto drop = [&](std::vector<HWND>& list) { list.erase(std::remove(list.begin(), list.end(), w.handle), list.end()); };
  if (w.parent) {
    ChildListChange change(w.parent);
    if (auto p = FindQuiet(w.parent)) drop(p->children);
    if (WindowRow* row = RowOf(w.handle)) row->parent.store(nullptr, std::memory_order_relaxed);
  } else {
    drop(TopLevel());
    GeometryChanged();
  }
}

// The top child of a window of the calling thread, read without the lock
// under the window's own sequence count, as the next sibling is. False when
// it must be read under the lock.
inline bool FirstChildQuiet(HWND hwnd, HWND* first) {
  WindowRow* row = RowOf(hwnd);
  if (row == nullptr || row->owner.load(std::memory_order_acquire) != ThreadMark()) return false;
  const std::uint32_t before = row->childSeq.load(std::memory_order_acquire);
  if ((before & 1) != 0) return false;
  const HWND found = row->first.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (row->childSeq.load(std::memory_order_relaxed) != before) return false;
  *first = found;
  t_walk = SiblingWalk{Expected(found), found != nullptr ? RowOf(found) : nullptr, row, before};
  return true;
}

// The next sibling of a child window of the calling thread, read without the
// lock: its parent's sequence count is even and unchanged around the read,
// and the window still names that parent. False when it must be read under
// the lock (another thread is changing the list, a top-level window, a
// window of another thread or none).
bool NextSiblingQuiet(HWND hwnd, HWND* next) {
  WindowRow* row = RowOf(hwnd);
  if (row == nullptr || row->owner.load(std::memory_order_acquire) != ThreadMark()) return false;
  WindowRow* parentRow = row->parent.load(std::memory_order_acquire);
  if (parentRow == nullptr) return false;
  const std::uint32_t before = parentRow->childSeq.load(std::memory_order_acquire);
  if ((before & 1) != 0) return false;
  const HWND found = row->next.load(std::memory_order_relaxed);
  WindowRow* foundRow = row->nextRow.load(std::memory_order_relaxed);
  const WindowRow* still = row->parent.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (parentRow->childSeq.load(std::memory_order_relaxed) != before || still != parentRow) return false;
  *next = found;
  t_walk = SiblingWalk{Expected(found), foundRow, parentRow, before};
  return true;
}

// The next sibling of the window the calling thread's walk expects, read
// without the lock (SiblingWalk); false when the walk expects another
// window or the list changed since the walk read it.
inline bool NextSiblingOfWalk(HWND hwnd, HWND* next) {
  SiblingWalk& walk = t_walk;
  if (reinterpret_cast<std::uintptr_t>(hwnd) != walk.expect) [[unlikely]] return false;
  WindowRow* row = walk.row;
  const HWND found = row->next.load(std::memory_order_relaxed);
  WindowRow* foundRow = row->nextRow.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (walk.parent->childSeq.load(std::memory_order_relaxed) != walk.seq) [[unlikely]] return false;
  walk.expect = Expected(found);
  walk.row = foundRow;
  *next = found;
  return true;
}

bool SlotInExtra(const Window& w, int index) {
  return index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w.extraBytes;
}

// A slot of the extra bytes: one on a word boundary is one atomic word, read
// by the window's own thread without the lock; any other spans two words and
// is read and written under the lock, a word at a time.
constexpr int kWordBytes = sizeof(LONG_PTR);
bool SlotIsWord(int index) { return index % kWordBytes == 0; }
LONG_PTR ReadSlot(const Window& w, int index) {
  const std::size_t at = static_cast<std::size_t>(index) / kWordBytes;
  const auto low = static_cast<std::uint64_t>(w.extra[at].load(std::memory_order_relaxed));
  if (SlotIsWord(index)) return static_cast<LONG_PTR>(low);
  const unsigned shift = static_cast<unsigned>(index % kWordBytes) * 8;
  const auto high = static_cast<std::uint64_t>(w.extra[at + 1].load(std::memory_order_relaxed));
  return static_cast<LONG_PTR>((low >> shift) | (high << (64 - shift)));
}
void WriteSlot(Window& w, int index, LONG_PTR value) {
  const std::size_t at = static_cast<std::size_t>(index) / kWordBytes;
  if (SlotIsWord(index)) {
    w.extra[at].store(value, std::memory_order_relaxed);
    return;
  }
  const unsigned shift = static_cast<unsigned>(index % kWordBytes) * 8;
  const auto v = static_cast<std::uint64_t>(value);
  const std::uint64_t keepLow = (std::uint64_t{1} << shift) - 1;
  const auto low = static_cast<std::uint64_t>(w.extra[at].load(std::memory_order_relaxed));
  const auto high = static_cast<std::uint64_t>(w.extra[at + 1].load(std::memory_order_relaxed));
  w.extra[at].store(static_cast<LONG_PTR>((low & keepLow) | (v << shift)), std::memory_order_relaxed);
  w.extra[at + 1].store(static_cast<LONG_PTR>((high & ~keepLow) | (v >> (64 - shift))), std::memory_order_relaxed);
}

}  // namespace

ChildListChange::ChildListChange(HWND parent) : parent_(parent) {
  if (WindowRow* row = RowOf(parent)) {
    row->childSeq.store(row->childSeq.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
  }
}

ChildListChange::~ChildListChange() {
  WindowRow* row = RowOf(parent_);
  if (row == nullptr) {
    GeometryChanged();  // the top-level list
    return;
  }
  const Window* p = PeekLocked(parent_);
  row->first.store(p != nullptr && !p->children.empty() ? p->children.front() : nullptr, std::memory_order_relaxed);
  if (p != nullptr) {
    const std::vector<HWND>& list = p->children;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (WindowRow* child = RowOf(list[i])) {
        const HWND next = i + 1 < list.size() ? list[i + 1] : nullptr;
        child->next.store(next, std::memory_order_relaxed);
        child->nextRow.store(next != nullptr ? RowOf(next) : nullptr, std::memory_order_relaxed);
        child->parent.store(row, std::memory_order_relaxed);
      }
    }
  }
  row->childSeq.store(row->childSeq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  GeometryChanged();
}

std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

WindowPtr FindLocked(HWND hwnd) {
  WindowRow* row = RowOf(hwnd);
  return row != nullptr ? row->window : nullptr;
}

Window* PeekLocked(HWND hwnd) {
  WindowRow* row = RowOf(hwnd);
  return row != nullptr ? row->window.get() : nullptr;
}

WindowPtr FindQuiet(HWND hwnd) {
  if (const WindowPtr* own = OwnWindow(hwnd)) return *own;
  Guard g(Lock());
  return FindLocked(hwnd);
}

Window* FindOwn(HWND hwnd) { return OwnWindowOf(hwnd); }

WindowPtr Find(HWND hwnd) {
  WindowPtr w = FindQuiet(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

std::vector<HWND>& TopLevel() {
  static std::vector<HWND> top;
  return top;
}

std::vector<HWND> AllWindows() {
  Guard g(Lock());
  std::vector<HWND> all;
  for (std::uintptr_t value = kFirstHandle; value < g_nextHandle; value += 2) {
    if (WindowRow* row = RowOf(reinterpret_cast<HWND>(value)); row != nullptr && row->window) all.push_back(row->window->handle);
  }
  return all;
}

void RegisterSystemClass(const char16_t* name, WNDPROC proc, int windowExtra, UINT style, WORD cursorId) {
  HCURSOR cursor = LoadCursorW(nullptr, MAKEINTRESOURCE(cursorId));
  Guard g(Lock());
  if (FindClass(name, nullptr, false)) return;
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->atom = g_nextAtom++;
  c->system = true;
  c->wc.cbSize = sizeof(WNDCLASSEXW);
  c->wc.style = style;
  c->wc.lpfnWndProc = proc;
  c->wc.cbWndExtra = windowExtra;
  c->wc.hCursor = cursor;
  c->wc.lpszClassName = c->name.c_str();
  Classes().push_back(c);
}

// Creates the window row and sends the creation messages; dialog is attached
// before the first message so the dialog's default procedure sees it.
HWND CreateWindowRow(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param,
                     std::shared_ptr<DialogInfo> dialog) {
  RegisterControlClasses();
  auto w = std::make_shared<Window>();
  {
    Guard g(Lock());
    std::shared_ptr<WindowClass> cls = FindClass(className, instance, true);
    if (!cls) return FailWith(ERROR_CANNOT_FIND_WND_CLASS, HWND{});
    WindowPtr p;
    if (parent) {
      p = FindQuiet(parent);
      if (!p) return FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND{});
    }
    if ((style & WS_CHILD) && !p) return FailWith(ERROR_TLW_WITH_WSCHILD, HWND{});
    WindowRow* row = MakeRow(g_nextHandle);
    if (row == nullptr) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HWND{});
    w->handle = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 2;
    w->thread = std::this_thread::get_id();
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    // Whole words, zeroed; at most 40000 bytes (RegisterClassExW's limit).
    w->extraBytes = static_cast<std::size_t>(std::max(cls->wc.cbWndExtra, 0));
    w->extra = std::make_unique<std::atomic<LONG_PTR>[]>((w->extraBytes + kWordBytes - 1) / kWordBytes);
    w->dialog = std::move(dialog);
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = 640, height = 480;
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = reinterpret_cast<LONG_PTR>(menuOrId);
      ChildListChange change(parent);
      p->children.push_back(w->handle);  // new children go to the bottom
    } else {
      // The owner of a top-level window is the top-level ancestor of the
      // given parent.
      while (p && p->parent) p = FindQuiet(p->parent);
      w->owner = p ? p->handle : nullptr;
      TopLevel().insert(TopLevel().begin(), w->handle);
    }
    ++cls->windows;
    row->window = w;
    row->owner.store(ThreadMark(), std::memory_order_release);
    GeometryChanged();  // a window made, of either list
  }
  HWND h = w->handle;
  CREATESTRUCTW cs{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  auto cp = reinterpret_cast<LPARAM>(&cs);
  if (!Deliver(h, WM_NCCREATE, 0, cp)) {
    if (IsWindow(h)) DestroyWindow(h);
    return FailWith(ERROR_INVALID_PARAMETER, HWND{});
  }
  if (!IsWindow(h) || Deliver(h, WM_CREATE, 0, cp) == -1 || !IsWindow(h)) {
    if (IsWindow(h)) DestroyWindow(h);
    return FailWith(ERROR_INVALID_PARAMETER, HWND{});
  }
  RECT r{};
  GetClientRect(h, &r);
  Deliver(h, WM_SIZE, 0, MAKELONG(r.right, r.bottom));
  Deliver(h, WM_MOVE, 0, MAKELONG(w->rect.left, w->rect.top));
  if ((style & WS_VISIBLE) && IsWindow(h)) ShowWindow(h, SW_SHOW);
  return IsWindow(h) ? h : nullptr;
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 ||
      wc->cbClsExtra < 0 || wc->cbWndExtra > 40000)
    return plat::FailWith(ERROR_INVALID_PARAMETER, ATOM{0});
  Guard g(Lock());
  if (IS_INTRESOURCE(wc->lpszClassName)) return plat::FailWith(ERROR_INVALID_PARAMETER, ATOM{0});
  for (auto& c : Classes())
    if (SameName(c->name, wc->lpszClassName) && (c->wc.hInstance == wc->hInstance || c->system))
      return plat::FailWith(ERROR_CLASS_ALREADY_EXISTS, ATOM{0});
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->atom = g_nextAtom++;
  c->wc = *wc;
  c->wc.lpszClassName = c->name.c_str();
  c->wc.lpszMenuName = nullptr;
  Classes().push_back(c);
  return c->atom;
}

extern "C" ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) return plat::FailWith(ERROR_INVALID_PARAMETER, ATOM{0});
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

extern "C" BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  Guard g(Lock());
  auto c = FindClass(className, instance, false);
  if (!c || c->system || c->wc.hInstance != instance) return plat::Fail(ERROR_CLASS_DOES_NOT_EXIST);
  if (c->windows > 0) return plat::Fail(ERROR_CLASS_HAS_WINDOWS);
  Classes().erase(std::find(Classes().begin(), Classes().end(), c));
  return TRUE;
}

extern "C" BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc) {
  if (!wc) return plat::Fail(ERROR_INVALID_PARAMETER);
  RegisterControlClasses();
  Guard g(Lock());
  auto c = FindClass(className, instance, instance == nullptr);
  if (!c) return plat::Fail(ERROR_CLASS_DOES_NOT_EXIST);
  *wc = c->wc;
  wc->cbSize = sizeof(WNDCLASSEXW);
  return static_cast<BOOL>(c->atom);
}

extern "C" int GetClassNameW(HWND hwnd, LPWSTR name, int capacity) {
  auto w = Find(hwnd);
  if (!w || !name || capacity <= 0) return 0;
  int n = std::min(static_cast<int>(w->cls->name.size()), capacity - 1);
  std::copy_n(w->cls->name.data(), n, name);
  name[n] = 0;
  return n;
}

extern "C" HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                                LPVOID param) {
  return CreateWindowRow(exStyle, className, windowName, style, x, y, width, height, parent, menuOrId, instance,
                         param, nullptr);
}

namespace {

// WM_DESTROY goes to a window before its children.
void SendDestroy(HWND h) {
  Deliver(h, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  if (auto w = FindQuiet(h)) children = w->children;
  for (HWND c : children) SendDestroy(c);
}

// WM_NCDESTROY goes to children first; then the row ends.
void FinishDestroy(HWND h) {
  std::vector<HWND> children;
  if (auto w = FindQuiet(h)) children = w->children;
  for (HWND c : children) FinishDestroy(c);
  Deliver(h, WM_NCDESTROY, 0, 0);
  {
    Guard g(Lock());
    auto w = FindQuiet(h);
    if (!w) return;
    Unlink(*w);
    --w->cls->windows;
    auto& input = Input();
    if (input.capture == h) input.capture = nullptr;
    ThreadQueue& q = QueueOf(w->thread);
    if (q.focus == h) q.focus = nullptr;
    if (q.active == h) q.active = nullptr;
    std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == h; });
    WindowRow* row = RowOf(h);
    row->owner.store(0, std::memory_order_release);
    row->window.reset();
    GeometryChanged();  // the window is gone
  }
  // The DC table's lock is taken before this one where a surface is sized
  // (PixelsOf asks for the window's rectangle), so never under it.
  plat::dc::ForgetWindow(h);
}

bool Contains(HWND ancestor, HWND h) {
  for (HWND cur = h; cur;) {
    if (cur == ancestor) return true;
    auto w = FindQuiet(cur);
    cur = w ? w->parent : nullptr;
  }
  return false;
}

}  // namespace

extern "C" BOOL DestroyWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return FALSE;
  if (w->thread != std::this_thread::get_id()) return plat::Fail(ERROR_ACCESS_DENIED);
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    Guard g(Lock());
    for (HWND t : TopLevel())
      if (auto o = FindQuiet(t); o && o->owner == hwnd) owned.push_back(t);
  }
  for (HWND o : owned) DestroyWindow(o);
  // Focus and activation leave the window before it goes.
  HWND focus = GetFocus();
  if (focus && Contains(hwnd, focus)) SetFocus(w->parent);
  if (IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_HIDE);
  SendDestroy(hwnd);
  FinishDestroy(hwnd);
  return TRUE;
}

extern "C" BOOL IsWindow(HWND hwnd) { return FindQuiet(hwnd) != nullptr; }

extern "C" BOOL IsChild(HWND parent, HWND hwnd) {
  auto w = FindQuiet(hwnd);
  return w && w->parent && Contains(parent, w->parent);
}

namespace {

HWND ParentOf(const Window& w) {
  if (w.style & WS_CHILD) return w.parent;
  return (w.style & WS_POPUP) ? w.owner : nullptr;
}

// GetParent of a window of another thread, or of none; out of line, so that
// the calling thread's own window is answered without saving registers.
[[gnu::noinline]] HWND ParentOfOther(HWND hwnd) {
  auto w = Find(hwnd);
  return w ? ParentOf(*w) : nullptr;
}

}  // namespace

extern "C" HWND GetParent(HWND hwnd) {
  // The calling thread's own window is read without a count on it.
  if (const Window* own = OwnWindowOf(hwnd)) return ParentOf(*own);
  return ParentOfOther(hwnd);
}

extern "C" HWND SetParent(HWND hwnd, HWND newParent) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  Guard g(Lock());
  if (newParent && (!FindQuiet(newParent) || Contains(hwnd, newParent)))
    return plat::FailWith(ERROR_INVALID_PARAMETER, HWND{});
  HWND old = w->parent;
  Unlink(*w);
  w->parent = newParent;
  GeometryChanged();
  if (newParent) {
    ChildListChange change(newParent);
    FindQuiet(newParent)->children.insert(FindQuiet(newParent)->children.begin(), hwnd);
  } else {
    TopLevel().insert(TopLevel().begin(), hwnd);
    GeometryChanged();
  }
  return old;
}

extern "C" HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  while (w->parent) w = FindQuiet(w->parent);
  if (flags == GA_ROOTOWNER)
    while (w->owner) w = FindQuiet(w->owner);
  return w->handle;
}

namespace {

// GetWindow under the lock, where the rows are read in place, without counts
// on them.
[[gnu::noinline]] HWND GetWindowLocked(HWND hwnd, UINT cmd) {
  Guard g(Lock());
  Window* w = PeekLocked(hwnd);
  if (!w) return plat::FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND{});
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_ENABLEDPOPUP) {
    for (HWND t : TopLevel())
      if (auto o = FindQuiet(t); o && o->owner == hwnd && !(o->style & WS_DISABLED) && (o->style & WS_VISIBLE))
        return t;
    return nullptr;
  }
  std::vector<HWND>* siblings = w->parent ? &PeekLocked(w->parent)->children : &TopLevel();
  // A walk over siblings finds each one where the last step left it.
  auto it = w->siblingAt < siblings->size() && (*siblings)[w->siblingAt] == hwnd
                ? siblings->begin() + static_cast<std::ptrdiff_t>(w->siblingAt)
                : std::find(siblings->begin(), siblings->end(), hwnd);
  if (it != siblings->end()) w->siblingAt = static_cast<std::size_t>(it - siblings->begin());
  switch (cmd) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT: return it + 1 < siblings->end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return it != siblings->begin() ? *(it - 1) : nullptr;
    default: return plat::FailWith(ERROR_INVALID_PARAMETER, HWND{});
  }
}

// Every GetWindow but a step along the calling thread's walk, kept out of
// line so that the step runs straight through.
[[gnu::noinline]] HWND GetWindowOther(HWND hwnd, UINT cmd) {
  if (HWND next = nullptr; cmd == GW_HWNDNEXT && NextSiblingQuiet(hwnd, &next)) return next;
  if (HWND first = nullptr; cmd == GW_CHILD && FirstChildQuiet(hwnd, &first)) return first;
  return GetWindowLocked(hwnd, cmd);
}

}  // namespace

extern "C" HWND GetWindow(HWND hwnd, UINT cmd) {
  if (HWND next = nullptr; __builtin_expect(cmd == GW_HWNDNEXT, 1) && NextSiblingOfWalk(hwnd, &next)) {
    return next;
  }
  return GetWindowOther(hwnd, cmd);
}

namespace {

// The top-level window on top, under the lock.
[[gnu::noinline]] HWND TopOfTopLevel() {
  Guard g(Lock());
  return TopLevel().empty() ? nullptr : TopLevel().front();
}

}  // namespace

extern "C" HWND GetTopWindow(HWND hwnd) {
  if (hwnd == nullptr) return TopOfTopLevel();
  // A walk over a child list starts here: straight to the top child.
  if (HWND first = nullptr; FirstChildQuiet(hwnd, &first)) return first;
  return GetWindowLocked(hwnd, GW_CHILD);
}

extern "C" HWND GetDesktopWindow() { return nullptr; }

extern "C" BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM param) {
  if (!fn) return FALSE;
  // Any thread may add a child to any window, so the list is copied under
  // the lock; a child destroyed before its turn is passed over.
  std::vector<HWND> children;
  {
    Guard g(Lock());
    if (const Window* w = PeekLocked(parent)) children = w->children;
  }
  for (HWND c : children) {
    if (!IsWindow(c)) continue;
    if (!fn(c, param)) return FALSE;
    if (!EnumChildWindows(c, fn, param)) return FALSE;
  }
  return TRUE;
}

extern "C" HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  std::vector<HWND> list;
  {
    Guard g(Lock());
    if (parent) {
      auto p = FindQuiet(parent);
      if (!p) return plat::FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND{});
      list = p->children;
    } else {
      list = TopLevel();
    }
  }
  auto it = childAfter ? std::find(list.begin(), list.end(), childAfter) : list.begin();
  if (childAfter && it != list.end()) ++it;
  for (; it != list.end(); ++it) {
    auto w = FindQuiet(*it);
    if (!w) continue;
    if (className) {
      bool match = IS_INTRESOURCE(className)
                       ? w->cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))
                       : SameName(w->cls->name, className);
      if (!match) continue;
    }
    if (windowName && w->text != windowName) continue;
    return *it;
  }
  return plat::FailWith(ERROR_FILE_NOT_FOUND, HWND{});
}

extern "C" HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return FindWindowExW(nullptr, nullptr, className, windowName);
}

extern "C" DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = Find(hwnd);
  if (!w) return 0;
  if (processId) *processId = 1;
  // A stable number for the thread: the low bits of its id's hash.
  return static_cast<DWORD>(std::hash<std::thread::id>{}(w->thread) | 1u);
}

extern "C" int GetDlgCtrlID(HWND hwnd) {
  // A window of the calling thread is read in place, without a count on it
  // (GetDlgItem asks this of every child it passes).
  if (const Window* own = OwnWindowOf(hwnd)) return (own->style & WS_CHILD) ? static_cast<int>(own->id) : 0;
  auto w = Find(hwnd);
  return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

namespace {

// GetWindowLongPtrW under the lock, where the row is read in place, without
// a count on it; out of line, so that the calling thread's own window is
// answered without saving registers.
[[gnu::noinline]] LONG_PTR GetWindowLongLocked(HWND hwnd, int index) {
  Guard g(Lock());
  const Window* w = PeekLocked(hwnd);
  if (!w) return plat::FailWith(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR{0});
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc.load());
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData.load(std::memory_order_relaxed);
    default:
      if (!SlotInExtra(*w, index)) return plat::FailWith(ERROR_INVALID_INDEX, LONG_PTR{0});
      return ReadSlot(*w, index);
  }
}

}  // namespace

extern "C" LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  // The calling thread's own window answers its user data and its
  // word-aligned extra slots without the lock: the row stays while this
  // thread holds the window, the words are never reallocated and are atomic.
  if (Window* own = OwnWindowOf(hwnd)) {
    if (index == GWLP_USERDATA) return own->userData.load(std::memory_order_relaxed);
    if (SlotInExtra(*own, index) && SlotIsWord(index)) {
      return own->extra[static_cast<std::size_t>(index) / kWordBytes].load(std::memory_order_relaxed);
    }
  }
  return GetWindowLongLocked(hwnd, index);
}

extern "C" LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Find(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) return plat::FailWith(ERROR_INVALID_PARAMETER, LONG_PTR{0});
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT:
      if (w->style & WS_CHILD) return plat::FailWith(ERROR_INVALID_PARAMETER, LONG_PTR{0});
      w->owner = reinterpret_cast<HWND>(value);
      break;
    case GWLP_ID: w->id = value; break;
    case GWL_STYLE:
      w->style = static_cast<DWORD>(value);
      GeometryChanged();
      break;
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      GeometryChanged();
      break;
    case GWLP_USERDATA: w->userData.store(value, std::memory_order_relaxed); break;
    default:
      if (!SlotInExtra(*w, index)) return plat::FailWith(ERROR_INVALID_INDEX, LONG_PTR{0});
      WriteSlot(*w, index, value);
  }
  return old;
}

extern "C" LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
extern "C" LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

extern "C" LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

extern "C" int GetWindowTextLengthW(HWND hwnd) {
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

extern "C" int GetWindowTextW(HWND hwnd, LPWSTR text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(text)));
}

extern "C" BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

namespace plat::ui {

// The text slots of the default window procedure.
LRESULT DefaultText(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindQuiet(hwnd);
  if (!w) return 0;
  Guard g(Lock());
  switch (msg) {
    case WM_SETTEXT:
      w->text = Text(reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_GETTEXT: {
      auto capacity = static_cast<std::size_t>(wParam);
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || capacity == 0) return 0;
      std::size_t n = std::min(w->text.size(), capacity - 1);
      std::copy_n(w->text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    default: return 0;
  }
}

}  // namespace plat::ui
