// A context a call opened, given back however the call ends.
#pragma once
#include <utility>

#include "code64/settings/context/settings_context.h"

// The call closes the context on its own roads (Close, or Take and a release
// of its choice). A scope left otherwise (an exception: memory ran out part
// way) destroys the context rather than parking it, since its settings may
// be half changed.
class CtxHold {
 public:
  explicit CtxHold(SettingsContext* ctx) : ctx_(ctx) {}
  ~CtxHold() {
    if (ctx_ != nullptr) CtxRelease(ctx_, CtxReleaseDestroy);
  }
  CtxHold(const CtxHold&) = delete;
  CtxHold& operator=(const CtxHold&) = delete;
  SettingsContext* get() const { return ctx_; }
  // Closes it as CtxClose does (it may be parked).
  void Close() { CtxClose(Take()); }
  // Hands it on; the scope no longer gives it back.
  SettingsContext* Take() { return std::exchange(ctx_, nullptr); }

 private:
  SettingsContext* ctx_;
};
