// The old-style file dialogs: the caller's hook and template, filtering by a
// typed wildcard, the chosen path, and the errors CommDlgExtendedError
// reports.
#include <cstring>

#include "platform/modules/resource_blob.h"
#include "support/test_machine.h"
#include "template_builder.h"

namespace {

using kvdltest::MachineTest;
using kvdltest::TemplateBuilder;
namespace ui = plat::ui;

constexpr WORD kTemplateId = 4001;

// The hook is a plain callback, so its log and its refusal count live in globals; SetUp resets
// both for each test.
std::vector<std::string> g_hookLog;
int g_refuseOks = 0;

// Each UTF-16 unit is cut to one char, which keeps ASCII text intact. The file names used in these
// tests are ASCII.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The hook logs what it sees: the edit box and the number of files listed.
UINT_PTR CALLBACK Hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto state = [&] {
    WCHAR text[MAX_PATH] = {};
    GetDlgItemTextW(dlg, kFileNameEdit, text, MAX_PATH);
    return Narrow(text) + " files=" + std::to_string(SendDlgItemMessageW(dlg, kFileList, LB_GETCOUNT, 0, 0));
  };
  if (msg == WM_INITDIALOG) {
    // In WM_INITDIALOG the hook receives the caller's OPENFILENAMEW through lParam, which is how
    // lCustData reaches it.
    auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lp);
    g_hookLog.push_back("init " + state() + " data=" + std::to_string(ofn->lCustData));
    SetWindowLongPtrW(dlg, DWLP_USER, ofn->lCustData);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
    // The log entry is made before the refusal is decided and before the dialog acts, so it shows
    // the list as it was when OK was pressed.
    g_hookLog.push_back("ok " + state());
    if (g_refuseOks > 0) {
      --g_refuseOks;
      return TRUE;  // handled: the dialog does nothing
    }
  }
  return 0;
}

// A module whose only resource is the dialog template kTemplateId.
std::vector<std::uint64_t> DialogBlob(const std::vector<BYTE>& tmpl) {
  // The blob is one header, one entry and then the template bytes. Its size at this point is
  // therefore also the offset of the template.
  std::vector<BYTE> blob(sizeof(kvdlres::BlobHeader) + sizeof(kvdlres::BlobEntry));
  kvdlres::BlobHeader header{{'K', 'V', 'R', 'S'}, kvdlres::kVersion, 1, sizeof(kvdlres::BlobHeader)};
  auto dataOffset = static_cast<std::uint32_t>(blob.size());
  // Type 5 is RT_DIALOG and 0x0409 is US English. The offset counts from the start of the blob,
  // and the size is the template's own, without the padding added below.
  kvdlres::BlobEntry entry{5, kTemplateId, 0x0409, 0, dataOffset, static_cast<std::uint32_t>(tmpl.size()), 0};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, &entry, sizeof entry);
  blob.insert(blob.end(), tmpl.begin(), tmpl.end());
  // Rounding up to 64-bit words gives the blob 8-byte alignment; 13 bytes would take (13 + 7) / 8
  // = 2 words. The spare bytes at the end stay zero.
  std::vector<std::uint64_t> aligned((blob.size() + 7) / 8);
  std::memcpy(aligned.data(), blob.data(), blob.size());
  return aligned;
}

std::vector<BYTE> OpenTemplate() {
  TemplateBuilder b;
  b.title = u"Choose a settings file";
  b.cx = 260;
  b.cy = 160;
  DWORD tab = WS_VISIBLE | WS_TABSTOP;
  // Standard classes are given by ordinal: 0x80 button, 0x81 edit, 0x83 list box, 0x85 combo box.
  // The control ids must stay the ones the file dialog works with, as the hook and the scripts
  // address the controls by the same ids.
  b.items = {
      {u"", 0x81, u"", tab | WS_BORDER | ES_AUTOHSCROLL, 0, 5, 15, 110, 12, static_cast<DWORD>(kFileNameEdit), {}},
      {u"", 0x83, u"", tab | WS_BORDER | LBS_NOTIFY | LBS_SORT, 0, 5, 30, 110, 80, static_cast<DWORD>(kFileList), {}},
      {u"", 0x83, u"", tab | WS_BORDER | LBS_NOTIFY, 0, 120, 30, 80, 80, static_cast<DWORD>(kFolderList), {}},
      {u"", 0x85, u"", tab | CBS_DROPDOWNLIST, 0, 5, 115, 110, 60, static_cast<DWORD>(kFileTypeCombo), {}},
      {u"", 0x80, u"OK", tab | BS_DEFPUSHBUTTON, 0, 205, 15, 50, 14, IDOK, {}},
      {u"", 0x80, u"Cancel", tab, 0, 205, 35, 50, 14, IDCANCEL, {}},
  };
  return b.Bytes();
}

class FileDialogs : public MachineTest {
 protected:
  void SetUp() override {
    // A fixed clock keeps the test independent of the real time; TearDown switches back.
    plat::SetTestClock(plat::kFileTimeUnixEpoch, 100000);
    ui::ResetDriving();
    g_hookLog.clear();
    g_refuseOks = 0;
    // In C:\Work the filter *.qst matches one file and *.bmp two, which are the counts the hook
    // logs. Adding files here changes those numbers.
    for (const char16_t* f : {u"C:\\Work\\a.bmp", u"C:\\Work\\b.bmp", u"C:\\Work\\c.qst", u"C:\\Work\\Sub\\d.qst"})
      machine_.WriteFile(f, "x");
    // The blob is a member because RegisterModule is given a pointer into it. That memory stays in
    // place until TearDown has unregistered the module.
    blob_ = DialogBlob(OpenTemplate());
    plat::RegisterModule(u"pages.dll", {{"Unused", reinterpret_cast<void*>(&Hook)}}, nullptr, blob_.data(),
                         blob_.size() * 8);
    // The module can be loaded only once it is registered under this name. TearDown undoes the two
    // steps in reverse order.
    module_ = LoadLibraryW(u"pages.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures().front());
    FreeLibrary(module_);
    plat::UnregisterModule(u"pages.dll");
    ui::ResetDriving();
    plat::UseRealClock();
  }
  // Builds a fresh request and puts "*.qst" back into file_, so one test can call it several
  // times. Hook and template are filled in each time, but the flags decide whether they are used.
  // The result points into the fixture's buffer, so a later call overwrites the text an earlier
  // record refers to.
  OPENFILENAMEW Record(DWORD flags) {
    OPENFILENAMEW o{};
    o.lStructSize = sizeof o;
    o.hInstance = module_;
    // The filter is a list of label and pattern pairs ended by an empty string. The written \0 and
    // the literal's own terminator together form that double null.
    o.lpstrFilter = u"Settings\0*.qst\0Pictures\0*.bmp\0";
    o.lpstrFile = file_;
    o.nMaxFile = MAX_PATH;
    o.lpstrInitialDir = u"C:\\Work";
    o.lpstrDefExt = u"bmp";
    o.Flags = flags;
    o.lCustData = 42;
    o.lpfnHook = Hook;
    o.lpTemplateName = MAKEINTRESOURCEW(kTemplateId);
    std::u16string first = u"*.qst";
    std::copy(first.begin(), first.end(), file_);
    // The copy above leaves out the terminator, and the buffer may still hold a longer path from
    // an earlier dialog.
    file_[first.size()] = 0;
    return o;
  }
  // Ties each action to the file dialog as the modal window it is meant for. Scripts that also
  // answer a message box have to spell out their steps. The script must be set before the dialog
  // call, which does not return until the dialog closes.
  static void Script(std::vector<ui::Action> actions) {
    std::vector<ui::Step> steps;
    for (auto& a : actions) steps.push_back(ui::Step{ui::ModalWindow(ui::ModalKind::FileDialog), a});
    ui::SetScript(steps);
  }
  std::vector<std::uint64_t> blob_;
  HMODULE module_ = nullptr;
  WCHAR file_[MAX_PATH] = {};
};

TEST_F(FileDialogs, TheHookComesFirstAndAWildcardRefiltersTheList) {
  OPENFILENAMEW o = Record(OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE);
  // With one refusal the first OK is swallowed by the hook, so the list still has one file at the
  // second. That second OK applies *.bmp, and the third finds two files and accepts "b", completed
  // to b.bmp by the default extension.
  g_refuseOks = 1;
  Script({ui::Type(kFileNameEdit, u"*.bmp"), ui::PressOk(), ui::PressOk(), ui::Type(kFileNameEdit, u"b"),
          ui::PressOk()});
  ASSERT_TRUE(GetOpenFileNameW(&o));
  EXPECT_EQ(g_hookLog, (std::vector<std::string>{"init *.qst files=1 data=42",
                                                 "ok *.bmp files=1",  // refused by the hook: nothing happens
                                                 "ok *.bmp files=1", "ok b files=2"}));
  EXPECT_EQ(std::u16string(o.lpstrFile), u"C:\\Work\\b.bmp");
  // Offsets count from the start of the path: "C:\Work\" is 8 units, so the name starts at 8, the
  // dot is at 9 and the extension starts at 10.
  EXPECT_EQ(o.nFileOffset, 8);
  EXPECT_EQ(o.nFileExtension, 10);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // No step left over means the dialog closed at the last OK and not earlier.
  EXPECT_EQ(ui::StepsLeft(), 0u);
}

TEST_F(FileDialogs, FoldersAreEnteredAndTheFileMustExistWhenAsked) {
  OPENFILENAMEW o = Record(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST);
  o.lpstrDefExt = u"qst";
  // "Sub" enters the folder; "x" is missing and answered with a message
  // box; "d" is there.
  ui::SetScript({ui::Step{ui::ModalWindow(ui::ModalKind::FileDialog), ui::Type(kFileNameEdit, u"Sub")},
                 ui::Step{ui::ModalWindow(ui::ModalKind::FileDialog), ui::PressOk()},
                 ui::Step{ui::ModalWindow(ui::ModalKind::FileDialog), ui::Type(kFileNameEdit, u"x")},
                 ui::Step{ui::ModalWindow(ui::ModalKind::FileDialog), ui::PressOk()},
                 ui::Step{ui::ModalWindow(ui::ModalKind::MessageBox), ui::PressOk()},
                 ui::Step{ui::ModalWindow(ui::ModalKind::FileDialog), ui::Type(kFileNameEdit, u"d")},
                 ui::Step{ui::ModalWindow(ui::ModalKind::FileDialog), ui::PressOk()}});
  ASSERT_TRUE(GetOpenFileNameW(&o));
  EXPECT_EQ(std::u16string(o.lpstrFile), u"C:\\Work\\Sub\\d.qst");
  ASSERT_EQ(ui::MessageBoxes().size(), 1u);
  // The full path in the message shows that the name was completed with the default extension and
  // looked up in the folder just entered.
  EXPECT_NE(ui::MessageBoxes()[0].text.find(u"C:\\Work\\Sub\\x.qst"), std::u16string::npos);
}

// Several names ticked in the file list are shown blank-separated and come
// back as the folder followed by the names.
TEST_F(FileDialogs, SeveralFilesChosenInTheList) {
  // A second match for *.qst is needed. The list is sorted, so b.qst is item 0 and c.qst item 1.
  machine_.WriteFile(u"C:\\Work\\b.qst", "x");
  OPENFILENAMEW o = Record(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ALLOWMULTISELECT);
  std::u16string shown;
  Script({ui::Call([] {
            // Both names are ticked, as a user's clicks would.
            SendMessageW(ui::ControlById(kFileList), LB_SETSEL, TRUE, 0);
            SendMessageW(ui::ControlById(kFileList), LB_SETSEL, TRUE, 1);
            // Changing the selection with LB_SETSEL does not notify the parent, so the
            // notification is sent by hand, with the control id in the low word and the code in
            // the high word. Without it the edit box would not be told of the new selection.
            SendMessageW(GetParent(ui::ControlById(kFileList)), WM_COMMAND, static_cast<WPARAM>(kFileList | (LBN_SELCHANGE << 16)),
                         reinterpret_cast<LPARAM>(ui::ControlById(kFileList)));
          }),
          ui::Call([&shown] { shown = ui::ControlText(kFileNameEdit); }), ui::PressOk()});
  ASSERT_TRUE(GetOpenFileNameW(&o));
  EXPECT_EQ(shown, u"b.qst c.qst");
  EXPECT_EQ(std::u16string(o.lpstrFile), u"C:\\Work b.qst c.qst");
  // The folder is 7 units long and is followed by one blank, so the first name starts at 8.
  EXPECT_EQ(o.nFileOffset, 8);
  EXPECT_EQ(ui::StepsLeft(), 0u);
}

// Without long names a long name is listed by its short alias, which
// opens the file and which GetShortPathNameW gives.
TEST_F(FileDialogs, LongNamesListedByTheirShortAliases) {
  // The two files differ in content, so reading one back tells which long name an alias stands
  // for. Here the plans file gets ~1 and this one ~2, although this one is written first.
  machine_.WriteFile(u"C:\\Work\\my office settings.qst", "office");
  machine_.WriteFile(u"C:\\Work\\my office plans.qst", "plans");
  OPENFILENAMEW o = Record(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_NOLONGNAMES);
  std::vector<std::u16string> listed;
  Script({ui::Call([&listed] {
            HWND list = ui::ControlById(kFileList);
            WCHAR name[MAX_PATH] = {};
            for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
              SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
              listed.emplace_back(name);
            }
          }),
          ui::Type(kFileNameEdit, u"MYOFFI~2.QST"), ui::PressOk()});
  ASSERT_TRUE(GetOpenFileNameW(&o));
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"c.qst", u"MYOFFI~1.QST", u"MYOFFI~2.QST"}));
  EXPECT_EQ(std::u16string(o.lpstrFile), u"C:\\Work\\MYOFFI~2.QST");
  // Opening the returned path as it stands proves that the alias is a usable name and not just
  // display text.
  HANDLE file = CreateFileW(o.lpstrFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char bytes[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
  CloseHandle(file);
  EXPECT_EQ(std::string(bytes, read), "office");

  WCHAR shortPath[MAX_PATH] = {};
  // On success the length leaves out the terminator: 8 units for the folder and 12 for the alias
  // make 20. The drive letter keeps the caller's case.
  EXPECT_EQ(GetShortPathNameW(u"c:\\work\\My Office Settings.qst", shortPath, MAX_PATH), 20u);
  EXPECT_EQ(std::u16string(shortPath), u"c:\\Work\\MYOFFI~2.QST") << "a valid short name stays";
  // When the buffer is too small the result includes the terminator, so 13 units of path give 14.
  // A result larger than the buffer thus tells the caller to try again.
  EXPECT_EQ(GetShortPathNameW(u"C:\\Work\\c.qst", shortPath, 4), 14u) << "the size needed";
  EXPECT_EQ(GetShortPathNameW(u"C:\\Work\\none.qst", shortPath, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileDialogs, FailuresAndCancelReportTheirCodes) {
  // A template the module lacks.
  OPENFILENAMEW o = Record(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE);
  o.lpTemplateName = MAKEINTRESOURCEW(999);
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
  // The missing template is found out before any dialog exists, so the hook is not called even
  // once.
  EXPECT_TRUE(g_hookLog.empty());
  // A hook flag without a hook; a wrong record size.
  o = Record(OFN_ENABLEHOOK);
  o.lpfnHook = nullptr;
  EXPECT_FALSE(GetSaveFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
  o = Record(0);
  o.lStructSize = 12;
  EXPECT_FALSE(GetSaveFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  // Cancel on the standard dialog: no error.
  o = Record(OFN_OVERWRITEPROMPT);
  Script({ui::PressCancel()});
  EXPECT_FALSE(GetSaveFileNameW(&o));
  // Cancel and failure both return FALSE; the extended error of zero is what tells them apart.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // A buffer too small for the path: its first unit takes the size needed.
  o = Record(0);
  // The path would be C:\Work\a.bmp, 13 units and a terminator, so 14 is reported. The real buffer
  // is larger; only the stated size is cut to 8.
  o.nMaxFile = 8;
  Script({ui::Type(kFileNameEdit, u"a"), ui::PressOk()});
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(o.lpstrFile[0], 14);
}

TEST_F(FileDialogs, ShellFoldersAndSystemTexts) {
  WCHAR path[MAX_PATH] = {};
  std::u16string docs = plat::UserProfileDirectory(plat::CurrentUserName()) + u"\\Documents";
  // The result 1 is S_FALSE: the path is filled in although the folder does not exist. With the
  // create flag the same request makes the folder and returns S_OK.
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), 1);  // not there yet
  EXPECT_EQ(std::u16string(path), docs);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_NE(GetFileAttributesW(docs.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Windows");
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7777, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);

  WCHAR text[128] = {};
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED, 0,
                           text, 128, nullptr);
  // The returned count leaves out the terminator, so it serves directly as the length of the
  // string. The system text ends with a line break.
  EXPECT_EQ(std::u16string(text, n), u"Access is denied.\r\n");
  LPWSTR allocated = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
  // hence the cast, and the size is a minimum. The caller owns the memory and releases it with
  // LocalFree.
  n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_FILE_NOT_FOUND, 0,
                     reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::u16string(allocated, n), u"The system cannot find the file specified.\r\n");
  LocalFree(allocated);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xABCD, 0, text, 128, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_MR_MID_NOT_FOUND});
  // The text needs 19 units and a terminator, so a buffer of 5 fails with a count of 0 instead of
  // returning a shortened message.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, 5, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
}

}  // namespace
