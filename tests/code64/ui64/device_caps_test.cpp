// DrvDeviceCapabilities and DevQueryPrintEx on a printer of the sample model:
// the constant answers, the direct reads of printer data and of the stored
// DEVMODE, the context road's lists, and the print check's verdicts.
#include "code64/ui64/entry/device_caps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/model/model_caps.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "platform/text/machine.h"
#include "code64/ui64/sample_ui_fixture.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

constexpr DWORD kNo = static_cast<DWORD>(-1);

class DeviceCapsTest : public SampleUiUserTest {
 protected:
  DWORD Caps(WORD index, void* out = nullptr, DEVMODEW* dm = nullptr) {
    return DrvDeviceCapabilities(printer_, nullptr, index, out, dm);
  }

  void SetData(const std::u16string& name, const void* data, DWORD size) {
    AsAdmin([&](HANDLE admin) {
      std::u16string n = name;
      ASSERT_EQ(SetPrinterDataW(admin, n.data(), REG_BINARY, static_cast<LPBYTE>(const_cast<void*>(data)), size),
                static_cast<DWORD>(ERROR_SUCCESS));
    });
  }
  void SetLockByte(const std::u16string& name, BYTE bits) {
    BYTE group[8] = {bits};
    SetData(name, group, sizeof group);
  }
  // A whole DEVMODE of the sample model with some items set, as a context of
  // the printer makes it.
  std::vector<BYTE> ModelDevmode(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> items) {
    SettingsContext* ctx = CtxOpenWithInfo(printer_, printer_, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr);
    EXPECT_NE(ctx, nullptr);
    if (ctx == nullptr) return {};
    for (const auto& [id, value] : items) CtxSetItemValue(ctx, id, value);
    std::vector<BYTE> dm(ctx->block, ctx->block + kDmTotalSize);
    CtxReleaseAs(ctx, CtxReleaseDestroy);
    return dm;
  }
  void StoreDevmode(std::vector<BYTE> dm) {
    AsAdmin([&](HANDLE admin) {
      auto* info = reinterpret_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(admin, 2));
      ASSERT_NE(info, nullptr);
      info->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
      EXPECT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(info), 0));
      MemFree(info);
    });
  }
};

TEST_F(DeviceCapsTest, ConstantAnswersNeedNoPrinter) {
  struct Case {
    WORD index;
    DWORD answer;
  } cases[] = {
      {0, kNo},          {34, kNo},       {DC_SIZE, 220},          {DC_EXTRA, 1016},         {DC_VERSION, 0x401},
      {DC_DRIVER, 0x400}, {DC_COPIES, 999}, {DC_ORIENTATION, 90}, {DC_FILEDEPENDENCIES, 0}, {DC_MANUFACTURER, kNo},
      {DC_MODEL, kNo},   {DC_PRINTERMEM, kNo}, {DC_PRINTRATEUNIT, PRINTRATEUNIT_PPM},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrvDeviceCapabilities(nullptr, nullptr, c.index, nullptr, nullptr), c.answer) << c.index;
  }
  std::int16_t extent[2] = {};
  const DWORD packed = DrvDeviceCapabilities(nullptr, nullptr, DC_MINEXTENT, extent, nullptr);
  EXPECT_EQ(packed, MdlGetFreeSizeLimit16(nullptr, nullptr, 4));
  EXPECT_EQ(packed, (static_cast<DWORD>(extent[1]) << 16) | static_cast<std::uint16_t>(extent[0]));
}

TEST_F(DeviceCapsTest, PersonalityFillsAClearedField) {
  EXPECT_EQ(Caps(DC_PERSONALITY), 1u);
  WCHAR field[32];
  std::fill(std::begin(field), std::end(field), u'x');
  EXPECT_EQ(Caps(DC_PERSONALITY, field), 1u);
  EXPECT_EQ(std::u16string(field), u"KVDL");
  for (int i = 4; i < 32; ++i) EXPECT_EQ(field[i], 0) << i;
}

TEST_F(DeviceCapsTest, DuplexReadsPrinterDataAndTheLock) {
  EXPECT_EQ(Caps(DC_DUPLEX), kNo);
  const std::uint16_t shortValue = 1;
  SetData(u"Duplex", &shortValue, 2);  // shorter than a DWORD: missing
  EXPECT_EQ(Caps(DC_DUPLEX), kNo);
  const std::uint32_t zero = 0, one = 1;
  SetData(u"Duplex", &zero, 4);
  EXPECT_EQ(Caps(DC_DUPLEX), 0u);
  SetLockByte(u"kdmLock000InfoBit", 0x20);
  EXPECT_EQ(Caps(DC_DUPLEX), 1u);
  SetLockByte(u"kdmLock000InfoBit", 0);
  SetData(u"Duplex", &one, 4);
  EXPECT_EQ(Caps(DC_DUPLEX), 1u);
}

TEST_F(DeviceCapsTest, NupFollowsTheKindLock) {
  DWORD out[8] = {};
  EXPECT_EQ(Caps(DC_NUP), 5u);
  EXPECT_EQ(Caps(DC_NUP, out), 5u);
  EXPECT_EQ(std::vector<DWORD>(out, out + 5), (std::vector<DWORD>{1, 2, 4, 9, 16}));
  SetLockByte(u"kdmLock000InfoBit", 0x08);
  EXPECT_EQ(Caps(DC_NUP), 0u);  // no stored DEVMODE
  StoreDevmode(ModelDevmode({{91, 2}}));
  EXPECT_EQ(Caps(DC_NUP), 2u);
  std::fill(std::begin(out), std::end(out), 0u);
  EXPECT_EQ(Caps(DC_NUP, out), 2u);
  EXPECT_EQ(std::vector<DWORD>(out, out + 2), (std::vector<DWORD>{1, 4}));
  StoreDevmode(ModelDevmode({{91, 0}}));
  EXPECT_EQ(Caps(DC_NUP), 1u);
  EXPECT_EQ(Caps(DC_NUP, out), 1u);
  EXPECT_EQ(out[0], 1u);
  SetLockByte(u"kdmLock000InfoBit", 0x18);  // every kind allowed again
  EXPECT_EQ(Caps(DC_NUP), 5u);
}

TEST_F(DeviceCapsTest, ColourDeviceReadsTheStoredDevmode) {
  StoreDevmode(ModelDevmode({{234, 0}}));
  EXPECT_EQ(Caps(DC_COLORDEVICE), 0u);
  std::vector<BYTE> colour = ModelDevmode({{234, 1}});
  reinterpret_cast<DEVMODEW*>(colour.data())->dmColor = 1;
  StoreDevmode(colour);
  EXPECT_EQ(Caps(DC_COLORDEVICE), 1u);
  SetLockByte(u"kdmLock001InfoBit", 0x01);
  EXPECT_EQ(Caps(DC_COLORDEVICE), 0u);
  // A DEVMODE of another model, or one shorter than the model's, counts as
  // none.
  std::vector<BYTE> foreign = ModelDevmode({{234, 1}});
  std::memset(foreign.data() + kDmPrivSignature, 0x5A, 4);
  StoreDevmode(foreign);
  EXPECT_EQ(Caps(DC_COLORDEVICE), kNo);
  std::vector<BYTE> cut = ModelDevmode({{234, 1}});
  reinterpret_cast<DEVMODEW*>(cut.data())->dmDriverExtra = 100;
  StoreDevmode(cut);
  EXPECT_EQ(Caps(DC_COLORDEVICE), kNo);
}

TEST_F(DeviceCapsTest, TrueTypeFollowsTheStoredFrontFunction) {
  StoreDevmode(ModelDevmode({{348, 1}}));  // kdmFrontFunc bit 0
  EXPECT_EQ(Caps(DC_TRUETYPE), static_cast<DWORD>(DCTT_BITMAP | DCTT_SUBDEV));
  // The parked capability context keeps the settings it was built with:
  // drop it, as its time in the cache would.
  CtxPurgeCache(1);
  StoreDevmode(ModelDevmode({{348, 0}}));
  EXPECT_EQ(Caps(DC_TRUETYPE), DCTT_BITMAP);
}

TEST_F(DeviceCapsTest, PrintRateWithoutPpmIsZero) {
  EXPECT_EQ(Caps(DC_PRINTRATE), 0u);
  EXPECT_EQ(Caps(DC_PRINTRATEPPM), 0u);
}

TEST_F(DeviceCapsTest, ContextListsCountWhatTheyFill) {
  for (WORD index : {DC_PAPERS, DC_PAPERNAMES, DC_PAPERSIZE, DC_BINS, DC_BINNAMES, DC_ENUMRESOLUTIONS,
                     DC_MEDIAREADY}) {
    const DWORD n = Caps(index);
    ASSERT_NE(n, kNo) << index;
    ASSERT_LT(n, 1000u) << index;
    std::vector<BYTE> out(std::max<DWORD>(n, 1) * 128 + 16, 0xEE);
    EXPECT_EQ(Caps(index, out.data()), n) << index;
  }
  SettingsContext* ctx = CtxOpenWithInfo(printer_, printer_, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Caps(DC_PAPERS), static_cast<DWORD>(MdlListChoiceCodes(ctx, nullptr, 0, 8)));
  CtxReleaseAs(ctx, CtxReleaseDestroy);
  EXPECT_EQ(Caps(DC_TRUETYPE), DCTT_BITMAP);
  EXPECT_EQ(Caps(DC_BINADJUST), kNo);
  EXPECT_EQ(Caps(DC_DATATYPE_PRODUCED), kNo);
  EXPECT_NE(Caps(DC_FIELDS), kNo);
}

// DC_MEDIAREADY lists the papers of the present trays once each, in tray
// order; a custom-size slot goes out under the slot's list name. The trays
// are set on a capability context parked for the query to take (its
// custom-size slots already loaded, so the slot name stays).
TEST_F(DeviceCapsTest, MediaReadyListsEachTrayPaperOnce) {
  constexpr std::uint16_t kTrayPresent0 = 10111, kTrayPaper0 = 10175;
  constexpr std::uint16_t kA4 = 9, kLetter = 1, kSlot384 = 384;
  SettingsContext* ctx = CtxOpenWithInfo(printer_, printer_, nullptr, 0x1000000, nullptr);
  ASSERT_NE(ctx, nullptr);
  PrsLoadFreeSizeSlots(ctx);
  std::memset(ctx->work->freeSizeSlots[0].listName, 0, sizeof ctx->work->freeSizeSlots[0].listName);
  std::strcpy(ctx->work->freeSizeSlots[0].listName, "Label");
  // Trays 2 and 7 hold A4, tray 5 Letter, tray 9 nothing, tray 11 the first
  // custom size; tray 12 holds Letter but is not present.
  const struct {
    int tray;
    std::uint16_t present;
    std::uint16_t paper;
  } trays[] = {{2, 1, kA4}, {5, 1, kLetter}, {7, 1, kA4}, {9, 1, 0}, {11, 1, kSlot384}, {12, 0, kLetter}};
  for (int j = 0; j < 32; ++j) CtxSetItemValue(ctx, static_cast<std::uint16_t>(kTrayPresent0 + j), 0);
  for (const auto& t : trays) {
    CtxSetItemValue(ctx, static_cast<std::uint16_t>(kTrayPresent0 + t.tray), t.present);
    CtxSetItemValue(ctx, static_cast<std::uint16_t>(kTrayPaper0 + t.tray), t.paper);
  }
  // The resource names the first two entries must carry, from the
  // language resource DLL the context keeps.
  ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
  ASSERT_NE(ctx->resDll, nullptr) << "the resource DLL beside the test";
  WCHAR expected[2][64] = {};
  ResLoadString(ctx, static_cast<std::uint32_t>(CtxGetItemValueId(ctx, kTrayPaper0 + 2)), expected[0], 64, 1);
  ResLoadString(ctx, static_cast<std::uint32_t>(CtxGetItemValueId(ctx, kTrayPaper0 + 5)), expected[1], 64, 1);
  ASSERT_NE(expected[0][0], 0);
  ASSERT_NE(std::u16string(expected[0]), std::u16string(expected[1]));
  CtxReleaseAs(ctx, CtxReleaseDevCaps);

  ASSERT_EQ(Caps(DC_MEDIAREADY), 3u);
  std::vector<WCHAR> names(4 * 64, u'#');
  ASSERT_EQ(Caps(DC_MEDIAREADY, names.data()), 3u);
  EXPECT_EQ(std::u16string(names.data()), std::u16string(expected[0]));
  EXPECT_EQ(std::u16string(names.data() + 64), std::u16string(expected[1]));
  EXPECT_EQ(std::u16string(names.data() + 128), u"Label");
  // Each entry is a cleared 64-character field; nothing past the third.
  for (int k = 5; k < 64; ++k) EXPECT_EQ(names[128 + k], 0) << k;
  EXPECT_EQ(names[192], u'#');
}

// The spooler's burst: count, then fill, of the paper and tray lists.
struct BurstAnswer {
  DWORD counts[5] = {};
  DWORD fills[5] = {};
  std::vector<BYTE> lists[5];
  bool operator==(const BurstAnswer&) const = default;
};
BurstAnswer Burst(HANDLE printer) {
  constexpr WORD kIndexes[5] = {DC_PAPERS, DC_PAPERNAMES, DC_PAPERSIZE, DC_BINS, DC_BINNAMES};
  BurstAnswer a;
  for (int i = 0; i < 5; ++i) {
    a.counts[i] = DrvDeviceCapabilities(printer, nullptr, kIndexes[i], nullptr, nullptr);
    if (a.counts[i] == kNo || a.counts[i] >= 1000) continue;
    // 128 bytes: a 64-character paper name, the widest entry of the lists.
    a.lists[i].assign(a.counts[i] * 128, 0xEE);
    a.fills[i] = DrvDeviceCapabilities(printer, nullptr, kIndexes[i], a.lists[i].data(), nullptr);
  }
  return a;
}

// Two threads asking at once share the capability cache: each takes the
// parked context or builds its own, and every answer is the one a single
// caller gets.
TEST_F(DeviceCapsTest, BurstsFromTwoThreadsAnswerAsOne) {
  const BurstAnswer single = Burst(printer_);
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(single.counts[i], kNo) << i;
    EXPECT_GT(single.counts[i], 0u) << i;
    EXPECT_EQ(single.fills[i], single.counts[i]) << i;
  }
  constexpr int kRounds = 20;
  int differing[2] = {};
  std::thread threads[2];
  for (int t = 0; t < 2; ++t) {
    threads[t] = std::thread([&, t] {
      for (int r = 0; r < kRounds; ++r) differing[t] += Burst(printer_) == single ? 0 : 1;
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(differing[0], 0);
  EXPECT_EQ(differing[1], 0);
}

// The spooler's store rewritten by another program between two calls (older
// bytes put back in place): the call on the parked context answers as one on
// a context made for it, so no look at the store outlives a call.
TEST_F(DeviceCapsTest, AParkedContextSeesTheStoreRewrittenBetweenCalls) {
  const std::string store = plat::MachinePart("spooler") + "/spool.dat";
  auto bytesOf = [&] {
    std::ifstream in(store, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string withoutOther = bytesOf();
  HANDLE other = AddSamplePrinter(machine_, u"Other");
  ASSERT_NE(other, nullptr);
  const std::string withOther = bytesOf();
  ASSERT_NE(withOther, withoutOther);
  const DWORD papers = DrvDeviceCapabilities(other, nullptr, DC_PAPERS, nullptr, nullptr);
  ASSERT_NE(papers, kNo);
  ASSERT_GT(papers, 0u);
  const struct {
    const char* what;
    const std::string* bytes;
    DWORD expected;
  } cases[] = {
      {"the printer gone", &withoutOther, kNo},
      {"the printer back", &withOther, papers},
      {"gone again", &withoutOther, kNo},
  };
  for (const auto& c : cases) {
    // While the printer is there, this call parks a context for the next.
    DrvDeviceCapabilities(other, nullptr, DC_BINS, nullptr, nullptr);
    {
      std::ofstream out(store, std::ios::binary | std::ios::trunc);
      out << *c.bytes;
    }
    EXPECT_EQ(DrvDeviceCapabilities(other, nullptr, DC_PAPERS, nullptr, nullptr), c.expected) << c.what;
    CtxPurgeCache(1);
    EXPECT_EQ(DrvDeviceCapabilities(other, nullptr, DC_PAPERS, nullptr, nullptr), c.expected) << c.what << ", fresh";
  }
  ClosePrinter(other);
}

// The paper and tray names come from the driver's language DLL. Another
// program places or removes it after a context was parked: the call on the
// parked context answers as one on a context made for it, with names exactly
// while the DLL is there (a failed load is tried again by the next list,
// never remembered).
TEST_F(DeviceCapsTest, NameFillsFollowTheLanguageDllPlacedOrRemovedBehindTheSpooler) {
  SettingsContext* ctx = CtxOpenWithInfo(printer_, printer_, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr);
  ASSERT_NE(ctx, nullptr);
  const std::u16string dllPath = CtxGetResourceDllPath(ctx);
  CtxReleaseAs(ctx, CtxReleaseDestroy);
  ASSERT_FALSE(dllPath.empty());
  const std::string host = machine_.Host(dllPath);
  std::error_code ec;
  std::filesystem::remove(host, ec);
  // A names fill and how many of its entries hold a name.
  struct Fill {
    std::vector<WCHAR> names;
    int named = 0;
  };
  auto fill = [&](WORD index, DWORD width) {
    Fill f;
    const DWORD n = Caps(index);
    EXPECT_TRUE(n != kNo && n > 0 && n < 1000) << index;
    if (n == kNo || n == 0 || n >= 1000) return f;
    f.names.assign(n * width, u'#');
    EXPECT_EQ(Caps(index, f.names.data()), n) << index;
    for (DWORD i = 0; i < n; ++i) f.named += f.names[i * width] != 0 ? 1 : 0;
    return f;
  };
  const struct {
    const char* what;
    bool present;
  } cases[] = {{"missing", false}, {"placed", true}, {"removed", false}, {"placed again", true}};
  const struct {
    WORD index;
    DWORD width;
  } lists[] = {{DC_PAPERNAMES, 64}, {DC_BINNAMES, 24}};
  for (const auto& c : cases) {
    for (const auto& l : lists) {
      // A context parked before the change, which has loaded no names.
      CtxPurgeCache(1);
      ASSERT_NE(Caps(DC_BINS), kNo);
      if (c.present) {
        std::filesystem::copy_file(BinDir() + "/QX36L7us.dll", host, std::filesystem::copy_options::overwrite_existing);
      } else {
        std::filesystem::remove(host, ec);
      }
      const Fill parked = fill(l.index, l.width);
      CtxPurgeCache(1);
      const Fill fresh = fill(l.index, l.width);
      EXPECT_EQ(parked.names, fresh.names) << c.what << ", list " << l.index;
      EXPECT_EQ(parked.named > 0, c.present) << c.what << ", list " << l.index;
      // A second call on the context parked by the first answers the same.
      EXPECT_EQ(fill(l.index, l.width).names, fresh.names) << c.what << ", list " << l.index << ", again";
    }
  }
  std::filesystem::remove(host, ec);
}

TEST_F(DeviceCapsTest, PrintCheckAnswersTheMerge) {
  EXPECT_FALSE(DevQueryPrintEx(nullptr));
  WCHAR message[8] = {u'z', 0};
  DEVQUERYPRINT_INFO info{};
  info.hPrinter = nullptr;  // a null DEVMODE never reaches the printer
  info.pszErrorStr = message;
  info.cchErrorStr = 8;
  info.cchNeeded = 77;
  EXPECT_TRUE(DevQueryPrintEx(&info));
  info.hPrinter = printer_;
  std::vector<BYTE> dm = ModelDevmode({});
  info.pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
  EXPECT_TRUE(DevQueryPrintEx(&info));
  EXPECT_EQ(message[0], u'z');
  EXPECT_EQ(info.cchNeeded, 77u);
}

}  // namespace
}  // namespace kvdltest
