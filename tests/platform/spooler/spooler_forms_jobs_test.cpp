// Forms of the form database and jobs of documents being printed.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "spooler_fixture.h"
#include "support/file_size_limit.h"

namespace {

using kvdltest::AsUser;
using kvdltest::FileSizeLimit;
using kvdltest::SpoolerTest;

std::vector<FORM_INFO_1W> Forms(HANDLE h, std::vector<BYTE>& storage) {
  DWORD count = 0;
  storage = SpoolerTest::TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return EnumFormsW(h, 1, b, cb, need, &count); });
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(storage.data());
  return std::vector<FORM_INFO_1W>(f, f + (storage.empty() ? 0 : count));
}

// The bytes of a host file.
std::string SpoolFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// count bytes of a pattern that differs from write to write.
std::string SpoolPiece(std::size_t count, std::size_t seed) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>((i * 31 + seed * 7 + i / 4093) & 0xFF);
  return out;
}

bool WriteSpool(HANDLE h, const std::string& bytes, DWORD& written) {
  written = 0xFFFFFFFF;
  return WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) != FALSE;
}

const FORM_INFO_1W* FindForm(const std::vector<FORM_INFO_1W>& forms, const std::u16string& name) {
  for (const auto& f : forms)
    if (f.pName && name == f.pName) return &f;
  return nullptr;
}

TEST_F(SpoolerTest, BuiltinFormsHaveTheDocumentedSizes) {
  HANDLE h = Open(kPrinter);
  std::vector<BYTE> storage;
  auto forms = Forms(h, storage);
  ASSERT_GE(forms.size(), 40u);
  EXPECT_EQ(std::u16string(forms[0].pName), u"Letter");  // in paper-code order
  struct Case {
    const char16_t* name;
    LONG cx, cy;
  };
  for (const Case& c : {Case{u"A4", 210000, 297000}, Case{u"Letter", 215900, 279400}, Case{u"Legal", 215900, 355600},
                        Case{u"A3", 297000, 420000}, Case{u"A5", 148000, 210000}}) {
    const FORM_INFO_1W* f = FindForm(forms, c.name);
    ASSERT_NE(f, nullptr) << plat::ToUtf8(c.name);
    EXPECT_EQ(f->Flags, FORM_BUILTIN);
    EXPECT_EQ(f->Size.cx, c.cx);
    EXPECT_EQ(f->Size.cy, c.cy);
    EXPECT_EQ(f->ImageableArea.left, 0);
    EXPECT_EQ(f->ImageableArea.top, 0);
    EXPECT_EQ(f->ImageableArea.right, c.cx);
    EXPECT_EQ(f->ImageableArea.bottom, c.cy);
    EXPECT_TRUE(Inside(storage, f->pName));
  }
  DWORD need = 0, count = 0;
  EXPECT_FALSE(EnumFormsW(h, 2, nullptr, 0, &need, &count));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_LEVEL});
  ClosePrinter(h);
}

TEST_F(SpoolerTest, AddedFormsFollowTheBuiltinOnes) {
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  std::u16string name = u"Postcard 100", a4 = u"a4";
  FORM_INFO_1W f{FORM_USER, name.data(), SIZEL{100000, 150000}, RECTL{1000, 1000, 99000, 149000}};
  EXPECT_FALSE(AddFormW(server, 1, reinterpret_cast<LPBYTE>(&f)));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  {
    AsUser as(u"admin");
    ASSERT_TRUE(AddFormW(server, 1, reinterpret_cast<LPBYTE>(&f))) << GetLastError();
    EXPECT_FALSE(AddFormW(server, 1, reinterpret_cast<LPBYTE>(&f)));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_EXISTS});
    FORM_INFO_1W dup{FORM_USER, a4.data(), SIZEL{1000, 1000}, RECTL{0, 0, 1000, 1000}};
    EXPECT_FALSE(AddFormW(server, 1, reinterpret_cast<LPBYTE>(&dup)));
    std::u16string badName = u"Bad";
    FORM_INFO_1W bad{FORM_USER, badName.data(), SIZEL{1000, 1000}, RECTL{0, 0, 2000, 1000}};
    EXPECT_FALSE(AddFormW(server, 1, reinterpret_cast<LPBYTE>(&bad)));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_FORM_SIZE});
  }
  HANDLE h = Open(kPrinter);
  std::vector<BYTE> storage;
  auto forms = Forms(h, storage);
  const FORM_INFO_1W* added = FindForm(forms, name);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added, &forms.back());
  EXPECT_EQ(added->Flags, FORM_USER);
  EXPECT_EQ(added->ImageableArea.right, 99000);
  ClosePrinter(h);
  ClosePrinter(server);
}

TEST_F(SpoolerTest, ServerHandleAnswersOnlyFormCalls) {
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  DWORD need = 0;
  EXPECT_FALSE(GetPrinterW(server, 2, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
  ClosePrinter(server);
}

TEST_F(SpoolerTest, JobsExistWhileADocumentIsPrinted) {
  HANDLE h = Open(kPrinter);
  std::u16string doc = u"Report.pdf";
  DOC_INFO_1W di{doc.data(), nullptr, nullptr};
  DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
  ASSERT_NE(id, 0u);
  EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di)), 0u);  // one document at a time

  auto j1 = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetJobW(h, id, 1, b, cb, need); });
  ASSERT_FALSE(j1.empty());
  const auto* info1 = reinterpret_cast<const JOB_INFO_1W*>(j1.data());
  EXPECT_EQ(info1->JobId, id);
  EXPECT_EQ(std::u16string(info1->pUserName), u"user");
  EXPECT_EQ(std::u16string(info1->pDocument), doc);
  EXPECT_EQ(std::u16string(info1->pPrinterName), kPrinter);

  auto j2 = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetJobW(h, id, 2, b, cb, need); });
  ASSERT_FALSE(j2.empty());
  const auto* info2 = reinterpret_cast<const JOB_INFO_2W*>(j2.data());
  EXPECT_EQ(std::u16string(info2->pDocument), doc);
  EXPECT_EQ(std::u16string(info2->pDriverName), kDriver);
  ASSERT_NE(info2->pDevMode, nullptr);
  EXPECT_TRUE(Inside(j2, info2->pDevMode));
  EXPECT_EQ(info2->pDevMode->dmPaperSize, 9);  // the printer's stored DEVMODE

  auto pi = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(pi.data())->cJobs, 1u);

  DWORD need = 0;
  EXPECT_FALSE(GetJobW(h, id + 100, 1, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  EXPECT_FALSE(GetJobW(h, id, 3, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_LEVEL});

  EXPECT_TRUE(EndDocPrinter(h));
  EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  ClosePrinter(h);
}

TEST_F(SpoolerTest, ClosingTheHandleEndsItsJob) {
  HANDLE h = Open(kPrinter);
  DOC_INFO_1W di{nullptr, nullptr, nullptr};
  DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
  ASSERT_NE(id, 0u);
  ClosePrinter(h);
  HANDLE other = Open(kPrinter);
  DWORD need = 0;
  EXPECT_FALSE(GetJobW(other, id, 1, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  ClosePrinter(other);
}

// Writes of any size reach the spool file whole and in order: small ones
// are gathered, large ones go straight through, and asking for the file or
// the job's size shows every byte taken so far.
TEST_F(SpoolerTest, WrittenBytesReachTheSpoolFileInOrder) {
  AddKeepingPrinter();
  const std::vector<std::vector<std::size_t>> cases = {
      {4096, 4096, 1816},                 // a job's usual pieces
      std::vector<std::size_t>(200, 4096),  // more than the gathering holds
      {3, 1 << 20, 5},                    // a large write between small ones
      {1, 256 * 1024 - 1, 1, 256 * 1024},  // at and across the gathering's size
      {0, 10, 0},                         // empty writes take nothing
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    HANDLE h = Open(kKeeping);
    DOC_INFO_1W di{nullptr, nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(id, 0u);
    const std::string path = plat::SpoolJobFile(h, id);
    std::string sent;
    for (std::size_t i = 0; i < cases[c].size(); ++i) {
      const std::string piece = SpoolPiece(cases[c][i], i);
      DWORD written = 0;
      ASSERT_TRUE(WriteSpool(h, piece, written));
      EXPECT_EQ(written, piece.size());
      sent += piece;
      // Halfway through, the file shows what was taken so far.
      if (i == cases[c].size() / 2) {
        EXPECT_EQ(SpoolFileBytes(plat::SpoolJobFile(h, id)), sent);
      }
    }
    auto j2 = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetJobW(h, id, 2, b, cb, need); });
    ASSERT_FALSE(j2.empty());
    EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W*>(j2.data())->Size, sent.size());
    ASSERT_TRUE(EndDocPrinter(h));
    const std::string kept = SpoolFileBytes(path);
    EXPECT_EQ(kept.size(), sent.size());
    EXPECT_TRUE(kept == sent) << "the spool file differs from the bytes written";
    ClosePrinter(h);
  }
}

// A spool file that cannot take the bytes fails the job where the caller
// sees it: the write that hands the next buffer over fails (the file is
// written behind the caller, one buffer at a time), and so does every later
// write and the end of the document; bytes still gathered when the document
// ends fail EndDocPrinter.
TEST_F(SpoolerTest, AFailedSpoolWriteIsNeverLost) {
  struct Case {
    const char* name;
    std::size_t writes;  // of 4096 bytes each, while the file may hold 64 KiB
    bool writesFail;     // one of them fails (else only the end does)
  };
  for (const Case c : {Case{"more than the gathering holds", 200, true}, Case{"all gathered", 40, false}}) {
    SCOPED_TRACE(c.name);
    HANDLE h = Open(kPrinter);
    DOC_INFO_1W di{nullptr, nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(id, 0u);
    {
      FileSizeLimit limit(64 * 1024);
      const std::string piece = SpoolPiece(4096, 1);
      std::size_t failedAt = 0;
      DWORD written = 0, error = 0;
      for (std::size_t i = 1; i <= c.writes && failedAt == 0; ++i)
        if (!WriteSpool(h, piece, written)) {
          failedAt = i;
          error = GetLastError();
          EXPECT_EQ(written, 0u);
        }
      if (c.writesFail) {
        ASSERT_NE(failedAt, 0u) << "no write failed";
        EXPECT_EQ(error, DWORD{ERROR_WRITE_FAULT});
        // The job stays failed: a later small write fails too.
        EXPECT_FALSE(WriteSpool(h, SpoolPiece(10, 2), written));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_WRITE_FAULT});
      } else {
        EXPECT_EQ(failedAt, 0u);
      }
      EXPECT_FALSE(EndDocPrinter(h));
      EXPECT_EQ(GetLastError(), DWORD{ERROR_WRITE_FAULT});
    }
    ClosePrinter(h);
  }
}

// A job ended while its file is still being written behind the caller:
// closing the handle leaves every byte in the file, in order; aborting leaves
// no file. The job is large enough that buffers are in flight at its end.
TEST_F(SpoolerTest, AJobEndedWhileItsFileIsWrittenKeepsAllOrNothing) {
  AddKeepingPrinter();
  enum class End { Close, Abort };
  for (const End end : {End::Close, End::Abort}) {
    SCOPED_TRACE(end == End::Close ? "ClosePrinter" : "AbortPrinter");
    HANDLE h = Open(kKeeping);
    DOC_INFO_1W di{nullptr, nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(id, 0u);
    const std::string path = plat::SpoolJobFile(h, id);
    std::string sent;
    for (std::size_t i = 0; i < 700; ++i) {
      const std::string piece = SpoolPiece(4096 - i % 3, i);
      DWORD written = 0;
      ASSERT_TRUE(WriteSpool(h, piece, written));
      sent += piece;
    }
    if (end == End::Abort) {
      EXPECT_TRUE(AbortPrinter(h));
      EXPECT_FALSE(std::filesystem::exists(path)) << "an aborted job's file stays";
    }
    ClosePrinter(h);
    if (end == End::Close) {
      EXPECT_TRUE(SpoolFileBytes(path) == sent) << "the spool file differs from the bytes written";
    }
  }
}

// A job is printed when it ends, and its spool file then goes, as on
// Windows, unless the printer keeps printed jobs; the attribute is asked
// when the job ends. An aborted job's file always goes.
TEST_F(SpoolerTest, APrintedJobsSpoolFileGoesUnlessThePrinterKeepsPrintedJobs) {
  AddKeepingPrinter();
  enum class End { EndDoc, Close, Abort };
  struct Case {
    const char16_t* printer;
    End end;
    bool keepsFile;
  };
  for (const Case c : {Case{kPrinter, End::EndDoc, false}, Case{kPrinter, End::Close, false},
                       Case{kKeeping, End::EndDoc, true}, Case{kKeeping, End::Close, true},
                       Case{kKeeping, End::Abort, false}}) {
    SCOPED_TRACE(plat::ToUtf8(c.printer) + " " + std::to_string(static_cast<int>(c.end)));
    HANDLE h = Open(c.printer);
    DOC_INFO_1W di{nullptr, nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(id, 0u);
    const std::string path = plat::SpoolJobFile(h, id);
    const std::string piece = SpoolPiece(5000, 1);
    DWORD written = 0;
    ASSERT_TRUE(WriteSpool(h, piece, written));
    // Until the job ends its file holds what it took.
    EXPECT_EQ(SpoolFileBytes(plat::SpoolJobFile(h, id)), piece);
    if (c.end == End::EndDoc) {
      EXPECT_TRUE(EndDocPrinter(h));
    } else if (c.end == End::Abort) {
      EXPECT_TRUE(AbortPrinter(h));
    }
    ClosePrinter(h);
    EXPECT_EQ(std::filesystem::exists(path), c.keepsFile);
    if (c.keepsFile) {
      EXPECT_EQ(SpoolFileBytes(path), piece);
    }
  }
  // The attribute taken away by SetPrinterW: the next printed job's file goes.
  {
    AsUser admin(u"admin");
    HANDLE h = Open(kKeeping, PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    auto pi = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(pi.data());
    EXPECT_NE(info->Attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS, 0u);
    info->Attributes &= ~PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    ASSERT_TRUE(SetPrinterW(h, 2, pi.data(), 0));
    ClosePrinter(h);
  }
  HANDLE h = Open(kKeeping);
  DOC_INFO_1W di{nullptr, nullptr, nullptr};
  DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
  ASSERT_NE(id, 0u);
  const std::string path = plat::SpoolJobFile(h, id);
  EXPECT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
