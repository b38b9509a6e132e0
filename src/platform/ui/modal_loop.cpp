// The shared modal loop, idle points and the guards that keep any loop from
// hanging.
#include <map>
#include <sstream>

#include "platform/sync/clock.h"
#include "platform/ui/driving.h"
#include "platform/ui/menu_internal.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

// A loop taking this many messages without the queue running empty is a
// runaway; a program's polling loop finding nothing this many times in a row
// is stuck.
constexpr int kRunawayMessages = 100000;
constexpr int kStuckPolls = 100000;
// Timer-only idling: the test clock may jump this far (ten minutes) with no
// scripted input before the loop counts as stuck.
constexpr ULONGLONG kMaxIdleJumpMs = 600ull * 1000;
// Cancel tries (Escape, as a user) before a stuck modal window is ended.
constexpr int kCancelTries = 3;

struct EndState {
  bool ended = false;
  INT_PTR result = 0;
};
std::map<HWND, EndState>& Ends() {
  static std::map<HWND, EndState> ends;
  return ends;
}

struct LoopCounters {
  int taken = 0;
  int emptyPolls = 0;
  ULONGLONG jumpedMs = 0;
};
thread_local LoopCounters t_counters;
thread_local std::vector<ModalFrame> t_frames;

enum class Idle { Progress, Stuck };

// One idle turn: the script first; then, for waiting loops, timers.
Idle IdleTurn(bool jumpToTimers) {
  t_counters.taken = 0;
  if (DriverTurn()) {
    t_counters.jumpedMs = 0;
    return Idle::Progress;
  }
  if (!jumpToTimers) return Idle::Stuck;
  ULONGLONG due = NextTimerDue();
  if (!due) return Idle::Stuck;
  ULONGLONG now = GetTickCount64();
  if (due > now) {
    if (t_counters.jumpedMs + (due - now) > kMaxIdleJumpMs) return Idle::Stuck;
    t_counters.jumpedMs += due - now;
    PassTime(due - now);
  }
  return Idle::Progress;
}

std::string Describe(HWND window) {
  WCHAR title[128] = {};
  GetWindowTextW(window, title, 128);
  std::ostringstream s;
  s << "window \"";
  for (WCHAR* p = title; *p; ++p) s << (*p < 0x80 ? static_cast<char>(*p) : '?');
  s << "\"";
  return s.str();
}

// Escape on the focus window inside the modal window, or on the window.
void CancelAsUser(HWND window) {
  HWND target = GetFocus();
  if (!target || (target != window && !IsChild(window, target))) target = window;
  PostTo(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001, false);
  PostTo(target, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u), false);
}

// Restores the owner, ends the frame and destroys the window however the
// loop is left.
struct LoopScope {
  HWND window;
  HWND owner;
  bool reenable;
  ~LoopScope() {
    t_frames.pop_back();
    if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (owner && IsWindow(owner) && GetActiveWindow() == window) SetActiveWindow(owner);
    if (IsWindow(window)) DestroyWindow(window);
    Guard g(Lock());
    Ends().erase(window);
  }
};

}  // namespace

void PassTime(ULONGLONG ms) {
  if (TestClockActive())
    AdvanceTestClock(ms);
  else
    Sleep(static_cast<DWORD>(ms));
}

bool EndModal(HWND window, INT_PTR result) {
  if (!IsWindow(window)) return false;
  Guard g(Lock());
  Ends()[window] = EndState{true, result};
  return true;
}

bool ModalEnded(HWND window) {
  Guard g(Lock());
  auto it = Ends().find(window);
  return it != Ends().end() && it->second.ended;
}

ModalFrame InnermostModal() { return t_frames.empty() ? ModalFrame{} : t_frames.back(); }
int ModalDepth() { return static_cast<int>(t_frames.size()); }

INT_PTR RunModalLoop(HWND window, ModalKind kind, int resourceId) {
  if (!IsWindow(window)) return -1;
  HWND owner = GetWindow(window, GW_OWNER);
  bool reenable = owner && IsWindowEnabled(owner);
  t_frames.push_back(ModalFrame{window, kind, resourceId});
  INT_PTR result = 0;
  {
    LoopScope scope{window, owner, reenable};
    if (reenable) EnableWindow(owner, FALSE);
    if (!ModalEnded(window) && !IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
    int cancels = 0;
    bool reported = false;
    while (IsWindow(window) && !ModalEnded(window)) {
      MSG m{};
      if (TakeMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (!CountTaken(true)) {
          RecordFailure("modal " + Describe(window) + " took " + std::to_string(kRunawayMessages) +
                        " messages without going idle; window tree:\n" + DumpWindowTree());
          EndModal(window, IDCANCEL);
          continue;
        }
        if (m.message == WM_QUIT) {
          // The quit is for the outer loop: pass it on and leave.
          PostQuitMessage(static_cast<int>(m.wParam));
          EndModal(window, IDCANCEL);
          break;
        }
        if (IsDialogWindow(window) && IsDialogMessageW(window, &m)) continue;
        if (kind == ModalKind::PopupMenu && PopupMenuMessage(window, m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
        continue;
      }
      if (IdleTurn(true) == Idle::Progress) continue;
      if (!reported) {
        reported = true;
        if (Strict())
          RecordFailure("modal " + Describe(window) + " went idle and the script has no step for it (" +
                        PendingStep() + "); window tree:\n" + DumpWindowTree());
      }
      if (++cancels <= kCancelTries)
        CancelAsUser(window);
      else
        EndModal(window, IDCANCEL);
    }
    Guard g(Lock());
    auto it = Ends().find(window);
    result = it != Ends().end() ? it->second.result : 0;
  }
  return result;
}

bool CountTaken(bool modal) {
  t_counters.emptyPolls = 0;
  if (++t_counters.taken <= kRunawayMessages) return true;
  t_counters.taken = 0;
  if (modal) return false;
  std::string text = "a message loop took " + std::to_string(kRunawayMessages) +
                     " messages without going idle; window tree:\n" + DumpWindowTree();
  RecordFailure(text);
  throw LoopFailure(text);
}

bool IdleFromCaller(bool waiting) {
  if (IdleTurn(waiting) == Idle::Progress) {
    t_counters.emptyPolls = 0;
    return true;
  }
  if (!waiting && ++t_counters.emptyPolls < kStuckPolls) return false;
  t_counters.emptyPolls = 0;
  std::string text = std::string(waiting ? "GetMessageW waits" : "a PeekMessageW loop polls") +
                     " with no input, no timer and no script step that could end it (" + PendingStep() +
                     "); window tree:\n" +
                     DumpWindowTree();
  RecordFailure(text);
  throw LoopFailure(text);
}

}  // namespace plat::ui
