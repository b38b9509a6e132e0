// The printer picture: composition for top statuses and installed options,
// the drawing order with masks, and the release of handed-out lists.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sts_picture_fixture.h"
#include "status/sts_module_resources.h"
#include "status/sts_picture.h"

namespace {

using stspictest::OwnedRecord;
using stspictest::StatusTree;

// One drawn item as "NAME x,y rop" with rop c (copy), m (mask), p (paint).
std::string Describe(const StsBitmapItem& item) {
  char rop = item.rop == kStsRopCopy ? 'c' : item.rop == kStsRopMask ? 'm' : item.rop == kStsRopPaint ? 'p' : '?';
  return std::string(item.name) + " " + std::to_string(item.x) + "," + std::to_string(item.y) + " " + rop;
}

std::vector<std::string> Draw(const StsBitmapInfo* picture) {
  std::vector<std::string> out;
  if (!picture || picture->layerCount != 1) return out;
  const StsBitmapLayer& layer = picture->layers[0];
  for (DWORD i = 0; i < layer.itemCount; ++i) out.push_back(Describe(layer.items[i]));
  return out;
}

struct PictureCase {
  const char* title;
  DWORD kind;
  std::vector<WORD> devices;
  std::vector<LONG> statuses;
  bool noResponse;
  std::vector<std::string> drawn;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.title; }

class PictureCompose : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureCompose, DrawsTheExpectedItems) {
  const PictureCase& c = GetParam();
  OwnedRecord rec;
  for (WORD d : c.devices) StsPrnInfoAddItem(&rec.record, "pDeviceInfo", StsNewItem(sizeof(StsDeviceInfo), d));
  for (LONG s : c.statuses) StsPrnInfoAddStatus(&rec.record, s);
  rec.record.bNoResponse = c.noResponse;
  StatusTree tree(&rec.record);

  SetLastError(12345);
  StsBitmapInfo* picture = PatCreateBitmapInfo(c.kind, tree.root, kStsCallStatus);
  ASSERT_NE(picture, nullptr) << GetLastError();
  EXPECT_EQ(GetLastError(), kStsOk);
  EXPECT_EQ(picture->kind, kStsPictureListKind);
  EXPECT_EQ(picture->layerSize, 24u);
  EXPECT_EQ(picture->layers[0].kind, kStsPictureLayerKind);
  EXPECT_EQ(picture->layers[0].itemSize, 48u);
  EXPECT_EQ(Draw(picture), c.drawn);
  EXPECT_TRUE(PatDisposeBitmapInfo(picture));
}

const std::vector<std::string> kBody = {"BM_BASE 0,0 c", "BM_EXTERA_B 0,0 m", "BM_EXTERA 0,0 p"};

std::vector<std::string> Body(std::vector<std::string> more) {
  std::vector<std::string> all = kBody;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureCompose,
    ::testing::Values(
        // Output trays full with the 2-tray finisher over a one-tray bank.
        PictureCase{"FullTraysFinisherOverBank", 1, {33, 101}, {40370}, false,
                    Body({"BM_BANK1_B 0,0 m", "BM_BANK1 0,0 p", "BM_FIN1_B_B 0,0 m", "BM_FIN1_B 0,0 p",
                          "BM_POINT_21_B 167,44 m", "BM_POINT_21 167,44 p", "BM_POINT_5_B 58,19 m",
                          "BM_POINT_5 58,19 p", "BM_POINT_5_B 58,57 m", "BM_POINT_5 58,57 p"})},
        // The same without a bank keeps the finisher's own picture and the stand.
        PictureCase{"FullTraysFinisherOnStand", 1, {33}, {40370}, false,
                    Body({"BM_FIN1_A_B 0,0 m", "BM_FIN1_A 0,0 p", "BM_TABLE_B 0,0 m", "BM_TABLE 0,0 p",
                          "BM_POINT_21_B 167,44 m", "BM_POINT_21 167,44 p", "BM_POINT_5_B 58,31 m",
                          "BM_POINT_5 58,31 p", "BM_POINT_5_B 58,69 m", "BM_POINT_5 58,69 p"})},
        // Kind 0x8000 has no priority table: an empty layer.
        PictureCase{"CustomKindIsEmpty", 0x8000, {101}, {40370}, false, {}},
        // Not listed anywhere: the wildcard entry of the bank set.
        PictureCase{"WildcardOfBankSet", 1, {101}, {41450}, false,
                    Body({"BM_BANK1_B 0,0 m", "BM_BANK1 0,0 p", "BM_POINT_3_B 147,136 m", "BM_POINT_3 147,136 p"})},
        // Listed in the bank sets only: the base set gives its defaults.
        PictureCase{"ListedElsewhere", 1, {102}, {41400}, false,
                    Body({"BM_BANK2_B 0,0 m", "BM_BANK2 0,0 p", "BM_POINT_3_B 147,136 m", "BM_POINT_3 147,136 p"})},
        // The caution mark of order 248 goes without bit 31 and stays with it.
        PictureCase{"Caution248Dropped", 1, {}, {50101}, false, kBody},
        PictureCase{"Caution248KeptAlternate", 0x80000001u, {}, {50101}, false,
                    Body({"BM_CAUTION_B 0,0 m", "BM_CAUTION 0,0 p"})},
        PictureCase{"Tray1ServiceNormal", 1, {}, {40722}, false, Body({"BM_CAUTION_B 0,0 m", "BM_CAUTION 0,0 p"})},
        PictureCase{"Tray1ServiceAlternate", 0x80000001u, {}, {40722}, false,
                    Body({"BM_SERVICE_B 0,0 m", "BM_SERVICE 0,0 p"})},
        // The duplex unit moves the external tray; both sets give the same
        // duplex marker, drawn once.
        PictureCase{"DuplexShiftAndOneMarker", 1, {135}, {40023}, false,
                    {"BM_BASE 0,0 c", "BM_EXTERA_B -12,0 m", "BM_EXTERA -12,0 p", "BM_DUPLEX_B 0,0 m",
                     "BM_DUPLEX 0,0 p", "BM_POINT_11_B 117,56 m", "BM_POINT_11 117,56 p"}},
        // Two top statuses of one priority with the same marker.
        PictureCase{"SameMarkerOnce", 1, {}, {40152, 40153}, false,
                    Body({"BM_POINT_7_B 147,66 m", "BM_POINT_7 147,66 p"})},
        // A machine that does not answer.
        PictureCase{"NoResponse", 1, {}, {}, true, Body({"BM_POWEROFF_B 0,0 m", "BM_POWEROFF 0,0 p"})},
        // The booklet finisher over a one-tray bank: its picture with the
        // bank, and the entry marker one pixel lower.
        PictureCase{"BookletOverBank", 1, {26, 101}, {40243}, false,
                    Body({"BM_BANK1_B 0,0 m", "BM_BANK1 0,0 p", "BM_FIN2_B_B 0,0 m", "BM_FIN2_B 0,0 p",
                          "BM_POINT_17_B 85,56 m", "BM_POINT_17 85,56 p"})},
        // The finisher's caution entry replaces its defaults (no stand).
        PictureCase{"FinisherCautionWithoutStand", 0x80000001u, {33}, {30744}, false,
                    Body({"BM_FIN1_A_B 0,0 m", "BM_FIN1_A 0,0 p", "BM_CAUTION_B 0,0 m", "BM_CAUTION 0,0 p"})},
        // Every mailbox bin when all output trays are full.
        PictureCase{"MailboxAllBins", 1, {15}, {40370}, false,
                    Body({"BM_MAILBOX_B 0,0 m", "BM_MAILBOX 0,0 p", "BM_POINT_21_B 167,44 m", "BM_POINT_21 167,44 p",
                          "BM_POINT_6_B 144,0 m", "BM_POINT_6 144,0 p", "BM_POINT_6_B 144,10 m",
                          "BM_POINT_6 144,10 p", "BM_POINT_6_B 144,20 m", "BM_POINT_6 144,20 p",
                          "BM_POINT_6_B 144,30 m", "BM_POINT_6 144,30 p"})}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.title); });

TEST(PictureCreate, RefusesBadArguments) {
  OwnedRecord rec;
  StatusTree tree(&rec.record);
  struct Case {
    DWORD kind;
    StsNode* root;
    DWORD tag;
  } cases[] = {{1, nullptr, 3}, {1, tree.root, 2}, {2, tree.root, 3}, {0x8001, tree.root, 0x103 + 0x100}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(PatCreateBitmapInfo(c.kind, c.root, c.tag), nullptr);
    EXPECT_EQ(GetLastError(), kStsInvalidArg);
  }
  // Only the low byte of the call tag counts.
  StsBitmapInfo* picture = PatCreateBitmapInfo(1, tree.root, 0x7703);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(PatDisposeBitmapInfo(picture));

  rec.record.dwVersion = 403;
  EXPECT_EQ(PatCreateBitmapInfo(1, tree.root, 3), nullptr);
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
}

TEST(PictureSort, OrdersMasksAndRefusesLongMaskNames) {
  auto item = [](const char* name, BYTE order) {
    StsPictureItem i{};
    std::strncpy(i.name, name, sizeof i.name - 1);
    i.order = order;
    return i;
  };
  std::vector<StsBitmapItem> sorted;
  // Orders 0 and 255 are left out; equal orders keep their order.
  ASSERT_EQ(StsPictureSortLayer({item("C", 3), item("Z", 0), item("A", 1), item("D", 3), item("Y", 255)}, &sorted),
            kStsOk);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_STREQ(sorted[0].name, "A");
  EXPECT_STREQ(sorted[1].name, "C");
  EXPECT_STREQ(sorted[2].name, "D");

  std::string name29(29, 'N'), name30(30, 'N'), name31(31, 'N');
  ASSERT_EQ(StsPictureSortLayer({item(name29.c_str(), 2)}, &sorted), kStsOk);
  EXPECT_EQ(std::string(sorted[0].name), name29 + "_B");
  EXPECT_EQ(StsPictureSortLayer({item(name30.c_str(), 2)}, &sorted), kStsNoMemory);
  EXPECT_EQ(StsPictureSortLayer({item(name31.c_str(), 3)}, &sorted), kStsOk);
}

TEST(PictureDispose, FreesOnlyWhatWasHandedOut) {
  OwnedRecord rec;
  rec.AddStatuses({40370});
  StatusTree tree(&rec.record);

  EXPECT_FALSE(PatDisposeBitmapInfo(nullptr));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);

  // A record of the right kind that this DLL did not hand out.
  StsBitmapLayer foreignLayer{kStsPictureLayerKind, {}, 0, 48, 0, nullptr};
  StsBitmapInfo foreign{kStsPictureListKind, {}, 1, 24, 0, &foreignLayer};
  EXPECT_FALSE(PatDisposeBitmapInfo(&foreign));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
  EXPECT_FALSE(PatDisposeBitmapInfo(&foreignLayer));

  // A list is released once.
  StsBitmapInfo* picture = PatCreateBitmapInfo(1, tree.root, 3);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(PatDisposeBitmapInfo(picture));
  EXPECT_EQ(GetLastError(), kStsOk);

  // A single layer (kind 200) is released alone; its list afterwards too.
  picture = PatCreateBitmapInfo(1, tree.root, 3);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(PatDisposeBitmapInfo(picture->layers));
  EXPECT_EQ(picture->layerCount, 0u);
  EXPECT_FALSE(PatDisposeBitmapInfo(picture->layers));
  EXPECT_TRUE(PatDisposeBitmapInfo(picture));

  // Kind bytes that were overwritten are refused; put back, the list goes.
  picture = PatCreateBitmapInfo(1, tree.root, 3);
  ASSERT_NE(picture, nullptr);
  picture->layers[0].kind = 7;
  EXPECT_FALSE(PatDisposeBitmapInfo(picture));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
  picture->layers[0].kind = kStsPictureLayerKind;
  picture->kind = 0;
  EXPECT_FALSE(PatDisposeBitmapInfo(picture));
  picture->kind = kStsPictureListKind;
  EXPECT_TRUE(PatDisposeBitmapInfo(picture));
}

TEST(PictureSets, NameEveryBitmapWithItsMask) {
  std::size_t count = 0;
  const char* const* names = StsBitmapNames(&count);
  ASSERT_EQ(count, 73u);
  std::set<std::string> all(names, names + count);
  EXPECT_EQ(all.size(), 73u);
  EXPECT_EQ(all.count("BM_BASE_B"), 0u);
  for (const std::string& n : all) {
    if (n != "BM_BASE" && n.compare(n.size() - 2, 2, "_B") != 0) {
      EXPECT_EQ(all.count(n + "_B"), 1u) << n;
    }
  }

  // Every placed bitmap is a resource, and every set's rules name patterns.
  std::size_t setCount = 0;
  const StsBitmapSet* sets = StsBitmapSets(&setCount);
  ASSERT_EQ(setCount, 8u);
  EXPECT_EQ(sets[0].device, kStsBaseSet);
  for (std::size_t s = 0; s < setCount; ++s) {
    for (std::size_t d = 0; d < sets[s].defaultCount; ++d) EXPECT_EQ(all.count(sets[s].defaults[d].name), 1u);
    for (std::size_t r = 0; r < sets[s].ruleCount; ++r) {
      ASSERT_NE(sets[s].rules[r].patterns[0], nullptr);
      for (std::size_t i = 0; i < sets[s].rules[r].itemCount; ++i)
        EXPECT_EQ(all.count(sets[s].rules[r].items[i].name), 1u) << sets[s].rules[r].items[i].name;
    }
  }
}

const BYTE kFakeBitmap[] = {40, 0, 0, 0, 1, 0, 0, 0};
const BYTE* FakeFinder(const char* name, DWORD* size) {
  if (std::strcmp(name, "BM_BASE") != 0) {
    SetLastError(1814);
    return nullptr;
  }
  *size = sizeof kFakeBitmap;
  return kFakeBitmap;
}

TEST(PictureBitmaps, LoadThroughTheFinder) {
  StsSetBitmapFinder(FakeFinder);
  EXPECT_EQ(PatLoadDIBitmap("BM_BASE"), kFakeBitmap);
  EXPECT_EQ(GetLastError(), kStsOk);
  EXPECT_EQ(PatLoadDIBitmap("BM_NONE"), nullptr);
  EXPECT_EQ(GetLastError(), 1814u);
  EXPECT_EQ(PatLoadDIBitmap(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
  StsSetBitmapFinder(nullptr);
  EXPECT_EQ(PatLoadBitmap(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
}

TEST(PicturePalette, HasNoEntries) {
  DWORD size = 0;
  EXPECT_FALSE(PatGetPalette(nullptr, &size));
  EXPECT_EQ(GetLastError(), kStsNoPalette);
  EXPECT_FALSE(PatGetPalette(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
  size = 8;
  EXPECT_FALSE(PatGetPalette(nullptr, &size));
  EXPECT_EQ(GetLastError(), kStsInvalidArg);
  StsPalette palette{};
  EXPECT_FALSE(PatGetPalette(&palette, &size));
  EXPECT_EQ(GetLastError(), kStsNoPalette);
}

}  // namespace
