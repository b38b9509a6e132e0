// Capability lists against compiled descriptions: paper, source and
// resolution lists with their count-then-fill protocol, custom-size names
// and dimensions, the custom paper limits, numeric ranges, item support and
// the resolution table lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_caps.h"
#include "model_context.h"

namespace {

using kvdltest::ModelContext;

// Checks what the capability queries answer for models compiled from description text, and how the
// answers follow the current settings. A test builds a context, stores item values, calls the list
// or range functions and compares the result with fixed numbers; storing another value and asking
// again shows that rules are applied at the time of the call. The fixture replaces the global seam
// table while a test runs, so calls into the feature modules and the custom-size code end in
// counters and preset answers. Two helpers wrap the count call and the fill call. The resolution
// table lookups at the end need no context.
std::uint16_t ItemOf(const char* symbol) { return CtxFindSymbolByName(symbol)->itemId; }

// Seams of the feature modules and the custom sizes for one test: the
// answers of events 30 and 33, and the slot loads and captures seen.
struct CapsSeams {
  // Zero is the answer that keeps disabled choices out of the lists; a test sets 1 to have them
  // listed too.
  std::uint32_t listDisabledResolutions = 0;
  std::uint32_t listDisabledSources = 0;
  int slotLoads = 0;
  // Paper codes in the order of the calls, gathered over the whole test, so a comparison with an
  // exact list also shows that no earlier call asked for a capture.
  std::vector<std::uint32_t> captured;

  // The stub lambdas capture nothing, so they reach the running test's object through this one
  // static pointer. It is returned by reference so that SetUp and TearDown can assign to it.
  static CapsSeams*& Current() {
    static CapsSeams* current = nullptr;
    return current;
  }
};

// Installs the stubs around each test. The seam table is global, so two of these tests must not
// run at the same time in one process.
class Caps : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy has to be taken before the first stub is assigned, or TearDown would put a stub
    // back.
    saved_ = CtxSeams();
    CapsSeams::Current() = &seams_;
    // Writes the payload for the two listing events; for any other code the payload stays as the
    // caller set it.
    CtxSeams().ucfSendEvent = [](SettingsContext*, std::uint32_t code, void* payload) {
      CapsSeams& s = *CapsSeams::Current();
      if (code == kEventListDisabledResolutions) *static_cast<std::uint32_t*>(payload) = s.listDisabledResolutions;
      if (code == kEventListDisabledSources) *static_cast<std::uint32_t*>(payload) = s.listDisabledSources;
    };
    // Counts the load and leaves the slots alone, so sizes and names a test wrote into
    // freeSizeSlots by hand stay in place.
    CtxSeams().prsLoadFreeSizeSlots = [](SettingsContext*) { ++CapsSeams::Current()->slotLoads; };
    // Records the code without measuring anything; the custom paper's dimensions therefore come
    // from what the test put in its slot.
    CtxSeams().prsCaptureCustomSize = [](SettingsContext*, std::uint32_t code, int) {
      CapsSeams::Current()->captured.push_back(code);
    };
  }
  void TearDown() override {
    // The table is restored before the pointer is cleared, since every stub dereferences that
    // pointer.
    CtxSeams() = saved_;
    CapsSeams::Current() = nullptr;
  }

  // GoogleTest creates a new fixture object for each test, so counters and answers start from
  // zero.
  CapsSeams seams_;

 private:
  SettingsSeams saved_;
};

// T is deduced from the list function, 16-bit or 32-bit codes. Failure (-1) and an empty list both
// come back as an empty vector, so tests that care about -1 call the list function directly. The
// second call must return the count of the first, which holds as long as no setting changes in
// between.
template <typename T>
std::vector<T> Fill(std::int32_t (*list)(SettingsContext*, T*, std::int32_t, std::uint16_t), SettingsContext* ctx,
                    std::uint16_t item) {
  const std::int32_t n = list(ctx, nullptr, 0, item);
  if (n <= 0) return {};
  std::vector<T> out(static_cast<std::size_t>(n));
  EXPECT_EQ(list(ctx, out.data(), n, item), n);
  return out;
}

// The count is in resolutions, not integers: three pairs need room for six values. A negative
// count gives an empty buffer, and the second call is then expected to return the same negative
// number.
std::vector<std::int32_t> Resolutions(SettingsContext* ctx, MdlResolutionMode mode) {
  const std::int32_t n = MdlListResolutions(ctx, nullptr, 0, mode);
  const std::size_t per = mode == MdlResolutionMode::Codes ? 1 : 2;
  std::vector<std::int32_t> out(static_cast<std::size_t>(n > 0 ? n : 0) * per);
  EXPECT_EQ(MdlListResolutions(ctx, out.data(), n, mode), n);
  return out;
}

// ---- The sample model ----
TEST_F(Caps, SampleListsMatchTheDescription) {
  ModelContext m("");
  SettingsContext* ctx = m.ctx();
  using U16 = std::vector<std::uint16_t>;
  // 19 codes with duplex off. The order is that of the description, not numeric, and the positions
  // matter below: code 8 is at index 4 and the custom paper, 256, at index 8.
  EXPECT_EQ(Fill(MdlListChoiceCodes, ctx, item::dmPaperSize), (U16{9, 1, 5, 7, 8, 11, 13, 20, 256, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393}));
  // The tray list is given item 0 here; the trays come back all the same.
  EXPECT_EQ(Fill(MdlListSourceTrayIds, ctx, 0), (U16{7, 1, 3, 2, 4, 11}));
  EXPECT_EQ(Fill(MdlListAllowedCodes32, ctx, ItemOf("KPD_kdmMediaType")), (std::vector<std::uint32_t>{1, 2, 257, 258}));
  // Duplex on disables A5 and COM10 (and transparencies).
  CtxSetItemValue(ctx, ItemOf("KPD_FuncSelectDuplex"), 1);
  EXPECT_EQ(Fill(MdlListChoiceCodes, ctx, item::dmPaperSize), (U16{9, 1, 5, 7, 8, 13, 256, 384, 385, 386, 387, 388, 389, 390, 391, 392, 393}));
  EXPECT_EQ(Fill(MdlListAllowedCodes32, ctx, ItemOf("KPD_kdmMediaType")), (std::vector<std::uint32_t>{1, 257, 258}));
  // Other items list every choice of their plain list.
  EXPECT_EQ(Fill(MdlListChoiceCodes, ctx, ItemOf("KPD_kdmMediaType")), (U16{1, 2, 257, 258}));

  // Sizes in 0.1 mm; the custom paper's from its slot, captured first.
  ctx->work->freeSizeSlots[10].width = 9921;
  // The slot's unit is finer than 0.1 mm: 9921 and 9920 both come out as 2100 below.
  ctx->work->freeSizeSlots[10].length = 9920;
  // Duplex goes off again so that codes 11 and 20 return to the list; without them code 256 would
  // move from index 8 to index 6 and the dimension checks would read other papers.
  CtxSetItemValue(ctx, ItemOf("KPD_FuncSelectDuplex"), 0);
  // Each paper takes two integers, width then length, so nine papers fill 18. Paper i is at dims[2
  // * i]: index 4 gives dims[8] and dims[9], index 8 gives dims[16] and dims[17].
  std::vector<std::int32_t> dims(18);
  ASSERT_EQ(MdlListPaperDimensions(ctx, dims.data(), 9, item::dmPaperSize), 9);
  EXPECT_EQ(dims[0], 2100);
  EXPECT_EQ(dims[1], 2970);
  EXPECT_EQ(dims[8], 2970);   // A3
  EXPECT_EQ(dims[9], 4200);
  EXPECT_EQ(dims[16], 2100);  // the custom paper
  EXPECT_EQ(dims[17], 2100);
  // One capture in the whole test so far: listing the codes asked for none, and filling the
  // dimensions asked once, for the custom paper.
  EXPECT_EQ(seams_.captured, (std::vector<std::uint32_t>{256}));
  // Dimensions exist for the paper item; asking for those of the media item is a failure, not an
  // empty list.
  EXPECT_EQ(MdlListPaperDimensions(ctx, nullptr, 0, ItemOf("KPD_kdmMediaType")), -1);

  // Item 38 holds 600: item 152's codes 1, 3, 17, 4; the second 600 is not
  // repeated in pairs.
  CtxSetItemValue(ctx, item::kdmDstResolutionW, 600);
  EXPECT_EQ(Resolutions(ctx, MdlResolutionMode::Codes), (std::vector<std::int32_t>{1, 3, 17, 4}));
  EXPECT_EQ(Resolutions(ctx, MdlResolutionMode::Pairs), (std::vector<std::int32_t>{300, 300, 600, 600, 1200, 1200}));

  EXPECT_EQ(MdlGetMaxCopies(ctx), 999);
  std::int16_t lo[2] = {}, hi[2] = {};
  ASSERT_EQ(MdlGetScaleRange(ctx, lo, hi), 1);
  EXPECT_EQ(lo[0], 25);
  EXPECT_EQ(hi[1], 400);
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(MdlGetShiftMarginRange(ctx, &a, &b, &c, &d), 1);
  EXPECT_EQ(a, -300);
  EXPECT_EQ(d, 300);
  // Outputs passed as null are skipped, so a caller can ask for a single bound.
  EXPECT_EQ(MdlGetMarginRange(ctx, nullptr, &b, nullptr, nullptr), 1);
  EXPECT_EQ(b, 300);
  // The sample has no creep margins: asked for, they fail; not asked, not.
  EXPECT_EQ(MdlGetCreepMarginRange(ctx, &a, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(MdlGetCreepMarginRange(ctx, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(MdlGetLandscapeAngle(ctx), 90);
}

TEST_F(Caps, ItemSupport) {
  ModelContext m("");
  struct Case {
    const char* symbol;
    int supported;
  };
  const Case cases[] = {
      {"KPD_PaperSize", 1},
      {"KPD_Copies", 1},
      {"KPD_ColorMode", 0},  // declared TypeUnknown
      {"KPD_TelNo", 0},  // no node
  };
  for (const Case& c : cases) {
    const SymbolRow* s = CtxFindSymbolByName(c.symbol);
    // The lookup may return null, and the next line dereferences it, so the test has to stop here.
    ASSERT_NE(s, nullptr) << c.symbol;
    EXPECT_EQ(MdlIsItemSupported(m.ctx(), 0, s->itemId), c.supported) << c.symbol;
  }
  // The answer follows the option item's present value: it turns to 1 on the same context as soon
  // as the item is set.
  EXPECT_EQ(MdlIsDuplexInstalled(m.ctx()), 0);
  CtxSetItemValue(m.ctx(), item::kdmSourceOptionTypeDuplex, 1);
  EXPECT_EQ(MdlIsDuplexInstalled(m.ctx()), 1);
}

// ---- The protocol ----
TEST_F(Caps, FillNeverWritesPastTheCapacity) {
  ModelContext m("");
  SettingsContext* ctx = m.ctx();
  const std::uint16_t duplex = ItemOf("KPD_FuncSelectDuplex");
  // Counted with duplex on (17 papers), filled after the rules let two more
  // papers in: the fill stops at the caller's 17, two stored sizes short.
  CtxSetItemValue(ctx, duplex, 1);
  const std::int32_t n = MdlListChoiceCodes(ctx, nullptr, 0, item::dmPaperSize);
  ASSERT_EQ(n, 17);
  CtxSetItemValue(ctx, duplex, 0);
  std::vector<std::uint16_t> codes(20, 0xEEEE);
  EXPECT_EQ(MdlListChoiceCodes(ctx, codes.data(), n, item::dmPaperSize), n);
  // With duplex off the list has 19 codes and index 16 holds 391; 392 and 393 are the two that no
  // longer fit.
  EXPECT_EQ(codes[16], 391);
  EXPECT_EQ(codes[17], 0xEEEE);

  std::vector<std::int32_t> dims(10, -7);
  EXPECT_EQ(MdlListPaperDimensions(ctx, dims.data(), 2, item::dmPaperSize), 2);
  // The capacity counts papers: 2 papers are 4 integers, so index 4 is the first that must stay as
  // it was.
  EXPECT_EQ(dims[4], -7);

  std::vector<WCHAR> names(3 * 8, u'#');
  EXPECT_EQ(MdlListChoiceNames(ctx, names.data(), 2, 8, item::dmPaperSize), 2);
  // Two entries of 8 characters end at index 15.
  EXPECT_EQ(names[16], u'#');
  // An entry width of 0 has no room even for a terminator, and the call fails.
  EXPECT_EQ(MdlListChoiceNames(ctx, names.data(), 2, 0, item::dmPaperSize), -1);

  CtxSetItemValue(ctx, item::kdmDstResolutionW, 600);
  std::vector<std::int32_t> res(8, -7);
  // The capacity counts pairs here, so 1 allows res[0] and res[1].
  EXPECT_EQ(MdlListResolutions(ctx, res.data(), 1, MdlResolutionMode::Pairs), 1);
  EXPECT_EQ(res[1], 300);
  EXPECT_EQ(res[2], -7);
  // A capacity of 0 with a real buffer is a fill of nothing, unlike the null buffer that asks for
  // the count. Had a code been written, res[0] would now be 1, the first code of this model, and
  // not 300.
  EXPECT_EQ(MdlListResolutions(ctx, res.data(), 0, MdlResolutionMode::Codes), 0);
  EXPECT_EQ(res[0], 300);
}

// ---- Resolution lists ----
std::string ResolutionModel(const char* both, const char* values) {
  return std::string("*OpenUI *KPD_DstResolutionW: Numeric\n*NumericValue: \"0 600 300 1200\"\n*CloseUI\n") +
         "*OpenUI *KPD_DstResolutionBoth: " + both + "\n" + values + "*CloseUI\n";
}

TEST_F(Caps, ResolutionLists) {
  const std::string codes4 = ResolutionModel("PickOne",
                                             "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_3: \"\"\n"
                                             "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_17: \"\"\n"
                                             "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_4: \"\"\n"
                                             "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_18: \"\"\n");
  const std::string numeric = ResolutionModel("Numeric", "*NumericValue: \"0 600 300 1200\"\n");
  using V = std::vector<std::int32_t>;
  struct Case {
    const char* what;
    std::string model;
    std::int64_t item38;
    V pairs;
    V codes;
  };
  // The first case gives a real list; the other four fall back to a single resolution. That one
  // follows item 38, so 1200 gives code 4 and 600 gives code 3, while a stored 0 gives 600 as
  // well. In the first case codes 3, 17, 4, 18 have widths 600, 600, 1200, 600: a pair is dropped
  // when it equals the one just before it, not when it appeared earlier.
  const Case cases[] = {
      // 17 follows another 600 and is left out of the pairs; 18 follows 1200.
      {"codes 3 17 4 18", codes4, 600, {600, 600, 1200, 1200, 600, 600}, {3, 17, 4, 18}},
      {"item 38 stored 0", codes4, 0, {600, 600}, {3}},
      {"numeric item 152", numeric, 1200, {1200, 1200}, {4}},
      // Item 38 as a list: its choices need value names of item 38 itself.
      {"list item 38 without its value names",
       "*OpenUI *KPD_DstResolutionW: PickOne\n*KPD_DstResolutionW KDMDSTRESOLUTIONBOTH_4: \"\"\n*CloseUI\n", 600,
       {600, 600}, {3}},
      {"no resolution item", "*OpenUI *KPD_Copies: Numeric\n*NumericValue: \"0 1 1 999\"\n*CloseUI\n", 600,
       {600, 600}, {3}},
  };
  for (const Case& c : cases) {
    ModelContext m(c.model);
    // ModelContext leaves the model null when the text does not compile, which would otherwise
    // look like a model without a resolution item.
    ASSERT_NE(m.ctx()->model, nullptr) << c.what;
    CtxSetItemValue(m.ctx(), item::kdmDstResolutionW, static_cast<std::uint64_t>(c.item38));
    EXPECT_EQ(Resolutions(m.ctx(), MdlResolutionMode::Pairs), c.pairs) << c.what;
    EXPECT_EQ(Resolutions(m.ctx(), MdlResolutionMode::Codes), c.codes) << c.what;
  }
}

TEST_F(Caps, DisabledChoicesAndModuleAnswers) {
  // 1200 dpi and both trays disabled while copies exceed 1.
  const std::string model = ResolutionModel("PickOne",
                                            "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_3: \"\"\n"
                                            "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_4: \"\"\n") +
                            "*OpenUI *KPD_DefaultSource: PickSlot\n"
                            "*KPD_DefaultSource KDMDEFAULTSOURCE_1: \"\"\n"
                            "*KPD_DefaultSource KDMDEFAULTSOURCE_4: \"\"\n"
                            "*CloseUI\n"
                            "*OpenUI *KPD_Copies: Numeric\n*NumericValue: \"0 1 1 999\"\n*CloseUI\n"
                            "*Judge 1=Many: KPD_Copies > 1\n"
                            "*Item 1=Res: { KDMDSTRESOLUTIONBOTH_4 Many NULL NULL }\n"
                            "*Item 2=Trays: { KDMDEFAULTSOURCE_1 Many NULL NULL KDMDEFAULTSOURCE_4 Many NULL NULL }\n"
                            "*Exclusive: {\n"
                            "  KPD_DstResolutionBoth NULL NULL Res NULL NULL NULL NULL\n"
                            "  KPD_DefaultSource NULL NULL Trays NULL NULL NULL NULL\n"
                            "}\n";
  ModelContext m(model);
  SettingsContext* ctx = m.ctx();
  CtxSetItemValue(ctx, item::kdmDstResolutionW, 600);
  // Two copies make the Judge Many true, which puts the three rule entries above into force.
  CtxSetItemValue(ctx, item::dmCopies, 2);
  using V = std::vector<std::int32_t>;
  EXPECT_EQ(Resolutions(ctx, MdlResolutionMode::Codes), (V{3}));
  // With both trays ruled out the answer is -1, not a count of 0, for the ids and the names alike.
  EXPECT_EQ(MdlListSourceTrayIds(ctx, nullptr, 0, 0), -1);
  EXPECT_EQ(MdlListSourceTrayNames(ctx, nullptr, 0, 24, 0), -1);
  // The modules may ask for the disabled ones too.
  seams_.listDisabledResolutions = 1;
  seams_.listDisabledSources = 1;
  EXPECT_EQ(Resolutions(ctx, MdlResolutionMode::Codes), (V{3, 4}));
  EXPECT_EQ(Fill(MdlListSourceTrayIds, ctx, 0), (std::vector<std::uint16_t>{1, 4}));
  EXPECT_EQ(MdlListSourceTrayNames(ctx, nullptr, 0, 24, 0), 2);
}

TEST_F(Caps, EmptyAndForeignPaperLists) {
  // Every paper disabled; then a paper named by another item's value, which
  // has no stored value of the paper item.
  const std::string model =
      "*OpenUI *KPD_PaperSize: PickPage\n"
      "*KPD_PaperSize KDMPAPERSIZE_9: \"\"\n"
      "*KPD_PaperSize KDMDEFAULTSOURCE_1: \"\"\n"
      "*KPD_PaperSize KDMPAPERSIZE_384: \"\"\n"
      "*CloseUI\n"
      "*OpenUI *KPD_Copies: Numeric\n*NumericValue: \"0 1 1 999\"\n*CloseUI\n"
      "*Judge 1=Many: KPD_Copies > 1\n"
      "*Item 1=Papers: { KDMPAPERSIZE_9 Many NULL NULL KDMDEFAULTSOURCE_1 Many NULL NULL KDMPAPERSIZE_384 Many "
      "NULL NULL }\n"
      "*Exclusive: {\n  KPD_PaperSize NULL NULL Papers NULL NULL NULL NULL\n}\n";
  ModelContext m(model);
  SettingsContext* ctx = m.ctx();
  CtxSetItemValue(ctx, item::dmCopies, 2);
  // No paper passes the rules now; codes and names both report that as -1.
  EXPECT_EQ(MdlListChoiceCodes(ctx, nullptr, 0, item::dmPaperSize), -1);
  EXPECT_EQ(MdlListChoiceNames(ctx, nullptr, 0, 64, item::dmPaperSize), -1);
  CtxSetItemValue(ctx, item::dmCopies, 1);
  // One copy lifts the rules, yet the code list still fails, this time because the second choice
  // has no stored value to return. Names need no such value, so the name list below succeeds.
  EXPECT_EQ(MdlListChoiceCodes(ctx, nullptr, 0, item::dmPaperSize), -1);
  // The name list still names all three; slot 0's list name for code 384,
  // cut to the entry.
  std::strcpy(ctx->work->freeSizeSlots[0].listName, "My own size");
  std::vector<WCHAR> names(3 * 8, u'#');
  ASSERT_EQ(MdlListChoiceNames(ctx, names.data(), 3, 8, item::dmPaperSize), 3);
  // Entry 2 starts at 2 * 8 = 16. Of "My own size" 7 characters fit beside the terminator, and
  // since the string is built up to that terminator, the comparison also shows that the cut name
  // has one.
  EXPECT_EQ(std::u16string(names.data() + 16), u"My own ");
  EXPECT_EQ(names[0], 0);  // no resource DLL: an empty name
  // The counter covers the whole test: its four list calls led to one load of the slots.
  EXPECT_EQ(seams_.slotLoads, 1);
}

// Paper and tray names come from the context's resource DLL: without one
// every entry is cleared and empty; a DLL the context has by the next list
// names that list's entries (a missing DLL is not remembered past a list).
TEST_F(Caps, NamesFollowTheResourceDllFromListToList) {
  ModelContext m("");
  SettingsContext* ctx = m.ctx();
  constexpr std::int32_t kWidth = 64;
  struct Case {
    const char* list;
    std::int32_t (*names)(SettingsContext*, WCHAR*, std::int32_t, std::int32_t, std::uint16_t);
    std::uint16_t item;
  };
  const Case cases[] = {{"papers", &MdlListChoiceNames, item::dmPaperSize}, {"trays", &MdlListSourceTrayNames, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Counted while no DLL is loaded; the same count must hold with and without one, as the lambda
    // below checks it on every fill.
    const std::int32_t n = c.names(ctx, nullptr, 0, kWidth, c.item);
    ASSERT_GT(n, 0);
    // Returns how many entries have a name. The buffer is refilled with '#' on each call, so an
    // entry without a name must have been cleared by this very call, over its full width and not
    // just at its first character.
    const auto named = [&] {
      std::vector<WCHAR> out(static_cast<std::size_t>(n) * kWidth, u'#');
      EXPECT_EQ(c.names(ctx, out.data(), n, kWidth, c.item), n);
      int count = 0;
      for (std::int32_t i = 0; i < n; ++i) {
        const WCHAR* entry = out.data() + static_cast<std::size_t>(i) * kWidth;
        if (entry[0] != 0) {
          ++count;
          continue;
        }
        for (std::int32_t k = 0; k < kWidth; ++k) EXPECT_EQ(entry[k], 0) << "entry " << i << " not cleared";
      }
      return count;
    };
    ASSERT_EQ(ctx->resDll, nullptr);
    EXPECT_EQ(named(), 0);
    ctx->resDll = LoadLibraryW(u"QX36L7us.dll");
    ASSERT_NE(ctx->resDll, nullptr) << "the resource DLL beside the test";
    EXPECT_GT(named(), 0);
    // This also has to leave ctx->resDll null: the context is shared by both cases, and the second
    // one begins by asserting it.
    ResFreeResourceDll(ctx);
    EXPECT_EQ(named(), 0);
  }
}

// A choice without a stored value fails the code lists (and sends the
// resolution list to its default) whether or not the rules list it: the
// answer does not depend on the current settings.
TEST_F(Caps, ChoiceWithoutStoredValueFailsAlsoWhileDisabled) {
  const std::string rules =
      "*OpenUI *KPD_Copies: Numeric\n*NumericValue: \"0 1 1 999\"\n*CloseUI\n"
      "*Judge 1=Many: KPD_Copies > 1\n";
  const std::string papers =
      "*OpenUI *KPD_PaperSize: PickPage\n"
      "*KPD_PaperSize KDMPAPERSIZE_9: \"\"\n"
      "*KPD_PaperSize KDMDEFAULTSOURCE_1: \"\"\n"
      "*CloseUI\n" +
      rules +
      "*Item 1=Papers: { KDMDEFAULTSOURCE_1 Many NULL NULL }\n"
      "*Exclusive: {\n  KPD_PaperSize NULL NULL Papers NULL NULL NULL NULL\n}\n";
  // Code 4 is a good choice of 1200 dpi next to one without a stored value. The expected answer is
  // nevertheless 600 by 600, from item 38: one such choice discards the whole list, not just
  // itself.
  const std::string resolutions = ResolutionModel("PickOne",
                                                  "*KPD_DstResolutionBoth KDMDSTRESOLUTIONBOTH_4: \"\"\n"
                                                  "*KPD_DstResolutionBoth KDMPAPERSIZE_9: \"\"\n") +
                                  rules +
                                  "*Item 1=Res: { KDMPAPERSIZE_9 Many NULL NULL }\n"
                                  "*Exclusive: {\n  KPD_DstResolutionBoth NULL NULL Res NULL NULL NULL NULL\n}\n";
  // With 1 copy the foreign choice is allowed, with 2 it is disabled; the expected results are the
  // same. New contexts in each round keep anything from carrying over.
  for (std::uint64_t copies : {1u, 2u}) {
    ModelContext p(papers);
    ASSERT_NE(p.ctx()->model, nullptr);
    CtxSetItemValue(p.ctx(), item::dmCopies, copies);
    EXPECT_EQ(MdlListChoiceCodes(p.ctx(), nullptr, 0, item::dmPaperSize), -1) << "copies " << copies;
    ModelContext r(resolutions);
    ASSERT_NE(r.ctx()->model, nullptr);
    CtxSetItemValue(r.ctx(), item::dmCopies, copies);
    CtxSetItemValue(r.ctx(), item::kdmDstResolutionW, 600);
    EXPECT_EQ(Resolutions(r.ctx(), MdlResolutionMode::Pairs), (std::vector<std::int32_t>{600, 600}))
        << "copies " << copies;
  }
}

// ---- Custom paper limits ----
TEST_F(Caps, FreeSizeLimits) {
  ModelContext m("");
  SettingsContext* ctx = m.ctx();
  MdlSize mn{}, mx{};
  ASSERT_EQ(MdlGetFreeSizeBounds(ctx, &mn, &mx), 1);
  EXPECT_EQ(mn.width, 4250);
  EXPECT_EQ(mn.length, 6992);
  EXPECT_EQ(mx.width, 14412);
  EXPECT_EQ(mx.length, 59526);
  // Both outputs are required here, unlike the margin ranges, which accept null.
  EXPECT_EQ(MdlGetFreeSizeBounds(ctx, &mn, nullptr), 0);
  // The limits in 0.1 mm whatever the display unit (kdmDspUnit 0 mm, 1 inch).
  for (std::uint64_t unit : {0u, 1u}) {
    CtxSetItemValue(ctx, 171, unit);
    std::int16_t s[2] = {};
    // The result packs the length in the high 16 bits and the width in the low ones: 1480 * 65536
    // + 900 = 96994180. Selector 4 asks for the minimum and 5 for the maximum; the array receives
    // width, then length.
    EXPECT_EQ(MdlGetFreeSizeLimit16(ctx, s, 4), 1480u * 65536 + 900) << unit;
    EXPECT_EQ(MdlGetFreeSizeLimit16(ctx, s, 5), 12600u * 65536 + 3050) << unit;
    EXPECT_EQ(s[0], 3050);
    EXPECT_EQ(s[1], 12600);
    std::int32_t v[2] = {};
    // This variant returns a plain 1 for success and takes 0 as the selector for the minimum.
    EXPECT_EQ(MdlGetFreeSizeLimit32(ctx, v, 0), 1);
    EXPECT_EQ(v[0], 900) << unit;
    EXPECT_EQ(v[1], 1480) << unit;
  }
}

// ---- The resolution table ----
TEST(ResolutionTable, Lookups) {
  struct Case {
    const char* what;
    std::uint32_t got;
    std::uint32_t want;
  };
  // The search by width goes on from the row after the given code: from 3 it finds 17, from 17 it
  // finds 18. A code that is not in the table ends in 0 and does not restart at the first row. A
  // lookup by both axes needs both to match, so 600 by 1200 finds nothing.
  const Case cases[] = {
      {"NextByWidth(600, 3)", MdlFindNextResolutionByWidth(600, 3), 17},
      {"NextByWidth(600, 17)", MdlFindNextResolutionByWidth(600, 17), 18},
      {"NextByWidth(600, 20)", MdlFindNextResolutionByWidth(600, 20), 0},  // the last row
      {"NextByWidth(600, 99)", MdlFindNextResolutionByWidth(600, 99), 0},
      {"NextByWidth(0, 3)", MdlFindNextResolutionByWidth(0, 3), 0},
      {"ByWidth(600)", MdlFindResolutionByWidth(600), 3},
      {"ByWidth(1200)", MdlFindResolutionByWidth(1200), 4},
      {"ByWidth(0)", MdlFindResolutionByWidth(0), 0},
      {"Code(300, 300)", MdlFindResolutionCode(300, 300), 1},
      {"Code(600, 1200)", MdlFindResolutionCode(600, 1200), 0},
      {"Code(0, 600)", MdlFindResolutionCode(0, 600), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  ASSERT_NE(MdlFindResolutionByCode(37), nullptr);
  EXPECT_EQ(MdlFindResolutionByCode(37)->xDpi, 1200);
  // The lookup by code reports a miss as null, the others as 0; code 0 has no row, so the two
  // cannot be confused.
  EXPECT_EQ(MdlFindResolutionByCode(0), nullptr);
  EXPECT_EQ(MdlFindResolutionByCode(7), nullptr);
}

}  // namespace
