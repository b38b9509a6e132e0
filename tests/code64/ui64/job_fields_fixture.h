// The fixture of row 9's page tests: a UI context of the sample printer,
// its pages opened from their templates in a frame window, the clipboard
// filled as a paste finds it, and messages offered to row 9's hook.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"
#include "code64/ui64/sheet_support.h"
#include "platform/ui/driving.h"

namespace kvdltest {

inline constexpr int kJobRow = 9;

inline INT_PTR PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
inline WPARAM Command(std::uint16_t id, std::uint16_t notification) {
  return static_cast<WPARAM>(id) | (static_cast<WPARAM>(notification) << 16);
}

class JobFieldsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    DlgInstallItemEvents();
    context_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(ctx(), nullptr);
    DlgInitPage(ctx(), nullptr);
    frame_ = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    plat::ui::ResetDriving();
    if (frame_ != nullptr) DestroyWindow(frame_);
    context_.reset();
    RuleGetSources().builtInFunc = nullptr;
    SheetTest::TearDown();
  }
  SettingsContext* ctx() const { return context_->ctx; }
  // A page of the frame from its template, its controls bound to their
  // windows and subclassed as the page initialisation does.
  PageDescriptor* Open(std::uint16_t pageId) {
    PageDescriptor* page = CtxFindPage(ctx(), static_cast<std::int16_t>(pageId));
    page->hwnd = CreateDialogParamW(ctx()->resDll, MAKEINTRESOURCEW(pageId), frame_, PlainDialog, 0);
    if (page->hwnd == nullptr) return page;
    SetWindowLongPtrW(page->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx()));
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      ControlEntry* control = &page->controls[i];
      control->hwnd = GetDlgItem(page->hwnd, control->controlId);
      control->savedWndProc = nullptr;
      if (control->hwnd != nullptr) CtlInitControl(ctx(), page, control);
    }
    UiRecordOf(ctx())->currentPage = pageId;
    return page;
  }
  ControlEntry* Control(PageDescriptor* page, std::uint16_t id) {
    return CtxFindControlById(ctx(), page, static_cast<std::int16_t>(id));
  }
  std::u16string Text(std::uint16_t item) {
    WCHAR text[300] = {};
    CtxGetItemText(ctx(), CtxFindItem(ctx(), item), text, 300);
    return text;
  }
  void SetText(std::uint16_t item, const std::u16string& text) {
    CtxSetItemText(ctx(), CtxFindItem(ctx(), item), text.c_str());
  }
  void SetIni(const WCHAR* key, const WCHAR* value) {
    ASSERT_TRUE(IniWriteString(CtxGetPrinterName(ctx()), key, value, CtxGetSettingsIniPath(ctx())));
  }
  // Puts ANSI bytes on the clipboard as CF_TEXT in a block of the given
  // size (the bytes' count and a terminator by default).
  static void Clip(const std::string& bytes, std::size_t blockSize = 0) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::size_t size = blockSize != 0 ? blockSize : bytes.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* p = static_cast<char*>(GlobalLock(block));
    std::memset(p, 0, size);
    std::memcpy(p, bytes.data(), bytes.size() < size ? bytes.size() : size);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  static void EmptyClip() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  }
  std::int64_t Offer(PageDescriptor* page, std::uint16_t controlId, std::uint32_t message, std::uint64_t wParam) {
    return OfferToRow(ctx(), kJobRow, page, Control(page, controlId), message, wParam, 0);
  }
  std::int64_t PressOk(PageDescriptor* page) { return OfferToRow(ctx(), kJobRow, page, nullptr, WM_COMMAND, IDOK, 0); }
  static void ExpectNoFailures() {
    EXPECT_TRUE(plat::ui::Failures().empty()) << (plat::ui::Failures().empty() ? "" : plat::ui::Failures().front());
  }

  std::unique_ptr<UiContext> context_;
  HWND frame_ = nullptr;
};

}  // namespace kvdltest
