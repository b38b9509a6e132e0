// Documents played through the graphics DLL loaded from the driver
// directory: the records of the spool file in their order, decoded strict,
// and the calls the output library logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "job_stream.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/modules/modules.h"
#include "platform/player/player.h"
#include "platform/win32.h"
#include "gr_printer_fixture.h"
#include "support/print_machine.h"
#include "support/sample_printer.h"

namespace kvdltest {
namespace {

struct Records : kvdldump::Sink {
  std::vector<std::uint8_t> tags;
  std::vector<std::vector<std::uint8_t>> payloads;
  std::vector<std::string> issues;
  void OnRecord(const kvdldump::OuterRecord& r) override {
    tags.push_back(r.tag);
    payloads.emplace_back(r.payload, r.payload + r.available);
  }
  void OnIssue(const kvdldump::Issue& i) override { issues.push_back(std::to_string(i.offset) + ": " + i.text); }
};

std::string Tags(const std::vector<std::uint8_t>& tags) {
  std::string out;
  char buf[8];
  for (auto t : tags) {
    std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", t);
    out += buf;
  }
  return out;
}

std::string Text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

class Documents : public GrPrinterTest {
 protected:
  std::string DriverFile(const char16_t* name) const {
    return machine_.Host(plat::DriverDirectory() + u"\\" + name);
  }
  // The output library's test settings.
  void OutputKnobs(const std::string& lines) const {
    std::ofstream(DriverFile(u"QX36L790.ini")) << "[Test]\n" << lines;
  }
  std::vector<std::string> OutputLog() const {
    std::ifstream in(DriverFile(u"QX36L790.log"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
    return lines;
  }
  bool Play(const std::string& text) {
    plat::player::Script script;
    std::string parseError;
    EXPECT_TRUE(plat::player::ParseScript(text, script, parseError)) << parseError;
    return plat::player::PlayScript(script, {u"Office", {}}, report_, error_);
  }
  // The spool file decoded; a strict decode finds nothing to say.
  Records Decode() const { return DecodeFile(report_.spoolFile); }
  static Records DecodeFile(const std::string& file) {
    Records r;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kvdldump::DecodeJobStream(bytes.data(), bytes.size(), {}, r);
    return r;
  }

  PathGuard path_;
  plat::player::PlayReport report_;
  plat::player::PlayError error_;
};

TEST_F(Documents, RecordOrderOfEachDocument) {
  struct Case {
    const char* name;
    std::string script;
    std::string tags;
  } cases[] = {
      {"two pages", "job \"Two\"\npage\npage\n", "F3 F3 F4 F0 F5 F1 F4 F0 F5 F1"},
      {"no name", "job \"\"\npage\n", "F3 F4 F0 F5 F1"},
      // The job-start text again on the new device; the name only once.
      {"reset between pages", "job \"Reset\"\npage\nresetdc dmCopies=2\npage\n",
       "F3 F3 F4 F0 F5 F1 F3 F4 F0 F5 F1"},
  };
  for (const auto& c : cases) {
    report_ = {};
    ASSERT_TRUE(Play(c.script)) << c.name << ": " << error_.what << " (" << error_.code << ")";
    Records r = Decode();
    EXPECT_TRUE(r.issues.empty()) << c.name << "\n" << ::testing::PrintToString(r.issues);
    EXPECT_EQ(Tags(r.tags), c.tags) << c.name;
  }
}

TEST_F(Documents, TheJobNameLineFollowsTheJobStartText) {
  ASSERT_TRUE(Play("job \"say \\\"hi\\\"\"\npage\n")) << error_.what;
  Records r = Decode();
  ASSERT_GE(r.tags.size(), 2u);
  EXPECT_EQ(Text(r.payloads[1]), "@PJL SET JOBNAME = \"say 'hi'\"\r\n");
  // The record as it stands in the spool file: tag, three zeros, length.
  std::ifstream in(report_.spoolFile, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string line = "@PJL SET JOBNAME = \"say 'hi'\"\r\n";
  std::vector<std::uint8_t> golden = {0xF3, 0, 0, 0, static_cast<std::uint8_t>(line.size()), 0, 0, 0};
  golden.insert(golden.end(), line.begin(), line.end());
  auto at = std::search(bytes.begin(), bytes.end(), golden.begin(), golden.end());
  EXPECT_NE(at, bytes.end()) << HexDump(bytes.data(), bytes.size());
}

// Calls the player never makes: a second page start on an open page, and a
// page sent without a start.
TEST_F(Documents, PageStartsAndEndsOutOfTurn) {
  OutputKnobs("Log=1\n");
  const std::u16string dir = plat::DriverDirectory();
  HMODULE dll = LoadLibraryW((dir + u"\\kvdlgr.dll").c_str());
  ASSERT_NE(dll, nullptr) << GetLastError();
  auto enableDriver = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(dll, "DrvEnableDriver"));
  ASSERT_NE(enableDriver, nullptr);
  DRVENABLEDATA data{};
  ASSERT_TRUE(enableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data));
  auto hook = [&](ULONG index) {
    for (ULONG i = 0; i < data.c; ++i)
      if (data.pdrvfn[i].iFunc == index) return data.pdrvfn[i].pfn;
    return PFN{nullptr};
  };
  DOC_INFO_1W doc{};
  std::u16string name = u"Out of turn";
  doc.pDocName = name.data();
  DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  GDIINFO gdi{};
  DEVINFO devinfo{};
  DHPDEV pdev = reinterpret_cast<PFN_DrvEnablePDEV>(hook(INDEX_DrvEnablePDEV))(
      nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo, nullptr,
      nullptr, printer_);
  ASSERT_NE(pdev, nullptr);
  SURFOBJ so{};
  so.dhpdev = pdev;
  auto startPage = reinterpret_cast<PFN_DrvStartPage>(hook(INDEX_DrvStartPage));
  auto sendPage = reinterpret_cast<PFN_DrvSendPage>(hook(INDEX_DrvSendPage));
  EXPECT_TRUE(reinterpret_cast<PFN_DrvStartDoc>(hook(INDEX_DrvStartDoc))(&so, name.data(), job));
  EXPECT_TRUE(startPage(&so));
  EXPECT_TRUE(startPage(&so));
  EXPECT_TRUE(sendPage(&so));
  EXPECT_TRUE(sendPage(&so));  // no page open: counted all the same
  EXPECT_TRUE(startPage(&so));  // the third page
  EXPECT_TRUE(sendPage(&so));
  EXPECT_TRUE(reinterpret_cast<PFN_DrvEndDoc>(hook(INDEX_DrvEndDoc))(&so, 0));
  reinterpret_cast<PFN_DrvDisablePDEV>(hook(INDEX_DrvDisablePDEV))(pdev);
  std::string spool = plat::SpoolJobFile(printer_, job);
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_TRUE(FreeLibrary(dll));

  // One page header for the doubled start; the page sent without a start
  // writes its block and end text but no header.
  Records r = DecodeFile(spool);
  EXPECT_EQ(Tags(r.tags), "F3 F3 F4 F0 F5 F1 F5 F1 F4 F0 F5 F1");
  std::vector<std::string> log = OutputLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "StartPage 1"), 2) << ::testing::PrintToString(log);
  EXPECT_EQ(std::count(log.begin(), log.end(), "EndPage 1"), 3);
}

// The output hears of the page end before the page's block goes out.
TEST_F(Documents, TheOutputLogShowsEveryCallInOrder) {
  OutputKnobs("Log=1\n");
  ASSERT_TRUE(Play("job \"Log\"\npage\n")) << error_.what;
  std::vector<std::string> log = OutputLog();
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log.front(), "StartDocEx job=" + std::to_string(report_.jobId) + " -> 1");
  EXPECT_EQ(log[1], "StartPage 1");
  auto endPage = std::find(log.begin(), log.end(), "EndPage 1");
  ASSERT_NE(endPage, log.end());
  // After the page end: the 0xF5 block (header, payload), then the page-end
  // text (one write of header and text).
  EXPECT_EQ(log.end() - endPage, 6) << ::testing::PrintToString(log);
  EXPECT_EQ(log[log.size() - 2], "EndDoc 1");
  EXPECT_EQ(log.back(), "Close 1");
}

// The new device continues the old one's output: one start, one close.
TEST_F(Documents, ResetDcKeepsTheOneOutput) {
  OutputKnobs("Log=1\n");
  ASSERT_TRUE(Play("job \"Reset\"\npage\nresetdc dmCopies=2\npage\n")) << error_.what;
  std::vector<std::string> log = OutputLog();
  auto count = [&](const std::string& prefix) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("StartDoc"), 1) << ::testing::PrintToString(log);
  EXPECT_EQ(count("StartPage 1"), 2);
  EXPECT_EQ(count("EndPage 1"), 2);
  EXPECT_EQ(count("Close 1"), 1);
  EXPECT_EQ(log.back(), "Close 1");
}

TEST_F(Documents, AShortWriteFailsTheNextPageAndTheOutputStillCloses) {
  OutputKnobs("Log=1\nShortWrite=3\n");
  EXPECT_FALSE(Play("job \"Short\"\npage\npage\n"));
  EXPECT_EQ(error_.what.rfind("DrvStartPage", 0), 0u) << error_.what;
  std::vector<std::string> log = OutputLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "EndDoc 1");
  EXPECT_EQ(log.back(), "Close 1");
}

TEST_F(Documents, AFailingStartOfTheOutputStillStartsTheDocument) {
  OutputKnobs("FailStartDoc=1\n");
  // The output handle is null and every write fails on it.
  EXPECT_FALSE(Play("job \"No start\"\npage\n"));
}

// QX36L790.DLL of the driver directory as an in-process module with the
// stand-in's exports less the named ones.
class LeftOutExports : public Documents {
 protected:
  void Without(const std::vector<std::string>& names) {
    real_ = LoadLibraryW((plat::DriverDirectory() + u"\\QX36L790.DLL").c_str());
    ASSERT_NE(real_, nullptr);
    std::vector<plat::ModuleExport> exports;
    for (const char* e : {"DrvSplStartDocEx", "DrvSplStartDoc", "DrvSplStartPage", "DrvSplWritePrinter",
                          "DrvSplEndPage", "DrvSplEndDoc", "DrvSplClose"})
      if (std::find(names.begin(), names.end(), e) == names.end())
        exports.push_back({e, reinterpret_cast<void*>(GetProcAddress(real_, e))});
    plat::RegisterModule(u"QX36L790.DLL", exports, nullptr, nullptr, 0, plat::DriverDirectory());
  }
  void TearDown() override {
    plat::UnregisterModule(u"QX36L790.DLL");
    if (real_) FreeLibrary(real_);
    Documents::TearDown();
  }
  HMODULE real_ = nullptr;
};

TEST_F(LeftOutExports, TheOlderStartDocServesWhenTheNewerIsMissing) {
  OutputKnobs("Log=1\n");
  Without({"DrvSplStartDocEx"});
  ASSERT_TRUE(Play("job \"Older\"\npage\n")) << error_.what;
  std::vector<std::string> log = OutputLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "StartDoc job=" + std::to_string(report_.jobId) + " -> 1");
  EXPECT_EQ(Tags(Decode().tags), "F3 F3 F4 F0 F5 F1");
}

// Without a write the job would vanish while every call succeeded.
TEST_F(LeftOutExports, WithoutAWriteTheDocumentDoesNotStart) {
  Without({"DrvSplWritePrinter"});
  EXPECT_FALSE(Play("job \"No write\"\npage\n"));
  EXPECT_EQ(error_.what, "DrvStartDoc failed (line 2)");  // the document starts at its first page
}

// Output filters registered in the driver directory's plug-in list.
class Filters : public Documents {
 protected:
  void Register(const std::string& first, const std::string& second) {
    InstallDll(machine_, "KVDLFILT.DLL", u"KVDLFILT.DLL");
    InstallDll(machine_, "KVDLFILT.DLL", u"KVDLFIL2.DLL");
    std::ofstream(DriverFile(u"KVDLPLUG.ini"))
        << "[iKVDLFilter]\r\nCount=2\r\nPluginID0=first\r\nPluginID1=second\r\n[first]\r\nInstallPath=" << first
        << "\r\n[second]\r\nInstallPath=" << second << "\r\n";
    for (const char16_t* ini : {u"KVDLFILT.ini", u"KVDLFIL2.ini"}) std::ofstream(DriverFile(ini)) << "[Test]\r\nLog=1\r\n";
    OutputKnobs("Log=1\n");
  }
  std::vector<std::string> FilterLog(const char16_t* name) const {
    std::ifstream in(DriverFile(name));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
    return lines;
  }
  static std::string Dir() { return plat::ToUtf8(plat::DriverDirectory()) + "\\"; }
};

// The first filter gets the chain: the second filter, then the output
// library by its full path.
TEST_F(Filters, TwoFiltersPassTheJobOnToTheOutputLibrary) {
  Register("KVDLFILT.DLL", "KVDLFIL2.DLL");
  ASSERT_TRUE(Play("job \"Filtered\"\npage\n")) << error_.what;
  std::string tail = " bytes=" + std::to_string(report_.bytes) + " writes=";
  std::vector<std::string> first = FilterLog(u"KVDLFILT.log"), second = FilterLog(u"KVDLFIL2.log");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].rfind("Close 0 next=" + Dir() + "KVDLFIL2.DLL" + tail, 0), 0u) << first[0];
  EXPECT_EQ(second[0].rfind("Close 1 next=" + Dir() + "QX36L790.DLL" + tail, 0), 0u) << second[0];
  EXPECT_EQ(Tags(Decode().tags), "F3 F3 F4 F0 F5 F1");
}

TEST_F(Filters, AFilterThatWillNotLoadLeavesTheJobToTheOutputLibrary) {
  Register("MISSING.DLL", "KVDLFIL2.DLL");
  ASSERT_TRUE(Play("job \"Fallback\"\npage\n")) << error_.what;
  EXPECT_TRUE(FilterLog(u"KVDLFIL2.log").empty());
  std::vector<std::string> log = OutputLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "StartDocEx job=" + std::to_string(report_.jobId) + " -> 1");
  EXPECT_EQ(Tags(Decode().tags), "F3 F3 F4 F0 F5 F1");
}

}  // namespace
}  // namespace kvdltest
