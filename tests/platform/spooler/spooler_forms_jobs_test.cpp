// Forms of the form database and jobs of documents being printed.
#include <cstring>

#include "spooler_fixture.h"

namespace {

using kvdltest::AsUser;
using kvdltest::SpoolerTest;

std::vector<FORM_INFO_1W> Forms(HANDLE h, std::vector<BYTE>& storage) {
  DWORD count = 0;
  storage = SpoolerTest::TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return EnumFormsW(h, 1, b, cb, need, &count); });
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(storage.data());
  return std::vector<FORM_INFO_1W>(f, f + (storage.empty() ? 0 : count));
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

}  // namespace
