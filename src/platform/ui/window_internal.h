// Inside the window system: the class and window tables, the per-thread
// queues and the helpers the window, message, dialog and driving files share.
// One process-wide lock guards every table; it is never held while a window
// procedure, dialog procedure or timer function runs.
#pragma once
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "platform/ui/cursors.h"
#include "platform/ui/user.h"

namespace plat::ui {

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  bool system = false;  // registered by the platform, found for any instance
  WNDCLASSEXW wc{};     // lpszClassName points at name
  int windows = 0;      // live windows of the class
};

struct DialogInfo;

// What a scroll bar shows: its range, page and position, the position of a
// thumb being dragged and its disabled arrows (ESB_*). A scroll-bar control
// keeps one; every window keeps two for its own bars (SB_HORZ, SB_VERT),
// which stand in its non-client area while WS_HSCROLL / WS_VSCROLL is set.
struct ScrollValues {
  int min = 0, max = 0;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT arrows = 0;
};

// The state a control class keeps in its window; each class derives its own.
struct Window;
struct ControlState {
  virtual ~ControlState() = default;
  HBRUSH background = nullptr;  // the brush of the last paint
  // The window that holds the state, set when ControlOf makes it: whoever
  // holds the state holds the window, so a control reads its own style
  // through it without looking the handle up again.
  const Window* window = nullptr;
};

struct Window {
  HWND handle = nullptr;
  std::thread::id thread;
  std::shared_ptr<WindowClass> cls;
  std::atomic<WNDPROC> proc{nullptr};  // read without the lock by Deliver
  std::atomic<DWORD> style{0};  // read without the lock by the window's own thread
  DWORD exStyle = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  // GWLP_USERDATA and the word-aligned slots of the extra bytes are read by
  // the window's own thread without the lock, so they are atomic words.
  std::atomic<LONG_PTR> userData{0};
  HWND parent = nullptr;         // child windows
  HWND owner = nullptr;          // top-level windows
  std::vector<HWND> children;    // z-order, top first
  // Where the window last stood among its siblings, a hint GetWindow checks
  // before it searches; read and written under the lock.
  std::size_t siblingAt = 0;
  RECT rect{};                   // in the parent's client coordinates, or the screen
  // The screen rectangle as GetWindowRect last worked it out (left, top,
  // right, bottom), and the geometry generation it holds for (0: none);
  // written under the lock, read by the window's own thread without it
  // (GetWindowRect).
  std::atomic<LONG> screen[4] = {};
  std::atomic<std::uint64_t> screenAt{0};
  std::u16string text;
  // The class's window extra bytes, little-endian in whole words (the last
  // one padded); extraBytes of them are the window's.
  std::unique_ptr<std::atomic<LONG_PTR>[]> extra;
  std::size_t extraBytes = 0;
  bool destroying = false;
  bool hasUpdate = false;        // the update region, kept as its bounding box
  bool erase = false;
  RECT update{};
  std::shared_ptr<DialogInfo> dialog;  // set for windows made from a template
  std::shared_ptr<ControlState> control;  // set once, by control classes
  // control's object once it is set, for ControlOf to read without the lock.
  std::atomic<ControlState*> controlMade{nullptr};
  HFONT font = nullptr;                   // WM_SETFONT's font
  ScrollValues bars[2];                   // the window's own scroll bars, under the lock
};
using WindowPtr = std::shared_ptr<Window>;

// A posted message or a pending timer of a thread.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  ULONGLONG due;
  TIMERPROC fn;
};
struct ThreadQueue {
  std::deque<MSG> posted;
  std::vector<Timer> timers;
  HWND focus = nullptr;
  HWND active = nullptr;
  bool quit = false;
  int quitCode = 0;
  DWORD lastTime = 0;
  UINT_PTR nextTimerId = 0x7FF0;  // ids for timers without a window
};

// The lock over every table.
std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// The window of a handle, or null (ERROR_INVALID_WINDOW_HANDLE is set).
// A window of the calling thread is answered without the lock: only its
// thread destroys it, so its row cannot change under the reader.
WindowPtr Find(HWND hwnd);
WindowPtr FindQuiet(HWND hwnd);
// The same lookup for a caller that holds the lock.
WindowPtr FindLocked(HWND hwnd);
// The window for a caller that holds the lock, read in place: valid while
// the caller holds it. Null for none; no error is set.
Window* PeekLocked(HWND hwnd);
// A live window of the calling thread, without the lock or a count on its
// ownership: valid until the calling thread destroys a window; null for a
// window of another thread or none.
Window* FindOwn(HWND hwnd);
// A change of a window's child list (children added, removed or put in
// another order), made by a caller that holds the lock, around the change:
// when it ends, the children's links that GetWindow steps along without the
// lock are rewritten under the window's sequence count, which is odd while
// the change lasts. A null window (the top-level list) keeps no links.
class ChildListChange {
 public:
  explicit ChildListChange(HWND parent);
  ~ChildListChange();
  ChildListChange(const ChildListChange&) = delete;
  ChildListChange& operator=(const ChildListChange&) = delete;

 private:
  HWND parent_;
};
// The calling thread's queue (made on first use); callers hold the lock.
ThreadQueue& MyQueue();
// The queue of a thread; callers hold the lock.
ThreadQueue& QueueOf(std::thread::id thread);
// Top-level windows, top of the z-order first.
std::vector<HWND>& TopLevel();
// Every live window handle in creation order (dumps and searches).
std::vector<HWND> AllWindows();

// The window's screen rectangle and client rectangle in screen coordinates.
RECT ScreenRect(const Window& w);
// Callers that hold the lock call this after every change of a window's
// place, size, style or extended style (visibility, frame widths), parent,
// place in a child list or the top-level list (z-order), creation or
// destruction: it moves the window generation (WindowChangeCount), and
// every window's remembered screen rectangle then counts as old.
void GeometryChanged();
RECT ClientScreenRect(const Window& w);
// The non-client widths of a style: left, top, right, bottom. Its frame
// alone (what AdjustWindowRectEx adds), or with the scroll bars that
// WS_VSCROLL / WS_HSCROLL show.
RECT FrameWidths(DWORD style, DWORD exStyle);
RECT NonClientWidths(DWORD style, DWORD exStyle);
// A window's own scroll bar (SB_HORZ or SB_VERT) in its client
// coordinates, just outside the client area; empty when it is hidden.
RECT WindowBarRect(HWND hwnd, int bar);

// Window procedures calls: the message goes to the window's current
// procedure; no lock is held. Fails loudly for a window of another thread.
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Registers a class of the platform (dialogs, and later the controls). Its
// class cursor is the system cursor with that IDC_* number (the arrow,
// unless a class shows another, as edits show the I-beam).
void RegisterSystemClass(const char16_t* name, WNDPROC proc, int windowExtra, UINT style = 0,
                         WORD cursorId = IDC_ARROW.id);
// Case-insensitive comparison of class names and window texts.
bool SameName(const std::u16string& a, const std::u16string& b);

// The update region. Adds rect (client coordinates; null: all) to the
// window's region and, unless it clips its children, to theirs.
void AddUpdate(HWND hwnd, const RECT* rect, bool erase);
// The window of this thread that WM_PAINT goes to next (parents first), or
// null.
HWND NextPaintWindow();

// Mouse and keyboard state that input changes.
struct InputState {
  POINT cursor{512, 384};
  HWND capture = nullptr;
  HCURSOR cursorShape = nullptr;
  BYTE keys[256] = {};  // bit 0x80: down
};
InputState& Input();

// Dialogs made from templates.
struct DialogInfo {
  DLGPROC proc = nullptr;
  int baseX = 6, baseY = 13;   // dialog base units of the dialog's font
  int templateId = 0;          // resource id, 0 for in-memory templates
  HWND focusSaved = nullptr;
  WORD defId = 0;              // DM_SETDEFID's id, 0 until set
  HFONT font = nullptr;        // the template's DS_SETFONT font, the dialog's own
  DialogInfo() = default;
  DialogInfo(const DialogInfo&) = delete;
  DialogInfo& operator=(const DialogInfo&) = delete;
  ~DialogInfo();
};
// The control state of type T of a window, made on first use; null for a
// dead window or a window holding another class's state. The state is made
// once under the lock and never replaced, so after that it is read without
// the lock; the answer shares the window's ownership, which holds it.
template <class T>
std::shared_ptr<T> ControlOf(HWND hwnd) {
  WindowPtr w = FindQuiet(hwnd);
  if (!w) return nullptr;
  ControlState* made = w->controlMade.load(std::memory_order_acquire);
  if (!made) {
    Guard g(Lock());
    if (!w->control) {
      w->control = std::make_shared<T>();
      w->control->window = w.get();
      w->controlMade.store(w->control.get(), std::memory_order_release);
    }
    made = w->control.get();
  }
  // The exact class is told by its type alone; a derived one takes the cast.
  T* state = typeid(*made) == typeid(T) ? static_cast<T*>(made) : dynamic_cast<T*>(made);
  return state ? std::shared_ptr<T>(std::move(w), state) : nullptr;
}

// Whether the window is a dialog (made from a template).
bool IsDialogWindow(HWND hwnd);
// A dialog made in code rather than from a template: the frame of the
// dialog class around a client rectangle (pixels, relative to the screen),
// hidden; the caller adds its controls, then FinishDialogFrame sends
// WM_INITDIALOG and remembers the focus as template dialogs do.
HWND CreateDialogFrame(HWND owner, DWORD style, DWORD exStyle, const std::u16string& title, RECT client, DLGPROC proc,
                       LPARAM param);
bool FinishDialogFrame(HWND dlg, LPARAM param);
// A property-sheet page: a child dialog of the frame made from a resource
// template (by name) or an in-memory one, whatever style the template gives.
HWND CreatePageDialog(HINSTANCE instance, LPCWSTR templateName, LPCDLGTEMPLATEW indirect, HWND frame, DLGPROC proc,
                      LPARAM param);
// The pixel size of a page's template; false when it cannot be read.
bool PageTemplateSize(HINSTANCE instance, LPCWSTR templateName, LPCDLGTEMPLATEW indirect, POINT* pixels);
// The caption of a page's template (its tab title before the page is made).
bool PageTemplateCaption(HINSTANCE instance, LPCWSTR templateName, LPCDLGTEMPLATEW indirect, std::u16string& caption);

// The message path shared by the loops.
bool TakeMessage(MSG* out, HWND filter, UINT lo, UINT hi, UINT remove);
ULONGLONG NextTimerDue();  // 0 when the thread has no timer
BOOL PostTo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool front);
// An idle point of a loop the program wrote: PeekMessageW (polling) or
// GetMessageW (waiting). True when something may now be taken; throws
// LoopFailure when the loop can never end.
bool IdleFromCaller(bool waiting);
// Counts a taken message against the runaway limit; false for a modal loop
// over the limit, a throw for a program's loop.
bool CountTaken(bool modal);
// The driver's turn at an idle point: runs the next step that applies or
// lets scripted time pass. True when it did something.
bool DriverTurn();
// Lets ms milliseconds pass: the test clock jumps, the real clock is waited.
void PassTime(ULONGLONG ms);
// The window a screen point hits (capture aside) and its hit-test answer.
HWND HitTestPoint(POINT pt, LRESULT* hit);

}  // namespace plat::ui
