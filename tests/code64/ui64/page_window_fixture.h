// Pages of the sample printer opened from their templates inside a plain
// frame, their controls bound and subclassed as the page initialisation does;
// the page's dialog procedure hands the messages a test names on to the
// engine's dialog procedure.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"

namespace kvdltest {

class PageWindowTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"PageTestFrame";
    RegisterClassW(&wc);
    BeforeContext();
    context_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(ctx(), nullptr);
    DlgInitPage(ctx(), nullptr);
    frame_ = CreateWindowExW(0, u"PageTestFrame", u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    plat::ui::ResetDriving();
    if (frame_ != nullptr) DestroyWindow(frame_);
    // What the windows did while they were destroyed (a focused edit losing
    // its focus may show a message) is forgotten with them, not left to the
    // next test's record.
    plat::ui::ResetDriving();
    context_.reset();
    SheetTest::TearDown();
  }
  // What a test puts in place before the context is made (the feature
  // modules' table, for example).
  virtual void BeforeContext() {}
  SettingsContext* ctx() const { return context_->ctx; }
  UiRecord* record() const { return context_->record(); }

  // The engine sees the commands, the timers, the owner-drawn messages and
  // the page's end.
  static INT_PTR ForwardingDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_TIMER || message == WM_DESTROY || message == WM_DRAWITEM ||
        message == WM_MEASUREITEM) {
      return DlgDialogProc(hwnd, message, wParam, lParam);
    }
    return FALSE;
  }
  PageDescriptor* Open(std::uint16_t pageId) {
    PageDescriptor* page = CtxFindPage(ctx(), static_cast<std::int16_t>(pageId));
    if (page == nullptr) return nullptr;
    page->hwnd = CreateDialogParamW(ctx()->resDll, MAKEINTRESOURCEW(pageId), frame_, ForwardingDialog, 0);
    if (page->hwnd == nullptr) return page;
    SetWindowLongPtrW(page->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx()));
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      ControlEntry* control = &page->controls[i];
      control->hwnd = GetDlgItem(page->hwnd, control->controlId);
      control->savedWndProc = nullptr;
      if (control->hwnd != nullptr) CtlInitControl(ctx(), page, control);
    }
    return page;
  }
  ControlEntry* Control(PageDescriptor* page, std::uint16_t id) {
    return CtxFindControlById(ctx(), page, static_cast<std::int16_t>(id));
  }
  // Runs the messages that are due, timers included.
  static void Pump() {
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  static std::u16string TextOf(HWND window) {
    WCHAR text[1025] = {};
    GetWindowTextW(window, text, 1025);
    return text;
  }

  std::unique_ptr<UiContext> context_;
  HWND frame_ = nullptr;
};

}  // namespace kvdltest
