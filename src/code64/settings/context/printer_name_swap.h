// The context's printer name replaced for the time of a scope. Settings-file
// transfers and the flag file name their sections after it, so the callers
// that read or write another printer's (or the driver's) section put that
// name there and get the printer's own back when the scope ends.
#pragma once
#include "code64/settings/context/settings_context.h"
#include "platform/text/text.h"

class CtxPrinterNameSwap {
 public:
  explicit CtxPrinterNameSwap(SettingsContext* ctx) : ctx_(ctx) {
    plat::WCopy(saved_, kPrinterNameChars, CtxGetPrinterName(ctx));
  }
  ~CtxPrinterNameSwap() {
    if (swapped_) plat::WCopy(ctx_->work->printerName, kPrinterNameChars, saved_);
  }
  CtxPrinterNameSwap(const CtxPrinterNameSwap&) = delete;
  CtxPrinterNameSwap& operator=(const CtxPrinterNameSwap&) = delete;
  // Puts name (cut to the field) in place; null keeps the current name.
  void Use(const WCHAR* name) {
    if (name == nullptr) return;
    plat::WCopy(ctx_->work->printerName, kPrinterNameChars, name);
    swapped_ = true;
  }

 private:
  SettingsContext* ctx_;
  WCHAR saved_[kPrinterNameChars] = {};
  bool swapped_ = false;
};
