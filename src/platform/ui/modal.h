// The one modal loop of the platform: dialog boxes, property sheets, message
// boxes, file dialogs and popup menus all run it. It disables the owner,
// shows the window, takes and dispatches messages (dialog keys first) until
// the window's end flag is set, re-enables the owner, destroys the window and
// returns the stored result. Nested loops unwind innermost first: ending an
// outer window while an inner loop runs takes effect when the inner returns.
//
// An empty queue is an idle point: the driving script acts there, and when
// only timers remain the test clock jumps to the next due one. A loop that
// goes idle with nothing to do is stuck: in strict mode a failure with the
// window tree is recorded; the innermost window is cancelled as a user would
// (Escape), and after three tries ended with IDCANCEL. A loop taking 100,000
// messages without going idle is ended the same way.
#pragma once
#include <stdexcept>

#include "platform/ui/user.h"

namespace plat::ui {

enum class ModalKind : int { Dialog = 1, PropertySheet, MessageBox, FileDialog, PopupMenu };

INT_PTR RunModalLoop(HWND window, ModalKind kind, int resourceId);
// Sets the end flag and result of a modal window; a window whose loop has
// not started yet ends it at once. False for an unknown window.
bool EndModal(HWND window, INT_PTR result);
// Whether the window's end flag is set.
bool ModalEnded(HWND window);

// The modal window the calling thread's innermost loop runs, its kind and
// resource id; null when no loop runs.
struct ModalFrame {
  HWND window = nullptr;
  ModalKind kind = ModalKind::Dialog;
  int resourceId = 0;
};
ModalFrame InnermostModal();
int ModalDepth();

// Thrown out of PeekMessageW and GetMessageW when a loop the program wrote
// can never end: it waits or polls with no input and nothing the script or
// a timer could deliver, or it takes 100,000 messages without going idle. The
// failure is recorded first (Failures()).
class LoopFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace plat::ui
