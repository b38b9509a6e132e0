// The single-setting set handlers on the linked objects, for the conditions
// an application cannot bring about through the API on the sample printer:
// the print method under the user ID and the watermark function, index-sheet
// media, a load share that takes the paper out of limits, the automatic
// colour mode, the job-binder tool, a settings directory that is missing,
// and a model without a resolution setting.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "api_printer_fixture.h"
#include "code64/exclude/api_choices.h"
#include "code64/exclude/api_set_single.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "platform/text/text.h"
#include "platform/win32.h"

namespace kvdltest {
namespace {

// The watermark function, the overlay path and the print-method record's
// overlay flag.
constexpr std::uint16_t kFuncWatermark = 60, kOverlayPath = 953;
constexpr std::uint32_t kFlagOverlay = 0x40;

struct Record {
  std::array<BYTE, 400> bytes{};
  Record() { Put(0, 1); }
  Record& Put(std::size_t offset, std::uint32_t v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
    return *this;
  }
  Record& Text(std::size_t offset, const char* text, std::size_t n) {
    std::memcpy(bytes.data() + offset, text, n);
    return *this;
  }
  void* data() { return bytes.data(); }
};

class ApiSetSingleTest : public ApiPrinterTest {
 protected:
  void TearDown() override {
    ApiSetPaperLimitsCheck(nullptr);
    if (printer_ != nullptr) ClosePrinter(printer_);
    ApiPrinterTest::TearDown();
  }
  void Open16(const Edits& edits = {}) {
    Open("Office", edits);
    ApiSetRequestedLevel(kApiMaxLevel);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
    ApiSetCurrentLevel(kApiMaxLevel);
  }
  // Adding the printer installed it, settings directory and all: a test of
  // a missing directory removes it, and makes it again as installation does.
  void RemoveSettingsDir() {
    std::filesystem::remove_all(std::filesystem::path(machine_.Host(CtxGetSettingsIniPath(ctx_))).parent_path());
  }
  void MakeSettingsDir() { machine_.WriteFile(CtxGetSettingsIniPath(ctx_), ""); }
  // A work item as stored in the settings ini: each set call loads the
  // stored work items before it checks the record.
  void Store(std::uint16_t id, std::uint64_t value) {
    CtxSetItemValue(ctx_, id, value);
    ASSERT_EQ(SyncWriteItem(nullptr, ctx_, CtxFindItem(ctx_, id), CtxGetSettingsIniPath(ctx_)), 1);
  }
  void StoreText(std::uint16_t id, const WCHAR* text) {
    CtxSetItemText(ctx_, CtxFindItem(ctx_, id), text);
    ASSERT_EQ(SyncWriteItem(nullptr, ctx_, CtxFindItem(ctx_, id), CtxGetSettingsIniPath(ctx_)), 1);
  }
  std::u16string Text(std::uint16_t id) {
    WCHAR text[kMaxPathChars] = {};
    CtxGetItemText(ctx_, CtxFindItem(ctx_, id), text, kMaxPathChars);
    return text;
  }
  // The context's printer handles open, as inside a call.
  void Reopen() { ASSERT_EQ(ApiReopenPrinter(ApiFindHandle(handle_), &printer_, nullptr), 1); }
  void WriteFunc1(std::uint32_t flags) {
    WCHAR path[kMaxPathChars] = {};
    ApiGetDriverIniPath(printer_, path, kMaxPathChars);
    ASSERT_NE(path[0], 0);
    machine_.WriteFile(path, "[KVDLAPI]\r\nKVDLAPIVer=16\r\nKVDLAPIFunc1=" + std::to_string(flags) + "\r\n");
  }
  std::int32_t Set(std::uint32_t id, Record& r) { return KVDLDrvSetStatus(handle_, id, r.data(), nullptr, 0); }
  std::uint64_t Value(std::uint16_t id) { return CtxGetItemValue(ctx_, id); }
  std::u16string UserId() { return Text(item::kdmUserID); }
  HANDLE printer_ = nullptr;
};

// An empty user ID only for print methods that need none; a non-empty one
// of letters and digits only; a text that fills its nine bytes without a NUL
// is refused and the next field is never read into the setting.
TEST_F(ApiSetSingleTest, UserIdFollowsThePrintMethod) {
  Open16();
  struct Case {
    std::uint32_t method;
    const char* text;
    std::int32_t result;
  };
  const Case cases[] = {
      {0, "", 0},  {1, "", -1},      {2, "", -1},      {3, "", 0},
      {1, "Ab1", 0}, {0, "a b", -1}, {0, "12345678", 0},
  };
  for (const Case& c : cases) {
    CtxSetItemText(ctx_, CtxFindItem(ctx_, item::kdmUserID), u"Was");
    Store(item::kdmPrnMethod, c.method);
    Record r;
    r.Text(12, c.text, std::strlen(c.text) + 1);
    EXPECT_EQ(Set(26, r), c.result) << c.method << " '" << c.text << "'";
    EXPECT_EQ(UserId(), c.result == 0 ? plat::FromUtf8(c.text) : u"Was") << c.method << " '" << c.text << "'";
  }
  CtxSetItemText(ctx_, CtxFindItem(ctx_, item::kdmUserID), u"Was");
  Record nine;
  nine.Text(12, "ABCDEFGHI", 9).Text(21, "J", 2);
  EXPECT_EQ(Set(26, nine), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrInvalidValue);
  EXPECT_EQ(UserId(), u"Was");
}

// The overlay print method (7) is refused while the watermark function is
// on, and the method stays as it was; with the function off the same record
// stores the method and the overlay path.
TEST_F(ApiSetSingleTest, OverlayMethodNeedsTheWatermarkOff) {
  Open16();
  const char path[] = "C:\\_kvdl\\form.qpo";
  for (const std::uint64_t watermark : {1u, 0u}) {
    SCOPED_TRACE(watermark != 0 ? "watermark on" : "watermark off");
    Store(item::kdmPrnMethod, 0);
    Store(kFuncWatermark, watermark);
    Record r;
    r.Put(0, 2).Put(4, 7).Put(8, kFlagOverlay).Text(130, path, sizeof path);
    EXPECT_EQ(Set(10, r), watermark != 0 ? -1 : 0) << "code " << KVDLDrvGetLastError(handle_);
    EXPECT_EQ(Value(item::kdmPrnMethod), watermark != 0 ? 0u : 7u);
  }
  EXPECT_EQ(Text(kOverlayPath), u"C:\\_kvdl\\form.qpo");
}

// A working watermark is stored as watermark 256 and leaves the context's
// watermark text and image file empty, whatever they held before the call
// (stored or not), for a text and for a bitmap watermark alike.
TEST_F(ApiSetSingleTest, WorkingWatermarkLeavesTheTextAndImageEmpty) {
  Open16();
  // A bitmap file of one 24-bit pixel: file header, information header, one
  // row of three bytes and its padding.
  std::string bmp = std::string("BM") + std::string(12, '\0') + std::string(40, '\0') + std::string(4, '\0');
  const auto put = [&bmp](std::size_t at, std::uint32_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(2, 58, 4), put(10, 54, 4), put(14, 40, 4), put(18, 1, 4), put(22, 1, 4), put(26, 1, 2), put(28, 24, 2);
  put(34, 4, 4);
  machine_.WriteFile(u"C:\\_kvdl\\mark.bmp", bmp);
  struct Case {
    const char* what;
    Record record;
  };
  Case cases[] = {
      {"text", Record().Put(4, 1).Put(28, 1).Put(32, 50).Put(36, 72).Text(44, "WORKING", 8).Text(77, "Arial", 6)},
      {"bitmap", Record().Put(4, 2).Put(32, 50).Put(36, 100).Text(109, "C:\\_kvdl\\mark.bmp", 18)},
  };
  for (Case& c : cases) {
    StoreText(item::wdmWmChar, u"OLD");
    StoreText(item::wdmWmImage, u"C:\\_kvdl\\old.bmp");
    EXPECT_EQ(Set(16, c.record), 0) << c.what << " code " << KVDLDrvGetLastError(handle_);
    EXPECT_EQ(Text(item::wdmWmChar), u"") << c.what;
    EXPECT_EQ(Text(item::wdmWmImage), u"") << c.what;
  }
}

// Index sheets: each value writes its rotation and shift pair; other media
// fail with code 15.
TEST_F(ApiSetSingleTest, IndexRotationNeedsIndexSheets) {
  Open16();
  struct Case {
    std::uint32_t value;
    std::uint64_t rotation, shift;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}};
  CtxSetItemValue(ctx_, item::kdmMediaType, 272);
  for (const Case& c : cases) {
    CtxSetItemValue(ctx_, item::kdmExtOutputIndexRotation, 1 - c.rotation);
    CtxSetItemValue(ctx_, item::kdmExtOutputShiftPrint, 1 - c.shift);
    Record r;
    r.Put(4, c.value);
    EXPECT_EQ(ApiSetIndexRotation(ctx_, 62, r.data(), nullptr, 0), 1) << c.value;
    EXPECT_EQ(Value(item::kdmExtOutputIndexRotation), c.rotation) << c.value;
    EXPECT_EQ(Value(item::kdmExtOutputShiftPrint), c.shift) << c.value;
  }
  CtxSetItemValue(ctx_, item::kdmMediaType, 1);
  Record r;
  r.Put(4, 0);
  EXPECT_EQ(ApiSetIndexRotation(ctx_, 62, r.data(), nullptr, 0), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrConflict);
  EXPECT_EQ(Value(item::kdmExtOutputIndexRotation), 1u);
}

// A load share whose paper goes out of limits is put back and fails with
// code 15. The model's paper-limit item never judges out of limits today,
// so the judgement is replaced for the test.
TEST_F(ApiSetSingleTest, LoadShareOutOfLimitsIsPutBack) {
  Open16();
  CtxSetItemValue(ctx_, item::kdmLoadShare, 0);
  ApiSetPaperLimitsCheck([](SettingsContext*) { return 1; });
  Record r;
  r.Put(4, 1);
  EXPECT_EQ(ApiSetLoadShare(ctx_, 61, r.data(), nullptr, 0), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrConflict);
  EXPECT_EQ(Value(item::kdmLoadShare), 0u);
  ApiSetPaperLimitsCheck(nullptr);
  EXPECT_EQ(ApiSetLoadShare(ctx_, 61, r.data(), nullptr, 0), 1);
  EXPECT_EQ(Value(item::kdmLoadShare), 1u);
}

// The automatic colour mode: only when capability 61 lists it, and not for
// the text or line object of the adjust mode; the image object takes it.
TEST_F(ApiSetSingleTest, AutomaticColourMode) {
  Open16();
  Reopen();
  const std::uint16_t image = ApiObjectItem(ctx_, item::kdmColorMode, static_cast<int>(ApiColourObject::Image));
  struct Case {
    std::uint32_t func1;
    std::uint32_t mode, object;
    std::uint16_t written;  // 0: refused
  };
  const Case cases[] = {
      {0x2, 0, 0, item::kdmColorMode}, {0x2, 1, 2, image}, {0x2, 1, 0, 0}, {0x2, 1, 1, 0}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WriteFunc1(c.func1);
    CtxSetItemValue(ctx_, item::kdmAdjustMode, c.mode);
    CtxSetItemValue(ctx_, item::kdmAdjustObject, c.object);
    CtxSetItemValue(ctx_, item::kdmColorMode, 0);
    CtxSetItemValue(ctx_, image, 0);
    Record r;
    r.Put(8, 255);
    const std::string what = "func1 " + std::to_string(c.func1) + " mode " + std::to_string(c.mode) + " object " +
                             std::to_string(c.object);
    EXPECT_EQ(ApiSetPlainRow(ctx_, 39, r.data(), nullptr, 0), c.written != 0 ? 1 : -1) << what;
    EXPECT_EQ(Value(item::kdmColorMode), c.written == item::kdmColorMode ? 255u : 0u) << what;
    if (image != item::kdmColorMode) {
      EXPECT_EQ(Value(image), c.written == image ? 255u : 0u) << what;
    }
  }
}

// Status 29 with the job binder installed, as its installer records it.
TEST_F(ApiSetSingleTest, JobBinderActionNeedsTheTool) {
  Open16();
  Reopen();
  MakeSettingsDir();
  Record r;
  r.Put(4, 1);
  EXPECT_EQ(ApiSetPlainRow(ctx_, 29, r.data(), nullptr, 0), -1);
  EXPECT_EQ(Value(item::kdmActionMarge), 0u);
  std::string out;
  ASSERT_EQ(RunHost(machine_.root(),
                    "--user admin reg set 'HKLM\\" + plat::ToUtf8(kJobBinderRegKey) + "' " +
                        plat::ToUtf8(kJobBinderRegValue) + " REG_DWORD 1",
                    out),
            0)
      << out;
  EXPECT_EQ(ApiSetPlainRow(ctx_, 29, r.data(), nullptr, 0), 1);
  EXPECT_EQ(Value(item::kdmActionMarge), 1u);
}

// A job action whose stored word cannot be written (no settings directory)
// is refused, not reported as stored, and the transaction puts it back.
TEST_F(ApiSetSingleTest, JobActionRefusedWhenItsWordCannotBeStored) {
  Open16();
  RemoveSettingsDir();
  Record r;
  r.Put(4, 1);
  EXPECT_EQ(Set(30, r), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrInvalidValue);
  EXPECT_EQ(Value(item::kdmActionProof), 0u);
  MakeSettingsDir();
  EXPECT_EQ(Set(30, r), 0);
  EXPECT_EQ(Value(item::kdmActionProof), 1u);
}

// The combined resolution form leaves the work prompt at 0; a model without
// the width setting fails with code 100.
TEST_F(ApiSetSingleTest, ResolutionForms) {
  Open16();
  Record r;
  r.Put(4, 1);
  EXPECT_EQ(ApiSetResolution(ctx_, 34, r.data(), nullptr, 0), 1);
  EXPECT_EQ(Value(152), 1u);
  EXPECT_EQ(Value(item::wdmCtrlWorkPrompt), 0u);
  r.Put(4, 2);  // not a choice of the model
  EXPECT_EQ(ApiSetResolution(ctx_, 34, r.data(), nullptr, 0), -1);
  EXPECT_EQ(Value(152), 1u);
}

TEST_F(ApiSetSingleTest, ResolutionWithoutAFormFailsWith100) {
  Open16({{"*OpenUI *KPD_DstResolutionW: Numeric\r\n*NumericValue: \"0 600 300 1200\"\r\n*CloseUI\r\n", ""}});
  Record r;
  r.Put(4, 1);
  EXPECT_EQ(ApiSetResolution(ctx_, 34, r.data(), nullptr, 0), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrGeneral);
}

}  // namespace
}  // namespace kvdltest
