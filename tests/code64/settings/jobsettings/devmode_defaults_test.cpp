// The default settings block of the sample model: the private header, the
// public fields and their dmFields bits, the validation walk, the version
// tests, the printer's stored DEVMODE by build type, and whole contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/sync_fixture.h"
#include "platform/text/text.h"
#include "support/test_machine.h"

namespace {

using kvdltest::HexDump;

// A block built by DmBuildDefault, freed with the test.
struct OwnedBlock {
  BYTE* bytes = nullptr;
  ~OwnedBlock() { MemFree(bytes); }
  const DEVMODEW* dm() const { return reinterpret_cast<const DEVMODEW*>(bytes); }
  std::vector<BYTE> Devmode() const { return std::vector<BYTE>(bytes, bytes + kDmTotalSize); }
};

class DevmodeDefaultsTest : public kvdltest::SyncTest {
 protected:
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    SyncTest::TearDown();
  }

  // A printer of the test driver with the stored DEVMODE (null: none).
  HANDLE PrinterWith(const std::u16string& name, const std::vector<BYTE>* stored) {
    kvdltest::AsUser admin(u"admin");
    DEVMODEW* dm = stored != nullptr ? reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(stored->data())) : nullptr;
    HANDLE h = AddPrinter(name, kDriver, 0, dm);
    EXPECT_NE(h, nullptr);
    ClosePrinter(h);
    HANDLE opened = Open(name);
    opened_.push_back(opened);
    return opened;
  }

  // The driver defaults of the sample model with the context's own block
  // standing in (the context keeps its block through DmBuildDefault).
  void Build(OwnedBlock* out, int buildType, HANDLE printer = nullptr) {
    ctx()->printer = printer != nullptr ? printer : printer_;
    BYTE* before = ctx()->block;
    out->bytes = DmBuildDefault(ctx(), buildType);
    ASSERT_NE(out->bytes, nullptr);
    EXPECT_EQ(ctx()->block, before);
  }

  // The default DEVMODE as a printer would store it.
  std::vector<BYTE> DefaultDevmode() {
    OwnedBlock built;
    Build(&built, 0);
    return built.Devmode();
  }

  std::vector<HANDLE> opened_;
};

template <typename T>
T At(const BYTE* bytes, std::uint32_t offset) {
  T v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

TEST_F(DevmodeDefaultsTest, SampleModelPublicFieldsAreGolden) {
  OwnedBlock built;
  Build(&built, 0);
  const DEVMODEW& dm = *built.dm();
  struct Field {
    const char* name;
    std::int64_t got;
    std::int64_t want;
  } fields[] = {
      {"dmSpecVersion", dm.dmSpecVersion, 0x401},
      {"dmDriverVersion", dm.dmDriverVersion, 0x400},
      {"dmSize", dm.dmSize, 220},
      {"dmDriverExtra", dm.dmDriverExtra, 1016},
      {"dmFields", dm.dmFields, 0x7f03},
      {"dmOrientation", dm.dmOrientation, 1},
      {"dmPaperSize", dm.dmPaperSize, 9},
      {"dmPaperLength", dm.dmPaperLength, 2970},  // A4 from the model, 0.1 mm
      {"dmPaperWidth", dm.dmPaperWidth, 2100},
      {"dmScale", dm.dmScale, 100},
      {"dmCopies", dm.dmCopies, 1},
      {"dmDefaultSource", dm.dmDefaultSource, 7},
      {"dmPrintQuality", dm.dmPrintQuality, 600},
      {"dmColor", dm.dmColor, 1},    // the sample prints in black by default
      {"dmDuplex", dm.dmDuplex, 1},  // one-sided by default, its duplex unit fitted
      {"dmYResolution", dm.dmYResolution, 600},
      {"dmTTOption", dm.dmTTOption, 3},
      {"dmCollate", dm.dmCollate, 0},
      {"dmICMMethod", dm.dmICMMethod, 1},
      {"dmICMIntent", dm.dmICMIntent, 1},
      {"dmMediaType", dm.dmMediaType, 1},
      {"dmDitherType", dm.dmDitherType, 1},
  };
  for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  EXPECT_EQ(plat::ToUtf8(dm.dmFormName), "A4");
  EXPECT_EQ(plat::ToUtf8(dm.dmDeviceName), "");
}

// The form name follows the paper whether the spooler's form list fits the
// first buffer the driver offers or only a longer one: 120 added forms with
// long names make the list over 20 KB.
TEST_F(DevmodeDefaultsTest, FormNameFollowsThePaperWithALongFormList) {
  constexpr std::uint16_t kPaperSizeItem = 8, kFormNameItem = 20;
  constexpr std::int32_t kA5 = 11, kA4 = 9;
  for (int added : {0, 120}) {
    SCOPED_TRACE(added);
    if (added > 0) {
      kvdltest::AsUser admin(u"admin");
      for (int i = 0; i < added; ++i) {
        std::u16string name = plat::Widen("Added form " + std::to_string(i) + " " + std::string(40, 'x'));
        FORM_INFO_1W f{FORM_USER, name.data(), SIZEL{100000 + i, 150000}, RECTL{0, 0, 100000 + i, 150000}};
        ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&f))) << GetLastError();
      }
    }
    ctx()->printer = printer_;
    for (std::int32_t paper : {kA5, kA4}) {
      CtxSetItemValue(ctx(), kPaperSizeItem, static_cast<std::uint64_t>(paper));
      DmSetPublicFormName(ctx());
      WCHAR name[32] = {};
      CtxGetItemText(ctx(), CtxFindItem(ctx(), kFormNameItem), name, 32);
      EXPECT_EQ(plat::ToUtf8(name), paper == kA5 ? "A5" : "A4");
    }
  }
}

TEST_F(DevmodeDefaultsTest, PrivateHeaderPassesTheDriversOwnVersionTests) {
  OwnedBlock built;
  Build(&built, 0);
  const BYTE* b = built.bytes;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + kDmSignatureText), 4), "KVDL");
  EXPECT_EQ(At<std::uint32_t>(b, kDmSignatureText + 4), 0u);
  EXPECT_EQ(At<std::uint32_t>(b, kDmPrivSignature), 0x76697270u);
  EXPECT_EQ(At<std::uint32_t>(b, kDmPrivSizeField), 1016u);
  EXPECT_EQ(At<std::uint32_t>(b, kDmPrivVersion), 322u);
  EXPECT_EQ(At<std::uint16_t>(b, kDmPart1Offset), 0u);
  EXPECT_EQ(At<std::uint16_t>(b, kDmPart2Offset), 1236u);
  EXPECT_EQ(At<std::uint16_t>(b, kDmPart3Offset), 6500u);
  EXPECT_EQ(b[kDmMachineId], 157);
  // The sample model does not describe kdmDriverType; the defaults still
  // carry the driver's own type, so they count as this driver's.
  EXPECT_EQ(b[kDmDriverType], 1);
  EXPECT_EQ(DmIsCurrentVersion(built.dm()), 1) << HexDump(b + kDmPublicSize, 160);
  // The private texts, the environment stamps and the driver version.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 228)), "QX36M754.ini");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 244)), "01.00");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 260)), "01.00");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + kPartWorkOffset + 3476)), "7.62");
  const auto* dm = built.dm();
  EXPECT_EQ(DmGetCallSrc(dm), 1);
  EXPECT_EQ(DmGetBatchInst(dm), 1);
  EXPECT_EQ(DmGetPrintLog(dm), 0);
  EXPECT_EQ(DmGetFlagByte(dm, DmFlagByte::BidiSupport), 1);  // the test printer enables bidi
  EXPECT_EQ(DmGetServerClientMode(dm), 0);
}

TEST_F(DevmodeDefaultsTest, ValidationWalkGivesTableDefaultsToItemsWithoutSymbol) {
  OwnedBlock built;
  Build(&built, 0);
  struct Case {
    const char* name;
    std::uint32_t offset;
    bool word;  // u16, else a byte
    int want;
  } cases[] = {
      {"kdmNupLayout", 1136, true, 3},
      {"kdmBookLayout", 1138, true, 2},
      {"kdmFoldingType", 1184, false, 5},
  };
  for (const Case& c : cases) {
    const int got = c.word ? At<std::uint16_t>(built.bytes, c.offset) : built.bytes[c.offset];
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(DevmodeDefaultsTest, PresetNumberIsTheModelDefaultsPosition) {
  // A model whose preset item defaults to value id 119 (preset 0) or 122.
  const std::string sample = kvdltest::ReadSourceFile("models/KX5500AA.KPD");
  for (const auto& [name, want] : {std::pair{"KDMPRESETNO_0", 0}, std::pair{"KDMPRESETNO_3", 3}}) {
    model_ = std::make_unique<kvdltest::ModelContext>(
        sample + "*OpenUI *KPD_PresetNo: PickOne\r\n*DefaultKPD_PresetNo: " + name +
        "\r\n*KPD_PresetNo KDMPRESETNO_0: \"\"\r\n*KPD_PresetNo KDMPRESETNO_3: \"\"\r\n*CloseUI\r\n");
    ASSERT_NE(ctx()->model, nullptr);
    DmApplyItemDefaults(ctx());
    EXPECT_EQ(Value(37), static_cast<std::uint64_t>(want)) << name;
  }
}

// The public fields after the driver defaults with one field changed, then
// validated against the sample model.
TEST_F(DevmodeDefaultsTest, PublicFieldsAreCheckedAgainstTheModel) {
  struct Case {
    const char* name;
    std::uint16_t item;
    std::int32_t value;     // written before the check
    std::int32_t expected;  // the field after it
    std::uint32_t bit;      // a dmFields bit
    bool bitSet;            // whether it is set after the check
  } cases[] = {
      {"orientation kept", 7, 2, 2, 0x1, true},
      {"orientation 3", 7, 3, 1, 0x1, true},
      {"paper 119", 8, 119, 9, 0x2, true},
      {"paper of the driver", 8, 256, 256, 0x2, true},
      {"copies 0", 12, 0, 1, 0x100, true},
      {"copies 1000", 12, 1000, 1, 0x100, true},
      {"copies 12", 12, 12, 12, 0x100, true},
      {"tray 16", 13, 16, 7, 0x200, true},
      {"tray of the driver", 13, 260, 260, 0x200, true},
      {"scale without node", 11, 50, 100, 0x10, false},
      {"quality constant", 14, -3, -3, 0x400, true},
      {"duplex without node", 16, 2, 1, 0x1000, true},
      {"length 0 stays", 9, 0, 0, 0x4, false},
      {"negative length", 9, -5, 0, 0x4, false},
      {"length with width", 9, 2000, 2000, 0x4, true},
  };
  for (const Case& c : cases) {
    DmSetPublicDefaults(ctx()->block, ctx());
    Set(10, 2100);  // a width, for the length cases
    Set(c.item, static_cast<std::uint32_t>(c.value));
    DmValidatePublicFields(ctx());
    EXPECT_EQ(static_cast<std::int32_t>(Value(c.item)), c.expected) << c.name;
    EXPECT_EQ((Value(6) & c.bit) != 0, c.bitSet) << c.name;
  }
  // Defaults follow the driver constants.
  DmSetPublicDefaults(ctx()->block, ctx());
  EXPECT_EQ(Value(6), 0x7f03u);
  EXPECT_EQ(Text(20), u"A4");
  EXPECT_EQ(Value(4), 220u);
  EXPECT_EQ(Value(5), 1016u);
  int rows = 0;
  const PublicFieldRow* table = DmGetPublicFieldTable(&rows);
  ASSERT_EQ(rows, 34);
  for (int i = 0; i < rows; ++i) EXPECT_EQ(table[i].itemId, i + 1);
}

TEST_F(DevmodeDefaultsTest, PublicDuplexFollowsTheDuplexItems) {
  struct Case {
    int on;            // kdmFuncSelectDuplex
    int customFunc0;   // wdmCustomFunc0
    int before;        // dmDuplex
    int type;          // kdmDuplexType
    int orientation;   // dmOrientation
    int want;
  } cases[] = {
      {0, 0, 3, 17, 1, 1},
      {1, 0, 1, 0, 1, 1},
      {1, 0, 1, 17, 1, 3}, {1, 0, 1, 17, 2, 2},
      {1, 0, 1, 19, 1, 2}, {1, 0, 1, 19, 2, 3},
      // The custom switch keeps a dmDuplex that is not a two-sided one.
      {1, 1, 1, 19, 1, 1}, {1, 1, 3, 19, 1, 2},
  };
  for (const Case& c : cases) {
    Set(58, static_cast<std::uint32_t>(c.on));
    Set(1462, static_cast<std::uint32_t>(c.customFunc0));
    Set(16, static_cast<std::uint32_t>(c.before));
    Set(94, static_cast<std::uint32_t>(c.type));
    Set(7, static_cast<std::uint32_t>(c.orientation));
    const std::uint64_t fields = Value(6);
    DmSetPublicDuplex(ctx());
    EXPECT_EQ(Value(16), static_cast<std::uint64_t>(c.want))
        << c.on << c.customFunc0 << " " << c.before << " " << c.type << " " << c.orientation;
    EXPECT_EQ(Value(6), fields);
  }
  Set(54, 3);
  DmSetPublicMediaType(ctx());
  EXPECT_EQ(Value(29), 3u);
}

TEST_F(DevmodeDefaultsTest, GeometryUpdatesFollowThePaperItems) {
  DmInstallPublicFieldSeams();
  ASSERT_EQ(CtxSeams().dmUpdateSrcGeometry, &DmUpdateSrcGeometry);
  DmApplyDriverDefaults(ctx());
  // A4 at 600 dpi, then A3 (width and length in dots, from the model).
  EXPECT_EQ(Value(40), 7016u);
  EXPECT_EQ(Value(41), 4960u);
  Set(8, 8);
  CtxSeams().dmUpdateSrcGeometry(ctx());
  EXPECT_EQ(Value(40), 9921u);
  EXPECT_EQ(Value(41), 7016u);
  EXPECT_EQ(Value(47), 7016u) << "the output paper is not recomputed";
  Set(46, 8);
  DmUpdateDstGeometry(ctx()->block, ctx());
  EXPECT_EQ(Value(47), 9921u);
  EXPECT_EQ(Value(48), 7016u);
}

TEST_F(DevmodeDefaultsTest, UpgradeConvertsOlderStepsOfTheFamily) {
  // The sample model's conversion step rewrites the old thick media (260):
  // whether the step ran shows in kdmMediaType.
  struct Case {
    std::uint32_t version;
    int result;
    bool converted;            // kdmMediaType no longer 260
    std::uint32_t ownVersion;  // the context's private version after
  } cases[] = {
      {318, 1, true, 322}, {321, 1, true, 322},
      {322, 0, false, 318}, {325, 0, false, 318}, {412, 0, false, 318}, {222, 0, false, 318},
  };
  for (const Case& c : cases) {
    DmApplyDriverDefaults(ctx());
    const std::uint32_t own = 318;
    std::memcpy(ctx()->block + kDmPrivVersion, &own, 4);
    Set(54, 260);
    std::vector<BYTE> incoming(ctx()->block, ctx()->block + kDmTotalSize);
    std::memcpy(&incoming[kDmPrivVersion], &c.version, 4);
    const std::vector<BYTE> given = incoming;
    EXPECT_EQ(DmUpgradeVersion(reinterpret_cast<const DEVMODEW*>(incoming.data()), ctx()), c.result) << c.version;
    EXPECT_EQ(Value(54) != 260, c.converted) << c.version;
    EXPECT_EQ(At<std::uint32_t>(ctx()->block, kDmPrivVersion), c.ownVersion) << c.version;
    EXPECT_EQ(incoming, given) << c.version;
  }
  EXPECT_EQ(DmUpgradeVersion(nullptr, ctx()), 0);
}

TEST(DevmodeVersionTests, DriverTypeRule) {
  struct Case {
    std::uint64_t constant;
    BYTE type;
    int accepted;
  } cases[] = {
      {0, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 0, 0}, {1, 2, 0},
      // Any other constant accepts every type.
      {2, 0, 1}, {2, 1, 1}, {2, 200, 1}, {37, 5, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DmIsDriverTypeAccepted(c.constant, c.type), c.accepted) << c.constant << " " << int{c.type};
  }
}

TEST_F(DevmodeDefaultsTest, VersionTestsOfAStoredDevmode) {
  const std::vector<BYTE> good = DefaultDevmode();
  struct Case {
    const char* name;
    std::uint32_t offset;
    std::uint32_t value;
    int width;  // bytes written at offset
    int current, sameModel, sameSize;
  } cases[] = {
      {"as built", 0, 0, 0, 1, 1, 1},
      {"older version", kDmPrivVersion, 321, 4, 0, 1, 1},
      {"newer family", kDmPrivVersion, 422, 4, 0, 1, 1},
      {"other private size", kDmPrivSizeField, 1024, 4, 0, 1, 0},
      {"other signature", kDmPrivSignature, 0x12345678, 4, 0, 0, 0},
      {"other machine", kDmMachineId, 42, 1, 0, 0, 0},
      {"other driver type", kDmDriverType, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> dm = good;
    std::memcpy(&dm[c.offset], &c.value, static_cast<std::size_t>(c.width));
    const auto* d = reinterpret_cast<const DEVMODEW*>(dm.data());
    EXPECT_EQ(DmIsCurrentVersion(d), c.current) << c.name;
    EXPECT_EQ(DmIsSameModel(d), c.sameModel) << c.name;
    EXPECT_EQ(DmIsSameModelSize(d), c.sameSize) << c.name;
  }
  EXPECT_EQ(DmIsCurrentVersion(nullptr), 0);
  EXPECT_EQ(DmIsSameModel(nullptr), 0);
}

TEST_F(DevmodeDefaultsTest, StoredDevmodeByBuildType) {
  std::vector<BYTE> stored = DefaultDevmode();
  reinterpret_cast<DEVMODEW*>(stored.data())->dmCopies = 7;
  std::vector<BYTE> older = stored;
  const std::uint32_t version = 321;
  std::memcpy(&older[kDmPrivVersion], &version, 4);
  std::vector<BYTE> noDriverVersion = stored;
  reinterpret_cast<DEVMODEW*>(noDriverVersion.data())->dmDriverVersion = 0;
  std::vector<BYTE> foreign = stored;
  foreign[kDmMachineId] = 42;
  HANDLE current = PrinterWith(u"Current", &stored);
  HANDLE old = PrinterWith(u"Older", &older);
  HANDLE unversioned = PrinterWith(u"NoVersion", &noDriverVersion);
  HANDLE other = PrinterWith(u"Foreign", &foreign);
  struct Case {
    const char* name;
    HANDLE printer;
    int buildType;
    int copies;             // dmCopies of the result
    std::uint32_t version;  // its private version
  } cases[] = {
      // This driver's DEVMODE is taken for every build type.
      {"current, type 0", current, 0, 7, 322},
      {"current, type 1", current, 1, 7, 322},
      {"current, type 3", current, 3, 7, 322},
      // An older one counts as this model's and is kept as it is, except
      // by the overlay, which lays the defaults over it.
      {"older, type 0", old, 0, 7, 321},
      {"older, type 2", old, 2, 7, 321},
      {"older, type 3", old, 3, 1, 322},
      // Without a driver version the takeover refuses it.
      {"no driver version, type 3", unversioned, 3, 1, 322},
      {"other machine, type 0", other, 0, 1, 322},
      {"no stored DEVMODE", printer_, 0, 1, 322},
  };
  for (const Case& c : cases) {
    OwnedBlock built;
    Build(&built, c.buildType, c.printer);
    EXPECT_EQ(built.dm()->dmCopies, c.copies) << c.name;
    EXPECT_EQ(At<std::uint32_t>(built.bytes, kDmPrivVersion), c.version) << c.name;
    // Every result carries the part offsets and the driver version stamp.
    EXPECT_EQ(At<std::uint16_t>(built.bytes, kDmPart3Offset), 6500u) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(built.bytes + kPartWorkOffset + 3476)), "7.62") << c.name;
  }
  // The current DEVMODE comes back byte for byte.
  OwnedBlock taken;
  Build(&taken, 3, current);
  EXPECT_EQ(taken.Devmode(), stored) << HexDump(taken.bytes, kDmTotalSize);
}

TEST_F(DevmodeDefaultsTest, PublicFieldsFromThePrinterAreTakenThenChecked) {
  std::vector<BYTE> stored = DefaultDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(stored.data());
  dm->dmCopies = 7;
  dm->dmOrientation = 9;  // taken, then refused by the check
  ctx()->printer = PrinterWith(u"Stored", &stored);
  DmApplyDriverDefaults(ctx());
  Set(12, 3);
  DmInitPublicFields(ctx()->block, kPublicInitFromPrinter, ctx());
  EXPECT_EQ(Value(12), 7u);
  EXPECT_EQ(Value(7), 1u);
  // Without a DEVMODE of this driver the items keep their model defaults.
  ctx()->printer = printer_;
  Set(12, 3);
  DmInitPublicFields(ctx()->block, kPublicInitFromPrinter, ctx());
  EXPECT_EQ(Value(12), 1u);
}

TEST_F(DevmodeDefaultsTest, OverlayKeepsStoredBytesTheDefaultsLeave) {
  // A stored DEVMODE of another machine whose private part is all 0xA5:
  // only build type 3 keeps any of it.
  std::vector<BYTE> foreign = DefaultDevmode();
  std::memset(&foreign[kDmPublicSize], 0xA5, kDmPrivateSize);
  HANDLE printer = PrinterWith(u"Patterned", &foreign);
  auto kept = [&](int buildType) {
    OwnedBlock built;
    Build(&built, buildType, printer);
    int n = 0;
    for (std::uint32_t i = kDmPublicSize; i < kDmTotalSize; ++i) n += built.bytes[i] == 0xA5;
    return n;
  };
  EXPECT_GT(kept(3), 0);
  EXPECT_EQ(kept(0), 0);
}

TEST(PrinterRecordDevmode, OnlyAWholeDevmodeInsideTheRecordIsGiven) {
  // A record: PRINTER_INFO_2W, then a DEVMODE at the given offset whose
  // sizes claim the given bytes.
  struct Case {
    const char* name;
    std::uint32_t recordSize;
    std::uint32_t at;  // 0: no DEVMODE
    WORD size, extra;
    bool given;
  } cases[] = {
      {"whole", sizeof(PRINTER_INFO_2W) + kDmTotalSize, sizeof(PRINTER_INFO_2W), 220, 1016, true},
      {"private part cut", sizeof(PRINTER_INFO_2W) + kDmTotalSize - 1, sizeof(PRINTER_INFO_2W), 220, 1016, false},
      {"public only", sizeof(PRINTER_INFO_2W) + 220, sizeof(PRINTER_INFO_2W), 220, 0, true},
      {"claims more than filled", sizeof(PRINTER_INFO_2W) + 300, sizeof(PRINTER_INFO_2W), 220, 1016, false},
      {"header cut", sizeof(PRINTER_INFO_2W) + 40, sizeof(PRINTER_INFO_2W), 220, 0, false},
      {"none", sizeof(PRINTER_INFO_2W), 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> record(sizeof(PRINTER_INFO_2W) + kDmTotalSize + 64, 0);
    PRINTER_INFO_2W info{};
    if (c.at != 0) {
      auto* dm = reinterpret_cast<DEVMODEW*>(record.data() + c.at);
      info.pDevMode = dm;
      if (c.at + offsetof(DEVMODEW, dmFields) <= c.recordSize) {
        dm->dmSize = c.size;
        dm->dmDriverExtra = c.extra;
      }
    }
    std::memcpy(record.data(), &info, sizeof info);
    const DEVMODEW* got = PrnDevmodeInRecord(record.data(), c.recordSize);
    EXPECT_EQ(got != nullptr, c.given) << c.name;
  }
  // A DEVMODE pointer outside the record is never given.
  std::vector<BYTE> record(sizeof(PRINTER_INFO_2W), 0);
  std::vector<BYTE> elsewhere(kDmTotalSize, 0);
  PRINTER_INFO_2W info{};
  info.pDevMode = reinterpret_cast<DEVMODEW*>(elsewhere.data());
  std::memcpy(record.data(), &info, sizeof info);
  EXPECT_EQ(PrnDevmodeInRecord(record.data(), static_cast<DWORD>(record.size())), nullptr);
}

}  // namespace
