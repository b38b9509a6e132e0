// Driving the window system as a user would, for tests and kvdlhost: a
// script of steps "expect this modal window, then act", consumed one step
// per idle point of a message loop. Actions go through the message path a
// real user's input takes (hit test, cursor, posted mouse and key messages,
// dialog keys); reads report control state, the window tree, and the message
// boxes and help calls the program made.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/modal.h"
#include "platform/ui/user.h"

namespace plat::ui {

// Which state a step waits for. A step applies at an idle point whose
// innermost modal window matches; an "any" step applies at every idle point.
// A step acting on a control also waits until the control exists.
struct Expect {
  bool any = true;
  ModalKind kind = ModalKind::Dialog;
  int resourceId = 0;     // 0: any
  std::u16string title;   // empty: any; else the modal window's text
  std::u16string text;    // empty: any; else a message box's message
};
Expect AnyWindow();
Expect ModalWindow(ModalKind kind, int resourceId = 0, std::u16string title = {});

enum class ActionKind : int {
  Click = 1,    // click the control
  Check,        // click a check box until it shows value (0, 1, 2)
  Select,       // select item value of a list, combo box, tab or slider
  Type,         // focus the control (an edit's text selected) and type text
  Key,          // press and release virtual key value on the focus window
  Scroll,       // scroll the control: value is the SB_ code, repeated count times
  Hover,        // move the pointer over the control
  AdvanceTime,  // let value milliseconds pass with the loop running
  Ok,           // the OK button, or Enter
  Apply,        // the Apply button
  Cancel,       // the Cancel button, or Escape
  Press,        // the button with id control (also answers message boxes)
  Choose,       // click the item with command id value of the tracked popup menu
  Call,         // run call at the idle point (a host's own work: rendering)
  Render,       // hand text (a picture name) to the host's render hook
  ClickAt,      // click the control at client point (value, count)
  RightClick,   // right-click the control
  DoubleClick,  // double-click the control; value holds MK_CONTROL and MK_SHIFT
  Paste,        // text onto the clipboard, then WM_PASTE to the control
  RightDoubleClick,  // double-click the control with the right button; value as DoubleClick
};
struct Action {
  ActionKind kind = ActionKind::Click;
  int control = 0;        // control id, within the innermost modal window
  LONG_PTR value = 0;
  int count = 1;
  std::u16string text;
  std::function<void()> call;
};
struct Step {
  Expect expect;
  Action action;
};
Action Click(int control);
Action Check(int control, UINT state);
Action Select(int control, LONG_PTR index);
Action Type(int control, std::u16string text);
Action Key(int vk);
Action Scroll(int control, int code, int count = 1);
Action Hover(int control);
Action Wait(ULONGLONG ms);
Action PressOk();
Action PressApply();
Action PressCancel();
Action Press(int control);
// A popup menu is dismissed with PressCancel (Escape).
Action ChooseMenuItem(UINT id);
Action Call(std::function<void()> call);
Action Render(std::u16string name);
Action ClickAt(int control, int x, int y);
Action RightClick(int control);
Action DoubleClick(int control, WPARAM keys);
Action RightDoubleClick(int control, WPARAM keys);
Action Paste(int control, std::u16string text);
// The host's picture of the innermost modal window under a name; without a
// hook a Render step does nothing. ResetDriving clears it.
void SetRenderHook(std::function<void(const std::u16string& name)> hook);

// The script. Steps run in order; AddStep appends.
void SetScript(std::vector<Step> steps);
void AddStep(Step step);
std::size_t StepsLeft();
// Strict mode (the default) records a failure when a modal loop goes idle
// with no step for it; otherwise the window is cancelled silently.
void SetStrict(bool strict);
bool Strict();
// Clears the script, the failures, the logs and the pending time.
void ResetDriving();

// Failures: stuck loops, runaway loops, cross-thread sends, actions that
// could not be done (a missing or disabled control). Each carries its text,
// and loop failures the window tree.
void RecordFailure(const std::string& text);
std::vector<std::string> Failures();
// What the script's next step waits for, for failure reports.
std::string PendingStep();

// Control classes tell the driver how a user selects or scrolls in them
// (item clicks, thumb drags); without an adapter those actions fail.
struct InputAdapter {
  bool (*select)(HWND control, LONG_PTR index) = nullptr;
  bool (*scroll)(HWND control, int code, int count) = nullptr;
};
void SetInputAdapter(const std::u16string& className, InputAdapter adapter);

// Input as the user gives it, posted to the thread that owns the target.
// Mouse points are screen coordinates; the target is the capture window or
// the window the hit test finds.
void MouseMove(POINT screen);
void MouseClick(POINT screen);
void ClickWindow(HWND hwnd);  // at the centre of its window rectangle
void KeyPress(int vk);        // on the focus window
void TypeText(const std::u16string& text);

// Reads. Controls are found by id in the innermost modal window, else in
// the active window; visible ones first.
HWND ControlById(int id);
std::u16string ControlText(int id);
UINT ControlCheck(int id);
// One line per window, children indented: class, id, text, rectangle and
// the hidden, disabled and focus marks. Null: every top-level window.
std::string DumpWindowTree(HWND root = nullptr);

// Logs the message-box and help services fill.
struct MessageBoxRecord {
  std::u16string caption;
  std::u16string text;
  UINT type = 0;
  int answer = 0;
};
void RecordMessageBox(const MessageBoxRecord& record);
std::vector<MessageBoxRecord> MessageBoxes();
struct HelpRecord {
  std::u16string file;
  UINT command = 0;
  ULONG_PTR data = 0;
};
void RecordHelpCall(const HelpRecord& record);
std::vector<HelpRecord> HelpCalls();

}  // namespace plat::ui
