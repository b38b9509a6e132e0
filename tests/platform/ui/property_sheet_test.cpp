// Property sheets as a user drives them (pages made when first shown, the
// apply and cancel rounds, a refusing page), the common property-sheet UI
// reached through DocumentPropertiesW, and message boxes.
#include "../spooler/spooler_fixture.h"
#include "platform/ui/render.h"
#include "template_builder.h"

namespace {

using kvdltest::AlignedTemplate;
using kvdltest::SpoolerTest;
using kvdltest::TemplateBuilder;
namespace ui = plat::ui;

constexpr int kEditId = 100;

std::vector<std::string> g_log;
int g_refusals = 0;        // applies page 2 still refuses
bool g_wasCurrent = false;  // page 2 was the current page when it accepted

// A page: one edit; its notifications go to the log as "pN:what".
INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  auto name = [&] { return "p" + std::to_string(GetWindowLongPtrW(page, DWLP_USER)); };
  switch (msg) {
    case WM_INITDIALOG: {
      auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lp);
      SetWindowLongPtrW(page, DWLP_USER, psp->lParam);
      g_log.push_back(name() + ":init");
      return TRUE;
    }
    case WM_SHOWWINDOW:
      if (!wp) g_log.push_back(name() + ":hide");
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wp) == kEditId && HIWORD(wp) == EN_CHANGE) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return TRUE;
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<const PSHNOTIFY*>(lp);
      LONG_PTR answer = PSNRET_NOERROR;
      switch (n->hdr.code) {
        case PSN_SETACTIVE: g_log.push_back(name() + ":setactive"); break;
        case PSN_KILLACTIVE: g_log.push_back(name() + ":killactive"); break;
        case PSN_RESET: g_log.push_back(name() + (n->lParam ? ":reset+closebox" : ":reset")); break;
        case PSN_APPLY:
          g_log.push_back(name() + ":apply" + (n->lParam ? "+close" : ""));
          if (name() == "p2" && g_refusals > 0) {
            --g_refusals;
            answer = PSNRET_INVALID_NOCHANGEPAGE;
          } else if (name() == "p2") {
            g_wasCurrent = SendMessageW(GetParent(page), PSM_GETCURRENTPAGEHWND, 0, 0) == reinterpret_cast<LRESULT>(page);
          }
          break;
        default: return FALSE;
      }
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    default: return FALSE;
  }
}

AlignedTemplate PageTemplate(const std::u16string& title) {
  TemplateBuilder b;
  b.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
  b.title = title;
  b.cx = 200;
  b.cy = 120;
  b.items.push_back({u"", 0x81, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 10, 100, 14, kEditId, {}});
  return AlignedTemplate(b.Bytes());
}

struct Pages {
  AlignedTemplate first = PageTemplate(u"General");
  AlignedTemplate second = PageTemplate(u"Paper");
  HPROPSHEETPAGE Make(int n) const {
    PROPSHEETPAGEW psp{};
    psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
    psp.dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
    psp.pResource = (n == 1 ? first : second).get();
    psp.pfnDlgProc = PageProc;
    psp.lParam = n;
    return CreatePropertySheetPageW(&psp);
  }
};

class Sheets : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    plat::SetTestClock(plat::kFileTimeUnixEpoch, 100000);
    ui::ResetDriving();
    g_log.clear();
    g_refusals = 0;
    g_wasCurrent = false;
  }
  void TearDown() override {
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
    for (HWND h = GetTopWindow(nullptr); h; h = GetTopWindow(nullptr)) DestroyWindow(h);
    ui::ResetDriving();
    plat::UseRealClock();
    plat::UnregisterModule(u"kvdlui.dll");
  }
  static void Script(std::vector<ui::Action> actions, ui::ModalKind kind = ui::ModalKind::PropertySheet) {
    std::vector<ui::Step> steps;
    for (auto& a : actions) steps.push_back(ui::Step{ui::ModalWindow(kind), a});
    ui::SetScript(steps);
  }
  // The sheet's callback: its PSCB_INITIALIZED goes to the log.
  static int CALLBACK SheetCallback(HWND, UINT msg, LPARAM) {
    if (msg == PSCB_INITIALIZED) g_log.push_back("sheet:initialized");
    return 0;
  }
  static INT_PTR RunSheet(const Pages& pages, DWORD flags = 0) {
    HPROPSHEETPAGE list[2] = {pages.Make(1), pages.Make(2)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = flags;
    h.pfnCallback = SheetCallback;
    h.pszCaption = u"Office";
    h.nPages = 2;
    h.phpage = list;
    return PropertySheetW(&h);
  }
};

using Log = std::vector<std::string>;

TEST_F(Sheets, PagesAreMadeWhenShownAndOkAppliesEveryMadePage) {
  Pages pages;
  g_refusals = 1;
  Script({ui::Select(kPropSheetTabId, 1), ui::PressOk(), ui::PressOk()});
  EXPECT_EQ(RunSheet(pages), 1);
  EXPECT_EQ(g_log, (Log{"p1:init", "p1:setactive", "p1:killactive", "p2:init", "p1:hide", "p2:setactive",
                        // The refused OK keeps the sheet and the page; the next one closes it.
                        "p2:killactive", "p1:apply+close", "p2:apply+close", "p2:killactive", "p1:apply+close",
                        "p2:apply+close"}));
  EXPECT_TRUE(g_wasCurrent);
  EXPECT_EQ(ui::StepsLeft(), 0u);
}

TEST_F(Sheets, CancelResetsOnlyThePagesMade) {
  Pages pages;
  Script({ui::PressCancel()});
  EXPECT_EQ(RunSheet(pages), 0);
  EXPECT_EQ(g_log, (Log{"p1:init", "p1:setactive", "p1:reset"}));
}

TEST_F(Sheets, ChangedPagesEnableApplyAndAnAppliedSheetAnswersOne) {
  Pages pages;
  Script({ui::Type(kEditId, u"x"), ui::PressApply(), ui::PressCancel()});
  EXPECT_EQ(RunSheet(pages, PSH_HASHELP), 1);
  EXPECT_EQ(g_log, (Log{"p1:init", "p1:setactive", "p1:killactive", "p1:apply", "p1:setactive", "p1:reset"}));
}

// The notifications of each way through a sheet, in the order Windows
// sends them: PSCB_INITIALIZED from the frame's initialisation before any
// page is made; after Apply (not OK) the page is made active again; a page
// switch hides the old page before the new one is told; the close box
// resets with TRUE.
TEST_F(Sheets, NotificationsComeInTheDocumentedOrder) {
  auto closeBox = ui::Call([] { SendMessageW(GetTopWindow(nullptr), WM_CLOSE, 0, 0); });
  struct Case {
    const char* name;
    std::vector<ui::Action> actions;
    INT_PTR result;
    Log log;
  };
  const Case cases[] = {
      {"apply, then cancel",
       {ui::Type(kEditId, u"x"), ui::PressApply(), ui::PressCancel()},
       1,
       {"sheet:initialized", "p1:init", "p1:setactive", "p1:killactive", "p1:apply", "p1:setactive", "p1:reset"}},
      {"ok", {ui::PressOk()}, 1, {"sheet:initialized", "p1:init", "p1:setactive", "p1:killactive", "p1:apply+close"}},
      {"cancel", {ui::PressCancel()}, 0, {"sheet:initialized", "p1:init", "p1:setactive", "p1:reset"}},
      {"close box", {closeBox}, 0, {"sheet:initialized", "p1:init", "p1:setactive", "p1:reset+closebox"}},
      {"page switch, then close box",
       {ui::Select(kPropSheetTabId, 1), closeBox},
       0,
       {"sheet:initialized", "p1:init", "p1:setactive", "p1:killactive", "p2:init", "p1:hide", "p2:setactive",
        "p1:reset+closebox", "p2:reset+closebox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pages pages;
    g_log.clear();
    Script(c.actions);
    EXPECT_EQ(RunSheet(pages, PSH_USECALLBACK), c.result);
    EXPECT_EQ(g_log, c.log);
    EXPECT_EQ(ui::StepsLeft(), 0u);
  }
}

TEST_F(Sheets, ApplyStaysDisabledUntilAPageChanges) {
  Pages pages;
  // Apply is pressed before any change: the button is disabled and the
  // press fails; Cancel then ends the sheet with nothing applied.
  Script({ui::PressApply(), ui::PressCancel()});
  EXPECT_EQ(RunSheet(pages), 0);
  std::vector<std::string> failures = ui::Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("no button"), std::string::npos);
  ui::ResetDriving();
}

// The common property-sheet UI, reached as the spooler reaches a driver.
struct Calls {
  std::vector<std::string> log;
  Pages* pages = nullptr;
  LONG passUp = CPSUI_OK;  // the result the driver passes up after OK
} g_calls;

LONG SheetCallback(PROPSHEETUI_INFO* info, LPARAM lp) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      g_calls.log.push_back("init");
      for (int n : {1, 2})
        if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                   reinterpret_cast<LPARAM>(g_calls.pages->Make(n)), 0))
          return -1;
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lp);
      static WCHAR title[] = u"Office";
      h->pTitle = title;
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      g_calls.log.push_back("header");
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      g_calls.log.push_back("set_result " + std::to_string(reinterpret_cast<SETRESULT_INFO*>(lp)->Result));
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<SETRESULT_INFO*>(lp)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      g_calls.log.push_back("destroy " + std::to_string(lp));
      info->Result = 0;
      if (lp) info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, g_calls.passUp);
      return 1;
    default: return -1;
  }
}

// The interface DLL's DrvDocumentPropertySheets: without a PROPSHEETUI_INFO
// the size of its DEVMODE, else the sheet callback.
LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lp) {
  if (info) return SheetCallback(info, lp);
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lp);
  g_calls.log.push_back("no sheet, mode " + std::to_string(header->fMode));
  header->cbOut = sizeof(DEVMODEW);
  return sizeof(DEVMODEW);
}

// The spooler sizes the DEVMODE without a sheet, then runs the common sheet
// with its own function at the top and the driver's below it: the driver is
// not asked for the header, and the result it passes up at DESTROY is what
// DocumentPropertiesW answers.
TEST_F(Sheets, DocumentPropertiesShowsTheDriversPagesThroughTheCommonSheet) {
  Pages pages;
  g_calls = Calls{{}, &pages};
  plat::RegisterModule(u"kvdlui.dll",
                       {{"DrvDocumentPropertySheets", reinterpret_cast<void*>(&DocumentPropertySheets)}}, nullptr,
                       nullptr, 0, plat::DriverDirectory());
  HANDLE h = Open(kPrinter);
  DEVMODEW out{};
  struct Case {
    std::vector<ui::Action> actions;
    LONG passUp;
    LONG answer;
    std::vector<std::string> calls;
    std::vector<std::string> pageLog;
  };
  const Case cases[] = {
      {{ui::Select(kPropSheetTabId, 1), ui::PressOk()},
       CPSUI_OK,
       IDOK,
       {"no sheet, mode 0", "init", "destroy 1", "set_result 1"},
       {"p1:init", "p1:setactive", "p1:killactive", "p2:init", "p1:hide", "p2:setactive", "p2:killactive",
        "p1:apply+close", "p2:apply+close"}},
      {{ui::PressCancel()},
       CPSUI_OK,
       IDCANCEL,
       {"no sheet, mode 0", "init", "destroy 0"},
       {"p1:init", "p1:setactive", "p1:reset"}},
      // OK pressed, but the driver passes up CPSUI_CANCEL: the spooler
      // answers what reached it.
      {{ui::PressOk()},
       CPSUI_CANCEL,
       IDCANCEL,
       {"no sheet, mode 0", "init", "destroy 1", "set_result 0"},
       {"p1:init", "p1:setactive", "p1:killactive", "p1:apply+close"}},
  };
  for (const Case& c : cases) {
    g_calls.log.clear();
    g_calls.passUp = c.passUp;
    g_log.clear();
    Script(c.actions);
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), c.answer);
    EXPECT_EQ(g_calls.log, c.calls);
    EXPECT_EQ(g_log, c.pageLog);
    EXPECT_EQ(ui::StepsLeft(), 0u);
  }
  ClosePrinter(h);
}

// The sheet's title bar is made by the common UI from the top function's
// header as Windows makes it: the spooler's document sheet is "<printer>
// Printing Preferences", its exact title; a tab shows its page's template
// caption before the page is made.
TEST_F(Sheets, ThePreferencesAreTitledAsWindowsTitlesThemAndEveryTabHasItsCaption) {
  Pages pages;
  g_calls = Calls{{}, &pages};
  plat::RegisterModule(u"kvdlui.dll",
                       {{"DrvDocumentPropertySheets", reinterpret_cast<void*>(&DocumentPropertySheets)}}, nullptr,
                       nullptr, 0, plat::DriverDirectory());
  std::vector<std::u16string> seen;
  auto look = ui::Call([&seen]() {
    HWND frame = ui::InnermostModal().window;
    WCHAR text[128] = {};
    GetWindowTextW(frame, text, 128);
    seen.push_back(text);
    HWND tab = GetDlgItem(frame, kPropSheetTabId);
    for (int i = 0; i < 2; ++i) {
      WCHAR title[64] = {};
      TCITEMW item{TCIF_TEXT, 0, 0, title, 64, -1, 0};
      SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      seen.push_back(title);
    }
  });
  HANDLE h = Open(kPrinter);
  DEVMODEW out{};
  Script({look, ui::PressCancel()});
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDCANCEL);
  ClosePrinter(h);
  const std::u16string printer = kPrinter;
  EXPECT_EQ(seen, (std::vector<std::u16string>{printer + u" Printing Preferences", u"General", u"Paper"}));
}

TEST_F(Sheets, MessageBoxFlagsGiveTheirButtons) {
  struct Row {
    UINT type;
    std::vector<int> buttons;
    int press;  // 0: Escape
    int answer;
  };
  const Row rows[] = {
      {MB_OK | MB_ICONINFORMATION, {IDOK}, 0, IDOK},
      {MB_OKCANCEL | MB_ICONWARNING, {IDOK, IDCANCEL}, 0, IDCANCEL},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDOK},
      {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, IDNO, IDNO},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, IDYES},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDRETRY},
      {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, IDIGNORE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    ui::ResetDriving();
    Script({row.press ? ui::Press(row.press) : ui::PressCancel()}, ui::ModalKind::MessageBox);
    std::u16string text = u"Replace the stored settings?";
    EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), u"Office", row.type), row.answer);
    std::vector<ui::MessageBoxRecord> boxes = ui::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].answer, row.answer);
  }
  // The buttons a box shows, read while it is up from a timer.
  for (const Row& row : rows) {
    static std::vector<int> shown;
    shown.clear();
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      for (int b : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
        if (ui::ControlById(b)) shown.push_back(b);
    });
    ui::SetScript({ui::Step{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Wait(20)},
                   ui::Step{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Press(row.buttons.front())}});
    MessageBoxW(nullptr, u"x", u"y", row.type);
    std::vector<int> want = row.buttons;
    std::sort(want.begin(), want.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, want) << row.type;
  }
}

TEST_F(Sheets, AMessageBoxCopiesItsTextOnEntry) {
  static std::u16string text;
  text = u"first";
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    text.assign(u"later");
  });
  ui::SetScript({ui::Step{ui::ModalWindow(ui::ModalKind::MessageBox), ui::Wait(20)},
                 ui::Step{ui::ModalWindow(ui::ModalKind::MessageBox), ui::PressOk()}});
  EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK), IDOK);
  EXPECT_EQ(text, u"later");
  EXPECT_EQ(ui::MessageBoxes().back().text, u"first");
  EXPECT_EQ(ui::MessageBoxes().back().caption, u"Error");
}

// The sheet's picture: the selected tab is joined to its page and drawn
// over its neighbours; a caption with context help has its "?" button left
// of the close box.
TEST_F(Sheets, TheSelectedTabJoinsItsPageAndTheCaptionHasItsHelpButton) {
  auto rgb = [](COLORREF c) { return std::uint32_t{GetRValue(c)} << 16 | std::uint32_t{GetGValue(c)} << 8 | GetBValue(c); };
  const std::uint32_t face = rgb(GetSysColor(COLOR_BTNFACE));
  struct Case {
    const char* name;
    DWORD flags;
    bool help;
  };
  const Case cases[] = {{"context help", 0, true}, {"no context help", PSH_NOCONTEXTHELP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pages pages;
    auto frame = reinterpret_cast<HWND>(RunSheet(pages, PSH_MODELESS | c.flags));
    ASSERT_TRUE(IsWindow(frame));
    ui::Image img;
    ASSERT_TRUE(ui::Render(frame, img));
    RECT fr{};
    GetWindowRect(frame, &fr);
    auto at = [&](LONG x, LONG y) {
      return img.pixels[static_cast<std::size_t>(y - fr.top) * static_cast<std::size_t>(img.width) +
                        static_cast<std::size_t>(x - fr.left)];
    };

    // The first tab ("General", 54 pixels from x = 2) is selected: its
    // right edge stands over the second tab and its face covers the
    // page's top edge.
    auto tab = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(tab, nullptr);
    RECT tr{};
    GetWindowRect(tab, &tr);
    EXPECT_EQ(at(tr.left + 57, tr.top + 10), rgb(GetSysColor(COLOR_3DDKSHADOW))) << "the selected tab's edge";
    EXPECT_EQ(at(tr.left + 28, tr.top + 19), face) << "joined to the page";
    EXPECT_EQ(at(tr.left + 77, tr.top + 19), rgb(GetSysColor(COLOR_BTNHIGHLIGHT))) << "the page edge under tab 2";

    // The "?" button: a raised face box with dark ink, 36 to 20 pixels
    // from the caption's right end (the frame's edge is 3 pixels).
    LONG right = fr.right - 3, top = fr.top + 3;
    RECT box{right - 36, top + 2, right - 20, top + 16};
    int ink = 0;
    for (LONG y = box.top + 2; y < box.bottom - 2; ++y)
      for (LONG x = box.left + 2; x < box.right - 2; ++x) ink += at(x, y) == 0;
    if (c.help) {
      EXPECT_EQ(at(box.left + 2, box.top + 2), face);
      EXPECT_GT(ink, 3);
    } else {
      EXPECT_NE(at(box.left + 2, box.top + 2), face);
      EXPECT_EQ(ink, 0);
    }
    DestroyWindow(frame);
  }
}

TEST_F(Sheets, ThemesAreOffUnlessTheMachineTurnsThemOn) {
  HWND window = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    plat::MachineFacts facts = plat::Facts();
    facts.themes = on;
    ASSERT_TRUE(plat::SetFacts(facts));
    HMODULE ux = LoadLibraryW(u"UxTheme.DLL");
    HMODULE cc = LoadLibraryW(u"comctl32.dll");
    ASSERT_NE(ux, nullptr);
    ASSERT_NE(cc, nullptr);
    auto active = reinterpret_cast<PFN_IsThemeActive>(GetProcAddress(ux, "IsThemeActive"));
    auto open = reinterpret_cast<PFN_OpenThemeData>(GetProcAddress(ux, "OpenThemeData"));
    auto close = reinterpret_cast<PFN_CloseThemeData>(GetProcAddress(ux, "CloseThemeData"));
    auto setTheme = reinterpret_cast<PFN_SetWindowTheme>(GetProcAddress(ux, "SetWindowTheme"));
    auto version = reinterpret_cast<PFN_DllGetVersion>(GetProcAddress(cc, "DllGetVersion"));
    ASSERT_TRUE(active && open && close && setTheme && version);
    EXPECT_EQ(active(), on ? TRUE : FALSE);
    HTHEME theme = open(window, u"Tab");
    EXPECT_EQ(theme != nullptr, on);
    if (theme) {
      EXPECT_EQ(close(theme), S_OK);
      EXPECT_EQ(close(theme), E_HANDLE);
    }
    EXPECT_EQ(setTheme(window, u" ", u" "), S_OK);
    DLLVERSIONINFO info{sizeof info, 0, 0, 0, 0};
    EXPECT_EQ(version(&info), S_OK);
    EXPECT_EQ(info.dwMajorVersion * 100 + info.dwMinorVersion, on ? 610u : 582u);
    FreeLibrary(ux);
    FreeLibrary(cc);
  }
  DestroyWindow(window);
}

// Theme handles die with the library: a handle left open when the last
// reference went is unknown to the library loaded again, even where the
// loader kept its image mapped.
TEST_F(Sheets, ThemeHandlesDieWithTheLibrary) {
  plat::MachineFacts facts = plat::Facts();
  facts.themes = true;
  ASSERT_TRUE(plat::SetFacts(facts));
  HTHEME left = nullptr, fresh = nullptr;
  for (int round = 0; round < 2; ++round) {
    HMODULE ux = LoadLibraryW(u"UxTheme.DLL");
    ASSERT_NE(ux, nullptr);
    auto open = reinterpret_cast<PFN_OpenThemeData>(GetProcAddress(ux, "OpenThemeData"));
    auto close = reinterpret_cast<PFN_CloseThemeData>(GetProcAddress(ux, "CloseThemeData"));
    ASSERT_TRUE(open && close);
    if (round == 0) {
      left = open(nullptr, u"Button");
      EXPECT_NE(left, nullptr);
    } else {
      EXPECT_EQ(close(left), E_HANDLE);
      fresh = open(nullptr, u"Button");
      EXPECT_EQ(fresh, left) << "numbered as by a fresh image";
      EXPECT_EQ(close(fresh), S_OK);
    }
    FreeLibrary(ux);
  }
  facts.themes = false;
  plat::SetFacts(facts);
}

TEST_F(Sheets, ThemePartsPaintClassicFaces) {
  plat::MachineFacts facts = plat::Facts();
  facts.themes = true;
  ASSERT_TRUE(plat::SetFacts(facts));
  HMODULE ux = LoadLibraryW(u"UxTheme.DLL");
  ASSERT_NE(ux, nullptr);
  auto open = reinterpret_cast<PFN_OpenThemeData>(GetProcAddress(ux, "OpenThemeData"));
  auto close = reinterpret_cast<PFN_CloseThemeData>(GetProcAddress(ux, "CloseThemeData"));
  auto draw = reinterpret_cast<PFN_DrawThemeBackground>(GetProcAddress(ux, "DrawThemeBackground"));
  ASSERT_TRUE(open && close && draw);
  HTHEME theme = open(nullptr, u"Button");
  ASSERT_NE(theme, nullptr);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 20, 20);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT r{0, 0, 20, 20}, clip{0, 0, 10, 20};
  EXPECT_EQ(draw(theme, mem, 1, 1, &r, &clip), S_OK);
  EXPECT_EQ(GetPixel(mem, 5, 5), GetSysColor(COLOR_BTNFACE)) << "the face";
  EXPECT_EQ(GetPixel(mem, 0, 0), GetSysColor(COLOR_3DLIGHT)) << "the raised edge";
  EXPECT_EQ(GetPixel(mem, 15, 5), RGB(0, 0, 0)) << "outside the clip";
  EXPECT_EQ(draw(theme, mem, 1, 1, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(close(theme), S_OK);
  EXPECT_EQ(draw(theme, mem, 1, 1, &r, nullptr), E_HANDLE);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  DeleteDC(screen);
  FreeLibrary(ux);
  facts.themes = false;
  plat::SetFacts(facts);
}

}  // namespace
