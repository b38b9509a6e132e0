// Dialog templates and modeless dialogs: reading both template formats,
// refusing cut templates, control creation, dialog slots, check states and
// dialog items.
#include "platform/ui/dialog_template.h"
#include "template_builder.h"
#include "ui_fixture.h"

namespace kvdltest {
namespace {

using Strings = std::vector<std::string>;

// The items cover the cases the two formats treat differently: a class given by name, one given by
// ordinal (0x82, static), and an item with creation data and an id above 16 bits. In the classic
// format 70000 comes back as 70000 - 65536 = 4464.
TemplateBuilder Sample(bool extended) {
  TemplateBuilder b(extended);
  b.title = u"Sample";
  b.items = {
      {UiTest::kCheckClass, 0, u"Check", WS_VISIBLE | WS_TABSTOP, 0, 7, 7, 60, 10, 1001, {}},
      {u"", 0x82, u"Label", WS_VISIBLE, WS_EX_STATICEDGE, 7, 20, 60, 8, 1002, {}},
      {UiTest::kTextClass, 0, u"", WS_VISIBLE | WS_TABSTOP, 0, 7, 30, 60, 12, 70000, {1, 2, 3, 4}},
  };
  return b;
}

TEST(DialogTemplate, BothFormatsReadBack) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "DLGTEMPLATEEX" : "DLGTEMPLATE");
    std::vector<BYTE> bytes = Sample(extended).Bytes();
    plat::ui::DialogTemplate t;
    ASSERT_TRUE(plat::ui::ReadDialogTemplate(bytes.data(), bytes.size(), t));
    EXPECT_EQ(t.extended, extended);
    EXPECT_EQ(t.title, u"Sample");
    // Font, point size and width are not set in Sample, so these values come from TemplateBuilder
    // itself and must follow it if it changes.
    EXPECT_EQ(t.font, u"MS Shell Dlg");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.cx, 200);
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[0].cls.name, u"TestCheck");
    EXPECT_EQ(t.items[0].id, 1001u);
    EXPECT_TRUE(t.items[1].cls.isOrdinal);
    EXPECT_EQ(std::u16string(plat::ui::PredefinedClassName(t.items[1].cls.ordinal)), u"Static");
    EXPECT_EQ(t.items[1].exStyle, static_cast<DWORD>(WS_EX_STATICEDGE));
    EXPECT_EQ(t.items[1].title.name, u"Label");
    // Classic ids are 16-bit.
    EXPECT_EQ(t.items[2].id, extended ? 70000u : 70000u & 0xFFFF);
    // The size counts the four payload bytes, while data points at the size word before them.
    // Payload byte 1 is therefore at index 2.
    ASSERT_EQ(t.items[2].dataSize, 4u);
    EXPECT_EQ(t.items[2].data[2], 1);  // after the size word
  }
}

TEST(DialogTemplate, CutTemplatesAreRefused) {
  for (bool extended : {false, true}) {
    std::vector<BYTE> bytes = Sample(extended).Bytes();
    plat::ui::DialogTemplate t;
    // Creation data ends the last item, so the longest cuts fall inside that data and must be
    // noticed as well.
    for (std::size_t n = 0; n < bytes.size(); ++n)
      EXPECT_FALSE(plat::ui::ReadDialogTemplate(bytes.data(), n, t)) << "cut at " << n;
  }
  // An item count far beyond the bytes is refused before anything is read.
  std::vector<BYTE> bytes = Sample(false).Bytes();
  // In the classic format the item count follows the two style dwords, at offset 8, and becomes
  // 65535 here. The extended format has other fields at that offset, which is why the classic
  // sample is used.
  bytes[8] = 0xFF;
  bytes[9] = 0xFF;
  plat::ui::DialogTemplate t;
  EXPECT_FALSE(plat::ui::ReadDialogTemplate(bytes.data(), bytes.size(), t));
}

// A dialog procedure returns TRUE for a message it handled and FALSE to leave it to the dialog's
// default processing. For WM_INITDIALOG, TRUE also lets the dialog manager set the focus to the
// control in wParam.
INT_PTR CALLBACK Modeless(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(h, DWLP_USER, lp);
    UiTest::Log().push_back("init focus=" + UiTest::Name(reinterpret_cast<HWND>(wp)));
    return TRUE;
  }
  if (msg == WM_USER) {
    // The return value of a dialog procedure only says whether the message was handled, so the
    // real answer for the sender goes through DWLP_MSGRESULT.
    SetWindowLongPtrW(h, DWLP_MSGRESULT, 77);
    return TRUE;
  }
  return FALSE;
}

class Dialogs : public UiTest {};

TEST_F(Dialogs, ModelessDialogFromTemplate) {
  TemplateBuilder b = Sample(true);
  // The dialog must be visible to become active, and the focus check below depends on that.
  b.style |= WS_VISIBLE;
  b.items[1].cls = kRecordClass;  // no predefined classes in these tests
  // Win32 expects a dialog template to be DWORD-aligned, which a plain byte vector does not
  // promise.
  AlignedTemplate tmpl(b.Bytes());
  HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, Modeless, 0x5151);
  ASSERT_NE(dlg, nullptr);
  // The creation parameter reached WM_INITDIALOG as lParam, and Modeless stored it in this slot.
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 0x5151);
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(Modeless));
  EXPECT_EQ(SendMessageW(dlg, WM_USER, 0, 0), 77);  // the answer in DWLP_MSGRESULT
  WCHAR cls[16] = {};
  GetClassNameW(dlg, cls, 16);
  EXPECT_EQ(std::u16string(cls), u"#32770");
  // Controls in template order, placed in dialog units (6 x 13 base units).
  HWND check = GetDlgItem(dlg, 1001);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(GetWindow(dlg, GW_CHILD), check);
  RECT r{}, d{};
  GetWindowRect(check, &r);
  GetWindowRect(dlg, &d);
  POINT origin{0, 0};
  ClientToScreen(dlg, &origin);
  // Horizontal units are scaled by 6/4 and vertical ones by 13/8, dropping fractions: x 7 gives
  // 10, width 60 gives 90, height 10 gives 16. Positions are measured from the client origin, so
  // the frame and caption do not count.
  EXPECT_EQ(r.left - origin.x, 7 * 6 / 4);
  EXPECT_EQ(r.right - r.left, 60 * 6 / 4);
  EXPECT_EQ(r.bottom - r.top, 10 * 13 / 8);
  RECT units{0, 0, 4, 8};
  MapDialogRect(dlg, &units);
  EXPECT_EQ(units.right, 6);
  EXPECT_EQ(units.bottom, 13);
  // Focus went to the first tab stop when the dialog became active.
  EXPECT_EQ(GetFocus(), check);
  // Check states 0, 1 and 2 through the control's own messages.
  for (UINT state : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
    EXPECT_TRUE(CheckDlgButton(dlg, 1001, state));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1001), state);
  }
  // The value travels as a UINT; the last argument says to treat it as signed, here and when
  // reading it back, so that the minus sign survives.
  EXPECT_TRUE(SetDlgItemInt(dlg, 1002, static_cast<UINT>(-42), TRUE));
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, 1002, &ok, TRUE)), -42);
  EXPECT_TRUE(ok);
  EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  // Tab moves through the tab stops and wraps.
  plat::ui::KeyPress(VK_TAB);
  MSG m{};
  // IsDialogMessageW must see each message first, since it turns Tab into a focus move.
  // Dispatching a message it has already handled would process it twice.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessageW(dlg, &m)) DispatchMessageW(&m);
  EXPECT_NE(GetFocus(), check);
  // The label between the two lacks WS_TABSTOP and is skipped. The new focus window is recognised
  // by having label 1002 just before it in the child order.
  EXPECT_EQ(GetWindow(GetFocus(), GW_HWNDPREV), GetDlgItem(dlg, 1002));
  DestroyWindow(dlg);
}

// DM_GETDEFID answers the id DM_SETDEFID set, else the default push button's,
// and no default (0) when the dialog has neither.
TEST_F(Dialogs, DefaultIdIsTheSetIdOrTheDefaultButtonOrNone) {
  struct Case {
    const char* name;
    DWORD secondStyle;
    WPARAM setId;  // 0: no DM_SETDEFID
    LRESULT answer;
  };
  // The answer holds the id in the low word and DC_HASDEFID in the high word. In the last case
  // button 12 has the default style, yet the id 11 set by message wins.
  const Case cases[] = {
      {"no default button", BS_PUSHBUTTON, 0, 0},
      {"a default push button", BS_DEFPUSHBUTTON, 0, MAKELONG(12, DC_HASDEFID)},
      {"an id set outright", BS_DEFPUSHBUTTON, 11, MAKELONG(11, DC_HASDEFID)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemplateBuilder b;
    b.items = {{u"Button", 0, u"One", WS_VISIBLE | WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 40, 12, 11, {}},
               {u"Button", 0, u"Two", WS_VISIBLE | WS_CHILD | c.secondStyle, 0, 0, 20, 40, 12, 12, {}}};
    AlignedTemplate tmpl(b.Bytes());
    // This procedure accepts WM_INITDIALOG and nothing else, so DM_SETDEFID and DM_GETDEFID reach
    // the default dialog handling under test.
    auto quiet = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; };
    HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, quiet, 0);
    ASSERT_NE(dlg, nullptr);
    if (c.setId) SendMessageW(dlg, DM_SETDEFID, c.setId, 0);
    EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), c.answer);
    DestroyWindow(dlg);
  }
}

TEST_F(Dialogs, UnknownControlClassFailsTheDialog) {
  TemplateBuilder b;
  b.items = {{u"NoSuchControl", 0, u"", WS_VISIBLE, 0, 0, 0, 10, 10, 5, {}}};
  AlignedTemplate tmpl(b.Bytes());
  EXPECT_EQ(CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, Modeless, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // The dialog window exists before its controls are created, so a failing control must take it
  // down again.
  EXPECT_EQ(GetTopWindow(nullptr), nullptr);  // nothing left behind
  b.style |= DS_NOFAILCREATE;
  // The first aligned copy was built before the style changed, so a second one is needed. With
  // DS_NOFAILCREATE the dialog is created and the unknown control is left out.
  AlignedTemplate lenient(b.Bytes());
  HWND dlg = CreateDialogIndirectParamW(nullptr, lenient.get(), nullptr, Modeless, 0);
  EXPECT_NE(dlg, nullptr);
  EXPECT_EQ(GetWindow(dlg, GW_CHILD), nullptr);
}

}  // namespace
}  // namespace kvdltest
