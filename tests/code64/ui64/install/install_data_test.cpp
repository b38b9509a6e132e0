// The printer data and registry values written at installation, read back
// byte for byte, and the readers that go with them.
#include "code64/ui64/install/install_data.h"

#include <gtest/gtest.h>

#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/ui_fixture.h"
#include "support/driver_printer.h"

namespace kvdltest {
namespace {

// Serves the failure messages. Each byte becomes two digits and a blank, which with the terminator
// fills the four characters of buf exactly, so 6B 00 prints as "6B 00 ".
std::string Hex(const std::vector<BYTE>& b) {
  std::string s;
  char buf[4];
  for (BYTE c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

class InstallDataTest : public UiPrinterTest {
 protected:
  // A second printer of a driver whose files are named as given.
  HANDLE AddPrinterOf(const std::u16string& name, const std::u16string& graphics, const std::u16string& help) {
    // DRIVER_INFO_3W takes pointers to writable text, so the names are copied into local strings
    // that stay alive until AddPrinterDriverW has returned.
    std::u16string driver = name + u" Driver", gr = graphics, data = u"model.kpd", ui = u"kvdlui.dll", h = help;
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = driver.data();
    di.pDriverPath = gr.data();
    di.pDataFile = data.data();
    di.pConfigFile = ui.data();
    // An empty help name is passed as null, which registers a driver with no help file at all.
    di.pHelpFile = h.empty() ? nullptr : h.data();
    EXPECT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di)));
    HANDLE added = AddPrinter(name, driver);
    EXPECT_NE(added, nullptr);
    // The handle from AddPrinter is given up and the printer opened again with full access. The
    // caller owns the handle returned and has to close it.
    if (added != nullptr) ClosePrinter(added);
    return Open(name, PRINTER_ALL_ACCESS);
  }
  // Runs a writer on another printer through the test context.
  template <typename Writer>
  std::vector<BYTE> WriteOn(HANDLE printer, Writer write, const std::u16string& value, bool* found = nullptr) {
    // The writers find their printer through ctx(), so its handle is exchanged for the length of
    // the call and put back at the end. Without that, later writes in the same test would land on
    // the other printer.
    HANDLE own = ctx()->printer;
    ctx()->printer = printer;
    write();
    // Data reads through the fixture's printer_, so the handle is swapped in for the read. The
    // second swap restores printer_ before the test goes on, and the caller's handle stays as it
    // was because printer is a copy.
    std::swap(printer_, printer);
    std::vector<BYTE> bytes = Data(value, found);
    std::swap(printer_, printer);
    ctx()->printer = own;
    return bytes;
  }
};

TEST_F(InstallDataTest, DriverFileNamesAsStored) {
  ASSERT_EQ(InstWriteDriverPrinterData(printer_, ctx()), 1);
  struct Case {
    const char16_t* value;
    std::u16string text;
    // Whether the stored bytes include the two-byte terminator. The first two values are stored
    // without one and the last two with it.
    bool withNul;
  } cases[] = {
      {u"SPLUserModePrinterDriver", CtxGetConstText(nullptr, DrvConstOutputDllName), false},
      {u"DriverIniFileName", CtxGetConstText(nullptr, DrvConstSettingsIniName), false},
      {u"DriverGRFileName", u"kvdlgr.dll", true},
      // No driver-directory ini, so no DriversFileName section: empty text.
      {u"DriverEDFileName", u"", true},
  };
  for (const Case& c : cases) {
    // Whole byte vectors are compared, since a comparison of texts would not notice a missing or
    // extra terminator.
    std::vector<BYTE> want = Bytes(c.text, c.withNul);
    std::vector<BYTE> got = Data(c.value);
    EXPECT_EQ(got, want) << std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)) << ": "
                         << Hex(got) << " want " << Hex(want);
  }
  // Twelve UTF-16 characters of two bytes give 24. A stored terminator would make it 26.
  EXPECT_EQ(Data(u"SPLUserModePrinterDriver").size(), 24u);
  EXPECT_EQ(Data(u"DriverIniFileName").size(), 24u);
  // The empty text still has its terminator, so the value exists and holds two bytes.
  EXPECT_EQ(Data(u"DriverEDFileName").size(), 2u);
}

TEST_F(InstallDataTest, EdFileNameFromTheDriverIniSection) {
  std::u16string ini = CtxGetDriverIniPath(ctx());
  ASSERT_FALSE(ini.empty());
  // With the section present the writer takes the name from it, where the test above gets an empty
  // text. The twelve characters and the terminator are stored as 26 bytes.
  machine_.WriteFile(ini, "[DriversFileName]\r\nDriverEDFileName=QX36ED64.DLL\r\n");
  EXPECT_EQ(InstWriteEdFileName(ctx()), 1);
  EXPECT_EQ(Data(u"DriverEDFileName"), Bytes(u"QX36ED64.DLL", true)) << Hex(Data(u"DriverEDFileName"));
}

TEST_F(InstallDataTest, LogFileNameReplacesOrAddsTheExtension) {
  EXPECT_EQ(InstWriteLogFileName(1, ctx()), 1);
  EXPECT_EQ(Data(u"LogFileName"), Bytes(u"kvdlgr.log", true)) << Hex(Data(u"LogFileName"));

  // The graphics file has no extension to replace here, so ".log" is appended to "kvdlgr" and the
  // result equals that of "kvdlgr.dll".
  HANDLE bare = AddPrinterOf(u"Bare", u"kvdlgr", u"");
  ASSERT_NE(bare, nullptr);
  std::vector<BYTE> got = WriteOn(bare, [&] { InstWriteLogFileName(1, ctx()); }, u"LogFileName");
  EXPECT_EQ(got, Bytes(u"kvdlgr.log", true)) << Hex(got);
  // Without the file name only the print-log defaults are written.
  bool found = true;
  // The call before left a LogFileName on this printer. It is deleted first, as otherwise the old
  // value would be found whatever the writer does with 0.
  got = WriteOn(bare, [&] { DeletePrinterDataW(bare, const_cast<LPWSTR>(u"LogFileName")); InstWriteLogFileName(0, ctx()); },
                u"LogFileName", &found);
  EXPECT_FALSE(found);
  ClosePrinter(bare);
}

TEST_F(InstallDataTest, PrintLogDefaultsFillOnlyWhatIsMissing) {
  EXPECT_EQ(InstWritePrintLogDefaults(ctx()), 1);
  WCHAR dir[260] = {};
  DWORD size = 0;
  ASSERT_EQ(RegReadHklmValue(u"Software\\TARVO\\PrintLog", u"LogFileDirectory", dir, sizeof dir), 1);
  WCHAR windows[260] = {};
  GetWindowsDirectoryW(windows, 260);
  EXPECT_EQ(std::u16string(dir), std::u16string(windows) + u"\\temp\\PrintLog");
  ASSERT_EQ(RegReadHklmValue(u"Software\\TARVO\\PrintLog", u"MaxLogFileSize", &size, sizeof size), 1);
  EXPECT_EQ(size, 64u);

  // Values already there stay.
  std::u16string mine = u"D:\\logs";
  DWORD big = 512;
  // The size counts bytes with the terminator: seven characters and one more, times two, are 16.
  ASSERT_EQ(RegWriteHklmValue(u"Software\\TARVO\\PrintLog", u"LogFileDirectory", mine.c_str(),
                              static_cast<DWORD>((mine.size() + 1) * 2), REG_SZ),
            1);
  ASSERT_EQ(RegWriteHklmValue(u"Software\\TARVO\\PrintLog", u"MaxLogFileSize", &big, 4, REG_DWORD), 1);
  // The second run meets both values, and neither 64 nor the folder below the Windows directory
  // may replace them.
  InstWritePrintLogDefaults(ctx());
  RegReadHklmValue(u"Software\\TARVO\\PrintLog", u"LogFileDirectory", dir, sizeof dir);
  RegReadHklmValue(u"Software\\TARVO\\PrintLog", u"MaxLogFileSize", &size, sizeof size);
  EXPECT_EQ(std::u16string(dir), mine);
  EXPECT_EQ(size, 512u);
}

// What follows the last backslash decides. "QX36L7GM.hlp" is stored without its folder, while
// "..", "a:b.hlp" and "a/b.hlp" leave no value behind.
TEST_F(InstallDataTest, HelpFileNameIsWrittenOnlyAsAPlainLeaf) {
  struct Case {
    const char16_t* printer;
    const char16_t* helpFile;
    bool written;
  } cases[] = {
      {u"Plain", u"C:\\d\\QX36L7GM.hlp", true},
      {u"Dots", u"C:\\d\\..", false},
      {u"Colon", u"C:\\d\\a:b.hlp", false},
      {u"Slash", u"C:\\d\\a/b.hlp", false},
  };
  for (const Case& c : cases) {
    HANDLE p = AddPrinterOf(c.printer, u"kvdlgr.dll", c.helpFile);
    ASSERT_NE(p, nullptr);
    bool found = false;
    std::vector<BYTE> got = WriteOn(p, [&] { InstWriteHelpFileName(ctx()); }, u"HelpFileName", &found);
    // Five characters cover each of the names. "Dots" has four, so its fifth is the terminator,
    // still inside the literal.
    EXPECT_EQ(found, c.written) << std::string(c.printer, c.printer + 5);
    if (c.written) {
      EXPECT_EQ(got, Bytes(u"QX36L7GM.hlp", true)) << Hex(got);
    }
    ClosePrinter(p);
  }
}

TEST_F(InstallDataTest, ReadersTakeTheLeafAndRefuseLongTexts) {
  WCHAR buf[1025];
  SetText(u"HelpFileName", u"..\\..\\other\\QX36L7GM.hlp");
  ASSERT_EQ(UiReadHelpFileName(buf, sizeof buf, printer_), 1);
  EXPECT_EQ(std::u16string(buf), u"QX36L7GM.hlp");
  EXPECT_EQ(UiReadHelpFileName(nullptr, sizeof buf, printer_), 0);
  EXPECT_EQ(UiReadHelpFileName(buf, 0, printer_), 0);

  // KVDLPrinterName is read into 261 characters with its terminator.
  WCHAR name[kInstPrinterNameChars];
  SetText(u"KVDLPrinterName", std::u16string(260, u'n'));
  EXPECT_EQ(InstReadPrinterNameData(printer_, name, ctx()), 1);
  EXPECT_EQ(std::u16string(name).size(), 260u);
  // One character more than fits: 261 and the terminator need 262 places. The refusal also empties
  // the buffer, so the 260 characters of the read before do not remain in it.
  SetText(u"KVDLPrinterName", std::u16string(261, u'n'));
  EXPECT_EQ(InstReadPrinterNameData(printer_, name, ctx()), 0);
  EXPECT_EQ(name[0], 0);
  // A value stored without its terminator that fills the buffer exactly is
  // too long as well.
  std::u16string full(261, u'm');
  // Stores 522 bytes, all of them text, which leaves no place in the buffer for a terminator.
  SetData(u"KVDLPrinterName", REG_SZ, full.data(), 261 * 2);
  EXPECT_EQ(InstReadPrinterNameData(printer_, name, ctx()), 0);

  // Replaces the overlong value left by the lines above, so the check below also shows that an
  // existing value is overwritten.
  ASSERT_EQ(InstWritePrinterNameData(printer_), 1);
  ASSERT_EQ(InstWriteDriverNameData(printer_), 1);
  EXPECT_EQ(Data(u"KVDLPrinterName"), Bytes(kPrinter, true));
  EXPECT_EQ(Data(u"DriverName"), Bytes(kDriver, true));
  EXPECT_EQ(InstHasPrinterDevmode(printer_), 1);
}

TEST_F(InstallDataTest, SaveDeviceSetupSwitch) {
  constexpr const char16_t* kKey = u"Software\\TARVO\\KvdlDrvCustomSetup";
  // Has to come before the loop, which creates the value.
  EXPECT_EQ(UiIsSaveDeviceSetupOn(ctx()), 0);  // absent
  struct Case {
    DWORD value;
    int on;
  } cases[] = {{1, 1}, {0, 0}, {2, 0}, {0x10001, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(RegWriteHklmValue(kKey, u"SaveDeviceSetup", &c.value, 4, REG_DWORD), 1);
    EXPECT_EQ(UiIsSaveDeviceSetupOn(ctx()), c.on) << c.value;
  }
}

TEST_F(InstallDataTest, DriverRegValuesAndPermissionProbe) {
  std::u16string dir = u"C:\\kvdl";
  ASSERT_EQ(InstWriteDriverRegValue(u"_KVDLDirectory", dir.c_str(), static_cast<DWORD>((dir.size() + 1) * 2)), 1);
  WCHAR back[64] = {};
  ASSERT_EQ(RegReadDriverValue(u"_KVDLDirectory", back, sizeof back), 1);
  EXPECT_EQ(std::u16string(back), dir);

  DWORD one = 1;
  EXPECT_EQ(UiProbeWritePermission(printer_, &one, 4), 1);
  // The identity is changed before Open, so that the new handle is opened under it. The same probe
  // that succeeds on printer_ is then refused on this handle.
  plat::SetThreadIdentity(saved_);
  HANDLE user = Open(kPrinter);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(UiProbeWritePermission(user, &one, 4), 0);
  ClosePrinter(user);
}

}  // namespace
}  // namespace kvdltest
