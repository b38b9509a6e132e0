// The driver: the script and its idle-point turns, user input through the
// message path, reads of control state, the window-tree dump and the logs.
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/memory.h"
#include "platform/sync/clock.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/driving.h"
#include "platform/ui/menu_internal.h"
#include "platform/ui/window_internal.h"

namespace plat::ui {
namespace {

// Apply is the property sheet's button of this id.
constexpr int kApplyButtonId = 0x3021;
// Clicks a Check step may spend before the control counts as refusing.
constexpr int kMaxCheckClicks = 3;

// Everything the driver remembers between idle turns. There is one instance, reached through
// State().
struct DriverState {
  // The front is the next step. DriverTurn takes it out before running it and puts it back if the
  // action asks for another turn.
  std::deque<Step> steps;
  bool strict = true;
  std::vector<std::string> failures;
  std::vector<MessageBoxRecord> boxes;
  std::vector<HelpRecord> help;
  std::map<std::u16string, InputAdapter> adapters;  // by upper-case class name
  bool advancing = false;
  // An absolute GetTickCount64 value rather than a duration; it has meaning while advancing is
  // true.
  ULONGLONG advanceTarget = 0;
  // Clicks spent by the Check step in progress. It lives here because such a step spans several
  // turns, and it must be zero when the next Check begins.
  int checkClicks = 0;
  std::function<void(const std::u16string&)> renderHook;
};
// Not recursive: code that holds it must not call Fail, RecordFailure, Strict or another function
// here that locks it. Hooks, adapters and scripted calls therefore run with it released.
std::mutex g_mutex;
// Hands out the reference without locking; taking g_mutex is the caller's part.
DriverState& State() {
  static DriverState state;
  return state;
}

// Folds ASCII letters and leaves other characters as they are, so "Edit" and "EDIT" give the same
// adapter key.
std::u16string Upper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

// Yields one byte per UTF-16 unit: control characters, line breaks and non-ASCII units become '?',
// so a window's text cannot break its line in the dump.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return out;
}

// Reads the stored text under the window lock instead of sending WM_GETTEXT, so no window
// procedure runs. An unknown window gives an empty string.
std::u16string TextOf(HWND h) {
  auto w = FindQuiet(h);
  if (!w) return {};
  Guard g(Lock());
  return w->text;
}

// In screen coordinates, as the mouse functions expect. Integer division drops a half: left 100
// and right 181 give x = 140.
POINT Centre(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The window whose controls actions address.
HWND Scope() {
  // A modal window wins over the active one. With neither, the result is null: ControlById then
  // searches the top-level windows, while OwnButton finds nothing.
  if (HWND modal = InnermostModal().window) return modal;
  return GetActiveWindow();
}

// Depth first: a child is tested before its descendants, and its whole subtree before the next
// sibling, so the first match in that order wins over duplicates. The parent itself is not tested.
HWND FindById(HWND parent, int id, bool visibleOnly) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == id && (!visibleOnly || IsWindowVisible(c))) return c;
    if (HWND d = FindById(c, id, visibleOnly)) return d;
  }
  return nullptr;
}

// A disabled ancestor blocks the target just as its own disabled state does, hence the walk up the
// parent chain.
bool AcceptsInput(HWND target, bool discardDisabled) {
  if (!target) return false;
  if (!discardDisabled) return true;
  for (HWND h = target; h; h = GetAncestor(h, GA_PARENT))
    if (!IsWindowEnabled(h)) return false;
  return true;
}

// The target of mouse input at a screen point: the capture window, or what
// the hit test finds. Sends WM_SETCURSOR as the system does.
HWND MouseTarget(POINT pt, UINT msg, LRESULT& hit) {
  HWND target = GetCapture();
  // With a capture window the hit test is skipped, so the hit is preset to the client area and the
  // message counts as a client one.
  hit = HTCLIENT;
  if (!target) target = HitTestPoint(pt, &hit);
  if (!AcceptsInput(target, true) || hit == HTNOWHERE) return nullptr;
  // WM_SETCURSOR carries the hit code in the low word and the mouse message in the high word. It
  // is sent, so it is handled before the mouse message is posted, and it is omitted during
  // capture.
  if (!GetCapture()) SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELONG(hit, msg));
  // An error hit only sets the cursor (or beeps): the mouse message is dropped.
  return hit == HTERROR ? nullptr : target;
}

// The point goes out in client coordinates. The WORD casts keep the low 16 bits, so a point left
// of a capturing window survives: x = -5 travels as 0xFFFB and reads back as -5 when taken as
// signed.
void PostMouse(HWND target, POINT pt, UINT msg, WPARAM keys) {
  POINT client = pt;
  ScreenToClient(target, &client);
  PostTo(target, msg, keys, MAKELONG(static_cast<WORD>(client.x), static_cast<WORD>(client.y)), false);
}

void MouseButton(POINT pt, UINT msg, WPARAM keys) {
  LRESULT hit = HTNOWHERE;
  HWND target = MouseTarget(pt, msg, hit);
  // Under capture the client message is used wherever the pointer is. Without it, hits other than
  // the client area and the scroll bars, such as a caption, post nothing.
  if (target && (hit == HTCLIENT || GetCapture())) {
    PostMouse(target, pt, msg, keys);
  } else if (target && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) && (hit == HTVSCROLL || hit == HTHSCROLL)) {
    // A press on a window's own scroll bar: the non-client messages, with
    // the hit and the screen point.
    PostTo(target, msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, static_cast<WPARAM>(hit),
           MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)), false);
  }
}

// Takes g_mutex through RecordFailure, so call it with the mutex released. The script carries on
// after a failure.
void Fail(const std::string& text) { RecordFailure("script: " + text); }

// The clipboard's content replaced by the Unicode text.
bool PutClipboardText(const std::u16string& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  // CF_UNICODETEXT needs movable memory and a terminating null, hence the extra character: "ab"
  // takes 6 bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (block) {
    auto* p = static_cast<char16_t*>(GlobalLock(block));
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(block);
    // Once the clipboard accepts the block it belongs to the system, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, block);
  }
  CloseClipboard();
  return block != nullptr;
}

// Returns null after recording the failure; callers then treat the step as finished instead of
// retrying it. Hidden or disabled is a failure at once, whereas DriverTurn waits for a control
// that does not exist yet.
HWND NeedControl(const Action& a, bool mustBeUsable) {
  HWND ctl = ControlById(a.control);
  if (!ctl) {
    Fail("no control " + std::to_string(a.control) + "; window tree:\n" + DumpWindowTree());
    return nullptr;
  }
  if (mustBeUsable && (!IsWindowVisible(ctl) || !IsWindowEnabled(ctl))) {
    Fail("control " + std::to_string(a.control) + " is hidden or disabled");
    return nullptr;
  }
  return ctl;
}

// Returns a copy, so the adapter's functions run after the lock is released. An unregistered class
// gives an adapter with both pointers null.
InputAdapter AdapterFor(HWND ctl) {
  WCHAR name[64] = {};
  GetClassNameW(ctl, name, 64);
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = State().adapters.find(Upper(name));
  return it == State().adapters.end() ? InputAdapter{} : it->second;
}

// The window's own OK and Cancel: a property sheet's buttons, not those of a
// page inside it that carries the same ids (a page that doubles as a dialog).
HWND OwnButton(int id) {
  // Looks at direct children and does not descend, which is what keeps a page's buttons out.
  HWND scope = Scope();
  for (HWND c = scope ? GetWindow(scope, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id && IsWindowVisible(c)) return c;
  return nullptr;
}

void PressButton(int id, int fallbackKey) {
  // Tries the window's own button, then a control with that id at any depth, then the key. A
  // hidden or disabled button also leads to the key; a fallbackKey of 0 means there is none and
  // the step fails.
  HWND b = id == IDOK || id == IDCANCEL ? OwnButton(id) : nullptr;
  if (!b) b = ControlById(id);
  if (b && IsWindowVisible(b) && IsWindowEnabled(b))
    ClickWindow(b);
  else if (fallbackKey)
    KeyPress(fallbackKey);
  else
    Fail("no button " + std::to_string(id) + " to press");
}

// A user's click on an item of the innermost tracked popup menu.
void ChooseFromMenu(UINT id) {
  // The menu must already be the innermost modal frame: a missing, grayed or unknown item is
  // recorded as a failure, not waited for. The step's Expect is the place to wait for the menu.
  ModalFrame f = InnermostModal();
  POINT pt{};
  bool usable = false;
  if (f.kind != ModalKind::PopupMenu || !f.window)
    Fail("no popup menu to choose item " + std::to_string(id) + " from");
  else if (!PopupMenuItemPoint(f.window, id, &pt, &usable))
    Fail("the popup menu has no item " + std::to_string(id));
  else if (!usable)
    Fail("menu item " + std::to_string(id) + " is grayed or disabled");
  else
    MouseClick(pt);
}

// Performs one action; false when the step stays at the front (a check box
// still clicking towards its state).
bool Perform(const Action& a) {
  switch (a.kind) {
    case ActionKind::Click:
      if (HWND ctl = NeedControl(a, true)) ClickWindow(ctl);
      return true;
    // Spends at most one click per turn, because the click is posted and the state changes after
    // the loop has dispatched it. For a three-state box at 0 that should show 2: click, read 1,
    // click, read 2, done.
    case ActionKind::Check: {
      HWND ctl = NeedControl(a, true);
      if (!ctl) return true;
      int& clicks = State().checkClicks;
      // The state is read before clicking, so a box that already shows the value is left alone.
      if (SendMessageW(ctl, BM_GETCHECK, 0, 0) == a.value) {
        clicks = 0;
        return true;
      }
      // Reached on the fourth turn, when three clicks have been handled and the state is still
      // wrong. The counter is cleared so that the next Check starts afresh.
      if (clicks >= kMaxCheckClicks) {
        Fail("control " + std::to_string(a.control) + " never showed check state " + std::to_string(a.value));
        clicks = 0;
        return true;
      }
      ++clicks;
      ClickWindow(ctl);
      return false;
    }
    case ActionKind::Select:
    case ActionKind::Scroll: {
      HWND ctl = NeedControl(a, true);
      if (!ctl) return true;
      InputAdapter adapter = AdapterFor(ctl);
      bool select = a.kind == ActionKind::Select;
      // The pointer test comes first, so a class without an adapter and an adapter that refuses
      // both end as the same failure.
      bool ok = select ? adapter.select && adapter.select(ctl, a.value)
                       : adapter.scroll && adapter.scroll(ctl, static_cast<int>(a.value), a.count);
      if (!ok)
        Fail("control " + std::to_string(a.control) + (select ? " cannot select " : " cannot scroll ") +
             std::to_string(a.value));
      return true;
    }
    case ActionKind::Type: {
      HWND ctl = NeedControl(a, true);
      if (!ctl) return true;
      // Focus as the Tab key would move it (in a dialog that selects an
      // edit's text, so the typing replaces it), then the characters.
      HWND parent = GetAncestor(ctl, GA_PARENT);
      if (parent && IsDialogWindow(parent))
        SendMessageW(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ctl), TRUE);
      else if (GetFocus() != ctl)
        SetFocus(ctl);
      // The focus change above is made by direct calls, not posted, so it comes before TypeText
      // looks up the focus window.
      TypeText(a.text);
      return true;
    }
    case ActionKind::Key: KeyPress(static_cast<int>(a.value)); return true;
    case ActionKind::Hover:
      // Accepts a disabled control: the pointer still moves there, although MouseTarget drops the
      // move message for a disabled window.
      if (HWND ctl = NeedControl(a, false)) MouseMove(Centre(ctl));
      return true;
    case ActionKind::ClickAt:
      if (HWND ctl = NeedControl(a, true)) {
        // ClickAt stores x in value and y in count; both are client coordinates and are converted
        // because MouseClick takes a screen point.
        POINT p{static_cast<LONG>(a.value), static_cast<LONG>(a.count)};
        ClientToScreen(ctl, &p);
        MouseClick(p);
      }
      return true;
    case ActionKind::RightClick:
      if (HWND ctl = NeedControl(a, true)) {
        const POINT p = Centre(ctl);
        MouseMove(p);
        MouseButton(p, WM_RBUTTONDOWN, MK_RBUTTON);
        MouseButton(p, WM_RBUTTONUP, 0);
      }
      return true;
    case ActionKind::DoubleClick:
    case ActionKind::RightDoubleClick:
      // The system's order: down, up, double-click, up.
      if (HWND ctl = NeedControl(a, true)) {
        const POINT p = Centre(ctl);
        // Lets through the Ctrl and Shift bits alone; the button bit is added for presses and left
        // out for releases. With MK_CONTROL, a left press carries 9 and its release 8.
        const WPARAM keys = static_cast<WPARAM>(a.value) & (MK_CONTROL | MK_SHIFT);
        const bool right = a.kind == ActionKind::RightDoubleClick;
        const WPARAM button = right ? MK_RBUTTON : MK_LBUTTON;
        const UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
        MouseMove(p);
        MouseButton(p, down, button | keys);
        MouseButton(p, up, keys);
        // The double-click message is posted outright, so it does not depend on the time between
        // two presses.
        MouseButton(p, right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK, button | keys);
        MouseButton(p, up, keys);
      }
      return true;
    case ActionKind::Paste:
      if (HWND ctl = NeedControl(a, true)) {
        // The clipboard must be filled before WM_PASTE is posted, since the control reads it when
        // the message is dispatched.
        if (!PutClipboardText(a.text)) {
          Fail("the clipboard cannot be opened to paste into control " + std::to_string(a.control));
          return true;
        }
        if (GetFocus() != ctl) SetFocus(ctl);
        PostTo(ctl, WM_PASTE, 0, 0, false);
      }
      return true;
    // Sets the target and returns; the following turns of DriverTurn move the clock. A wait of 0
    // leaves advancing false, so the script goes straight on.
    case ActionKind::AdvanceTime: {
      std::lock_guard<std::mutex> lock(g_mutex);
      State().advancing = a.value > 0;
      State().advanceTarget = GetTickCount64() + static_cast<ULONGLONG>(a.value);
      return true;
    }
    case ActionKind::Ok: PressButton(IDOK, VK_RETURN); return true;
    case ActionKind::Cancel: PressButton(IDCANCEL, VK_ESCAPE); return true;
    case ActionKind::Apply: PressButton(kApplyButtonId, 0); return true;
    case ActionKind::Press: PressButton(a.control, 0); return true;
    case ActionKind::Choose: ChooseFromMenu(static_cast<UINT>(a.value)); return true;
    case ActionKind::Call:
      // Runs without g_mutex, so the function may add steps or read the logs itself.
      if (a.call) a.call();
      return true;
    case ActionKind::Render: {
      std::function<void(const std::u16string&)> hook;
      {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Copied out so that the hook runs with the mutex released and may call back into the
        // driver.
        hook = State().renderHook;
      }
      if (hook) hook(a.text);
      return true;
    }
  }
  return true;
}

// Actions on a control wait until the control exists: a page may create
// its controls after the step's window appears.
bool NeedsControl(ActionKind kind) {
  // A new action that goes through NeedControl belongs in this list; otherwise it fails at once
  // when its control has not been created yet. Ok and Cancel are left out because they can fall
  // back to a key.
  switch (kind) {
    case ActionKind::Click: case ActionKind::Check: case ActionKind::Select: case ActionKind::Type:
    case ActionKind::Scroll: case ActionKind::Hover: case ActionKind::Press: case ActionKind::ClickAt:
    case ActionKind::RightClick: case ActionKind::DoubleClick: case ActionKind::Paste:
    case ActionKind::RightDoubleClick: return true;
    default: return false;
  }
}

bool Matches(const Expect& e) {
  // Holds even when no modal window is open.
  if (e.any) return true;
  ModalFrame f = InnermostModal();
  if (!f.window || f.kind != e.kind) return false;
  // A zero id and empty strings match everything; the others are compared exactly, case included.
  // The message text is read from the box's text control, the title from the window itself.
  if (e.resourceId && f.resourceId != e.resourceId) return false;
  if (!e.text.empty() && TextOf(GetDlgItem(f.window, kMessageBoxTextId)) != e.text) return false;
  return e.title.empty() || TextOf(f.window) == e.title;
}

// Writes the window, then its children two spaces deeper, for example: Button id=1 "OK"
// (10,20,85,43) focus. The rectangle is in screen coordinates.
void DumpWindow(HWND h, int depth, std::ostringstream& out) {
  auto w = FindQuiet(h);
  if (!w) return;
  RECT r{};
  GetWindowRect(h, &r);
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << Narrow(w->cls->name);
  if (w->style & WS_CHILD) out << " id=" << w->id;
  // A password edit's text is a secret: the dump masks it as the edit does.
  std::u16string text = TextOf(h);
  // The class is checked too, because the low style bits mean different things in different
  // classes. The mask keeps the text's length.
  if ((w->style & ES_PASSWORD) && Upper(w->cls->name) == u"EDIT") text.assign(text.size(), u'*');
  out << " \"" << Narrow(text) << "\" (" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
  // Tests the window's own style bit, so a child of a hidden parent is not marked unless it is
  // hidden itself.
  if (!(w->style & WS_VISIBLE)) out << " hidden";
  if (w->style & WS_DISABLED) out << " disabled";
  if (GetFocus() == h) out << " focus";
  if (InnermostModal().window == h) out << " modal";
  out << "\n";
  // Walks a copy of the list, so a change to the children during the recursion cannot invalidate
  // the loop.
  for (HWND c : std::vector<HWND>(w->children)) DumpWindow(c, depth + 1, out);
}

}  // namespace

Expect AnyWindow() { return Expect{}; }

// These builders fill Action by position: kind, control, value, count, text, call. Reordering the
// struct's fields would break them: Check(5, 2) relies on 5 landing in control and 2 in value.
Action Click(int control) { return Action{ActionKind::Click, control, 0, 1, {}, {}}; }
Action Check(int control, UINT state) { return Action{ActionKind::Check, control, state, 1, {}, {}}; }
Action Select(int control, LONG_PTR index) { return Action{ActionKind::Select, control, index, 1, {}, {}}; }
Action Type(int control, std::u16string text) { return Action{ActionKind::Type, control, 0, 1, std::move(text), {}}; }
Action Key(int vk) { return Action{ActionKind::Key, 0, vk, 1, {}, {}}; }
Action Scroll(int control, int code, int count) { return Action{ActionKind::Scroll, control, code, count, {}, {}}; }
Action Hover(int control) { return Action{ActionKind::Hover, control, 0, 1, {}, {}}; }
Action ClickAt(int control, int x, int y) { return Action{ActionKind::ClickAt, control, x, y, {}, {}}; }
Action RightClick(int control) { return Action{ActionKind::RightClick, control, 0, 1, {}, {}}; }
Action DoubleClick(int control, WPARAM keys) {
  return Action{ActionKind::DoubleClick, control, static_cast<LONG_PTR>(keys), 1, {}, {}};
}
Action RightDoubleClick(int control, WPARAM keys) {
  return Action{ActionKind::RightDoubleClick, control, static_cast<LONG_PTR>(keys), 1, {}, {}};
}
Action Paste(int control, std::u16string text) { return Action{ActionKind::Paste, control, 0, 1, std::move(text), {}}; }
Action Wait(ULONGLONG ms) { return Action{ActionKind::AdvanceTime, 0, static_cast<LONG_PTR>(ms), 1, {}, {}}; }
Action PressOk() { return Action{ActionKind::Ok, 0, 0, 1, {}, {}}; }
Action PressApply() { return Action{ActionKind::Apply, 0, 0, 1, {}, {}}; }
Action PressCancel() { return Action{ActionKind::Cancel, 0, 0, 1, {}, {}}; }
Action Press(int control) { return Action{ActionKind::Press, control, 0, 1, {}, {}}; }
Action ChooseMenuItem(UINT id) { return Action{ActionKind::Choose, 0, static_cast<LONG_PTR>(id), 1, {}, {}}; }
Action Call(std::function<void()> call) { return Action{ActionKind::Call, 0, 0, 1, {}, std::move(call)}; }
Action Render(std::u16string name) { return Action{ActionKind::Render, 0, 0, 1, std::move(name), {}}; }
void SetRenderHook(std::function<void(const std::u16string& name)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  State().renderHook = std::move(hook);
}
// Leaves the message text empty, so a step that should match a message box by its message must set
// Expect::text itself.
Expect ModalWindow(ModalKind kind, int resourceId, std::u16string title) {
  return Expect{false, kind, resourceId, std::move(title), {}};
}

// Replaces the remaining steps and forgets clicks spent by an old Check. A wait already under way
// is not cancelled and finishes before the new first step.
void SetScript(std::vector<Step> steps) {
  std::lock_guard<std::mutex> lock(g_mutex);
  State().steps.assign(steps.begin(), steps.end());
  State().checkClicks = 0;
}

void AddStep(Step step) {
  std::lock_guard<std::mutex> lock(g_mutex);
  State().steps.push_back(std::move(step));
}

std::size_t StepsLeft() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return State().steps.size();
}

void SetStrict(bool strict) {
  std::lock_guard<std::mutex> lock(g_mutex);
  State().strict = strict;
}

bool Strict() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return State().strict;
}

void ResetDriving() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The adapters are moved out and back, so registered classes stay drivable; the rest returns to
  // its defaults, including strict mode and the render hook.
  std::map<std::u16string, InputAdapter> adapters = std::move(State().adapters);
  State() = DriverState{};
  State().adapters = std::move(adapters);
}

void RecordFailure(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  State().failures.push_back(text);
}

// Returns a copy made under the lock, so the caller's list does not change as more failures
// arrive. MessageBoxes and HelpCalls work the same way.
std::vector<std::string> Failures() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return State().failures;
}

// Registering a name again, in whatever ASCII case, replaces the earlier adapter.
void SetInputAdapter(const std::u16string& className, InputAdapter adapter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  State().adapters[Upper(className)] = adapter;
}

// Returns true when the turn passed time or ran a step, and false when the script is empty or its
// next step is still waiting. Passing time comes first, so no step starts during a wait.
bool DriverTurn() {
  // Scripted time passes in steps that stop at each due timer, so every
  // tick is delivered.
  {
    std::unique_lock<std::mutex> lock(g_mutex);
    if (State().advancing) {
      ULONGLONG target = State().advanceTarget;
      lock.unlock();
      ULONGLONG now = GetTickCount64();
      ULONGLONG due = NextTimerDue();
      // With now 1000, target 1500 and a timer due at 1200, this turn passes 200 ms and returns so
      // that the loop can deliver the tick; a later turn goes on towards 1500.
      ULONGLONG until = due > now && due < target ? due : target;
      if (until > now) PassTime(until - now);
      lock.lock();
      // The wait ends once the clock has reached the target. This turn still reports work done,
      // and the next one looks at the script.
      if (GetTickCount64() >= target) State().advancing = false;
      return true;
    }
  }
  Step step;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (State().steps.empty()) return false;
    // Copied, not removed: if the window or control is not there yet, the step must stay at the
    // front.
    step = State().steps.front();
  }
  if (!Matches(step.expect)) return false;
  if (NeedsControl(step.action.kind) && !ControlById(step.action.control)) return false;
  // The step leaves the script while it runs: a modal window its action
  // opens (a choice refused with a message box) runs the steps after it.
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Tested again because the lock was released since the step was copied.
    if (!State().steps.empty()) State().steps.pop_front();
  }
  bool done = Perform(step.action);
  if (!done) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Back at the front, ahead of steps appended in the meantime, so the script's order holds.
    State().steps.push_front(step);
  }
  return true;
}

// Kinds appear as their enum numbers: a Click on control 5 that accepts any window reads "the next
// step (action 1 on control 5) waits for its control".
std::string PendingStep() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (State().steps.empty()) return "the script has no steps left";
  const Step& step = State().steps.front();
  std::ostringstream out;
  out << "the next step (action " << static_cast<int>(step.action.kind) << " on control " << step.action.control
      << ") waits for ";
  if (step.expect.any)
    out << "its control";
  else
    out << "modal window kind " << static_cast<int>(step.expect.kind) << " id " << step.expect.resourceId << " \""
        << Narrow(step.expect.title) << "\"";
  return out.str();
}

void MouseMove(POINT screen) {
  // The pointer moves first, even when no window takes the message afterwards.
  SetCursorPos(screen.x, screen.y);
  LRESULT hit = HTNOWHERE;
  HWND target = MouseTarget(screen, WM_MOUSEMOVE, hit);
  if (target && (hit == HTCLIENT || GetCapture()))
    PostMouse(target, screen, WM_MOUSEMOVE, (GetKeyState(VK_LBUTTON) & 0x8000) ? MK_LBUTTON : 0);
}

void MouseClick(POINT screen) {
  POINT now{};
  GetCursorPos(&now);
  // A click where the pointer already rests adds no move message.
  if (now.x != screen.x || now.y != screen.y) MouseMove(screen);
  MouseButton(screen, WM_LBUTTONDOWN, MK_LBUTTON);
  // The press is posted, not yet handled, so the release is aimed by its own hit test and not by a
  // capture the press may lead to.
  MouseButton(screen, WM_LBUTTONUP, 0);
}

void ClickWindow(HWND hwnd) { MouseClick(Centre(hwnd)); }

void KeyPress(int vk) {
  // Falls back to the active window, so keys such as Escape still arrive when no control has the
  // focus.
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) {
    Fail("a key with no focus window");
    return;
  }
  PostTo(target, WM_KEYDOWN, static_cast<WPARAM>(vk), 0x00000001, false);
  // Bits 30 and 31 mark a key that was down and is being released; the low word is the repeat
  // count of 1.
  PostTo(target, WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u), false);
}

void TypeText(const std::u16string& text) {
  // Looked up once, so the whole text goes to one window even if the focus moves later.
  HWND target = GetFocus();
  if (!target) {
    Fail("typing with no focus window");
    return;
  }
  // Each character travels as VK_PACKET with the character in the high
  // word; TranslateMessage makes its WM_CHAR.
  for (char16_t c : text) {
    // 'A' (0x41) becomes 0x004100E7. A character outside the basic plane takes two packets, one
    // per surrogate.
    WPARAM packet = static_cast<WPARAM>(VK_PACKET) | (static_cast<WPARAM>(c) << 16);
    PostTo(target, WM_KEYDOWN, packet, 0x00000001, false);
    PostTo(target, WM_KEYUP, packet, static_cast<LPARAM>(0xC0000001u), false);
  }
}

// The visible pass covers every root before the hidden pass begins, so a hidden control is
// returned when no root holds a visible one with that id. Roots themselves are not candidates.
HWND ControlById(int id) {
  HWND scope = Scope();
  std::vector<HWND> roots;
  if (scope)
    roots.push_back(scope);
  else {
    Guard g(Lock());
    roots = TopLevel();
  }
  for (bool visibleOnly : {true, false})
    for (HWND r : roots)
      if (HWND c = FindById(r, id, visibleOnly)) return c;
  return nullptr;
}

std::u16string ControlText(int id) {
  HWND c = ControlById(id);
  if (!c) return {};
  // Holds 1023 characters and the terminator; longer text is cut. A missing control reads as
  // empty.
  WCHAR buffer[1024] = {};
  GetWindowTextW(c, buffer, 1024);
  return buffer;
}

// A missing control gives 0, the same as an unchecked one; use ControlById where the difference
// matters.
UINT ControlCheck(int id) {
  HWND c = ControlById(id);
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

std::string DumpWindowTree(HWND root) {
  std::ostringstream out;
  std::vector<HWND> roots;
  if (root)
    roots.push_back(root);
  else {
    // The lock covers copying the list of top-level windows; the dump itself runs after it is
    // released.
    Guard g(Lock());
    roots = TopLevel();
  }
  for (HWND r : roots) DumpWindow(r, 0, out);
  return out.str();
}

// Records stay in the order they are added until ResetDriving clears them; SetScript keeps them.
void RecordMessageBox(const MessageBoxRecord& record) {
  std::lock_guard<std::mutex> lock(g_mutex);
  State().boxes.push_back(record);
}

std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return State().boxes;
}

void RecordHelpCall(const HelpRecord& record) {
  std::lock_guard<std::mutex> lock(g_mutex);
  State().help.push_back(record);
}

std::vector<HelpRecord> HelpCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return State().help;
}

}  // namespace plat::ui
