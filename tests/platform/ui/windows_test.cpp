// Windows and classes: handles, threads, slots, relations, z-order,
// destruction order, visibility, capture, screen and class lookups.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ui/window_changes.h"
#include "ui_fixture.h"

namespace kvdltest {
namespace {

using Strings = std::vector<std::string>;

class Windows : public UiTest {};

// Another thread that keeps making children of a window, raising them to the
// top of its list (and lowering them to the bottom, if asked) and destroying
// them, round after round; it remembers every child it made.
class ChildChurn {
 public:
  ChildChurn(HWND parent, const WCHAR* windowClass, int perRound, bool toBottom)
      : worker_([this, parent, windowClass, perRound, toBottom] {
          for (int round = 0; round < 2000; ++round) {
            std::vector<HWND> made;
            for (int i = 0; i < perRound; ++i) {
              made.push_back(
                  CreateWindowExW(0, windowClass, nullptr, WS_CHILD, 0, 0, 5, 5, parent, nullptr, nullptr, nullptr));
              std::lock_guard<std::mutex> lock(m_);
              made_.push_back(made.back());
            }
            for (HWND h : made) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            if (toBottom) {
              for (HWND h : made) SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            }
            for (HWND h : made) DestroyWindow(h);
          }
          done_ = true;
        }) {}
  ~ChildChurn() { Join(); }
  ChildChurn(const ChildChurn&) = delete;
  ChildChurn& operator=(const ChildChurn&) = delete;

  bool Running() const { return !done_; }
  void Join() {
    if (worker_.joinable()) worker_.join();
  }
  // Whether the thread made the window.
  bool Made(HWND h) {
    std::lock_guard<std::mutex> lock(m_);
    return std::find(made_.begin(), made_.end(), h) != made_.end();
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex m_;
  std::vector<HWND> made_;
  std::thread worker_;  // last: it starts once the members above exist
};

TEST_F(Windows, HandlesAreNeverReused) {
  HWND a = MakeWindow("a");
  ASSERT_TRUE(IsWindow(a));
  ASSERT_TRUE(DestroyWindow(a));
  EXPECT_FALSE(IsWindow(a));
  HWND b = MakeWindow("b");
  EXPECT_NE(a, b);
  EXPECT_FALSE(DestroyWindow(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Every handle is looked up by its number: live windows on both sides of a
// step of the table's growth are found with their slots, parents, siblings
// and top children, destroyed ones and values that were never handles are
// not; a window of another thread is found from this one until its thread
// destroys it, and this thread's windows from that one.
TEST_F(Windows, HandlesAreFoundByEveryThreadUntilTheirWindowGoes) {
  HWND top = MakeWindow("top", nullptr, 0);
  std::vector<HWND> made;
  for (int i = 0; i < 4200; ++i) {
    made.push_back(CreateWindowExW(0, u"STATIC", nullptr, WS_CHILD, 0, 0, 1, 1, top,
                                   reinterpret_cast<HMENU>(static_cast<LONG_PTR>(i + 1)), nullptr, nullptr));
    ASSERT_NE(made.back(), nullptr);
  }
  for (std::size_t i = 0; i < made.size(); i += 2) ASSERT_TRUE(DestroyWindow(made[i]));
  for (std::size_t i = 0; i < made.size(); ++i) {
    const bool live = i % 2 == 1;
    EXPECT_EQ(IsWindow(made[i]) != 0, live) << i;
    EXPECT_EQ(GetWindowLongPtrW(made[i], GWLP_ID), live ? static_cast<LONG_PTR>(i + 1) : 0) << i;
    EXPECT_EQ(GetParent(made[i]), live ? top : nullptr) << i;
    // The walk over the siblings steps from live window to live window.
    SetLastError(0);
    const HWND next = live && i + 2 < made.size() ? made[i + 2] : nullptr;
    EXPECT_EQ(GetWindow(made[i], GW_HWNDNEXT), next) << i;
    EXPECT_EQ(GetLastError(), live ? DWORD{0} : static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << i;
  }
  EXPECT_EQ(GetWindow(top, GW_CHILD), made[1]);
  EXPECT_EQ(GetTopWindow(top), made[1]);
  const auto last = reinterpret_cast<std::uintptr_t>(made.back());
  for (std::uintptr_t value : {std::uintptr_t{1}, std::uintptr_t{0x10}, std::uintptr_t{0x10011}, last + 1,
                               last + 2, last + 0x100000, ~std::uintptr_t{0} - 1,
                               reinterpret_cast<std::uintptr_t>(made[0])}) {
    const auto bad = reinterpret_cast<HWND>(value);
    EXPECT_FALSE(IsWindow(bad)) << std::hex << value;
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(bad, GWL_STYLE), 0) << std::hex << value;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << std::hex << value;
    SetLastError(0);
    EXPECT_EQ(GetParent(bad), nullptr) << std::hex << value;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << std::hex << value;
    SetLastError(0);
    EXPECT_EQ(GetTopWindow(bad), nullptr) << std::hex << value;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << std::hex << value;
  }
  // A window of another thread, seen from here while it lives.
  HWND theirs = nullptr;
  bool seenThere = false;
  std::mutex m;
  std::condition_variable cv;
  int stage = 0;
  std::thread worker([&] {
    HWND w = CreateWindowExW(0, u"STATIC", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(w, GWLP_ID, 77);
    seenThere = IsWindow(made[1]) && GetParent(made[1]) == top && !IsWindow(made[0]) && GetTopWindow(top) == made[1] &&
                GetWindowLongPtrW(made[3], GWLP_ID) == 4;
    std::unique_lock<std::mutex> lock(m);
    theirs = w;
    stage = 1;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == 2; });
    DestroyWindow(w);
    stage = 3;
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return stage == 1; });
    EXPECT_TRUE(seenThere);
    EXPECT_TRUE(IsWindow(theirs));
    EXPECT_EQ(GetWindowLongPtrW(theirs, GWLP_ID), 77);
    EXPECT_FALSE(DestroyWindow(theirs));  // not this thread's window
    stage = 2;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == 3; });
  }
  worker.join();
  EXPECT_FALSE(IsWindow(theirs));
}

TEST_F(Windows, SendFromAnotherThreadFailsLoudly) {
  HWND a = MakeWindow("a");
  Watch({WM_USER});
  LRESULT r = -1;
  DWORD error = 0;
  BOOL posted = FALSE;
  std::thread other([&] {
    r = SendMessageW(a, WM_USER, 0, 0);
    error = GetLastError();
    posted = PostMessageW(a, WM_USER, 0, 0);
  });
  other.join();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_WINDOW_OF_OTHER_THREAD));
  ASSERT_EQ(plat::ui::Failures().size(), 1u);
  EXPECT_NE(plat::ui::Failures()[0].find("does not own it"), std::string::npos);
  // A post from another thread is queued for the owner.
  EXPECT_TRUE(posted);
  Pump();
  EXPECT_EQ(Log(), Strings{"a:USER"});
}

TEST_F(Windows, FocusAndActivationStayWithTheOwningThread) {
  HWND a = MakeWindow("a");
  struct Result {
    HWND got = reinterpret_cast<HWND>(1);
    DWORD error = 0;
  } focus, active;
  std::thread other([&] {
    focus.got = SetFocus(a);
    focus.error = GetLastError();
    SetLastError(ERROR_SUCCESS);
    active.got = SetActiveWindow(a);
    active.error = GetLastError();
  });
  other.join();
  for (const Result& r : {focus, active}) {
    EXPECT_EQ(r.got, nullptr);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
}

TEST_F(Windows, SlotsHoldTheirValues) {
  HWND a = MakeWindow("a", nullptr, WS_VISIBLE | WS_CAPTION);
  HWND child = MakeWindow("child", a, WS_VISIBLE, 55);
  EXPECT_EQ(SetWindowLongPtrW(a, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(a, GWLP_USERDATA), 1234);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 55);
  EXPECT_EQ(GetDlgCtrlID(child), 55);
  EXPECT_TRUE(GetWindowLongPtrW(a, GWL_STYLE) & WS_CAPTION);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(a));
  // The recording class has no extra bytes: dialog slots are refused.
  EXPECT_EQ(GetWindowLongPtrW(a, DWLP_USER), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_TRUE(SetWindowTextW(a, u"Title"));
  WCHAR text[4] = {};
  EXPECT_EQ(GetWindowTextW(a, text, 4), 3);  // cut to the buffer
  EXPECT_EQ(std::u16string(text), u"Tit");
  EXPECT_EQ(GetWindowTextLengthW(a), 5);
}

// Extra bytes hold every slot that fits, on a word boundary or across two
// words, without touching the bytes around it; the window's own thread reads
// them as another thread writes them.
TEST_F(Windows, ExtraSlotsHoldTheirBytesAcrossWords) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(WNDCLASSEXW);
  wc.lpfnWndProc = DefWindowProcW;
  wc.cbWndExtra = 28;  // three words and a half
  wc.lpszClassName = u"ExtraSlots";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND w = CreateWindowExW(0, u"ExtraSlots", nullptr, WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const struct {
    int index;
    LONG_PTR value;
    bool fits;
  } slots[] = {
      {0, 0x1111111111111111, true},  {8, 0x2222222222222222, true},  {16, 0x3333333333333333, true},
      {4, 0x0102030405060708, true},  {13, 0x0A0B0C0D0E0F1011, true}, {20, 0x7766554433221100, true},
      {21, 0x5, false},               {24, 0x6, false},
  };
  for (const auto& s : slots) {
    // The slot's bytes as a byte picture of the whole array before the write.
    BYTE before[32] = {};
    for (int i = 0; i + 8 <= 28; i += 4) {
      const LONG_PTR v = GetWindowLongPtrW(w, i);
      std::memcpy(before + i, &v, 4);
    }
    SetLastError(0);
    SetWindowLongPtrW(w, s.index, s.value);
    if (!s.fits) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << s.index;
      EXPECT_EQ(GetWindowLongPtrW(w, s.index), 0) << s.index;
      continue;
    }
    EXPECT_EQ(GetWindowLongPtrW(w, s.index), s.value) << s.index;
    for (int i = 0; i + 8 <= 28; i += 4) {
      if (i + 4 > s.index && i < s.index + 8) continue;  // bytes of the slot
      const LONG_PTR v = GetWindowLongPtrW(w, i);
      EXPECT_EQ(std::memcmp(&v, before + i, 4), 0) << "slot " << s.index << " changed bytes at " << i;
    }
  }
  // Another thread writes the user data and a word slot of this thread's
  // window; every value read here is one it wrote, the last one at the end.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (LONG_PTR v = 1; v <= 20000; ++v) {
      SetWindowLongPtrW(w, GWLP_USERDATA, v * 0x100000001);
      SetWindowLongPtrW(w, 8, -v);
    }
    done = true;
  });
  int torn = 0;
  while (!done) {
    const LONG_PTR user = GetWindowLongPtrW(w, GWLP_USERDATA), slot = GetWindowLongPtrW(w, 8);
    if (user % 0x100000001 != 0 || slot > 0x2222222222222222) ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 20000 * 0x100000001);
  EXPECT_EQ(GetWindowLongPtrW(w, 8), -20000);
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassW(u"ExtraSlots", nullptr));
}

TEST_F(Windows, RelationsAndZOrder) {
  HWND top = MakeWindow("top");
  HWND first = MakeWindow("first", top), second = MakeWindow("second", top), third = MakeWindow("third", top);
  HWND popup = CreateWindowExW(0, kRecordClass, nullptr, WS_POPUP, 0, 0, 10, 10, second, nullptr, nullptr, nullptr);
  // Children stay in creation order, the first on top.
  EXPECT_EQ(GetTopWindow(top), first);
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(third, GW_HWNDPREV), second);
  EXPECT_EQ(GetWindow(third, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(second, GW_HWNDLAST), third);
  EXPECT_EQ(GetParent(second), top);
  EXPECT_TRUE(IsChild(top, second));
  // A popup's owner is the top-level ancestor of the parent it was given.
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
  EXPECT_EQ(GetParent(popup), top);
  EXPECT_EQ(GetTopWindow(nullptr), popup);  // new top-level windows go on top
  EXPECT_EQ(GetAncestor(third, GA_ROOT), top);
  SetWindowPos(third, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(top), third);
}

// The names of a parent's children from the top, stepping down (the step a
// thread takes on its own windows without the lock) and, reversed, up from
// the last (taken under the lock): both walks see the same list.
Strings ChildrenDown(HWND parent) {
  Strings names;
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr && names.size() < 64; c = GetWindow(c, GW_HWNDNEXT))
    names.push_back(UiTest::Name(c));
  return names;
}
Strings ChildrenUp(HWND parent) {
  Strings names;
  HWND first = GetWindow(parent, GW_CHILD);
  for (HWND c = first ? GetWindow(first, GW_HWNDLAST) : nullptr; c != nullptr && names.size() < 64;
       c = GetWindow(c, GW_HWNDPREV))
    names.insert(names.begin(), UiTest::Name(c));
  return names;
}

// Every change of a child list shows in the next step of a walk over it and
// in its top child: children made (here and by another thread), destroyed
// (down to none), put on top, at the bottom and after another, moved to
// another parent and made top-level.
TEST_F(Windows, SiblingStepsFollowEveryChangeOfTheList) {
  HWND top = MakeWindow("top");
  HWND page = MakeWindow("page", top), other = MakeWindow("other", top);
  HWND a = MakeWindow("a", page), b = MakeWindow("b", page), c = MakeWindow("c", page), d = MakeWindow("d", page);
  MakeWindow("x", other);
  HWND theirs = nullptr;
  std::mutex m;
  std::condition_variable cv;
  int stage = 0;
  std::thread worker;
  auto advance = [&](int to) {
    std::unique_lock<std::mutex> lock(m);
    stage = to;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == to + 1; });
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    Strings page, other;
  };
  const Step steps[] = {
      {"made", [] {}, {"a", "b", "c", "d"}, {"x"}},
      {"destroyed in the middle", [&] { DestroyWindow(b); }, {"a", "c", "d"}, {"x"}},
      {"put on top", [&] { SetWindowPos(d, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, {"d", "a", "c"}, {"x"}},
      {"put at the bottom", [&] { SetWindowPos(d, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
       {"a", "c", "d"}, {"x"}},
      {"put after another", [&] { SetWindowPos(d, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, {"a", "d", "c"}, {"x"}},
      {"moved to another parent", [&] { SetParent(a, other); }, {"d", "c"}, {"a", "x"}},
      {"made top-level", [&] { SetParent(c, nullptr); }, {"d"}, {"a", "x"}},
      {"made by another thread",
       [&] {
         worker = std::thread([&] {
           HWND e = CreateWindowExW(0, kRecordClass, nullptr, WS_CHILD, 0, 0, 5, 5, page, nullptr, nullptr, nullptr);
           SetName(e, "e");
           std::unique_lock<std::mutex> lock(m);
           theirs = e;
           stage = 2;
           cv.notify_all();
           cv.wait(lock, [&] { return stage == 3; });
           DestroyWindow(e);
           stage = 4;
           cv.notify_all();
         });
         std::unique_lock<std::mutex> lock(m);
         cv.wait(lock, [&] { return stage == 2; });
       },
       {"d", "e"}, {"a", "x"}},
      {"destroyed by its thread", [&] { advance(3); }, {"d"}, {"a", "x"}},
      {"the last one destroyed", [&] { DestroyWindow(d); }, {}, {"a", "x"}},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(ChildrenDown(page), step.page) << step.what;
    EXPECT_EQ(ChildrenUp(page), step.page) << step.what;
    EXPECT_EQ(ChildrenDown(other), step.other) << step.what;
    EXPECT_EQ(ChildrenUp(other), step.other) << step.what;
  }
  worker.join();
  // A window that went is no step; a top-level window steps along the
  // top-level list.
  SetLastError(0);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetWindow(theirs, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), GetWindow(GetWindow(c, GW_HWNDFIRST), GW_HWNDNEXT));
  EXPECT_NE(GetWindow(c, GW_HWNDNEXT), nullptr);
}

// A step from the window a walk stood at after the list changed since the
// walk's last step: the step answers the list as it now stands (the walk's
// remembered place counts for nothing), for every change around that
// window, and a destroyed window is no step at all.
TEST_F(Windows, AStepAfterTheListChangedFollowsTheChange) {
  struct Case {
    const char* what;
    // Made between the walk's step onto b and the step from b; the names
    // are the parent's children a, b, c, d and the other parent's x.
    std::function<void(HWND a, HWND b, HWND c, HWND d, HWND other)> change;
    const char* next;  // the name of b's next sibling, "" for none
  };
  const Case cases[] = {
      {"nothing", [](HWND, HWND, HWND, HWND, HWND) {}, "c"},
      {"the next one destroyed", [](HWND, HWND, HWND c, HWND, HWND) { DestroyWindow(c); }, "d"},
      {"put at the bottom",
       [](HWND, HWND b, HWND, HWND, HWND) { SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, ""},
      {"another put after it",
       [](HWND, HWND b, HWND, HWND d, HWND) { SetWindowPos(d, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, "d"},
      {"put after the last",
       [](HWND, HWND b, HWND, HWND d, HWND) { SetWindowPos(b, d, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, ""},
      {"moved to another parent", [](HWND, HWND b, HWND, HWND, HWND other) { SetParent(b, other); }, "x"},
  };
  for (const Case& c : cases) {
    HWND top = MakeWindow("top");
    HWND page = MakeWindow("page", top), other = MakeWindow("other", top);
    HWND a = MakeWindow("a", page), b = MakeWindow("b", page), cw = MakeWindow("c", page), d = MakeWindow("d", page);
    MakeWindow("x", other);
    ASSERT_EQ(GetTopWindow(page), a) << c.what;
    ASSERT_EQ(GetWindow(a, GW_HWNDNEXT), b) << c.what;
    c.change(a, b, cw, d, other);
    const HWND next = GetWindow(b, GW_HWNDNEXT);
    EXPECT_EQ(next != nullptr ? UiTest::Name(next) : std::string(), c.next) << c.what;
    DestroyWindow(top);
  }
  // The window the walk stood at destroyed, or made top-level: no step from
  // its old place.
  HWND page = MakeWindow("page");
  HWND a = MakeWindow("a", page), b = MakeWindow("b", page), c = MakeWindow("c", page);
  ASSERT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  DestroyWindow(b);
  SetLastError(0);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  ASSERT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  SetParent(c, nullptr);
  EXPECT_NE(GetWindow(c, GW_HWNDNEXT), nullptr) << "a top-level window steps along the top-level list";
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), GetWindow(GetWindow(c, GW_HWNDFIRST), GW_HWNDNEXT));
  DestroyWindow(c);
  // A walk that ran off the end of its list, or found an empty one, stands
  // at no window: a step from a null handle still fails.
  ASSERT_EQ(GetTopWindow(page), a);
  ASSERT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetWindow(nullptr, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << "after the last step";
  HWND empty = MakeWindow("empty");
  ASSERT_EQ(GetTopWindow(empty), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetWindow(nullptr, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << "after an empty list";
  DestroyWindow(empty);
  DestroyWindow(page);
}

// While another thread keeps making, reordering and destroying its own
// children of this thread's window, on top of the list and at its bottom,
// this thread's steps over its own children, read without the lock, always
// give the next of them, the last one's step gives nothing or a window of
// the other thread, and the window's top child is the first of its own or
// a window of the other thread.
TEST_F(Windows, SiblingStepsHoldWhileAnotherThreadChangesTheList) {
  HWND page = MakeWindow("page");
  std::vector<HWND> mine;
  for (int i = 0; i < 5; ++i) mine.push_back(MakeWindow("mine", page));
  ChildChurn theirs(page, kRecordClass, 4, true);
  std::vector<HWND> lastSteps, tops;
  int wrong = 0, topsOfMine = 0;
  while (theirs.Running()) {
    for (std::size_t i = 0; i + 1 < mine.size(); ++i)
      if (GetWindow(mine[i], GW_HWNDNEXT) != mine[i + 1]) ++wrong;
    if (HWND after = GetWindow(mine.back(), GW_HWNDNEXT); after != nullptr && lastSteps.size() < 100000)
      lastSteps.push_back(after);
    const HWND top = GetWindow(page, GW_CHILD);
    if (top == mine.front()) ++topsOfMine;
    else if (tops.size() < 100000) tops.push_back(top);
  }
  theirs.Join();
  EXPECT_EQ(wrong, 0);
  for (HWND h : lastSteps) EXPECT_TRUE(theirs.Made(h));
  for (HWND h : tops) EXPECT_TRUE(theirs.Made(h));
  EXPECT_EQ(GetWindow(mine.back(), GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(page, GW_CHILD), mine.front());
  EXPECT_EQ(GetTopWindow(page), mine.front());
}

// EnumChildWindows hands over every descendant, each child before its own
// children, in z-order, until the callback answers FALSE; a child destroyed
// before its turn and one made during the enumeration are passed over.
TEST_F(Windows, ChildEnumerationCoversDescendantsOnce) {
  HWND page = MakeWindow("page");
  HWND a = MakeWindow("a", page);
  HWND b = MakeWindow("b", page);
  MakeWindow("b1", b);
  MakeWindow("b2", b);
  HWND c = MakeWindow("c", page);
  struct Run {
    Strings seen;
    std::function<BOOL(HWND)> step;
  };
  const WNDENUMPROC record = [](HWND h, LPARAM param) -> BOOL {
    auto* run = reinterpret_cast<Run*>(param);
    run->seen.push_back(Name(h));
    return run->step ? run->step(h) : TRUE;
  };
  struct Case {
    const char* name;
    std::function<BOOL(HWND)> step;
    BOOL result;
    Strings seen;
  };
  const Case kCases[] = {
      {"every descendant", nullptr, TRUE, {"a", "b", "b1", "b2", "c"}},
      {"stopped at b1", [](HWND h) { return Name(h) == "b1" ? FALSE : TRUE; }, FALSE, {"a", "b", "b1"}},
      {"c destroyed at a", [c](HWND h) { return Name(h) == "a" ? (DestroyWindow(c), TRUE) : TRUE; }, TRUE,
       {"a", "b", "b1", "b2"}},
      {"a sibling made at a",
       [this, page](HWND h) { return Name(h) == "a" ? (MakeWindow("d", page), TRUE) : TRUE; },
       TRUE,
       {"a", "b", "b1", "b2"}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Run run{{}, k.step};
    EXPECT_EQ(EnumChildWindows(page, record, reinterpret_cast<LPARAM>(&run)), k.result);
    EXPECT_EQ(run.seen, k.seen);
  }
  EXPECT_TRUE(IsWindow(a));
  EXPECT_FALSE(IsWindow(c));
}

// A window's children are enumerated whole while another thread adds,
// reorders and destroys children of its own in the same list: this
// thread's children come in their order, and every other window handed
// over is one of that thread's.
TEST_F(Windows, ChildEnumerationHoldsWhileAnotherThreadChangesTheList) {
  HWND page = MakeWindow("page");
  std::vector<HWND> mine;
  for (int i = 0; i < 40; ++i) mine.push_back(MakeWindow("mine", page));
  ChildChurn theirs(page, kRecordClass, 8, false);
  const WNDENUMPROC collect = [](HWND h, LPARAM param) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(h);
    return TRUE;
  };
  int wrong = 0;
  std::vector<HWND> others;
  while (theirs.Running()) {
    std::vector<HWND> seen;
    EnumChildWindows(page, collect, reinterpret_cast<LPARAM>(&seen));
    std::vector<HWND> ours;
    for (HWND h : seen) {
      if (std::find(mine.begin(), mine.end(), h) != mine.end()) ours.push_back(h);
      else if (others.size() < 100000) others.push_back(h);
    }
    if (ours != mine) ++wrong;
  }
  theirs.Join();
  EXPECT_EQ(wrong, 0);
  for (HWND h : others) EXPECT_TRUE(theirs.Made(h));
}

// The child at a point is found while another thread adds, raises and
// destroys small children of its own in the same list, none of them at the
// point: the answer is always this thread's top child there.
TEST_F(Windows, ChildAtAPointHoldsWhileAnotherThreadChangesTheList) {
  HWND page = MakeWindow("page");
  std::vector<HWND> mine;
  for (int i = 0; i < 40; ++i) mine.push_back(MakeWindow("mine", page));
  ChildChurn theirs(page, kRecordClass, 8, false);
  int wrong = 0;
  while (theirs.Running()) {
    if (ChildWindowFromPoint(page, POINT{50, 30}) != mine.front()) ++wrong;
  }
  theirs.Join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(Windows, DestroyOrderAndOwnedWindows) {
  HWND top = MakeWindow("top");
  HWND child = MakeWindow("child", top);
  MakeWindow("grandchild", child);
  HWND owned = CreateWindowExW(0, kRecordClass, nullptr, WS_POPUP, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  SetName(owned, "owned");
  Watch({WM_DESTROY, WM_NCDESTROY});
  DestroyWindow(top);
  EXPECT_EQ(Log(), (Strings{"owned:DESTROY", "owned:NCDESTROY", "top:DESTROY", "child:DESTROY", "grandchild:DESTROY",
                            "grandchild:NCDESTROY", "child:NCDESTROY", "top:NCDESTROY"}));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_FALSE(IsWindow(child));
}

// Inside its own procedure a window answers from the message being
// delivered; once it destroys itself there, every lookup finds it gone, and
// a style another thread sets is seen at once.
struct SelfSeen {
  DWORD styleSeen = 0;
  BOOL aliveAfterDestroy = TRUE;
  LONG_PTR styleAfterDestroy = -1;
  DWORD errorAfterDestroy = 0;
};
SelfSeen g_selfSeen;

LRESULT CALLBACK SelfProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) {
    std::thread other([h] { SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | WS_DISABLED); });
    other.join();
    g_selfSeen.styleSeen = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
    return 1;
  }
  if (msg == WM_USER + 1) {
    DestroyWindow(h);
    g_selfSeen.aliveAfterDestroy = IsWindow(h);
    SetLastError(0);
    g_selfSeen.styleAfterDestroy = GetWindowLongPtrW(h, GWL_STYLE);
    g_selfSeen.errorAfterDestroy = GetLastError();
    return 1;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(Windows, AProcedureSeesItsOwnWindowAsTheTableDoes) {
  Register(u"TestSelf", SelfProc);
  HWND h = CreateWindowExW(0, u"TestSelf", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  g_selfSeen = SelfSeen{};
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 1);
  EXPECT_TRUE(g_selfSeen.styleSeen & WS_DISABLED);
  EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 1);
  EXPECT_FALSE(g_selfSeen.aliveAfterDestroy);
  EXPECT_EQ(g_selfSeen.styleAfterDestroy, 0);
  EXPECT_EQ(g_selfSeen.errorAfterDestroy, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, ShowEnableAndFocusFollowVisibility) {
  HWND top = MakeWindow("top");
  HWND a = MakeWindow("a", top);
  SetFocus(a);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_FALSE(EnableWindow(a, FALSE));  // it was enabled
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_EQ(GetFocus(), nullptr);  // a disabled window loses the focus
  EXPECT_TRUE(EnableWindow(a, TRUE));
  SetFocus(a);
  ShowWindow(a, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_EQ(GetFocus(), top);
  ShowWindow(a, SW_SHOW);
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(a));  // hidden with its parent
}

// Bringing a window to the foreground activates its top-level window; a
// handle that names no window fails and changes nothing.
TEST_F(Windows, ForegroundFailsForAHandleThatNamesNoWindow) {
  HWND top = MakeWindow("top");
  HWND child = MakeWindow("child", top);
  HWND other = MakeWindow("other");
  EXPECT_TRUE(SetForegroundWindow(child));
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetForegroundWindow(), top);
  HWND gone = MakeWindow("gone");
  ASSERT_TRUE(SetForegroundWindow(other));
  ASSERT_TRUE(DestroyWindow(gone));
  for (HWND bad : {gone, static_cast<HWND>(nullptr)}) {
    EXPECT_FALSE(SetForegroundWindow(bad));
    EXPECT_EQ(GetActiveWindow(), other);
  }
}

TEST_F(Windows, GeometryOfFramesAndPoints) {
  HWND top = CreateWindowExW(0, kRecordClass, nullptr, WS_VISIBLE | WS_CAPTION, 100, 50, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
  RECT client{};
  GetClientRect(top, &client);
  // A caption window: a 3-pixel dialog frame and a 19-pixel caption.
  EXPECT_EQ(client.right, 300 - 6);
  EXPECT_EQ(client.bottom, 200 - 6 - 19);
  HWND child = CreateWindowExW(0, kRecordClass, nullptr, WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, top, nullptr, nullptr,
                               nullptr);
  RECT r{};
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 100 + 3 + 10);
  EXPECT_EQ(r.top, 50 + 3 + 19 + 20);
  POINT pt{r.left + 1, r.top + 1};
  EXPECT_EQ(WindowFromPoint(pt), child);
  ScreenToClient(child, &pt);
  EXPECT_EQ(pt.x, 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), 17);
}

// GetWindowRect remembers a window's screen rectangle: after every change
// of the window's or an ancestor's place, size, frame or parent, made on this
// thread or another, the rectangles of a window and its child are those the
// client origins give.
TEST_F(Windows, WindowRectsFollowEveryChangeOfTheirGeometry) {
  HWND top = CreateWindowExW(0, kRecordClass, nullptr, WS_VISIBLE | WS_CAPTION, 100, 50, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
  HWND other = CreateWindowExW(0, kRecordClass, nullptr, WS_VISIBLE, 300, 300, 200, 200, nullptr, nullptr, nullptr,
                               nullptr);
  HWND middle = CreateWindowExW(0, kRecordClass, nullptr, WS_CHILD | WS_VISIBLE, 10, 20, 120, 80, top, nullptr,
                                nullptr, nullptr);
  HWND leaf = CreateWindowExW(0, kRecordClass, nullptr, WS_CHILD | WS_VISIBLE, 5, 6, 30, 40, middle, nullptr, nullptr,
                              nullptr);
  // The rectangle worked out from the parent's client origin and the
  // window's place in it.
  auto expected = [](HWND w, POINT at, SIZE size) {
    POINT origin{0, 0};
    ClientToScreen(GetParent(w), &origin);
    return RECT{origin.x + at.x, origin.y + at.y, origin.x + at.x + size.cx, origin.y + at.y + size.cy};
  };
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  POINT middleAt{10, 20};
  SIZE middleSize{120, 80};
  const struct {
    const char* change;
    std::function<void()> make;
  } steps[] = {
      {"the top window moves", [&] { SetWindowPos(top, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
      {"the parent moves", [&] { MoveWindow(middle, 30, 40, 120, 80, FALSE); middleAt = {30, 40}; }},
      {"the parent grows", [&] { MoveWindow(middle, 30, 40, 150, 90, FALSE); middleSize = {150, 90}; }},
      {"the parent gains a border",
       [&] { SetWindowLongPtrW(middle, GWL_STYLE, GetWindowLongPtrW(middle, GWL_STYLE) | WS_BORDER); }},
      {"the parent gains a client edge", [&] { SetWindowLongPtrW(middle, GWL_EXSTYLE, WS_EX_CLIENTEDGE); }},
      {"the parent moves to another window", [&] { SetParent(middle, other); }},
      {"the new grandparent gains a caption",
       [&] { SetWindowLongPtrW(other, GWL_STYLE, GetWindowLongPtrW(other, GWL_STYLE) | WS_CAPTION); }},
      {"another thread moves the grandparent", [&] {
         std::thread([&] { SetWindowPos(other, nullptr, 400, 350, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }).join();
       }},
  };
  for (const auto& step : steps) {
    RECT before{};
    ASSERT_TRUE(GetWindowRect(leaf, &before));  // remembered before the change
    GetWindowRect(middle, &before);
    step.make();
    RECT r{};
    ASSERT_TRUE(GetWindowRect(leaf, &r));
    const RECT leafWant = expected(leaf, {5, 6}, {30, 40});
    EXPECT_TRUE(same(r, leafWant)) << step.change << ": the child at " << r.left << "," << r.top << " not "
                                          << leafWant.left << "," << leafWant.top;
    ASSERT_TRUE(GetWindowRect(middle, &r));
    const RECT middleWant = expected(middle, middleAt, middleSize);
    EXPECT_TRUE(same(r, middleWant)) << step.change << ": the window at " << r.left << "," << r.top << "-"
                                            << r.right << "," << r.bottom;
  }
  DestroyWindow(top);
  DestroyWindow(other);
}

// The window generation moves with every change of any window a cached
// picture of windows (their order and rectangles) is worked out from, made
// on this thread or another, and stands while windows are only read or
// their texts and slots change.
TEST_F(Windows, TheWindowGenerationMovesWithEveryChangeOfAnyWindow) {
  HWND top = MakeWindow("top");
  HWND other = MakeWindow("other");
  HWND a = CreateWindowExW(0, kRecordClass, nullptr, WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, top, nullptr, nullptr,
                           nullptr);
  HWND b = CreateWindowExW(0, kRecordClass, nullptr, WS_CHILD | WS_VISIBLE, 50, 20, 30, 40, top, nullptr, nullptr,
                           nullptr);
  HWND doomed = nullptr;
  HWND doomedTop = nullptr;
  const struct {
    const char* change;
    std::function<void()> make;
    bool moves;
  } steps[] = {
      {"a child made", [&] { doomed = CreateWindowExW(0, kRecordClass, nullptr, WS_CHILD, 0, 0, 5, 5, top, nullptr,
                                                      nullptr, nullptr); }, true},
      {"a top-level window made", [&] { doomedTop = MakeWindow("doomed"); }, true},
      {"a child moved", [&] { MoveWindow(a, 11, 20, 30, 40, FALSE); }, true},
      {"a child sized", [&] { MoveWindow(a, 11, 20, 31, 40, FALSE); }, true},
      {"a child hidden", [&] { ShowWindow(a, SW_HIDE); }, true},
      {"a child shown", [&] { ShowWindow(a, SW_SHOW); }, true},
      {"a child raised", [&] { SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, true},
      {"a top-level window lowered", [&] { SetWindowPos(top, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
       true},
      {"a child given a border",
       [&] { SetWindowLongPtrW(a, GWL_STYLE, GetWindowLongPtrW(a, GWL_STYLE) | WS_BORDER); }, true},
      {"a child moved to another parent", [&] { SetParent(b, other); }, true},
      {"a child made top-level", [&] { SetParent(b, nullptr); }, true},
      {"a child destroyed", [&] { DestroyWindow(doomed); }, true},
      {"a top-level window destroyed", [&] { DestroyWindow(doomedTop); }, true},
      {"another thread's child made and destroyed", [&] {
         std::thread([&] {
           HWND theirs = CreateWindowExW(0, kRecordClass, nullptr, WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr,
                                         nullptr);
           DestroyWindow(theirs);
         }).join();
       }, true},
      {"another thread moves a window", [&] {
         std::thread([&] { SetWindowPos(other, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }).join();
       }, true},
      {"windows read", [&] {
         RECT r{};
         GetWindowRect(a, &r);
         GetClientRect(a, &r);
         GetTopWindow(top);
         GetWindow(a, GW_HWNDNEXT);
         IsWindowVisible(a);
       }, false},
      {"a text and a slot set", [&] {
         SetWindowTextW(a, u"text");
         SetWindowLongPtrW(a, GWLP_USERDATA, 5);
       }, false},
  };
  for (const auto& step : steps) {
    const std::uint64_t before = plat::ui::WindowChangeCount();
    step.make();
    const std::uint64_t after = plat::ui::WindowChangeCount();
    if (step.moves) {
      EXPECT_GT(after, before) << step.change;
    } else {
      EXPECT_EQ(after, before) << step.change;
    }
  }
  DestroyWindow(b);
  DestroyWindow(top);
  DestroyWindow(other);
}

// While another thread moves a window back and forth between two places and
// reads its child's rectangle (so the remembered rectangle is rewritten
// from that thread), the child's own thread reads it without the lock: every
// answer is the child's whole rectangle at one of the two places, never a
// mix of both, and the last answer follows the last move.
TEST_F(Windows, OwnRectsReadWhileAnotherThreadMovesTheParentAreWhole) {
  HWND top = MakeWindow("top");
  SetWindowPos(top, nullptr, 100, 100, 400, 300, SWP_NOZORDER);
  HWND child = CreateWindowExW(0, kRecordClass, nullptr, WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, top, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(child, nullptr);
  const RECT atA{110, 120, 140, 160}, atB{510, 620, 540, 660};
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  std::atomic<bool> done{false};
  std::thread mover([&] {
    for (int round = 0; round < 3000; ++round) {
      SetWindowPos(top, nullptr, round % 2 == 0 ? 500 : 100, round % 2 == 0 ? 600 : 100, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
      RECT seen{};
      GetWindowRect(child, &seen);
    }
    SetWindowPos(top, nullptr, 500, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    done = true;
  });
  int mixed = 0, reads = 0;
  while (!done) {
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    if (!same(r, atA) && !same(r, atB)) ++mixed;
    ++reads;
  }
  mover.join();
  EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
  RECT last{};
  ASSERT_TRUE(GetWindowRect(child, &last));
  EXPECT_TRUE(same(last, atB)) << last.left << "," << last.top;
  DestroyWindow(top);
}

// A window that lets mouse input through to what lies beneath.
LRESULT CALLBACK Transparent(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(Windows, ClicksFollowHitTestAndCapture) {
  HWND top = MakeWindow("top");
  HWND cover = MakeWindow("cover", top);
  HWND under = MakeWindow("under", top);  // same rectangle, below cover
  SetWindowLongPtrW(cover, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Transparent));
  Pump();
  Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});
  plat::ui::ClickWindow(under);
  Pump();
  EXPECT_EQ(Log(), (Strings{"under:LBUTTONDOWN", "under:LBUTTONUP"}));
  Log().clear();
  SetCapture(top);
  plat::ui::ClickWindow(under);
  Pump();
  EXPECT_EQ(Log(), (Strings{"top:LBUTTONDOWN", "top:LBUTTONUP"}));
  ReleaseCapture();
  // Input to a disabled window is dropped.
  Log().clear();
  EnableWindow(top, FALSE);
  plat::ui::ClickWindow(under);
  Pump();
  EXPECT_TRUE(Log().empty());
}

TEST_F(Windows, ClassesFoundByNameAndInstance) {
  WNDCLASSEXW wc{};
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"NoSuchClass", &wc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  ASSERT_TRUE(GetClassInfoExW(nullptr, u"testrecord", &wc));  // names ignore case
  EXPECT_EQ(std::u16string(wc.lpszClassName), u"TestRecord");
  WNDCLASSEXW again = wc;
  again.lpszClassName = kRecordClass;
  EXPECT_FALSE(RegisterClassExW(&again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  HWND a = MakeWindow("a");
  SetWindowTextW(a, u"Findable");
  EXPECT_EQ(FindWindowW(kRecordClass, u"Findable"), a);
  EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
  EXPECT_FALSE(UnregisterClassW(kRecordClass, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  WCHAR name[32] = {};
  EXPECT_EQ(GetClassNameW(a, name, 32), 10);
}

TEST_F(Windows, UpdateRegionGrowsAndBeginPaintValidates) {
  HWND a = MakeWindow("a");
  Pump();
  RECT r1{0, 0, 10, 10}, r2{20, 5, 30, 15};
  InvalidateRect(a, &r1, FALSE);
  InvalidateRect(a, &r2, TRUE);
  RECT u{};
  EXPECT_TRUE(GetUpdateRect(a, &u, FALSE));
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.right, 30);
  EXPECT_EQ(u.bottom, 15);
  Watch({WM_ERASEBKGND, WM_PAINT});
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(a, &ps);
  EXPECT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), a);
  EXPECT_EQ(ps.rcPaint.right, 30);
  EndPaint(a, &ps);
  EXPECT_FALSE(GetUpdateRect(a, &u, FALSE));
  EXPECT_EQ(Log(), Strings{"a:ERASEBKGND"});
  Pump();
  EXPECT_EQ(Log(), Strings{"a:ERASEBKGND"});  // nothing left to paint
}


int g_threadTicks = 0;

TEST_F(Windows, ThreadTimerFunctionsRunFromDispatch) {
  // A timer without a window still calls its function when its message is
  // dispatched.
  g_threadTicks = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++g_threadTicks; });
  ASSERT_NE(id, 0u);
  plat::AdvanceTestClock(60);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT{WM_TIMER});
  EXPECT_EQ(m.hwnd, nullptr);
  DispatchMessageW(&m);
  EXPECT_EQ(g_threadTicks, 1);
  KillTimer(nullptr, id);
}

}  // namespace
}  // namespace kvdltest
