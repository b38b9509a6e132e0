// The job's settings at the document's start (texts kept through the merge,
// collation, the automatic output paper, the bidirectional state) and what a
// ResetDC within a document carries over: the job-control items and the
// job-level fields of the old DEVMODE.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "code64/gr64/doc_settings.h"
#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "gr_fixture.h"

namespace kvdltest {
namespace {

using Items = std::vector<std::pair<std::uint16_t, std::uint64_t>>;

class DocSettingsTest : public GrTest {
 protected:
  SettingsContext* Ctx() { return pdev_->settings; }
  std::uint64_t Get(std::uint16_t id) { return CtxGetItemValue(Ctx(), id); }
  void Set(const Items& items) {
    for (const auto& [id, value] : items) CtxSetItemValue(Ctx(), id, value);
  }
  std::string Text(std::uint16_t id) {
    SettingsItem* item = CtxFindItem(Ctx(), id);
    const BYTE* field = CtxGetItemAddress(Ctx(), item);
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field),
                                                                      ItemTypeSize(item->type)));
  }
  // The whole DEVMODE of the record's context with the items set.
  std::vector<BYTE> Devmode(const Items& items) {
    Set(items);
    return std::vector<BYTE>(Ctx()->block, Ctx()->block + kDmTotalSize);
  }
  static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  // An item of a whole DEVMODE, read through a context holding it.
  std::uint64_t Field(const std::vector<BYTE>& dm, std::uint16_t id) {
    std::vector<BYTE> saved(Ctx()->block, Ctx()->block + kDmTotalSize);
    std::memcpy(Ctx()->block, dm.data(), kDmTotalSize);
    std::uint64_t v = Get(id);
    std::memcpy(Ctx()->block, saved.data(), kDmTotalSize);
    return v;
  }
  // The printer-data flag, written as an administrator would.
  bool SaveStoredBidiFlag(std::uint32_t value) {
    std::u16string saved = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"admin");
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = u"P";
    bool ok = OpenPrinterW(name.data(), &admin, &defaults) && BidiSaveFlag(admin, value, Ctx());
    if (admin) ClosePrinter(admin);
    plat::SetThreadIdentity(saved);
    return ok;
  }
  GrOutPaperSlot slots_[2]{};
};

// Texts set by escape before the start survive the merge when they fit the
// limit; a longer one gives way to the DEVMODE's.
TEST_F(DocSettingsTest, TextsSetBeforeTheStartSurviveTheMerge) {
  ASSERT_NE(Enable(), nullptr);
  CtxSetItemText(Ctx(), CtxFindItem(Ctx(), item::kdmOwnerName), u"from devmode");
  std::vector<BYTE> dm = Devmode({{item::kdmTelLine, 0}});
  ASSERT_NE(Enable(Dm(dm)), nullptr);

  CtxSetItemText(Ctx(), CtxFindItem(Ctx(), item::kdmOwnerName), u"sixteen bytes ok");
  Set({{item::kdmTelLine, 1}, {item::kdmFunc2SelectPreviewFlag, 0}});
  ASSERT_EQ(JobPrepareDocSettings(Ctx(), pdev_->devmode, kGrDocMergeFlags, printer_, 0, slots_), 1);
  EXPECT_EQ(Text(item::kdmOwnerName), "sixteen bytes ok");
  EXPECT_EQ(Get(item::kdmTelLine), 1u);
  EXPECT_EQ(Get(item::kdmFunc2SelectPreviewFlag), 1u);

  // 17 bytes fill the field without a terminator: not kept.
  BYTE* field = CtxGetItemAddress(Ctx(), CtxFindItem(Ctx(), item::kdmOwnerName));
  std::memset(field, 'x', 17);
  ASSERT_EQ(JobPrepareDocSettings(Ctx(), pdev_->devmode, kGrDocMergeFlags, printer_, 0, slots_), 1);
  EXPECT_EQ(Text(item::kdmOwnerName), "from devmode");
}

TEST_F(DocSettingsTest, CollationDecidesSorting) {
  ASSERT_NE(Enable(), nullptr);
  struct Case {
    std::uint64_t fields, collate, sortBefore, sortAfter;
  } cases[] = {
      {0, 1, 1, 0},               // no DM_COLLATE: off whatever the private part says
      {DM_COLLATE, 1, 0, 1},      // collate asked: on
      {DM_COLLATE, 0, 1, 1},      // collate field off: sorting left as it is
  };
  for (const Case& c : cases) {
    Set({{item::dmFields, c.fields}, {item::dmCollate, c.collate}, {item::kdmFuncSelectSort, c.sortBefore}});
    JobAdjustOutPaper(Ctx(), slots_);
    EXPECT_EQ(Get(item::kdmFuncSelectSort), c.sortAfter) << c.fields << " " << c.collate;
  }
}

// The sample has no fit-to-A4 extension and no paper in the class list:
// fit-to-paper keeps the items in its slot and changes nothing, fit-to-A4
// marks its slot unused; outside the automatic papers nothing is touched.
TEST_F(DocSettingsTest, AutomaticOutputPaperIsKeptInItsSlot) {
  ASSERT_NE(Enable(), nullptr);
  Set({{item::kdmOutPaperSize, 1024},
       {item::kdmFuncSelectScale, 0},
       {item::kdmScaleType, 2},
       {item::kdmFrontFunc, 0x28}});
  slots_[GrOutPaperA4Fit].inUse = 1;
  JobAdjustOutPaper(Ctx(), slots_);
  EXPECT_EQ(slots_[GrOutPaperA4Fit].inUse, 0);
  ASSERT_EQ(slots_[GrOutPaperFit].inUse, 1);
  EXPECT_EQ(slots_[GrOutPaperFit].outPaperSize, 1024u);
  EXPECT_EQ(slots_[GrOutPaperFit].scaleType, 2u);
  EXPECT_EQ(Get(item::kdmOutPaperSize), 1024u);

  // Restoring puts the slot back; a slot not in use restores nothing.
  Set({{item::kdmOutPaperSize, 9}, {item::kdmScaleType, 1}});
  JobRestoreOutPaper(Ctx(), slots_);
  EXPECT_EQ(Get(item::kdmOutPaperSize), 9u);
  JobRestoreOutPaperFit(Ctx(), slots_);
  EXPECT_EQ(Get(item::kdmOutPaperSize), 1024u);
  EXPECT_EQ(Get(item::kdmScaleType), 2u);

  GrOutPaperSlot untouched[2] = {{1, 2, 3, 1}, {4, 5, 6, 1}};
  Set({{item::kdmOutPaperSize, 1029}});
  JobResolveAutoOutPaper(Ctx(), untouched);
  JobResolveAutoOutPaperFit(Ctx(), untouched);
  EXPECT_EQ(untouched[0].inUse, 1);
  EXPECT_EQ(untouched[1].outPaperSize, 4u);
}

// kdmBiDirect: a remote printer or a printer without an ini flag follows
// its printer data, any other the ini flag.
TEST_F(DocSettingsTest, BidirectionalStateFollowsIniOrPrinterData) {
  ASSERT_NE(Enable(), nullptr);
  // The flag file lives in the machine's settings directory.
  WCHAR flagFile[260] = {};
  ASSERT_TRUE(BidiGetFlagFilePath(flagFile, 260, Ctx()));
  std::filesystem::create_directories(std::filesystem::path(machine_.Host(flagFile)).parent_path());
  struct Case {
    int remote;
    int iniFlag;  // -1: none
    std::uint32_t stored;
    BYTE want;
  } cases[] = {
      {0, -1, 1, 1}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 1}, {1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SaveStoredBidiFlag(c.stored));
    BidiDeleteIniSection(Ctx());
    if (c.iniFlag >= 0) {
      ASSERT_TRUE(BidiWriteIniFlag(Ctx(), c.iniFlag));
    }
    CtxSetServerClientMode(Ctx(), c.remote);
    CtxSetBiDirect(Ctx(), c.want ? 0 : 1);
    GrRefreshBidiState(Ctx());
    EXPECT_EQ(CtxGetFlagByte(Ctx(), DmFlagByte::BiDirect), c.want)
        << "remote " << c.remote << " ini " << c.iniFlag << " stored " << c.stored;
  }
}

TEST_F(DocSettingsTest, JobControlItemsGoOverToTheNewContext) {
  ASSERT_NE(Enable(), nullptr);
  SettingsContext* old = CtxOpen(printer_, printer_, nullptr, CallerKindGraphics);
  ASSERT_NE(old, nullptr);
  const std::pair<std::uint16_t, const char16_t*> texts[] = {
      {203, u"code"}, {204, u"owner"}, {207, u"pass"}, {202, u"user"}, {206, u"document"},
      {231, u"0123"}, {208, u"stored"}, {1112, u"login"}, {1114, u"key"}, {1113, u"secret"},
  };
  for (const auto& [id, text] : texts) CtxSetItemText(old, CtxFindItem(old, id), text);
  CtxSetItemValue(old, item::kdmTelLine, 1);
  // A full field without a terminator goes over cut, never read beyond.
  std::memset(CtxGetItemAddress(old, CtxFindItem(old, item::kdmUserCode)), 'c', 9);
  JobCopyJobControlItems(Ctx(), old);
  for (const auto& [id, text] : texts) {
    if (id == 203) continue;
    WCHAR got[300] = {};
    CtxGetItemText(Ctx(), CtxFindItem(Ctx(), id), got, 300);
    EXPECT_EQ(std::u16string(got), std::u16string(text)) << id;
  }
  EXPECT_EQ(Text(203), "cccccccc");
  EXPECT_EQ(Get(item::kdmTelLine), 1u);
  CtxClose(old);
}

// Carry-over keeps the old DEVMODE's job-level settings under the new one's
// page-level and rendering fields, only between two whole, current and
// compatible DEVMODEs.
TEST_F(DocSettingsTest, CarryOverTable) {
  ASSERT_NE(Enable(), nullptr);
  const Items common = {
      {item::dmPrintQuality, 600}, {item::dmColor, 1}, {item::kdmFuncSelectDuplex, 0}, {item::kdmOutPaperSize, 9}};
  struct Case {
    const char* name;
    Items oldItems, newItems;
    std::function<void(std::vector<BYTE>&)> spoil;  // applied to the new DEVMODE
    bool carried;
  } cases[] = {
      {"compatible", {}, {}, nullptr, true},
      {"other resolution", {}, {{item::dmPrintQuality, 1200}}, nullptr, false},
      {"other colour", {}, {{item::dmColor, 2}}, nullptr, false},
      {"other duplex", {}, {{item::kdmFuncSelectDuplex, 1}}, nullptr, false},
      {"smaller private part", {}, {}, [](std::vector<BYTE>& b) { Dm(b)->dmDriverExtra = 1000; }, false},
      {"larger public part", {}, {}, [](std::vector<BYTE>& b) { Dm(b)->dmSize = 222; }, false},
      {"old private version", {}, {}, [](std::vector<BYTE>& b) { b[kDmPrivVersion] ^= 1; }, false},
  };
  for (const Case& c : cases) {
    Set(common);
    std::vector<BYTE> oldDm = Devmode({{item::dmCopies, 3}, {item::dmOrientation, 1}, {item::kdmStapleType, 1},
                                       {item::kdmTonerSave, 0}, {item::kdmImagePrint, 0}, {item::kdmColorMatching, 0},
                                       {item::dmDefaultSource, 7}, {item::kdmCharBlack, 0}});
    Set(c.oldItems);
    oldDm = Devmode({});
    Set(common);
    std::vector<BYTE> newDm = Devmode({{item::dmCopies, 5}, {item::dmOrientation, 2}, {item::kdmStapleType, 2},
                                       {item::kdmTonerSave, 1}, {item::kdmImagePrint, 1}, {item::kdmColorMatching, 1},
                                       {item::dmDefaultSource, 15}, {item::kdmCharBlack, 1}});
    Set(c.newItems);
    newDm = Devmode({});
    if (c.spoil) c.spoil(newDm);
    std::vector<BYTE> before = newDm;
    EXPECT_EQ(JobCarryOverDevmode(Dm(oldDm), Dm(newDm)), c.carried ? 1 : 0) << c.name;
    if (!c.carried) {
      EXPECT_EQ(newDm, before) << c.name;
      continue;
    }
    // Page-level and rendering fields from the new DEVMODE.
    EXPECT_EQ(Field(newDm, item::dmCopies), 5u);
    EXPECT_EQ(Field(newDm, item::dmOrientation), 2u);
    EXPECT_EQ(Field(newDm, item::kdmTonerSave), 1u);
    EXPECT_EQ(Field(newDm, item::kdmImagePrint), 1u);
    EXPECT_EQ(Field(newDm, item::kdmColorMatching), 1u);
    EXPECT_EQ(Field(newDm, item::kdmCharBlack), 1u);
    // Finishing and, without the automatic output paper, the source from the
    // old one.
    EXPECT_EQ(Field(newDm, item::kdmStapleType), 1u);
    EXPECT_EQ(Field(newDm, item::dmDefaultSource), 7u);
  }

  // With the automatic output paper in the old DEVMODE the paper source
  // comes from the new one.
  Set(common);
  std::vector<BYTE> oldDm = Devmode({{item::kdmOutPaperSize, 1024}, {item::dmDefaultSource, 7}});
  std::vector<BYTE> newDm = Devmode({{item::kdmOutPaperSize, 9}, {item::dmDefaultSource, 15}});
  ASSERT_EQ(JobCarryOverDevmode(Dm(oldDm), Dm(newDm)), 1);
  EXPECT_EQ(Field(newDm, item::dmDefaultSource), 15u);
  EXPECT_EQ(Field(newDm, item::kdmOutPaperSize), 9u);
}

}  // namespace
}  // namespace kvdltest
