// The resource compiler: statements it accepts, the errors it reports, and
// what the compiled strings read back as.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ui/dialog_template.h"
#include "platform/ui/menu_template.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

// Runs the compiler as a separate process on files under the test machine's root. A test writes
// any extra input files into the rct directory, calls Compile, and then reads the result from
// blob_.
class Kvdlrc : public kvdltest::MachineTest {
 protected:
  // Compiles `text` as one .rct file; returns the exit status and the blob.
  int Compile(const std::string& text, std::string* errors = nullptr) {
    std::string dir = machine_.root() + "/rct";
    // An existing directory is no error, so a test can compile several times and can put its own
    // input files here beforehand.
    std::filesystem::create_directories(dir);
    // Binary mode keeps the line ends and the byte order mark as the test wrote them. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // compiler starts.
    std::ofstream(dir + "/in.rct", std::ios::binary) << text;
    // Three bytes that are neither an icon, a cursor nor a bitmap: they serve the "is not a ..."
    // errors, and are valid content for RCDATA.
    std::ofstream(dir + "/bytes.bin", std::ios::binary) << "abc";
    // The paths go to the shell unquoted, so the machine's root must not contain spaces or
    // characters special to the shell.
    std::string cmd = kvdltest::BinDir() + "/kvdlrc -o " + dir + "/out.blob --depfile " + dir + "/out.d " + dir +
                      "/in.rct 2>" + dir + "/err.txt";
    int status = std::system(cmd.c_str());
    std::ifstream err(dir + "/err.txt");
    if (errors) errors->assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::ifstream in(dir + "/out.blob", std::ios::binary);
    // Read whatever the exit status, so the contents mean something only after a status of 0. If
    // the file cannot be opened, blob_ becomes empty.
    blob_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A command that did not exit normally gives -1, which matches neither the 0 nor the 1 that
    // the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The module tests register these bytes through their pointer and size. Each call of Compile
  // replaces them.
  std::vector<char> blob_;
};

// Each row is a source with one mistake and a part of the message it must give. Where a row names
// a line, it is that of the statement at fault: a dialog with no END is reported at its DIALOG
// line, an unclosed menu at its BEGIN, an empty menu level at its END. The two RCDATA rows named X
// and x clash because names are compared without regard to case.
TEST_F(Kvdlrc, ReportsErrorsWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"STRING 1 \"x\"\n", "in.rct:1: error: LANGUAGE must come before"},
      {"LANGUAGE 0x0409\nSTRING 1 \"a\\q\"\n", "in.rct:2: error: unknown escape \\q"},
      {"LANGUAGE 0x0409\nSTRING 1 \"a\\x4\"\n", "\\x needs two hex digits"},
      {"LANGUAGE 0x0409\nSTRING 1 \"open\n", "missing closing quote"},
      {"LANGUAGE 0x0409\nSTRING 1 \"a\"\nSTRING 1 \"b\"\n", "in.rct:3: error: string 1 is defined twice"},
      {"LANGUAGE 0x0409\nSTRING 70000 \"a\"\n", "bad string id"},
      {"LANGUAGE 0x10000\n", "bad language id"},
      {"LANGUAGE 0x0409\nACCELERATORS 1\n", "unknown statement ACCELERATORS"},
      {"LANGUAGE 0x0409\nICON 1 \"x.ico\"\n", "cannot read"},
      {"LANGUAGE 0x0409\nICON 1 \"bytes.bin\"\n", "is not an .ico file"},
      {"LANGUAGE 0x0409\nCURSOR 1 \"bytes.bin\"\n", "is not a .cur file"},
      {"LANGUAGE 0x0409\nDIALOG 1 0 0 10 10\nBEGIN\n", "in.rct:2: error: the dialog has no BEGIN ... END block"},
      {"LANGUAGE 0x0409\nDIALOG 1 0 0 10\nBEGIN\nEND\n", "in.rct:2: error: DIALOG takes a name, x, y, cx, cy"},
      {"LANGUAGE 0x0409\nDIALOG 1 0 0 10 10\nSTYLE WS_POPUP|WS_NOPE\nBEGIN\nEND\n", "in.rct:3: error: unknown style 'WS_NOPE'"},
      {"LANGUAGE 0x0409\nDIALOG 1 0 0 10 10\nBEGIN\nCONTROL \"a\" 1 WIDGET 0 0 0 1 1\nEND\n", "in.rct:4: error: unknown control class WIDGET"},
      {"LANGUAGE 0x0409\nDIALOG 1 0 0 10 10\nBEGIN\nCONTROL \"a\" 70000 BUTTON 0 0 0 1 1\nEND\n", "bad control id '70000'"},
      {"LANGUAGE 0x0409\nDIALOG 1 0 0 10 10\nBEGIN\nCONTROL \"a\" 1 BUTTON 0 0 0 1 1 0 5\nEND\n", "a control help id needs DIALOGEX"},
      {"LANGUAGE 0x0409\nDIALOG 1 0 0 40000 10\nBEGIN\nEND\n", "bad coordinate '40000'"},
      {"LANGUAGE 0x0409\nMENU 1\nBEGIN\nEND\n", "in.rct:4: error: a menu level needs at least one item"},
      {"LANGUAGE 0x0409\nMENU 1\nMENUITEM \"a\" 1\n", "in.rct:3: error: MENU must be followed by BEGIN"},
      {"LANGUAGE 0x0409\nMENU 1\nBEGIN\nPOPUP \"a\"\nMENUITEM \"b\" 2\nEND\n", "in.rct:5: error: POPUP must be followed by BEGIN"},
      {"LANGUAGE 0x0409\nMENU 1\nBEGIN\nMENUITEM \"a\" 1 BOLD\nEND\n", "unknown menu option 'BOLD'"},
      {"LANGUAGE 0x0409\nMENU 1\nBEGIN\nMENUITEM \"a\" 1\n", "in.rct:3: error: BEGIN without its END"},
      {"FORMATS 9-3\n", "bad string id or range '9-3'"},
      {"LANGUAGE 0x0409\nBITMAP 1 \"missing.bmp\"\n", "cannot read"},
      {"LANGUAGE 0x0409\nBITMAP 1 \"bytes.bin\"\n", "is not a .bmp file"},
      {"LANGUAGE 0x0409\nFILEVERSION 1.2.3.4.5\n", "a version is a.b.c.d"},
      {"LANGUAGE 0x0409\nRCDATA X \"bytes.bin\"\nRCDATA x \"bytes.bin\"\n", "defined twice"},
      {"LANGUAGE 0x0409\nSTRING 1 \"\xC3\"\n", "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    std::string errors;
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(Compile(c.text, &errors), 1) << c.text;
    // A search for part of the text, since the message may carry the temporary directory's path in
    // front of in.rct.
    EXPECT_NE(errors.find(c.error), std::string::npos) << c.text << "\n got: " << errors;
  }
}

TEST_F(Kvdlrc, CompiledStringsReadBack) {
  // The source mixes what the reader must cope with: a byte order mark, CRLF line ends, a
  // lower-case keyword, a hexadecimal id, and a # that starts a comment outside quotes but is text
  // inside them.
  ASSERT_EQ(Compile("\xEF\xBB\xBF# a comment\r\n"
                    "language 0x0409   # trailing comment\r\n"
                    "STRING 0x10 \"A\\x41\\u20AC\\t\\\\\\\" # not a comment\"\r\n"
                    "STRING 17 \"\xF0\x9F\x98\x80\"\r\n"
                    "RCDATA 1 \"bytes.bin\"\r\n"),
            0);
  // Registering the blob under a module name lets LoadLibraryW find it, so the strings are read
  // back through the ordinary resource calls.
  plat::RegisterModule(u"rctest.dll", {}, nullptr, blob_.data(), blob_.size());
  HMODULE m = LoadLibraryW(u"rctest.dll");
  ASSERT_NE(m, nullptr);
  WCHAR buf[32];
  // LoadStringW returns the length in UTF-16 units without the terminator: AA, the euro sign, tab,
  // backslash and quote make 6, and " # not a comment" adds 16.
  EXPECT_EQ(LoadStringW(m, 16, buf, 32), 22);
  EXPECT_EQ(std::u16string(buf), u"AA\u20AC\t\\\" # not a comment");
  EXPECT_EQ(LoadStringW(m, 17, buf, 32), 2);  // one character outside the BMP: a surrogate pair
  EXPECT_EQ(std::u16string(buf), u"\U0001F600");
  EXPECT_EQ(SizeofResource(m, FindResourceW(m, MAKEINTRESOURCEW(1), RT_RCDATA)), 3u);
  // The module is unloaded before its name is withdrawn, the reverse of how it was set up.
  FreeLibrary(m);
  plat::UnregisterModule(u"rctest.dll");

  // The depfile names the description and the files it reads.
  std::ifstream dep(machine_.root() + "/rct/out.d");
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string deps((std::istreambuf_iterator<char>(dep)), std::istreambuf_iterator<char>());
  EXPECT_NE(deps.find("in.rct"), std::string::npos) << deps;
  EXPECT_NE(deps.find("bytes.bin"), std::string::npos) << deps;
}

// Little-endian bytes of 16- and 32-bit values, for expected layouts.
void W16(std::vector<unsigned char>& out, unsigned v) {
  // Only the low 16 bits of v are written, so 0x0409 becomes 09 04; larger values need W32.
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void W32(std::vector<unsigned char>& out, unsigned v) {
  W16(out, v & 0xFFFF);
  W16(out, v >> 16);
}
void WText(std::vector<unsigned char>& out, const std::u16string& s) {
  // Writes UTF-16 units followed by a zero unit. An empty string is therefore two zero bytes,
  // which is what a menu separator holds as its text.
  for (char16_t c : s) W16(out, c);
  W16(out, 0);
}

std::string Hex(const unsigned char* p, std::size_t n) { return kvdltest::HexDump(p, n); }

// The bytes of one resource of a compiled blob, loaded as a module.
class CompiledModule {
 public:
  explicit CompiledModule(const std::vector<char>& blob) {
    // The name is the same for each instance, so a test keeps only one of these alive at a time. A
    // failed load is not reported here; it shows up as a null handle from get().
    plat::RegisterModule(u"rctest.dll", {}, nullptr, blob.data(), blob.size());
    module_ = LoadLibraryW(u"rctest.dll");
  }
  ~CompiledModule() {
    FreeLibrary(module_);
    plat::UnregisterModule(u"rctest.dll");
  }
  HMODULE get() const { return module_; }
  // Looks a resource up by its numeric type and id and returns a copy, which stays valid after the
  // module is unloaded. A missing resource gives an empty vector, so a comparison with expected
  // bytes then fails with an empty "got" dump.
  std::vector<unsigned char> Bytes(WORD type, WORD id) const {
    HRSRC r = FindResourceW(module_, MAKEINTRESOURCE(id), MAKEINTRESOURCE(type));
    if (!r) return {};
    auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(module_, r)));
    return std::vector<unsigned char>(p, p + SizeofResource(module_, r));
  }

 private:
  HMODULE module_ = nullptr;
};

// On a mismatch both sides are dumped in hex, which evaluates the arguments again. Pass named
// vectors, not calls.
#define EXPECT_BYTES(actual, expected)                                                       \
  EXPECT_EQ(actual, expected) << "got:\n"                                                     \
                              << Hex(actual.data(), actual.size()) << "\nexpected:\n" \
                              << Hex(expected.data(), expected.size())

// Two dialogs shared by the tests below. The first is a classic template with a control id of -1
// and a style given as a plain number. The second is extended and adds what only that form can
// hold or what needs care: help ids, a font weight and charset, a numeric control text, a negative
// coordinate, a class given by name and an id above 65535.
constexpr const char* kDialogs =
    "LANGUAGE 0x0409\n"
    "DIALOG 101, 10, 20, 200, 120\n"
    "STYLE WS_POPUP|WS_CAPTION|DS_MODALFRAME\n"
    "CAPTION \"Classic\"\n"
    "FONT 8, \"MS Shell Dlg\"\n"
    "BEGIN\n"
    "  CONTROL \"&Name\", -1, STATIC, WS_CHILD|WS_VISIBLE|SS_RIGHT, 5, 6, 40, 10\n"
    "  CONTROL \"\", 2220, EDIT, WS_CHILD|WS_VISIBLE|WS_TABSTOP|ES_AUTOHSCROLL, 50, 5, 60, 12, WS_EX_CLIENTEDGE\n"
    "  CONTROL \"OK\", 1, BUTTON, 0x50010001, 140, 100, 50, 14\n"
    "END\n"
    "DIALOGEX 102, 0, 0, 252, 218, 22001\n"
    "STYLE DS_CONTROL|WS_CHILD|DS_SETFONT\n"
    "EXSTYLE WS_EX_CONTEXTHELP\n"
    "FONT 9, \"Segoe UI\", 700, 1, 128\n"
    "BEGIN\n"
    "  CONTROL 32514, 2001, STATIC, WS_CHILD|WS_VISIBLE|SS_ICON, -3, 4, 21, 20\n"
    "  CONTROL \"\", 2007, COMBOBOX, WS_CHILD|WS_VISIBLE|CBS_DROPDOWNLIST|WS_VSCROLL, 60, 30, 120, 80, 0, 22005\n"
    "  CONTROL \"Tabs\", 70000, \"SysTabControl32\", WS_CHILD|WS_VISIBLE, 0, 0, 252, 218\n"
    "END\n";

TEST_F(Kvdlrc, DialogTemplatesRoundTripWithIdsRectanglesAndStyles) {
  ASSERT_EQ(Compile(kDialogs), 0);
  CompiledModule m(blob_);
  // Resource type 5 is RT_DIALOG.
  std::vector<unsigned char> classic = m.Bytes(5, 101), ex = m.Bytes(5, 102);
  plat::ui::DialogTemplate t;
  ASSERT_TRUE(plat::ui::ReadDialogTemplate(classic.data(), classic.size(), t)) << Hex(classic.data(), classic.size());
  EXPECT_FALSE(t.extended);
  // The source's STYLE line does not name DS_SETFONT; the FONT statement adds it, because that bit
  // tells a reader that font fields follow in the template.
  EXPECT_EQ(t.style, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT);
  EXPECT_EQ((std::vector<short>{t.x, t.y, t.cx, t.cy}), (std::vector<short>{10, 20, 200, 120}));
  EXPECT_EQ(t.title, u"Classic");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.font, u"MS Shell Dlg");
  struct ItemCase {
    DWORD id, style, exStyle;
    short x, y, cx, cy;
    WORD ordinal;
    std::u16string title;
  };
  // A classic template stores 16-bit ids, so the -1 of the source reads back as 0xFFFF. The
  // ordinals are the predefined window classes: 0x80 button, 0x81 edit, 0x82 static. The bare 0x2
  // and 0x80 in the styles are SS_RIGHT and ES_AUTOHSCROLL.
  const ItemCase classicItems[] = {
      {0xFFFF, WS_CHILD | WS_VISIBLE | 0x2, 0, 5, 6, 40, 10, 0x82, u"&Name"},
      {2220, WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x80, WS_EX_CLIENTEDGE, 50, 5, 60, 12, 0x81, u""},
      {1, 0x50010001, 0, 140, 100, 50, 14, 0x80, u"OK"},
  };
  ASSERT_EQ(t.items.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& got = t.items[i];
    const ItemCase& want = classicItems[i];
    EXPECT_EQ(got.id, want.id) << i;
    EXPECT_EQ(got.style, want.style) << i;
    EXPECT_EQ(got.exStyle, want.exStyle) << i;
    EXPECT_EQ((std::vector<short>{got.x, got.y, got.cx, got.cy}), (std::vector<short>{want.x, want.y, want.cx, want.cy}));
    EXPECT_TRUE(got.cls.isOrdinal && got.cls.ordinal == want.ordinal) << i;
    EXPECT_EQ(got.title.name, want.title) << i;
    EXPECT_EQ(got.dataSize, 0u) << i;
  }

  // The same t is filled a second time, so the count of three items below also shows that the
  // classic dialog's items were replaced and not added to.
  ASSERT_TRUE(plat::ui::ReadDialogTemplate(ex.data(), ex.size(), t)) << Hex(ex.data(), ex.size());
  EXPECT_TRUE(t.extended);
  EXPECT_EQ(t.helpId, 22001u);
  EXPECT_EQ(t.style, DS_CONTROL | WS_CHILD | DS_SETFONT);
  EXPECT_EQ(t.exStyle, WS_EX_CONTEXTHELP);
  EXPECT_EQ((std::vector<short>{t.x, t.y, t.cx, t.cy}), (std::vector<short>{0, 0, 252, 218}));
  EXPECT_EQ(t.pointSize, 9);
  EXPECT_EQ(t.weight, 700);
  EXPECT_EQ(t.italic, 1);
  EXPECT_EQ(t.charset, 128);
  EXPECT_EQ(t.font, u"Segoe UI");
  ASSERT_EQ(t.items.size(), 3u);
  // A number in place of the quoted text is stored as an ordinal, here the icon that the SS_ICON
  // control shows.
  EXPECT_TRUE(t.items[0].title.isOrdinal && t.items[0].title.ordinal == 32514);
  EXPECT_EQ((std::vector<short>{t.items[0].x, t.items[0].y}), (std::vector<short>{-3, 4}));
  EXPECT_EQ(t.items[1].id, 2007u);
  EXPECT_EQ(t.items[1].helpId, 22005u);
  // 0x3 is CBS_DROPDOWNLIST.
  EXPECT_EQ(t.items[1].style, WS_CHILD | WS_VISIBLE | 0x3 | WS_VSCROLL);
  // Extended templates hold 32-bit ids, so 70000 survives whole, while the error table has the
  // same id refused in a classic DIALOG.
  EXPECT_EQ(t.items[2].id, 70000u);
  EXPECT_EQ(t.items[2].cls.name, u"SysTabControl32");
}

// Ends the dialog only on Cancel, and only the modal dialog is closed this way; the modeless one
// is destroyed directly. Returning nonzero for WM_INITDIALOG leaves the initial focus to the
// dialog manager.
INT_PTR CALLBACK QuietProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) EndDialog(dlg, IDCANCEL);
  return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

TEST_F(Kvdlrc, CompiledDialogsServeTheDialogCalls) {
  ASSERT_EQ(Compile(kDialogs), 0);
  CompiledModule m(blob_);
  HWND dlg = CreateDialogParamW(m.get(), MAKEINTRESOURCE(101), nullptr, QuietProc, 0);
  ASSERT_NE(dlg, nullptr);
  HWND edit = GetDlgItem(dlg, 2220);
  ASSERT_NE(edit, nullptr);
  // GetWindowLongW returns a signed value, hence the cast. Only the two bits under the mask are
  // compared, so other style bits may differ.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(edit, GWL_STYLE)) & (WS_CHILD | WS_TABSTOP), WS_CHILD | WS_TABSTOP);
  WCHAR text[32] = {};
  GetWindowTextW(GetDlgItem(dlg, 1), text, 32);
  EXPECT_EQ(std::u16string(text), u"OK");
  DestroyWindow(dlg);

  plat::ui::ResetDriving();
  // The script has to be in place before DialogBoxParamW, since that call returns only once the
  // dialog has ended. Pressing Cancel in dialog 101 reaches QuietProc, whose EndDialog value
  // becomes the result checked below.
  plat::ui::SetScript({{plat::ui::ModalWindow(plat::ui::ModalKind::Dialog, 101), plat::ui::PressCancel()}});
  EXPECT_EQ(DialogBoxParamW(m.get(), MAKEINTRESOURCE(101), nullptr, QuietProc, 0), IDCANCEL);
  // Problems noted while the script ran are turned into test failures here, before the reset that
  // follows.
  for (const std::string& f : plat::ui::Failures()) ADD_FAILURE() << f;
  plat::ui::ResetDriving();
}

TEST_F(Kvdlrc, MenusCompileToTheStandardLayout) {
  ASSERT_EQ(Compile("LANGUAGE 0x0409\n"
                    "MENU 200\n"
                    "BEGIN\n"
                    "  POPUP \"&File\"\n"
                    "  BEGIN\n"
                    "    MENUITEM \"&Open\", 101, CHECKED\n"
                    "    MENUITEM SEPARATOR\n"
                    "    MENUITEM \"E&xit\", 102, GRAYED\n"
                    "  END\n"
                    "  MENUITEM \"&Help\", 103, HELP\n"
                    "END\n"),
            0);
  CompiledModule m(blob_);
  std::vector<unsigned char> want;
  W16(want, 0);  // version
  W16(want, 0);  // header size
  // A popup has flags and text but no id, and its items follow directly. MF_END is absent because
  // "&Help" comes after it on the same level.
  W16(want, 0x10);  // MF_POPUP
  WText(want, u"&File");
  W16(want, 0x08);  // MF_CHECKED
  W16(want, 101);
  WText(want, u"&Open");
  // A separator is an ordinary item with zero flags, zero id and empty text.
  W16(want, 0);  // the separator
  W16(want, 0);
  WText(want, u"");
  // MF_END marks the last item of each level, not of the whole menu, so it appears here for the
  // popup and again on "&Help".
  W16(want, 0x80 | 0x01);  // MF_END | MF_GRAYED
  W16(want, 102);
  WText(want, u"E&xit");
  W16(want, 0x80 | 0x4000);  // MF_END | MF_HELP
  W16(want, 103);
  WText(want, u"&Help");
  // Resource type 4 is RT_MENU.
  std::vector<unsigned char> got = m.Bytes(4, 200);
  EXPECT_BYTES(got, want);
}

TEST_F(Kvdlrc, ExtendedMenusCompileToTheirLayout) {
  ASSERT_EQ(Compile("LANGUAGE 0x0409\n"
                    "MENUEX 201\n"
                    "BEGIN\n"
                    "  POPUP \"&Edit\", 300, 0, 0, 22001\n"
                    "  BEGIN\n"
                    "    MENUITEM \"Cu&t\", 0x10001, 0, 3\n"
                    "    MENUITEM SEPARATOR\n"
                    "  END\n"
                    "END\n"),
            0);
  CompiledModule m(blob_);
  std::vector<unsigned char> want;
  W16(want, 1);  // version
  // Counted from the end of this field, so 4 skips the help id and the first item starts at byte
  // 8.
  W16(want, 4);  // offset
  W32(want, 0);  // help id
  // An extended popup does have an id, stored after type and state although the source gives the
  // id first.
  W32(want, 0);  // the popup: type, state, id
  W32(want, 0);
  W32(want, 300);
  W16(want, 0x81);  // popup, last of its level
  WText(want, u"&Edit");
  // The popup starts at byte 8; its three numbers, the flag word and the 12 bytes of text end at
  // 34, so two bytes bring the help id to 36, a multiple of 4.
  W16(want, 0);      // padding
  W32(want, 22001);  // its help id
  W32(want, 0);      // "Cut"
  // The source line's numbers are id, type and state, so its final 3 lands here. The id 0x10001
  // needs the full 32 bits that this layout gives it.
  W32(want, 3);
  W32(want, 0x10001);
  W16(want, 0);
  WText(want, u"Cu&t");  // ends on a 4-byte boundary
  W32(want, 0x800);  // the separator, last
  W32(want, 0);
  W32(want, 0);
  W16(want, 0x80);
  WText(want, u"");
  std::vector<unsigned char> got = m.Bytes(4, 201);
  EXPECT_BYTES(got, want);
  std::string errors;
  // Four numbers are one too many for an item. Only a popup takes a fourth, its help id.
  EXPECT_EQ(Compile("LANGUAGE 0x0409\nMENUEX 1\nBEGIN\nMENUITEM \"a\" 1 2 3 4\nEND\n", &errors), 1);
  EXPECT_NE(errors.find("in.rct:4: error: MENUITEM takes at most 3 numbers after its text"), std::string::npos)
      << errors;
}

// A menu whose popups nest `levels` item lists deep (the menu's own list
// is the first).
std::string NestedMenu(bool extended, int levels) {
  std::string text = std::string("LANGUAGE 0x0409\n") + (extended ? "MENUEX" : "MENU") + " 7\nBEGIN\n";
  // The menu's own BEGIN is level one, so the loop adds levels - 1 popups while the last loop
  // closes all levels: for 3 levels there are two POPUP lines and three END lines. Expects levels
  // to be at least 1.
  for (int i = 1; i < levels; ++i) text += "POPUP \"p\"\nBEGIN\n";
  text += "MENUITEM \"x\" 1\n";
  for (int i = 0; i < levels; ++i) text += "END\n";
  return text;
}

TEST_F(Kvdlrc, TheDeepestMenuItCompilesLoads) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "MENUEX" : "MENU");
    // Ties the compiler's limit to the loader's: a menu of exactly kMaxMenuDepth levels must
    // compile and also load, in both layouts, and one level more must be refused.
    ASSERT_EQ(Compile(NestedMenu(extended, plat::ui::kMaxMenuDepth)), 0);
    {
      // The inner block unloads the module before the next Compile replaces blob_.
      CompiledModule m(blob_);
      HMENU menu = LoadMenuW(m.get(), MAKEINTRESOURCE(7));
      EXPECT_NE(menu, nullptr);
      if (menu) DestroyMenu(menu);
    }
    std::string errors;
    EXPECT_EQ(Compile(NestedMenu(extended, plat::ui::kMaxMenuDepth + 1), &errors), 1);
    // The message spells out 16, so a change of kMaxMenuDepth needs a change here as well.
    EXPECT_NE(errors.find("menus nest at most 16 levels deep"), std::string::npos) << errors;
  }
}

// An .ico or .cur file of DIB images (width x width, bits per pixel), the
// images' bytes being their BITMAPINFOHEADER and zeroed rows.
std::vector<unsigned char> IconFile(bool cursor, std::vector<std::pair<int, int>> images,
                                    std::vector<std::vector<unsigned char>>* dibs) {
  std::vector<unsigned char> out;
  W16(out, 0);
  W16(out, cursor ? 2 : 1);
  W16(out, static_cast<unsigned>(images.size()));
  // The images start after the 6-byte header and one 16-byte entry each, so with two images the
  // first lies at byte 38.
  std::size_t offset = 6 + 16 * images.size();
  for (auto [w, bits] : images) {
    std::vector<unsigned char> dib;
    W32(dib, 40);
    W32(dib, static_cast<unsigned>(w));
    // The header's height is twice the image's, because an icon's DIB counts its colour rows and
    // its mask rows together.
    W32(dib, static_cast<unsigned>(2 * w));
    W16(dib, 1);
    W16(dib, static_cast<unsigned>(bits));
    // Extends the 16 header bytes written so far with zeros. The size includes the 40-byte header:
    // a 16 x 16 image of 4 bits takes 40 + 128 + 16 = 184 bytes.
    dib.resize(40 + static_cast<std::size_t>(w) * static_cast<std::size_t>(w) * static_cast<std::size_t>(bits) / 8 + 16, 0);
    out.push_back(static_cast<unsigned char>(w));
    out.push_back(static_cast<unsigned char>(w));
    out.push_back(0);
    out.push_back(0);
    W16(out, cursor ? 3u : 0u);  // icon: planes left 0; cursor: hot spot x
    W16(out, cursor ? 5u : 0u);  // icon: bit count left 0; cursor: hot spot y
    W32(out, static_cast<unsigned>(dib.size()));
    W32(out, static_cast<unsigned>(offset));
    // Must advance by the same size that was just written to the entry, and before dib is moved
    // away.
    offset += dib.size();
    dibs->push_back(std::move(dib));
  }
  // The images follow the directory in the order of its entries. All of dibs is written, so it
  // must be empty on entry or the offsets above would point at the wrong images.
  for (const auto& d : *dibs) out.insert(out.end(), d.begin(), d.end());
  return out;
}

TEST_F(Kvdlrc, IconsAndCursorsCompileToGroupsAndImages) {
  std::vector<std::vector<unsigned char>> icons, cursors;
  std::string dir = machine_.root() + "/rct";
  std::filesystem::create_directories(dir);
  // The files have to exist before Compile runs, as the source names them relative to this
  // directory.
  auto write = [&](const char* name, const std::vector<unsigned char>& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
  };
  write("two.ico", IconFile(false, {{16, 4}, {32, 8}}, &icons));
  write("arrow.cur", IconFile(true, {{32, 1}}, &cursors));
  ASSERT_EQ(Compile("LANGUAGE 0x0409\nICON 300 \"two.ico\"\nCURSOR 310 \"arrow.cur\"\n"), 0);
  CompiledModule m(blob_);

  std::vector<unsigned char> group;
  W16(group, 0);
  W16(group, 1);
  W16(group, 2);
  for (unsigned k = 0; k < 2; ++k) {
    // The .ico entries carry zero for planes and bit count, so these values can only come from
    // each image's own header: 4 bits for the 16-pixel image and 8 for the 32-pixel one.
    unsigned w = k ? 32 : 16, bits = k ? 8 : 4;
    group.insert(group.end(), {static_cast<unsigned char>(w), static_cast<unsigned char>(w), 0, 0});
    W16(group, 1);     // planes from the image
    W16(group, bits);  // bit count from the image
    W32(group, static_cast<unsigned>(icons[k].size()));
    W16(group, k + 1);  // RT_ICON ids from 1
  }
  // Resource type 14 is RT_GROUP_ICON, the directory; type 3 is RT_ICON, where id 2 is the second
  // image, stored byte for byte as in the file.
  std::vector<unsigned char> got = m.Bytes(14, 300);
  EXPECT_BYTES(got, group);
  std::vector<unsigned char> image = m.Bytes(3, 2);
  EXPECT_BYTES(image, icons[1]);

  std::vector<unsigned char> cursorGroup;
  W16(cursorGroup, 0);
  W16(cursorGroup, 2);
  W16(cursorGroup, 1);
  // A cursor group stores width and height as 16-bit words, where an icon group has single bytes.
  W16(cursorGroup, 32);
  W16(cursorGroup, 64);  // colour and mask rows
  W16(cursorGroup, 1);
  W16(cursorGroup, 1);
  // The stored image is four bytes longer than the DIB because the hot spot goes in front of it:
  // 184 + 4 = 188.
  W32(cursorGroup, static_cast<unsigned>(cursors[0].size() + 4));
  W16(cursorGroup, 1);
  // Type 12 is RT_GROUP_CURSOR and type 1 below is RT_CURSOR. Cursor images are numbered from 1
  // again, apart from the icon images.
  got = m.Bytes(12, 310);
  EXPECT_BYTES(got, cursorGroup);
  std::vector<unsigned char> cursorImage;
  // The hot spot moves from the .cur file's directory entry to the head of the image, x before y,
  // since the group has no room for it.
  W16(cursorImage, 3);  // the hot spot
  W16(cursorImage, 5);
  cursorImage.insert(cursorImage.end(), cursors[0].begin(), cursors[0].end());
  got = m.Bytes(1, 1);
  EXPECT_BYTES(got, cursorImage);

  // LoadIconW takes the image of the system's icon size, once.
  HICON icon = LoadIconW(m.get(), MAKEINTRESOURCE(300));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(m.get(), MAKEINTRESOURCE(300)), icon);
  plat::ui::IconData data;
  ASSERT_TRUE(plat::ui::IconDataOf(icon, data));
  EXPECT_EQ(data.width, 32);
  EXPECT_EQ(data.height, 32);
  EXPECT_EQ(data.image, std::vector<BYTE>(icons[1].begin(), icons[1].end()));
  EXPECT_EQ(LoadIconW(m.get(), MAKEINTRESOURCE(301)), nullptr);
  EXPECT_EQ(LoadIconW(m.get(), MAKEINTRESOURCE(310)), nullptr);  // a cursor is no icon
}

// Strings whose ids the FORMATS line lists may hold only %d, %ld and %%. The message quotes the
// conversion up to the character that broke the rule, so %5d is reported as %5, and a lone % at
// the end is followed directly by the line end.
TEST_F(Kvdlrc, FormatStringsHoldOnlyIntegerConversions) {
  struct Case {
    const char* text;
    bool ok;
    const char* bad;
  } cases[] = {
      {"%d of %ld pages, 100%%", true, ""},
      {"no conversions", true, ""},
      {"name %s", false, "not %s"},
      {"%5d", false, "not %5"},
      {"%lu", false, "not %lu"},
      {"trailing %", false, "not %\n"},
  };
  for (const Case& c : cases) {
    std::string errors;
    // String 7004 lies within the range 7000-7010 and is checked. String 7500 is not listed, so
    // its %s has to pass, or the rows marked ok would fail too.
    std::string text = std::string("FORMATS 7000-7010 7099\nLANGUAGE 0x0409\nSTRING 7004 \"") + c.text +
                       "\"\nSTRING 7500 \"%s is no format\"\n";
    EXPECT_EQ(Compile(text, &errors), c.ok ? 0 : 1) << c.text << "\n" << errors;
    if (!c.ok) {
      EXPECT_NE(errors.find("in.rct:3: error: string 7004 is a printf format"), std::string::npos) << errors;
      EXPECT_NE(errors.find(c.bad), std::string::npos) << errors;
    }
  }
}

}  // namespace
