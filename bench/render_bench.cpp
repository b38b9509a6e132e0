// Rendering a dialog of 30 controls (buttons, check boxes, radio buttons,
// statics, edits, list and combo boxes, scroll bars, a trackbar, tabs, a
// list view and a tree view) to a picture: pump, frame, every control's
// paint, and the copy out.
#include <benchmark/benchmark.h>

#include "bench_check.h"

#include "../tests/platform/ui/template_builder.h"
#include "platform/ui/render.h"
#include "platform/win32.h"

namespace {

// TRUE for WM_INITDIALOG lets the dialog manager set the default focus; 0 for the rest leaves them
// to the default handling.
INT_PTR CALLBACK DialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void BM_RenderThirtyControlDialog(benchmark::State& state) {
  // Holds the clock at a fixed time while the dialog exists. The setting outlives this function
  // unless undone, so both ways out call UseRealClock.
  plat::SetTestClock(plat::kFileTimeUnixEpoch, 0);
  kvdltest::TemplateBuilder b;
  b.style |= WS_VISIBLE;
  b.cx = 320;
  b.cy = 220;
  struct Kind {
    const char16_t* cls;
    DWORD style;
    const char16_t* title;
  };
  // The order matters: the list box at index 5 is found again further down by its control id.
  const Kind kinds[] = {{u"Button", BS_PUSHBUTTON, u"Push"},     {u"Button", BS_AUTOCHECKBOX, u"Check"},
                        {u"Button", BS_AUTORADIOBUTTON, u"Radio"}, {u"Static", SS_LEFT, u"Label text"},
                        {u"Edit", ES_AUTOHSCROLL, u"Edit text"},  {u"ListBox", LBS_NOTIFY, u""},
                        {u"ComboBox", CBS_DROPDOWNLIST, u""},      {u"ScrollBar", SBS_HORZ, u""},
                        {u"msctls_trackbar32", 0, u""},            {u"SysTabControl32", 0, u""},
                        {u"SysListView32", LVS_REPORT, u""},       {u"SysTreeView32", 0, u""},
                        {u"Button", BS_GROUPBOX, u"Group"},        {u"Button", BS_DEFPUSHBUTTON, u"OK"},
                        {u"Button", BS_AUTO3STATE, u"Three"}};
  // Lays the 15 kinds out twice, in 3 columns and 10 rows. For i = 17 the kind is index 2, the
  // radio button, with id 117 at x = 7 + 2 * 100 = 207 and y = 7 + 5 * 20 = 107. The last row ends
  // at 203, inside the height of 220.
  for (int i = 0; i < 30; ++i) {
    const Kind& k = kinds[i % 15];
    kvdltest::TemplateItem item;
    item.cls = k.cls;
    item.title = k.title;
    item.style = WS_VISIBLE | WS_CHILD | WS_TABSTOP | k.style;
    item.id = static_cast<DWORD>(100 + i);
    item.x = static_cast<short>(7 + (i % 3) * 100);
    item.y = static_cast<short>(7 + (i / 3) * 20);
    item.cx = 90;
    item.cy = 16;
    b.items.push_back(item);
  }
  kvdltest::AlignedTemplate tmpl(b.Bytes());
  HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, DialogProc, 0);
  // Id 129 is the last control, 100 + 29, so finding it shows that the template was read to its
  // end.
  if (!kvdlbench::Check(state, dlg != nullptr && GetDlgItem(dlg, 129) != nullptr, "dialog not made")) {
    if (dlg != nullptr) DestroyWindow(dlg);
    plat::UseRealClock();
    return;
  }
  // i takes the values 0 and 15, giving ids 105 and 120, the two list boxes. Their four strings
  // give the list painting some rows to draw.
  for (int i = 0; i < 30; i += 15) {
    HWND list = GetDlgItem(dlg, 105 + i);
    for (const char16_t* s : {u"One", u"Two", u"Three", u"Four"})
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  plat::ui::Image image;
  for (auto _ : state) {
    plat::ui::Render(dlg, image);
    // A break rather than a return, so the dialog is destroyed and the real clock restored below.
    if (!kvdlbench::Check(state, !image.pixels.empty(), "nothing rendered")) break;
  }
  DestroyWindow(dlg);
  plat::UseRealClock();
}
BENCHMARK(BM_RenderThirtyControlDialog)->Unit(benchmark::kMillisecond);

}  // namespace
