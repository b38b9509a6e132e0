// Resource strings from the English language resource DLL, their
// decorations, fixed-point texts and the bitmap-file check.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "context_fixture.h"
#include "item_context.h"
#include "platform/win32.h"
#include "seams_fixture.h"

namespace {

using kvdltest::ItemContext;
using kvdltest::SeamsFixture;

constexpr const char16_t* kResDll = u"QX36L7us.dll";

std::string Utf8(const WCHAR* s) { return plat::ToUtf8(s); }

void CopyTextForTest(WCHAR* dst, const char16_t* src, int capacity) {
  int i = 0;
  for (; src[i] != 0 && i + 1 < capacity; ++i) dst[i] = src[i];
  dst[i] = 0;
}

// An item context holding the English resource DLL.
class ResContext : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    ctx()->resDll = LoadLibraryW(kResDll);
    ASSERT_NE(ctx()->resDll, nullptr) << "the resource DLL beside the test";
    CtxSetItemValue(ctx(), 169, 1);  // us
    CtxSetItemValue(ctx(), 171, 0);  // millimetres
  }
  void TearDown() override { ResFreeResourceDll(ctx()); }

  SettingsContext* ctx() { return items_.get(); }
  std::string Load(std::uint32_t id, int capacity = 256, int decorate = 1) {
    std::vector<WCHAR> buf(static_cast<std::size_t>(capacity) + 1, u'#');
    ResLoadString(ctx(), id, buf.data(), capacity, decorate);
    return Utf8(buf.data());
  }
  void SetSlot(int index, const char* name, std::int32_t width, std::int32_t length, std::int16_t tray = 7) {
    FreeSizeSlot& s = ctx()->work->freeSizeSlots[index];
    std::memset(s.userName, 0, sizeof s.userName);
    std::memcpy(s.userName, name, std::min(std::strlen(name), sizeof s.userName));
    s.width = width;
    s.length = length;
    s.tray = tray;
  }

  ItemContext items_;
};

TEST_F(ResContext, PlainStringsAndMissingIds) {
  EXPECT_EQ(Load(119), "PresetList0");
  EXPECT_EQ(Load(134), "PresetList15");
  EXPECT_EQ(Load(109, 256, 0), "Custom Size 1");
  EXPECT_EQ(Load(7777), "");
  EXPECT_EQ(Load(7777, 1), "");
  EXPECT_EQ(Load(119, 5), "Pres");
  EXPECT_EQ(Load(119, 1), "");

  // Without a resource DLL nothing is loaded and nothing is decorated.
  ResFreeResourceDll(ctx());
  EXPECT_EQ(ctx()->resDll, nullptr);
  EXPECT_EQ(Load(119), "");
  EXPECT_EQ(Load(153), "");
}

// A model value sets a text item through its string id, any other item as a
// value id.
TEST_F(ResContext, ItemOrStringByKind) {
  constexpr std::uint16_t kHeaderFooterFont = 115;  // narrow or wide text
  constexpr std::uint16_t kDisplayUnit = 171;       // a number: stored 0 and 1 are value ids 2182 and 2183
  CtxSetItemOrString(ctx(), kHeaderFooterFont, 119);
  WCHAR text[64];
  ASSERT_NE(CtxGetItemText(ctx(), CtxFindItem(ctx(), kHeaderFooterFont), text, std::size(text)), nullptr);
  EXPECT_EQ(Utf8(text), "PresetList0");
  CtxSetItemOrString(ctx(), kDisplayUnit, 2183);
  EXPECT_EQ(CtxGetItemValue(ctx(), kDisplayUnit), 1u);
  CtxSetItemOrString(ctx(), 1561, 119);  // not an item: nothing happens
}

TEST_F(ResContext, SlotNameWithSizeAndDecimalComma) {
  SetSlot(2, "A.4 big", 9920, 14030);
  EXPECT_EQ(Load(111), "A.4 big(210.0 x 297.0mm)");
  CtxSetItemValue(ctx(), 169, 6);  // fr: decimal comma, the name keeps its point
  EXPECT_EQ(Load(111), "A.4 big(210,0 x 297,0mm)");
  CtxSetItemValue(ctx(), 169, 16);  // cs: decimal point
  CtxSetItemValue(ctx(), 171, 1);
  SetSlot(0, "Letter", 10200, 13200);
  EXPECT_EQ(Load(109), "Letter(8.50 x 11.00inch)");
  // A name that fills all 64 bytes without a terminator is read to its end.
  SetSlot(9, std::string(64, 'N').c_str(), 10200, 13200);
  EXPECT_EQ(Load(118), std::string(64, 'N') + "(8.50 x 11.00inch)");
}

TEST_F(ResContext, SlotSizesClampedToTheModelLimits) {
  SeamsFixture seams;
  seams.fake.hasLimits = true;
  seams.fake.limits[0][0] = 4250;   // width
  seams.fake.limits[0][1] = 9000;
  seams.fake.limits[1][0] = 15000;  // length
  seams.fake.limits[1][1] = 59526;
  SetSlot(4, "Big", 9920, 14030, 261);
  EXPECT_EQ(Load(113), "Big(190.5 x 317.5mm)");
  EXPECT_EQ(seams.fake.limitTrays, (std::vector<std::int32_t>{261, 261}));
}

TEST_F(ResContext, CurrentCustomPaperAndPrintPaper) {
  CtxSetItemValue(ctx(), 340, 9920);
  CtxSetItemValue(ctx(), 341, 14030);
  CtxSetItemValue(ctx(), 344, 4250);
  CtxSetItemValue(ctx(), 345, 6992);
  EXPECT_EQ(Load(752), "Custom Paper Size(210.0 x 297.0mm)");
  EXPECT_EQ(Load(13379), "Custom Paper Size(210.0 x 297.0mm)");
  EXPECT_EQ(Load(753), "Custom Output Size(90.0 x 148.0mm)");
  EXPECT_EQ(Load(13383), "Custom Output Size(90.0 x 148.0mm)");
}

TEST_F(ResContext, TrayNamesUnitsModuleTextsAndMedia) {
  CtxSetItemText(ctx(), CtxFindItem(ctx(), 1453), u"Bin A");
  EXPECT_EQ(Load(29), "Post-print Tray 1:Bin A");
  EXPECT_EQ(Load(813), "Post-print Tray 1:Bin A");
  EXPECT_EQ(Load(50025), "Post-print Tray 9:");

  EXPECT_EQ(Load(154), "mm");  // the unit in use, whichever was asked
  CtxSetItemValue(ctx(), 171, 1);
  EXPECT_EQ(Load(153), "inch");
  EXPECT_EQ(Load(153, 3), "in");

  EXPECT_EQ(Load(565), "Profile 1");  // no module answers: the DLL's own text stays
  {
    SeamsFixture seams;
    seams.fake.moduleText = u"Vivid profile";
    EXPECT_EQ(Load(570), "Vivid profile");
    EXPECT_EQ(Load(570, 6), "Vivid");
    EXPECT_EQ(seams.fake.events, (std::vector<std::uint32_t>{16, 16}));
  }

  // Custom media names need feature bit 12, which this build leaves clear.
  CtxSetItemText(ctx(), CtxFindItem(ctx(), 1512), u"Heavy");
  EXPECT_EQ(Load(13708), "Custom Media 1");
}

TEST_F(ResContext, CustomSizeRanges) {
  SeamsFixture seams;
  seams.fake.hasLimits = true;
  seams.fake.limits[0][0] = 4250;
  seams.fake.limits[0][1] = 14412;
  seams.fake.limits[1][0] = 6992;
  seams.fake.limits[1][1] = 59526;

  // Pages other than the two custom-size pages show zeros.
  EXPECT_EQ(Load(13275), "Width (0 - 0)");
  CtxSetItemValue(ctx(), 171, 1);
  EXPECT_EQ(Load(13276), "(0.00 - 0.00)");
  EXPECT_TRUE(seams.fake.limitTrays.empty());

  ctx()->dialogId = 0x55550000 | 1017;
  CtxSetItemValue(ctx(), 918, 4);
  EXPECT_EQ(Load(13275), "Width (3.55 - 12.01)");
  CtxSetItemValue(ctx(), 171, 0);
  EXPECT_EQ(Load(13275), "Width (90 - 305.1)");  // whole millimetres lose ".0"
  EXPECT_EQ(Load(13273), "Length (148 - 1260)");
  CtxSetItemValue(ctx(), 169, 4);  // gm: decimal comma
  EXPECT_EQ(Load(13276), "(90 - 305,1)");

  ctx()->dialogId = 1041;
  CtxSetItemValue(ctx(), 1019, 1);
  CtxSetItemValue(ctx(), 342, 3);
  CtxSetItemValue(ctx(), 346, 11);
  Load(13274);
  CtxSetItemValue(ctx(), 1019, 0);
  Load(13274);
  EXPECT_EQ(seams.fake.limitTrays, (std::vector<std::int32_t>{4, 4, 4, 4, 3, 11}));
}

// The range text is a format only for its first two "%s": every other "%"
// sequence stays as it is, and the filled text keeps to the capacity.
TEST_F(ResContext, RangeFormatFilledOnlyAtItsTwoPlaceholders) {
  struct Case {
    const char16_t* format;
    int capacity;
    const char* want;
  };
  const Case cases[] = {
      {u"%s %n %s %s %d %%", 64, "0 %n 0 %s %d %%"},
      {u"only %s", 64, "only 0"},
      {u"none %x", 64, "none %x"},
      {u"%s-%s", 8, "0-0"},
  };
  for (const Case& k : cases) {
    std::vector<WCHAR> buf(static_cast<std::size_t>(k.capacity) + 4, u'#');
    CopyTextForTest(buf.data(), k.format, k.capacity);
    ResDecorateString(ctx(), 13275, buf.data(), k.capacity);
    EXPECT_EQ(Utf8(buf.data()), k.want) << Utf8(k.format);
    EXPECT_EQ(buf[static_cast<std::size_t>(k.capacity)], u'#');
  }
}

// Every decorated text keeps to the caller's capacity and never writes past
// it, down to a capacity of one character.
TEST_F(ResContext, CapacityRespectedByEveryDecoration) {
  SeamsFixture seams;
  seams.fake.hasLimits = true;
  seams.fake.limits[0][1] = 14412;
  seams.fake.limits[1][1] = 59526;
  seams.fake.moduleText = u"A rather long module-supplied colour profile name";
  SetSlot(0, "My own custom paper size", 9920, 14030);
  CtxSetItemText(ctx(), CtxFindItem(ctx(), 1453), u"Finisher bin 1");
  CtxSetItemValue(ctx(), 169, 6);
  ctx()->dialogId = 1017;
  for (std::uint32_t id : {29u, 109u, 752u, 753u, 153u, 154u, 565u, 13273u, 13276u, 13708u, 119u}) {
    std::string full = Load(id, 512);
    ASSERT_FALSE(full.empty()) << id;
    for (int capacity = 1; capacity <= 64; ++capacity) {
      std::vector<WCHAR> buf(static_cast<std::size_t>(capacity) + 8, u'#');
      ResLoadString(ctx(), id, buf.data(), capacity, 1);
      std::string got = Utf8(buf.data());
      ASSERT_LT(got.size(), static_cast<std::size_t>(capacity)) << id << " cap " << capacity;
      EXPECT_EQ(got, full.substr(0, got.size())) << id << " cap " << capacity;
      for (std::size_t i = static_cast<std::size_t>(capacity); i < buf.size(); ++i) {
        ASSERT_EQ(buf[i], u'#') << id << " cap " << capacity;
      }
    }
  }
}

TEST(ResFormat, FixedPointTexts) {
  ItemContext c;
  struct Case {
    std::int32_t divisor;
    std::int32_t value;
    std::uint32_t language;
    int capacity;
    const char* want;
  };
  const Case cases[] = {
      {10000, 123456, 1, 32, "12.3456"},
      {1000, 123456, 1, 32, "123.456"},
      {100, 5, 1, 32, "0.05"},
      {10, 3051, 1, 32, "305.1"},
      {10, 3051, 9, 32, "305,1"},  // dt: decimal comma
      {1, 123456, 1, 32, "123456"},
      {0, 77, 1, 32, "77"},
      {100000, 123456, 1, 32, "123456"},
      {10000, 123456, 1, 4, "12."},
      {10000, 123456, 1, 1, ""},
      {100, -250, 1, 32, "-2.50"},
  };
  for (const Case& k : cases) {
    CtxSetItemValue(c.get(), 169, k.language);
    std::vector<WCHAR> buf(static_cast<std::size_t>(k.capacity) + 1, u'#');
    ResFormatFixedPoint(buf.data(), k.divisor, k.value, c.get(), k.capacity);
    EXPECT_EQ(Utf8(buf.data()), k.want) << k.divisor << " " << k.value;
    EXPECT_EQ(buf[static_cast<std::size_t>(k.capacity)], u'#');
  }
}

TEST(ResFormat, DecimalPointsSwappedAfterTheLastParenthesis) {
  struct Case {
    const char16_t* in;
    const char* want;
  };
  const Case cases[] = {
      {u"A.4 (1.5) x(2.5 x 3.5mm)", "A.4 (1.5) x(2,5 x 3,5mm)"},
      {u"1.5 x 2.5", "1,5 x 2,5"},
      {u"name.(", "name.("},
      {u"", ""},
  };
  for (const Case& k : cases) {
    std::u16string text = k.in;
    ResSwapDecimalPoints(text.data());
    EXPECT_EQ(plat::ToUtf8(text), k.want);
  }
}

TEST(ResDecorationTable, RowsByKind) {
  int rows = 0;
  int perKind[7] = {};
  for (const DecorationRow* r = ResGetDecorationTable(); r->stringId != 0; ++r, ++rows) {
    ++perKind[static_cast<int>(r->kind)];
    EXPECT_EQ(ResFindDecoration(r->stringId), r) << r->stringId;  // every id once
  }
  EXPECT_EQ(rows, 79);
  EXPECT_EQ(perKind[1], 27);
  EXPECT_EQ(perKind[2], 14);
  EXPECT_EQ(perKind[3], 2);
  EXPECT_EQ(perKind[4], 16);
  EXPECT_EQ(perKind[5], 4);
  EXPECT_EQ(perKind[6], 16);
  EXPECT_EQ(ResFindDecoration(50025)->itemId, 1461);
  EXPECT_EQ(ResFindDecoration(13723)->itemId, 1527);
  EXPECT_EQ(ResFindDecoration(119), nullptr);
}

class ResBitmapFile : public kvdltest::MachineTest {};

TEST_F(ResBitmapFile, InfoHeaderSizeDecides) {
  auto file = [](std::uint32_t headerSize, std::size_t length) {
    std::string bytes(length, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    for (int i = 0; i < 4 && 14 + static_cast<std::size_t>(i) < length; ++i) {
      bytes[14 + static_cast<std::size_t>(i)] = static_cast<char>(headerSize >> (8 * i));
    }
    return bytes;
  };
  machine_.WriteFile(u"C:\\pics\\ok.bmp", file(40, 64));
  machine_.WriteFile(u"C:\\pics\\core.bmp", file(12, 64));
  machine_.WriteFile(u"C:\\pics\\short.bmp", file(40, 16));
  HANDLE h = nullptr;
  EXPECT_EQ(ResOpenBitmapFile(u"C:\\pics\\ok.bmp", &h), 1);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  for (const char16_t* path : {u"C:\\pics\\core.bmp", u"C:\\pics\\short.bmp", u"C:\\pics\\missing.bmp"}) {
    EXPECT_EQ(ResOpenBitmapFile(path, &h), 0) << plat::ToUtf8(path);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  }
}

// The resource DLL found by its path: the driver directory and the model's
// name with the display language's code in front of the extension.
class ResDllPathTest : public kvdltest::ContextTest {
 protected:
  static const WCHAR* ModelResDll(SettingsContext*) { return u"QX36L7US.DLL"; }
  static inline const WCHAR* s_name = nullptr;
  static const WCHAR* NamedResDll(SettingsContext*) { return s_name; }
};

// The model's name may only name a file of the driver directory.
TEST_F(ResDllPathTest, NameWithAFolderOrDriveIsNoPath) {
  SeamsFixture seams;
  SettingsContext* ctx = Create(0, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  CtxSeams().mdlGetUiResDllName = NamedResDll;
  for (const WCHAR* name : {u"..\\QX36L7US.DLL", u"sub/QX36L7US.DLL", u"C:QX36L7US.DLL", u"\\\\srv\\QX36L7US.DLL"}) {
    s_name = name;
    EXPECT_EQ(Utf8(CtxGetResourceDllPath(ctx)), "") << Utf8(name);
    EXPECT_EQ(ResLoadResourceDll(ctx), nullptr) << Utf8(name);
  }
  s_name = u"QX36L7US.DLL";
  CtxSetItemValue(ctx, 169, 1);  // us
  EXPECT_EQ(Utf8(CtxGetResourceDllPath(ctx)), Utf8((std::u16string(CtxGetDriverDir(ctx)) + u"QX36L7us.DLL").c_str()));
  CtxRelease(ctx, 5);
}

// Names of every shape after the driver directory: the language code goes
// in front of the last "." only where two characters stand there, and a path
// of 259 characters fits its buffer while one of 260 is no path.
TEST_F(ResDllPathTest, NamesOfEveryShapeAndLength) {
  SeamsFixture seams;
  SettingsContext* ctx = Create(0, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  CtxSeams().mdlGetUiResDllName = NamedResDll;
  CtxSetItemValue(ctx, 169, 0);  // jp
  const std::u16string dir = CtxGetDriverDir(ctx);
  ASSERT_FALSE(dir.empty());
  ASSERT_LT(dir.size() + 12, 259u);
  const std::u16string fits = std::u16string(259 - dir.size() - 4, u'R') + u".DLL";
  const std::u16string over = u"R" + fits;
  struct Case {
    std::u16string name, file;  // file: what follows the directory; "-": no path
  };
  const Case cases[] = {
      {u"QX36L7US.DLL", u"QX36L7jp.DLL"},
      {u"QX36L7US.RES.DLL", u"QX36L7US.Rjp.DLL"},
      {u"AB.DLL", u"jp.DLL"},
      {u"A.DLL", u"A.DLL"},
      {u".DLL", u".DLL"},
      {u"QX36L7US", u"QX36L7US"},
      {u"QX36L7US.", u"QX36L7jp."},
      {fits, fits.substr(0, fits.size() - 6) + u"jp.DLL"},
      {over, u"-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name.c_str()));
    s_name = c.name.c_str();
    const std::u16string want = c.file == u"-" ? u"" : dir + c.file;
    EXPECT_EQ(Utf8(CtxGetResourceDllPath(ctx)), Utf8(want.c_str()));
    EXPECT_EQ(std::u16string(CtxGetResourceDllPath(ctx)).size(), want.size());
  }
  CtxRelease(ctx, 5);
}

TEST_F(ResDllPathTest, PathLanguageAndLoading) {
  SeamsFixture seams;
  CtxSeams().mdlGetUiResDllName = nullptr;  // whatever an earlier test of this process installed
  SettingsContext* ctx = Create(0, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(Utf8(CtxGetResourceDllPath(ctx)), "");  // no model name
  EXPECT_EQ(ResLoadResourceDll(ctx), nullptr);
  CtxSeams().mdlGetUiResDllName = ModelResDll;

  std::u16string dir = CtxGetDriverDir(ctx);
  CtxSetItemValue(ctx, 169, 0);  // jp
  EXPECT_EQ(Utf8(CtxGetResourceDllPath(ctx)), Utf8((dir + u"QX36L7jp.DLL").c_str()));
  EXPECT_EQ(CtxIsJapaneseUi(ctx), 1);
  EXPECT_EQ(ResLoadResourceDll(ctx), nullptr);  // no Japanese DLL installed

  CtxSetItemValue(ctx, 169, 1);
  EXPECT_EQ(CtxIsJapaneseUi(ctx), 0);
  std::filesystem::copy_file(kvdltest::BinDir() + "/QX36L7us.dll", machine_.Host(dir + u"QX36L7us.dll"));
  HMODULE module = ResLoadResourceDll(ctx);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ResLoadResourceDll(ctx), module);  // loaded once, kept
  WCHAR text[32];
  ResLoadString(ctx, 121, text, 32, 1);
  EXPECT_EQ(Utf8(text), "PresetList2");
  ResFreeResourceDll(ctx);
  EXPECT_EQ(ctx->resDll, nullptr);
  CtxRelease(ctx, 5);
}

}  // namespace
