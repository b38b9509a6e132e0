// Documents printed through the hooks with the output library stand-in in
// the driver directory: the DEVMODE record against the settings block, the
// notification line, the driver path's limit, a second start of a started
// document, and a ResetDC that carries the job's settings over.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code64/gr64/gr_items.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/model/model_image.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_records.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "gr_fixture.h"
#include "job_stream.h"
#include "support/driver_printer.h"

namespace kvdltest {
namespace {

struct Records : kvdldump::Sink {
  std::vector<std::uint8_t> tags;
  std::vector<std::string> payloads;
  std::vector<std::string> issues;
  void OnRecord(const kvdldump::OuterRecord& r) override {
    tags.push_back(r.tag);
    payloads.emplace_back(reinterpret_cast<const char*>(r.payload), r.available);
  }
  void OnIssue(const kvdldump::Issue& i) override { issues.push_back(std::to_string(i.offset) + ": " + i.text); }
  std::string Tags() const {
    std::string out;
    char buf[8];
    for (auto t : tags) {
      std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", t);
      out += buf;
    }
    return out;
  }
};

using Items = std::vector<std::pair<std::uint16_t, std::uint64_t>>;

class DocPrintTest : public GrTest {
 protected:
  void SetUp() override {
    GrTest::SetUp();
    InstallDll(machine_, "QX36L790.DLL", u"QX36L790.DLL");
  }
  void TearDown() override {
    if (job_) EndDocPrinter(printer_);
    GrTest::TearDown();
  }
  std::string DriverFile(const char16_t* name) const {
    return machine_.Host(plat::DriverDirectory() + u"\\" + name);
  }
  std::vector<std::string> OutputLog() const {
    std::ifstream in(DriverFile(u"QX36L790.log"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
    return lines;
  }
  // The whole DEVMODE of the record's context with the items set.
  std::vector<BYTE> Devmode(const Items& items) {
    for (const auto& [id, value] : items) CtxSetItemValue(pdev_->settings, id, value);
    return std::vector<BYTE>(pdev_->settings->block, pdev_->settings->block + kDmTotalSize);
  }
  DWORD StartJob() {
    DOC_INFO_1W doc{};
    std::u16string name = u"Doc";
    doc.pDocName = name.data();
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    return job_;
  }
  // Ends the spooler's job; its spool file decoded strict.
  Records FinishJob() {
    std::string spool = plat::SpoolJobFile(printer_, job_);
    EndDocPrinter(printer_);
    job_ = 0;
    std::ifstream in(spool, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Records r;
    kvdldump::DecodeJobStream(bytes.data(), bytes.size(), {}, r);
    EXPECT_TRUE(r.issues.empty()) << ::testing::PrintToString(r.issues) << HexDump(bytes.data(), bytes.size());
    return r;
  }
  SURFOBJ* Surface(GrPdev* pdev) {
    so_.dhpdev = pdev;
    return &so_;
  }
  static std::size_t Offset(SettingsContext* ctx, std::uint16_t id) {
    return static_cast<std::size_t>(CtxGetItemAddress(ctx, CtxFindItem(ctx, id)) - ctx->block);
  }

  DWORD job_ = 0;
  SURFOBJ so_{};
};

// With the DEVMODE record judged on, page 1 carries the 1236-byte DEVMODE
// part of the settings block with the output paper the user chose and the
// secret fields zeroed; the automatic paper is resolved again after it.
TEST_F(DocPrintTest, TheDevmodeRecordIsTheBlocksDevmodeWithoutItsSecrets) {
  ASSERT_NE(Enable(), nullptr);
  std::vector<BYTE> dm = Devmode({{item::kdmFrontFunc, 0x120}, {item::kdmPreviewPrint, 1}, {item::kdmVLInstalled, 1},
                                  {item::kdmOutPaperSize, 1024}, {item::kdmAPIUseFlag, 0}});
  ASSERT_NE(Enable(reinterpret_cast<DEVMODEW*>(dm.data())), nullptr);
  SettingsContext* ctx = pdev_->settings;
  CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmJOBPassword), u"job1234");
  CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmStoredPassword), u"kept99");

  ASSERT_NE(StartJob(), 0u);
  ASSERT_TRUE(DrvStartDoc(Surface(pdev_), nullptr, job_)) << GetLastError();
  EXPECT_EQ(pdev_->devmodeRecord, 1u);
  EXPECT_EQ(pdev_->outPaper[GrOutPaperFit].inUse, 1);
  ASSERT_TRUE(DrvStartPage(Surface(pdev_)));
  EXPECT_EQ(pdev_->outPaper[GrOutPaperFit].inUse, 0);
  std::string block(reinterpret_cast<const char*>(ctx->block), kDmTotalSize);
  ASSERT_TRUE(DrvSendPage(Surface(pdev_)));
  ASSERT_TRUE(DrvEndDoc(Surface(pdev_), 0));

  Records r = FinishJob();
  // The spooler's document name of the EMF job names it.
  ASSERT_EQ(r.Tags(), "F3 F3 F7 F4 F0 F5 F1");
  EXPECT_EQ(r.payloads[1], "@PJL SET JOBNAME = \"Doc\"\r\n");
  const std::string& record = r.payloads[2];
  ASSERT_EQ(record.size(), kDmTotalSize);
  // The passwords are in the context, never in the spool file.
  const std::size_t job = Offset(ctx, item::kdmJOBPassword);
  EXPECT_EQ(block.substr(job, 7), "job1234");
  std::string expected = block;
  for (std::uint16_t id : {207, 208, 610, 682, 1113, 1114, 1115, 1116}) {
    SettingsItem* item = CtxFindItem(ctx, id);
    std::size_t at = Offset(ctx, id), n = ItemTypeSize(item->type);
    if (at >= kDmTotalSize) continue;
    expected.replace(at, std::min(n, kDmTotalSize - at), std::min(n, kDmTotalSize - at), '\0');
  }
  for (std::size_t i = 0; i < kDmTotalSize; ++i)
    ASSERT_EQ(static_cast<BYTE>(record[i]), static_cast<BYTE>(expected[i])) << "byte " << i;
  std::int16_t outPaper = 0;
  std::memcpy(&outPaper, record.data() + Offset(ctx, item::kdmOutPaperSize), 2);
  EXPECT_EQ(outPaper, 1024);
}

// In pass-through mode page 1 is the application's own: only the job's
// header records; page 2 is written as usual.
TEST_F(DocPrintTest, PassThroughLeavesPageOneToTheApplication) {
  ASSERT_NE(Enable(), nullptr);
  Reload({{item::kdmRidIzedir, 1}});
  ASSERT_EQ(pdev_->passThrough, 1);
  ASSERT_NE(StartJob(), 0u);
  ASSERT_TRUE(DrvStartDoc(Surface(pdev_), nullptr, job_));
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(DrvStartPage(Surface(pdev_)));
    ASSERT_TRUE(DrvSendPage(Surface(pdev_)));
  }
  ASSERT_TRUE(DrvEndDoc(Surface(pdev_), 0));
  EXPECT_EQ(FinishJob().Tags(), "F3 F3 F4 F0 F5 F1");
}

// The supported notices masked by the chosen ones, in 8 bits: always 37
// bytes.
TEST_F(DocPrintTest, TheNotificationLineCarriesTheChosenSupportedNotices) {
  ASSERT_NE(Enable(), nullptr);
  struct Case {
    std::uint64_t supportComplete, supportErr, complete, err;
    const char* value;
  } cases[] = {
      {1, 0, 1, 1, "0x01"}, {1, 1, 1, 1, "0x03"}, {1, 1, 0, 1, "0x02"}, {0, 0, 1, 1, "0x00"},
  };
  for (const Case& c : cases) {
    for (const auto& [id, v] : Items{{item::kdmSupportFunc2SelectJobComplete, c.supportComplete},
                                     {item::kdmSupportFunc2SelectJobErr, c.supportErr},
                                     {item::kdmFunc2SelectJobComplete, c.complete},
                                     {item::kdmFunc2SelectJobErr, c.err}})
      CtxSetItemValue(pdev_->settings, id, v);
    char line[kGrNotificationLineBytes + 1];
    GrMakeNotificationLine(pdev_->settings, line);
    EXPECT_EQ(std::string(line), std::string("@PJL COMMENT NOTIFICATION = \"") + c.value + "\" \r\n");
    EXPECT_EQ(std::strlen(line), kGrNotificationLineBytes);
  }
  // The sample gives items 530 and 531 no model node: no line is written.
  EXPECT_EQ(GrIsItemValueUsable(pdev_->settings, item::kdmFunc2SelectJobComplete, 0), 0);
  EXPECT_EQ(GrIsItemValueUsable(pdev_->settings, item::kdmFunc2SelectJobErr, 0), 0);
}

// The sample's model gives items 530 and 531 no node; a copy of its image
// whose slots for them name a plain node without rules lets the line out,
// after the job-name line.
TEST_F(DocPrintTest, TheNotificationLineGoesOutWhenTheModelOffersTheNotices) {
  ASSERT_NE(Enable(), nullptr);
  SettingsContext* ctx = pdev_->settings;
  const void* model = ctx->model;
  ASSERT_NE(model, nullptr);
  const std::uint32_t size = ImgRead<std::uint32_t>(model, kImgSize);
  std::vector<std::uint64_t> copy((size + 7) / 8);
  std::memcpy(copy.data(), model, size);
  const ItemNode* plain = nullptr;
  for (const ItemNode* n = reinterpret_cast<const ItemNode*>(ImgPtr(model, kImgFirstNode)); n && !plain;
       n = MdlNodeNext(n))
    if (!MdlNodeRule(n) && (MdlNodeKind(n) & KindWord(ModelKind::TypeUnknown)) == 0) plain = n;
  ASSERT_NE(plain, nullptr);
  for (std::uint16_t id : {item::kdmFunc2SelectJobComplete, item::kdmFunc2SelectJobErr})
    ImgWrite(copy.data(), kImgLowSlots + 8u * (id - 1u), reinterpret_cast<std::uintptr_t>(plain));
  // The context reads the copy until the test ends, however it ends.
  struct Restore {
    SettingsContext* ctx;
    const void* model;
    ~Restore() { ctx->model = model; }
  } restore{ctx, model};
  ctx->model = copy.data();
  EXPECT_EQ(GrIsItemValueUsable(ctx, item::kdmFunc2SelectJobComplete, 0), 1);

  ASSERT_NE(StartJob(), 0u);
  ASSERT_TRUE(DrvStartDoc(Surface(pdev_), nullptr, job_));
  for (const auto& [id, v] : Items{{item::kdmSupportFunc2SelectJobComplete, 1},
                                   {item::kdmSupportFunc2SelectJobErr, 0},
                                   {item::kdmFunc2SelectJobComplete, 1},
                                   {item::kdmFunc2SelectJobErr, 1}})
    CtxSetItemValue(ctx, id, v);
  ASSERT_TRUE(DrvStartPage(Surface(pdev_)));
  ASSERT_TRUE(DrvSendPage(Surface(pdev_)));
  ASSERT_TRUE(DrvEndDoc(Surface(pdev_), 0));
  Records r = FinishJob();
  ASSERT_EQ(r.Tags(), "F3 F3 F3 F4 F0 F5 F1");
  EXPECT_EQ(r.payloads[2], "@PJL COMMENT NOTIFICATION = \"0x01\" \r\n");
}

// The driver path is read up to 240 characters; a longer one names no
// output library and the document does not start.
TEST_F(DocPrintTest, ADriverPathLongerThan240CharactersFailsTheStart) {
  const std::u16string dir = plat::DriverDirectory();
  for (std::size_t length : {240u, 241u}) {
    std::u16string leaf(length - dir.size() - 1 - 4, u'g');
    leaf += u".dll";
    std::u16string name = u"Long" + plat::FromUtf8(std::to_string(length));
    ASSERT_TRUE(AddDriverAndPrinter(name, u"KVDL " + name, DriverFiles{leaf, u"KX5500AA.KPD", u"kvdlui.dll"}));
    Disable();
    ClosePrinter(printer_);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    DWORD need = 0;
    GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 2, info.data(), need, &need));
    ASSERT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pDriverPath).size(), length);

    ASSERT_NE(Enable(), nullptr) << length;
    ASSERT_NE(StartJob(), 0u);
    EXPECT_EQ(DrvStartDoc(Surface(pdev_), nullptr, job_), length == 240 ? TRUE : FALSE) << length;
    DrvEndDoc(Surface(pdev_), 0);
    EndDocPrinter(printer_);
    job_ = 0;
  }
}

// A document is started once: a second start before the end is refused and
// binds no second output; the one output is ended and closed once.
TEST_F(DocPrintTest, ASecondStartOfAStartedDocumentIsRefused) {
  std::ofstream(DriverFile(u"QX36L790.ini")) << "[Test]\nLog=1\n";
  ASSERT_NE(Enable(), nullptr);
  ASSERT_NE(StartJob(), 0u);
  ASSERT_TRUE(DrvStartDoc(Surface(pdev_), nullptr, job_));
  HMODULE output = pdev_->stream.outputModule;
  SetLastError(0);
  EXPECT_FALSE(DrvStartDoc(Surface(pdev_), nullptr, job_));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  EXPECT_EQ(pdev_->stream.outputModule, output);
  ASSERT_TRUE(DrvStartPage(Surface(pdev_)));
  ASSERT_TRUE(DrvSendPage(Surface(pdev_)));
  ASSERT_TRUE(DrvEndDoc(Surface(pdev_), 0));
  EXPECT_EQ(FinishJob().Tags(), "F3 F3 F4 F0 F5 F1");
  std::vector<std::string> log = OutputLog();
  auto count = [&](const std::string& prefix) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("StartDoc"), 1) << ::testing::PrintToString(log);
  EXPECT_EQ(count("Close"), 1);

  // After the end the record starts a document again.
  ASSERT_NE(StartJob(), 0u);
  EXPECT_TRUE(DrvStartDoc(Surface(pdev_), nullptr, job_));
  EXPECT_TRUE(DrvEndDoc(Surface(pdev_), 0));
}

// ResetDC with take-over: the new record's DEVMODE copy keeps the old
// job-level settings under its own page-level ones, a raster job keeps its
// owner, and the job-start text after the reset comes from the new DEVMODE.
TEST_F(DocPrintTest, ResetDcCarriesTheJobOver) {
  ASSERT_NE(Enable(), nullptr);
  const Items common = {{item::kdmFuncSelectStaple, 1}, {item::kdmImagePrint, 1}};
  for (const auto& [id, v] : common) CtxSetItemValue(pdev_->settings, id, v);
  std::vector<BYTE> oldDm = Devmode({{item::kdmStapleType, 33}, {item::dmCopies, 3}});
  std::vector<BYTE> newDm = Devmode({{item::kdmStapleType, 34}, {item::dmCopies, 5}});
  ASSERT_NE(Enable(reinterpret_cast<DEVMODEW*>(oldDm.data())), nullptr);
  Reload({{item::kdmPrnFuncTakeOver, 1}});
  ASSERT_EQ(pdev_->takeOver, 1u);
  CtxSetItemText(pdev_->settings, CtxFindItem(pdev_->settings, item::kdmOwnerName), u"owner A");
  pdev_->passThrough = 0;
  pdev_->prnMethod = 3;

  ASSERT_NE(StartJob(), 0u);
  ASSERT_TRUE(DrvStartDoc(Surface(pdev_), nullptr, job_));
  ASSERT_TRUE(DrvStartPage(Surface(pdev_)));
  ASSERT_TRUE(DrvSendPage(Surface(pdev_)));

  GDIINFO gdi{};
  DEVINFO devinfo{};
  auto* next = static_cast<GrPdev*>(DrvEnablePDEV(reinterpret_cast<DEVMODEW*>(newDm.data()), nullptr, 0, nullptr,
                                                  sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo,
                                                  &devinfo, nullptr, nullptr, printer_));
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next->rasterMode, 0);
  ASSERT_TRUE(DrvResetPDEV(pdev_, next));
  EXPECT_EQ(next->prnMethod, 3u);
  // The carried copy: the new copies, the old staple position.
  const auto* carried = reinterpret_cast<const BYTE*>(next->devmode);
  std::int16_t copies = 0;
  std::memcpy(&copies, carried + Offset(next->settings, item::dmCopies), 2);
  EXPECT_EQ(copies, 5);
  EXPECT_EQ(carried[Offset(next->settings, item::kdmStapleType)], 33);
  WCHAR owner[20] = {};
  CtxGetItemText(next->settings, CtxFindItem(next->settings, item::kdmOwnerName), owner, 20);
  EXPECT_EQ(std::u16string(owner), u"owner A");

  SURFOBJ so{};
  so.dhpdev = next;
  ASSERT_TRUE(DrvStartDoc(&so, nullptr, 0));
  ASSERT_TRUE(DrvStartPage(&so));
  ASSERT_TRUE(DrvSendPage(&so));
  ASSERT_TRUE(DrvEndDoc(&so, 0));
  DrvDisablePDEV(next);
  Records r = FinishJob();
  ASSERT_EQ(r.Tags(), "F3 F3 F4 F0 F5 F1 F3 F4 F0 F5 F1");
  EXPECT_NE(r.payloads[0].find("STAPLEPOS=TOPLEFT"), std::string::npos) << r.payloads[0];
  EXPECT_NE(r.payloads[6].find("STAPLEPOS=TOPRIGHT"), std::string::npos) << r.payloads[6];
}

}  // namespace
}  // namespace kvdltest
