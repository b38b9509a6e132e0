// Document events of the UI DLL: which events are handled and which steps
// each runs, the escape-122 block sent at document start (played through the
// recording test driver as graphics DLL with kvdlui.dll as the printer's
// configuration DLL), the language resource DLL's path rule, and the
// job-owner step against the package's job-control stand-in and its journal.
#include "code64/ui64/entry/document_event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "code64/settings/context/static_tables.h"
#include "code64/ui64/pages/job_owner/doc_event_strings.h"
#include "code64/ui64/pages/job_owner/job_owner_doc_start.h"
#include "platform/gdi/printer_dc.h"
#include "platform/modules/resource_blob.h"
#include "platform/player/player_fixture.h"
#include "platform/spooler/spooler_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// ---- The dispatch, with steps that note their calls ----

Strings g_calls;
int g_checkAnswer = 1;
int g_authRead = 0;
std::uint32_t g_authMode = 0;

int NoteCheck(HANDLE, std::uint32_t flags, const PRINTER_INFO_2W* info) {
  g_calls.push_back("check " + std::to_string(flags) + (info != nullptr ? " info" : ""));
  return g_checkAnswer;
}
void NoteStrings(HANDLE, HDC) { g_calls.push_back("strings"); }
int NoteAuthMode(HANDLE, std::uint32_t* mode) {
  g_calls.push_back("auth mode");
  if (g_authRead != 0) *mode = g_authMode;
  return g_authRead;
}
void NoteJobOwner(HANDLE) { g_calls.push_back("job owner"); }

constexpr DocEventSteps kNotingSteps = {NoteCheck, NoteStrings, NoteAuthMode, NoteJobOwner};

TEST(DocumentEventDispatch, OnlyTheLowWordCountsAndEachEventRunsItsSteps) {
  struct Case {
    int iEsc;
    int answer;
    Strings calls;
  };
  const Strings startDoc = {"check 1", "strings", "auth mode"};
  const Case cases[] = {
      {1, 1, {}},
      {2, 1, {}},
      {13, 1, {}},
      {5, 1, startDoc},
      {0x10005, 1, startDoc},
      {6, 1, {"check 1"}},
      {0x7FFF0006, 1, {"check 1"}},
      {0, 0, {}},
      {3, 0, {}},
      {4, 0, {}},
      {7, 0, {}},
      {8, 0, {}},
      {9, 0, {}},
      {10, 0, {}},
      {11, 0, {}},
      {12, 0, {}},
      {0x10008, 0, {}},
      {-1, 0, {}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    EXPECT_EQ(UiDocumentEvent(kNotingSteps, nullptr, nullptr, c.iEsc), c.answer) << c.iEsc;
    EXPECT_EQ(g_calls, c.calls) << c.iEsc;
  }
}

TEST(DocumentEventDispatch, TheJobOwnerStepFollowsANonZeroAuthenticationMode) {
  struct Case {
    int read;
    std::uint32_t mode;
    bool runs;
  };
  for (const Case& c : {Case{0, 1, false}, Case{1, 0, false}, Case{1, 1, true}, Case{1, 0x80000000u, true}}) {
    g_calls.clear();
    g_authRead = c.read;
    g_authMode = c.mode;
    EXPECT_EQ(UiDocumentEvent(kNotingSteps, nullptr, nullptr, DOCUMENTEVENT_STARTDOCPRE), 1);
    EXPECT_EQ(g_calls.back() == "job owner", c.runs) << c.read << " " << c.mode;
  }
  g_authRead = 0;
}

// A failing installation check fails no document: the steps after it still
// run and the answer stays 1.
TEST(DocumentEventDispatch, AFailingInstallationCheckStillAnswersOne) {
  g_checkAnswer = 0;
  g_calls.clear();
  EXPECT_EQ(UiDocumentEvent(kNotingSteps, nullptr, nullptr, DOCUMENTEVENT_STARTPAGE), 1);
  EXPECT_EQ(UiDocumentEvent(kNotingSteps, nullptr, nullptr, DOCUMENTEVENT_STARTDOCPRE), 1);
  EXPECT_EQ(g_calls, (Strings{"check 1", "check 1", "strings", "auth mode"}));
  g_checkAnswer = 1;
  // The driver's own steps on no printer and no DC answer 1 as well.
  EXPECT_EQ(UiDocumentEvent(DocEventDriverSteps(), nullptr, nullptr, DOCUMENTEVENT_STARTDOCPRE), 1);
  EXPECT_EQ(UiDocumentEvent(DocEventDriverSteps(), nullptr, nullptr, DOCUMENTEVENT_STARTPAGE), 1);
}

// ---- The escape-122 block through a printer DC ----

// The block the UI DLL sends with the given texts.
std::vector<BYTE> Block(const std::u16string& a, const std::u16string& b, const std::u16string& c) {
  EscapeTextRow rows[kEscapeTextRows] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};
  const std::u16string* texts[] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) std::memcpy(rows[i].text, texts[i]->data(), texts[i]->size() * sizeof(WCHAR));
  std::vector<BYTE> bytes(kEscapeTextBytes);
  std::memcpy(bytes.data(), rows, bytes.size());
  return bytes;
}

std::string Dump(const std::vector<BYTE>& bytes) { return kvdltest::HexDump(bytes.data(), bytes.size()); }

// The language stand-in's texts of strings 15000 to 15002.
const std::u16string kPage = u"Page n", kOf = u"n of N", kPageOf = u"Page n of N";

// A string block of a resource blob: 16 strings, string i of the block at
// index i.
std::vector<BYTE> StringBlock(const std::vector<std::u16string>& strings) {
  std::vector<BYTE> out;
  for (int i = 0; i < 16; ++i) {
    std::u16string s = i < static_cast<int>(strings.size()) ? strings[i] : u"";
    out.push_back(static_cast<BYTE>(s.size() & 0xFF));
    out.push_back(static_cast<BYTE>(s.size() >> 8));
    for (char16_t ch : s) {
      out.push_back(static_cast<BYTE>(ch & 0xFF));
      out.push_back(static_cast<BYTE>(ch >> 8));
    }
  }
  return out;
}

// An in-process language DLL of the driver directory whose string 15000 has
// 300 characters; its DllMain notes whether any code of it ran.
bool g_attachRan = false;
BOOL NoteAttach(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_attachRan = true;
  return TRUE;
}
void Unused() {}

class LongStringModule {
 public:
  explicit LongStringModule(const std::u16string& name) : name_(name) {
    // Strings 15000 to 15002 are indexes 8 to 10 of block 15000 / 16 + 1.
    std::vector<std::u16string> strings(8);
    strings.push_back(std::u16string(300, u'x'));
    strings.push_back(u"n of N");
    strings.push_back(u"");  // 15002 missing
    std::vector<BYTE> data = StringBlock(strings);
    std::vector<BYTE> blob(sizeof(kvdlres::BlobHeader) + sizeof(kvdlres::BlobEntry));
    kvdlres::BlobHeader header{{'K', 'V', 'R', 'S'}, kvdlres::kVersion, 1, sizeof(kvdlres::BlobHeader)};
    kvdlres::BlobEntry entry{6, 15000 / 16 + 1, 0x0409, 0, static_cast<std::uint32_t>(blob.size()),
                             static_cast<std::uint32_t>(data.size()), 0};
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, &entry, sizeof entry);
    blob.insert(blob.end(), data.begin(), data.end());
    storage_.resize((blob.size() + 7) / 8);
    std::memcpy(storage_.data(), blob.data(), blob.size());
    plat::RegisterModule(name_, {{"Unused", reinterpret_cast<void*>(&Unused)}}, NoteAttach, storage_.data(),
                         blob.size(), plat::DriverDirectory());
  }
  ~LongStringModule() { plat::UnregisterModule(name_); }
  LongStringModule(const LongStringModule&) = delete;
  LongStringModule& operator=(const LongStringModule&) = delete;

 private:
  std::u16string name_;
  std::vector<std::uint64_t> storage_;
};

class DocumentEventTest : public playertest::PlayerTest {
 protected:
  static constexpr const char16_t* kUi = u"UiOffice";

  void SetUp() override {
    PlayerTest::SetUp();
    kvdltest::InstallDll(machine_, "kvdlui.dll", u"kvdlui.dll");
    kvdltest::InstallDll(machine_, "QX36L7us.dll", u"QX36L7us.dll");
    kvdltest::AsUser admin(u"admin");
    ASSERT_TRUE(kvdltest::AddDriverAndPrinter(kUi, u"KVDL Recording UI",
                                              kvdltest::DriverFiles{u"kvdlrec.dll", u"kvdlrec.dll", u"kvdlui.dll"}));
    printer_ = Open(kUi);
    ASSERT_NE(printer_, nullptr);
    SetHelpFileName(u"QX36L7us.hlp");
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    EnvSwitchFeature0(1);
    PlayerTest::TearDown();
  }

  static HANDLE Open(const std::u16string& name) {
    kvdltest::AsUser admin(u"admin");
    std::u16string n = name;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    return OpenPrinterW(n.data(), &h, &d) ? h : nullptr;
  }
  void SetData(const std::u16string& name, DWORD type, const void* data, DWORD size) {
    kvdltest::AsUser admin(u"admin");
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void SetHelpFileName(const std::u16string& text) {
    SetData(u"HelpFileName", REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
  }
  void DeleteData(const std::u16string& name) {
    kvdltest::AsUser admin(u"admin");
    std::u16string n = name;
    DeletePrinterDataW(printer_, n.data());
  }

  // Plays a one-page document on the printer; the events it saw.
  std::vector<plat::player::DocumentEventAnswer> PlayDocument(const std::u16string& printer = kUi) {
    plat::player::PlayReport report;
    plat::player::PlayError error;
    EXPECT_TRUE(Play("job \"Doc\"\npage\nfill 0 0 10 10\n", report, error, printer)) << error.what;
    return report.events;
  }
  // The block of the document's STARTDOCPRE.
  std::vector<BYTE> SentBlock(const std::u16string& printer = kUi) {
    for (const auto& e : PlayDocument(printer))
      if (e.event == DOCUMENTEVENT_STARTDOCPRE) return e.escape122;
    return {};
  }

  HANDLE printer_ = nullptr;
};

// The sample script through the UI DLL: the events GDI tells and their
// answers, the block of STARTDOCPRE byte for byte, and the rows the graphics
// DLL kept.
TEST_F(DocumentEventTest, TwoPagesSendTheLanguageTextsAtDocumentStart) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play(playertest::ReadHostFile(KVDL_SOURCE_DIR "/models/scripts/two-pages.kps"), report, error, kUi))
      << error.what;
  std::vector<int> events, answers;
  for (const auto& e : report.events) {
    events.push_back(e.event);
    answers.push_back(e.answer);
    EXPECT_EQ(e.escape122.empty(), e.event != DOCUMENTEVENT_STARTDOCPRE) << e.event;
    if (e.event == DOCUMENTEVENT_STARTDOCPRE) {
      const std::vector<BYTE> expected = Block(kPage, kOf, kPageOf);
      EXPECT_EQ(e.escape122, expected) << Dump(e.escape122) << "\nexpected\n" << Dump(expected);
    }
  }
  EXPECT_EQ(events, (std::vector<int>{1, 2, 5, 13, 6, 7, 6, 7, 8, 12, 10}));
  EXPECT_EQ(answers, (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0}));
  std::vector<BYTE> kept(kEscapeTextBytes);
  ASSERT_EQ(rows_(kept.data(), kept.size()), kept.size());
  EXPECT_EQ(kept, Block(kPage, kOf, kPageOf)) << Dump(kept);
  // The language DLL is released again.
  EXPECT_EQ(GetModuleHandleW(u"QX36L7us.dll"), nullptr);
}

// Every "HelpFileName" that names no loadable plain leaf still sends the
// whole block, with empty texts.
TEST_F(DocumentEventTest, WithoutALanguageDllTheBlockGoesOutWithEmptyTexts) {
  const std::vector<BYTE> empty = Block(u"", u"", u"");
  const std::u16string values[] = {u"QX36L7us", u"missing.hlp", u"..\\QX36L7us.hlp", u"C:\\x\\QX36L7us.hlp",
                                   u"sub\\QX36L7us.hlp", u"QX36L7us.hlp:x", u"QX36L7us.hlp|"};
  for (const std::u16string& v : values) {
    SetHelpFileName(v);
    std::vector<BYTE> sent = SentBlock();
    EXPECT_EQ(sent, empty) << plat::ToUtf8(v) << "\n" << Dump(sent);
  }
  DeleteData(u"HelpFileName");
  std::vector<BYTE> sent = SentBlock();
  EXPECT_EQ(sent, empty) << "absent\n" << Dump(sent);
}

// A string longer than a row holds is cut to 260 characters and a NUL; a
// missing one stays empty; the DLL named by printer data runs no code.
TEST_F(DocumentEventTest, LongStringsAreCutAndTheLanguageDllIsLoadedAsDataOnly) {
  LongStringModule module(u"LONGTEXT.dll");
  SetHelpFileName(u"LONGTEXT.hlp");
  g_attachRan = false;
  std::vector<BYTE> sent = SentBlock();
  const std::vector<BYTE> expected = Block(std::u16string(260, u'x'), kOf, u"");
  EXPECT_EQ(sent, expected) << Dump(sent);
  EXPECT_FALSE(g_attachRan);
}

TEST_F(DocumentEventTest, TheLanguageDllPathIsTheDriverDirectoryAndAPlainLeaf) {
  const std::u16string dir = plat::DriverDirectory() + u"\\";
  struct Case {
    const char16_t* value;  // null: no value
    std::u16string path;
  };
  const Case cases[] = {
      {u"QX36L7us.hlp", dir + u"QX36L7us.dll"},
      {u"a.b.chm", dir + u"a.b.dll"},
      {u"name.", dir + u"name.dll"},
      {u"QX36L7us", dir + u"dll"},
      {u"..\\x.hlp", u""},
      {u"C:\\x\\y.hlp", u""},
      {u"x/y.hlp", u""},
      {u"a..hlp", u""},
      {u"", u""},
      {nullptr, u""},
  };
  for (const Case& c : cases) {
    if (c.value != nullptr)
      SetHelpFileName(c.value);
    else
      DeleteData(u"HelpFileName");
    WCHAR path[kPathChars];
    std::memset(path, 0xFF, sizeof path);
    EXPECT_EQ(DocEventLanguageDllPath(printer_, path), c.path.empty() ? 0 : 1) << plat::ToUtf8(c.path);
    EXPECT_EQ(std::u16string(path), c.path);
  }
  // A value that leaves no room in 260 characters names nothing.
  SetHelpFileName(std::u16string(kPathChars - dir.size() - 1, u'a') + u".h");
  WCHAR path[kPathChars];
  EXPECT_EQ(DocEventLanguageDllPath(printer_, path), 0);
  EXPECT_EQ(path[0], 0);
}

// Two documents on two threads at once: each DC's STARTDOCPRE sends its own
// whole block (one printer with the language DLL, one without).
TEST_F(DocumentEventTest, DocumentsOnTwoThreadsEachSendTheirOwnBlock) {
  {
    kvdltest::AsUser admin(u"admin");
    ASSERT_TRUE(kvdltest::AddDriverAndPrinter(u"UiOther", u"KVDL Recording UI",
                                              kvdltest::DriverFiles{u"kvdlrec.dll", u"kvdlrec.dll", u"kvdlui.dll"}));
  }
  HANDLE other = Open(u"UiOther");
  ASSERT_NE(other, nullptr);
  const std::u16string none = u"missing.hlp";
  {
    kvdltest::AsUser admin(u"admin");
    std::u16string n = u"HelpFileName";
    SetPrinterDataW(other, n.data(), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(none.c_str())),
                    static_cast<DWORD>((none.size() + 1) * sizeof(WCHAR)));
  }
  ClosePrinter(other);

  constexpr int kRounds = 6;
  const std::vector<BYTE> full = Block(kPage, kOf, kPageOf), empty = Block(u"", u"", u"");
  int good[2] = {0, 0};
  auto run = [&](int i) {
    plat::SetThreadIdentity(u"admin");
    for (int r = 0; r < kRounds; ++r) {
      plat::player::Script script;
      std::string parseError;
      if (!plat::player::ParseScript("job \"Doc\"\npage\nfill 0 0 10 10\n", script, parseError)) return;
      plat::player::PlayReport report;
      plat::player::PlayError error;
      if (!plat::player::PlayScript(script, {i == 0 ? kUi : u"UiOther", {}}, report, error)) return;
      for (const auto& e : report.events)
        if (e.event == DOCUMENTEVENT_STARTDOCPRE && e.escape122 == (i == 0 ? full : empty)) ++good[i];
    }
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_EQ(good[0], kRounds);
  EXPECT_EQ(good[1], kRounds);
}

// ---- The job-owner step against the job-control stand-in ----

class JobOwnerStartDocTest : public DocumentEventTest {
 protected:
  void SetUp() override {
    DocumentEventTest::SetUp();
    InstallLibrary("[Test]\nLog=1\n");
  }
  void InstallLibrary(const std::string& testSection) {
    std::filesystem::copy_file(kvdltest::BinDir() + "/QXOJC64.DLL",
                               machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    machine_.WriteFile(plat::DriverDirectory() + u"\\QXOJC64.ini", testSection);
  }
  void SetAuthMode(DWORD mode) { SetData(u"AuthenticationMode", REG_BINARY, &mode, sizeof mode); }
  void SetProperty9(DWORD word) {
    kvdltest::AsUser admin(u"admin");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\JobControl", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Property9", 0, REG_DWORD, reinterpret_cast<BYTE*>(&word), 4);
    RegCloseKey(key);
  }
  // The journal's calls with their arguments, without the results; the
  // interface requests are left out unless asked for.
  Strings Journal(bool withInterface = false) {
    std::ifstream in(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.log"));
    Strings calls;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!withInterface && line.rfind("GetInterface ", 0) == 0) continue;
      calls.push_back(line.substr(0, line.find(" -> ")));
    }
    return calls;
  }
  void ClearJournal() { std::filesystem::remove(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.log")); }
  // STARTDOCPRE as the DLL's export runs it.
  int StartDocPre() { return UiDocumentEvent(DocEventDriverSteps(), printer_, nullptr, DOCUMENTEVENT_STARTDOCPRE); }
};

TEST_F(JobOwnerStartDocTest, ReadsTheAuthenticationModeFromPrinterData) {
  std::uint32_t mode = 7;
  EXPECT_EQ(JobOwnerReadAuthMode(printer_, &mode), 0);
  SetAuthMode(2);
  EXPECT_EQ(JobOwnerReadAuthMode(printer_, &mode), 1);
  EXPECT_EQ(mode, 2u);
}

TEST_F(JobOwnerStartDocTest, TheSizeRequestIsBracketedWhenTheLibraryTakesTheUserName) {
  SetAuthMode(1);
  SetProperty9(0x100);
  EXPECT_EQ(StartDocPre(), 1);
  EXPECT_EQ(Journal(), (Strings{"open \"UiOffice\"", "bracket \"UiOffice\" 2 0", "query \"UiOffice\" 9",
                                "bracket \"UiOffice\" 0 2", "bracket \"UiOffice\" 3 0",
                                "get \"UiOffice\" 9 kind=1 size=0", "bracket \"UiOffice\" 0 3", "close \"UiOffice\""}));
  EXPECT_EQ(GetModuleHandleW(u"QXOJC64.DLL"), nullptr);

  ClearJournal();
  SetProperty9(0x0FF);
  EXPECT_EQ(StartDocPre(), 1);
  EXPECT_EQ(Journal(), (Strings{"open \"UiOffice\"", "bracket \"UiOffice\" 2 0", "query \"UiOffice\" 9",
                                "bracket \"UiOffice\" 0 2", "close \"UiOffice\""}));
}

TEST_F(JobOwnerStartDocTest, NoModeNoUsableLibraryOrAFailedOpenEndsTheStep) {
  SetProperty9(0x100);
  // No "AuthenticationMode", or one of 0: the library is not called.
  EXPECT_EQ(StartDocPre(), 1);
  EXPECT_EQ(Journal(true), Strings{});
  SetAuthMode(0);
  EXPECT_EQ(StartDocPre(), 1);
  EXPECT_EQ(Journal(true), Strings{});

  // A library offering only interface 642 is asked for 517 and not used.
  SetAuthMode(1);
  InstallLibrary("[Test]\nLog=1\nVersion=642\n");
  EXPECT_EQ(StartDocPre(), 1);
  EXPECT_EQ(Journal(true), Strings{"GetInterface 517"});

  // A failed open ends the step.
  ClearJournal();
  InstallLibrary("[Test]\nLog=1\nFailOpen=1\n");
  EXPECT_EQ(StartDocPre(), 1);
  EXPECT_EQ(Journal(), Strings{"open \"UiOffice\""});

  // Without build feature 0 the step does nothing.
  ClearJournal();
  InstallLibrary("[Test]\nLog=1\n");
  EnvSwitchFeature0(0);
  JobOwnerStartDoc(printer_);
  EXPECT_EQ(Journal(true), Strings{});
  EXPECT_EQ(GetModuleHandleW(u"QXOJC64.DLL"), nullptr);
}

// Only the library of the printer's own driver directory is loaded: one
// elsewhere on the search path is never taken.
TEST_F(JobOwnerStartDocTest, OnlyTheDriverDirectorysLibraryIsLoaded) {
  SetAuthMode(1);
  std::filesystem::remove(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.DLL"));
  const std::string system = machine_.Host(plat::SystemDirectory() + u"\\QXOJC64.DLL");
  std::filesystem::copy_file(kvdltest::BinDir() + "/QXOJC64.DLL", system,
                             std::filesystem::copy_options::overwrite_existing);
  machine_.WriteFile(plat::SystemDirectory() + u"\\QXOJC64.ini", "[Test]\nLog=1\n");
  EXPECT_EQ(StartDocPre(), 1);
  EXPECT_FALSE(std::filesystem::exists(machine_.Host(plat::SystemDirectory() + u"\\QXOJC64.log")));
}

}  // namespace
