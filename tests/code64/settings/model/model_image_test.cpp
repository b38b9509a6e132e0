// The compiled model image: layout of nodes, data, rule rows, texts and
// command groups, sizes against what is laid, and relocation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/settings_lookup.h"
#include "image_text.h"

namespace {

using kvdltest::FlatImage;
using kvdltest::FlattenText;

std::string TextAt(const FlatImage& img, std::uint64_t at) {
  return at == 0 ? "<none>" : std::string(reinterpret_cast<const char*>(img.words.data()) + at);
}

std::uint16_t ItemIdOf(const char* symbol) { return CtxFindSymbolByName(symbol)->itemId; }

const char* const kColorItem =
    "*OpenUI *KPD_Color: PickOne\n"
    "*KPD_Color KDMCOLOR_1: \"one\"\n"
    "*KPD_Color KDMCOLOR_2: \"two\"\n"
    "*CloseUI\n";

// The check of an image read from outside, whose verdict it returns, with
// the check that relocates as it reads held against it on a copy: the same
// verdict, and on a pass the same bytes as the check followed by relocation
// (both at one address, so that the pointers compare). The image given is
// left as it was.
bool CheckBothWays(const void* image, std::uint64_t size) {
  const bool passes = MdlValidateImage(image, size);
  std::vector<std::uint64_t> copy((size + 7) / 8);
  std::memcpy(copy.data(), image, size);
  std::vector<std::uint64_t> separate;
  if (passes) {
    MdlRelocateImage(copy.data());
    separate = copy;
    std::memcpy(copy.data(), image, size);
  }
  EXPECT_EQ(MdlCheckAndRelocateImage(copy.data(), size), passes);
  if (passes) {
    EXPECT_EQ(std::memcmp(copy.data(), separate.data(), size), 0) << "relocated bytes differ";
  }
  return passes;
}

TEST(ModelImage, DescriptionWithoutItems) {
  FlatImage img = FlattenText("*FileVersion: 7.62");
  ASSERT_EQ(img.size, kImgHeaderSize);
  EXPECT_EQ(img.end, img.size);
  EXPECT_EQ(img.U64(kImgFirstNode), 0u);
  EXPECT_EQ(img.Get<std::uint32_t>(kImgSize), kImgHeaderSize);
  EXPECT_EQ(img.Get<char16_t>(0), u'7');
  MdlRelocateImage(img.data());
  EXPECT_EQ(img.U64(kImgFirstNode), 0u);
  EXPECT_EQ(MdlWalkImage(img.data()).nodes, 0u);
}

TEST(ModelImage, JudgesWithoutExclusiveRows) {
  FlatImage img = FlattenText(std::string(kColorItem) + "*Judge 1=ColorOne: KPD_Color == KDMCOLOR_1\n");
  EXPECT_EQ(img.end, img.size);
  EXPECT_EQ(img.U64(kImgFirstRule), 0u);
  // The Judge (item, constant, operator, end: 16 bytes) comes first; the
  // node part follows it with the last choice's text.
  EXPECT_EQ(TextAt(img, kImgHeaderSize + 16), "two");
}

TEST(ModelImage, ExclusiveRowsWithoutRuleRecordsAreNotLaid) {
  FlatImage img = FlattenText(std::string(kColorItem) +
                              "*Exclusive: {\n  KPD_Color NULL NULL NULL NULL NULL NULL NULL\n}\n");
  EXPECT_EQ(img.U64(kImgFirstRule), 0u);
  EXPECT_EQ(img.U64(SlotOf(img, ItemIdOf("KPD_Color")) + kNodeRule), 0u);
  // The size counts the row that was not laid: a zero tail.
  EXPECT_EQ(img.end, img.size - sizeof(RuleNode));
  EXPECT_EQ(img.Bytes().substr(img.end), std::string(sizeof(RuleNode), '\0'));
}

TEST(ModelImage, IdentityAndVariantNodesShareData) {
  FlatImage img = FlattenText(
      "*OpenUI *KPD_PaperSize: PickOne\n*KPD_PaperSize KDMPAPERSIZE_9: \"A4\"\n*CloseUI\n"
      "*OpenUI *KPD_OutPaperSize: Identity *KPD_PaperSize\n*CloseUI\n" +
      std::string(kColorItem) +
      "*OpenUI *KPD_Color: PickOne\n*OptionCommand: { \"base\" }\n*CloseUI\n"
      "*OpenUI *KPD_Color 2: PickOne\n*CloseUI\n");
  ASSERT_NE(img.end, 0u);
  EXPECT_EQ(img.end, img.size);
  const std::uint64_t paper = SlotOf(img, ItemIdOf("KPD_PaperSize"));
  const std::uint64_t identity = SlotOf(img, ItemIdOf("KPD_OutPaperSize"));
  ASSERT_NE(identity, 0u);
  EXPECT_NE(img.Get<std::uint16_t>(identity + kNodeKind) & KindWord(ModelKind::Identity), 0);
  EXPECT_EQ(img.U64(identity + kNodeData), img.U64(paper + kNodeData));

  // The slot keeps the ordinary node; the variant shares its choices and
  // has a copy of its own of the command pair.
  const std::uint64_t color = SlotOf(img, ItemIdOf("KPD_Color"));
  EXPECT_EQ(img.Get<std::int16_t>(color + kNodeVariant), 0);
  std::uint64_t variant = 0;
  for (std::uint64_t n = img.U64(kImgFirstNode); n != 0; n = img.U64(n + kNodeNext)) {
    if (img.Get<std::int16_t>(n + kNodeVariant) == 2) variant = n;
  }
  ASSERT_NE(variant, 0u);
  EXPECT_EQ(img.U64(variant + kNodeData), img.U64(color + kNodeData));
  const std::uint64_t pair = img.U64(color + kNodePair), variantPair = img.U64(variant + kNodePair);
  ASSERT_NE(variantPair, 0u);
  EXPECT_NE(variantPair, pair);
  EXPECT_EQ(TextAt(img, img.U64(variantPair)), "base");
  EXPECT_EQ(TextAt(img, img.U64(pair)), "base");
  // Variants lead the node list.
  EXPECT_EQ(img.U64(kImgFirstNode), variant);
}

// A second declaration of one item: the slot keeps the first node, which
// holds the choices of both, as the compiled tree does.
TEST(ModelImage, SecondDeclarationOfAnItemLeavesTheSlot) {
  FlatImage img = FlattenText(std::string(kColorItem) +
                              "*OpenUI *KPD_Color: PickOne\n*KPD_Color KDMCOLOR_2: \"two\"\n*CloseUI\n");
  ASSERT_NE(img.end, 0u);
  const std::uint64_t color = SlotOf(img, ItemIdOf("KPD_Color"));
  ASSERT_NE(color, 0u);
  EXPECT_NE(img.U64(color + kNodeData), 0u);
  int nodes = 0;
  for (std::uint64_t n = img.U64(kImgFirstNode); n != 0; n = img.U64(n + kNodeNext)) ++nodes;
  EXPECT_EQ(nodes, 2);
}

TEST(ModelImage, TextsArePaddedToEightBytes) {
  struct Case {
    const char* text;
    std::uint64_t bytes;
  } cases[] = {{"", 8}, {"1234567", 8}, {"12345678", 16}, {"123456789012345", 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(ImgTextSize(c.text), c.bytes) << c.text;
    if (*c.text == 0) continue;  // an empty command text is kept as none
    // A choice is laid right after its text.
    FlatImage img = FlattenText(std::string("*OpenUI *KPD_Color: PickOne\n*KPD_Color KDMCOLOR_1: \"") + c.text +
                                "\"\n*CloseUI\n");
    const std::uint64_t choice = img.U64(SlotOf(img, ItemIdOf("KPD_Color")) + kNodeData);
    EXPECT_EQ(choice - img.U64(choice + kChoiceText), c.bytes) << c.text;
    EXPECT_EQ(img.end, img.size);
  }
  struct WideCase {
    const char* name;
    std::uint64_t bytes;
  } wide[] = {{"abc", 8}, {"abcd", 16}};
  for (const WideCase& c : wide) {
    FlatImage img = FlattenText(std::string("*UIResDLLName: \"") + c.name + "\"\n*ExcDepDLLName: \"x\"\n");
    EXPECT_EQ(img.U64(kImgExcDepDllName) - img.U64(kImgUiResDllName), c.bytes) << c.name;
    EXPECT_EQ(img.end, img.size);
  }
}

TEST(ModelImage, SlotPapersAreLaidUnpadded) {
  FlatImage img = FlattenText(
      "*OpenUI *KPD_DefaultSource: PickSlot\n"
      "*KPD_DefaultSource KDMDEFAULTSOURCE_1: \"t\"\n"
      "*SlotPaper KPD_DefaultSource KDMDEFAULTSOURCE_1: { KDMPAPERSIZE_9 KDMPAPERSIZE_1 KDMPAPERSIZE_5 }\n"
      "*CloseUI\n");
  EXPECT_EQ(img.end, img.size);
  const std::uint64_t choice = img.U64(SlotOf(img, ItemIdOf("KPD_DefaultSource")) + kNodeData);
  EXPECT_EQ(img.Get<std::int32_t>(choice + kChoiceCount), 3);
  const std::uint64_t papers = img.U64(choice + kChoiceRef1);
  EXPECT_EQ(img.U64(choice + kChoiceText), papers + 6);
  EXPECT_EQ(TextAt(img, papers + 6), "t");
  EXPECT_EQ(img.Get<std::uint16_t>(papers), CtxFindValueSymbolByName("KDMPAPERSIZE_9")->valueId);
  EXPECT_EQ(img.Get<std::uint16_t>(papers + 4), CtxFindValueSymbolByName("KDMPAPERSIZE_5")->valueId);
}

// A crafted image whose choice counts no entries but keeps references: the
// check passes over such arrays, so relocation clears them instead of
// making pointers outside the image.
TEST(ModelImage, ArraysOfEmptyChoicesAreClearedNotRelocated) {
  struct Case {
    const char* name;
    const char* text;
    const char* item;
  };
  const Case cases[] = {
      {"slot", "*OpenUI *KPD_DefaultSource: PickSlot\n*KPD_DefaultSource KDMDEFAULTSOURCE_1: \"t\"\n"
               "*SlotPaper KPD_DefaultSource KDMDEFAULTSOURCE_1: { KDMPAPERSIZE_9 }\n*CloseUI\n",
       "KPD_DefaultSource"},
      {"font", "*OpenUI *KPD_TTFont: FontTbl\n*KPD_TTFont KDMTTFONT_1: \"f\"\n"
               "*TTFS KPD_TTFont KDMTTFONT_1: IDList { {\"A\" \"B\"} }\n*CloseUI\n",
       "KPD_TTFont"},
  };
  for (const Case& c : cases) {
    FlatImage img = FlattenText(c.text);
    ASSERT_EQ(img.end, img.size) << c.name;
    const std::uint64_t choice = img.U64(SlotOf(img, ItemIdOf(c.item)) + kNodeData);
    ASSERT_NE(img.U64(choice + kChoiceRef1), 0u) << c.name;
    ImgWrite<std::int32_t>(img.data(), choice + kChoiceCount, 0);
    const bool font = std::string(c.name) == "font";
    ImgWrite<std::uint64_t>(img.data(), choice + kChoiceRef1, 0x7FFFFFFF00ull);
    if (font) ImgWrite<std::uint64_t>(img.data(), choice + kChoiceRef2, 0x7FFFFFFF00ull);
    ASSERT_TRUE(CheckBothWays(img.data(), img.size)) << c.name;
    MdlRelocateImage(img.data());
    EXPECT_EQ(ImgRead<std::uint64_t>(img.data(), choice + kChoiceRef1), 0u) << c.name;
    if (font) {
      EXPECT_EQ(ImgRead<std::uint64_t>(img.data(), choice + kChoiceRef2), 0u) << c.name;
    }
  }
}

TEST(ModelImage, CommandGroupsInTheirHeaderFields) {
  FlatImage img = kvdltest::FlattenSample();
  ASSERT_NE(img.end, 0u);
  // The first or second entry of each group names its CommandString.
  struct Case {
    std::uint32_t field;
    int entry;
    const char* text;
  } cases[] = {
      {kImgJobStart, 0, "\x1b%-12345X@PJL\r\n"}, {kImgJobEnd, 1, "@PJL EOJ\r\n"},
      {kImgDocReset, 1, "@PJL RESET\r\n"},       {kImgPageStart, 0, "@PJL SET JOBATTR=\"@PGST\"\r\n"},
      {kImgPageEnd, 1, "\x0c"},
  };
  for (const Case& c : cases) {
    std::uint64_t e = img.U64(img.U64(c.field) + 8);
    for (int i = 0; i < c.entry; ++i) e = img.U64(e);
    ASSERT_EQ(img.U64(e + kEntryKind), std::uint64_t(CommandEntryKind::String));
    EXPECT_EQ(TextAt(img, img.U64(e + kEntryStringText)), c.text) << c.field;
    EXPECT_EQ(img.U64(e + kEntryStringSize), std::strlen(c.text) + 1);
  }
}

TEST(ModelImage, EmptyCommandEntriesAreLeftOut) {
  FlatImage img = FlattenText(
      "*CommandString 1: \"one\"\n"
      "*Judge 3=J: KPD_Color == KDMCOLOR_1\n"
      "*CommandGroup: JobStart { Type : StringType 1 Command : J }\n");
  EXPECT_EQ(img.end, img.size);
  const std::uint64_t first = img.U64(img.U64(kImgJobStart) + 8);
  EXPECT_EQ(img.U64(first + kEntryKind), std::uint64_t(CommandEntryKind::String));
  EXPECT_EQ(img.U64(first), 0u);
  EXPECT_TRUE(CheckBothWays(img.data(), img.size));
}

TEST(ModelImage, SharedTransactListIsRelocatedOnce) {
  FlatImage img = FlattenText(std::string(kColorItem) +
                              "*Judge 1=J: KPD_Color == KDMCOLOR_1\n"
                              "*Action 1=A: { KPD_Color KDMCOLOR_2 }\n"
                              "*Transact 1=T: { J A }\n"
                              "*Exclusive: {\n"
                              "  KPD_Color NULL NULL NULL NULL T NULL NULL\n"
                              "  KPD_Copies NULL NULL NULL NULL T NULL NULL\n"
                              "}\n");
  EXPECT_EQ(img.end, img.size);
  ASSERT_TRUE(CheckBothWays(img.data(), img.size));
  const std::uint64_t rules = img.U64(kImgFirstRule);
  ASSERT_NE(rules, 0u);
  EXPECT_EQ(img.U64(rules), rules + sizeof(RuleNode));
  EXPECT_EQ(img.U64(rules + 40), img.U64(rules + sizeof(RuleNode) + 40));
  EXPECT_EQ(img.U64(SlotOf(img, ItemIdOf("KPD_Color")) + kNodeRule), rules);

  MdlRelocateImage(img.data());
  const std::uint8_t* base = img.data();
  const std::uint8_t* first = ImgPtr(base, kImgFirstRule);
  const std::uint8_t* second = ImgPtr(first, 0);
  ASSERT_EQ(second, first + sizeof(RuleNode));
  const std::uint8_t* row = ImgPtr(first, 40);
  EXPECT_EQ(ImgPtr(second, 40), row);
  // The row's Judge and Action list are pointers into the image.
  EXPECT_EQ(ImgPtr(row, 8), base + kImgHeaderSize);
  const std::uint8_t* action = ImgPtr(row, 16);
  EXPECT_GT(action, base);
  EXPECT_LT(action, base + img.size);
  EXPECT_EQ(ImgRead<std::uint16_t>(action, 8), ItemIdOf("KPD_Color"));
  EXPECT_EQ(MdlWalkImage(base).ruleNodes, 2u);
}

TEST(ModelImage, SampleLaysExactlyItsSizeAndRelocates) {
  FlatImage img = kvdltest::FlattenSample();
  ASSERT_NE(img.end, 0u);
  EXPECT_EQ(img.end, img.size);
  ASSERT_TRUE(CheckBothWays(img.data(), img.size));
  MdlRelocateImage(img.data());
  const ImageWalkCounts counts = MdlWalkImage(img.data());
  EXPECT_GT(counts.nodes, 30u);
  EXPECT_EQ(counts.ruleNodes, 67u);
  EXPECT_EQ(counts.fonts, 7u);
  // The slot of an item id holds a node of that id.
  const std::uint8_t* paper = ImgPtr(img.data(), kImgLowSlots + 8 * (ItemIdOf("KPD_PaperSize") - 1));
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(ImgRead<std::uint16_t>(paper, kNodeItemId), ItemIdOf("KPD_PaperSize"));
}

}  // namespace

namespace {

// Every way a stored image can lie about itself is refused before
// relocation would follow it.
TEST(ModelImageCheck, RefusesImagesThatPointOutsideOrOverlap) {
  const FlatImage sample = kvdltest::FlattenSample();
  ASSERT_TRUE(CheckBothWays(sample.words.data(), sample.size));
  const std::uint64_t n1 = sample.U64(kImgFirstNode);
  const std::uint64_t rule = sample.U64(kImgFirstRule);
  ASSERT_NE(rule, 0u);
  // Two ordinary nodes with choices.
  std::uint64_t a = 0, b = 0;
  for (std::uint64_t n = n1; n != 0; n = sample.U64(n + kNodeNext)) {
    if (sample.Get<std::int16_t>(n + kNodeVariant) != 0 || sample.Get<std::uint16_t>(n + kNodeKind) != 1) continue;
    (a == 0 ? a : b) = n;
  }
  ASSERT_NE(b, 0u);
  const std::uint64_t aData = sample.U64(a + kNodeData);
  std::uint64_t aLastChoice = aData;
  while (sample.U64(aLastChoice + kChoiceNext) != 0) aLastChoice = sample.U64(aLastChoice + kChoiceNext);
  const std::uint64_t group = sample.U64(kImgJobStart);
  struct Case {
    const char* what;
    std::uint64_t at;
    std::uint64_t value;
    int width;  // bytes written; 32: the value over the whole field
  } cases[] = {
      {"size field", kImgSize, sample.size + 1, 4},
      {"file version without terminator", 0, 0x0041004100410041, 32},
      {"node in the header", kImgFirstNode, 100, 8},
      {"node past the end", kImgFirstNode, sample.size - 8, 8},
      {"node list in a circle", n1 + kNodeNext, n1, 8},
      // A chain met twice sends the check to its sorting walk, which must
      // end each chain by its own count.
      {"choice list in a circle", aLastChoice + kChoiceNext, aData, 8},
      {"command entry list in a circle", sample.U64(group + 8), sample.U64(group + 8), 8},
      {"two nodes own one choice list", b + kNodeData, aData, 8},
      {"slot naming a choice", kImgLowSlots, aData, 8},
      {"rule node spacing", rule, rule + 80, 8},
      {"untagged rule reference", rule + 24, kImgHeaderSize, 8},
      {"tag with high bits", rule + 8, ImgTag(kImgHeaderSize) | (std::uint64_t{1} << 40), 8},
      {"tag of an odd offset", rule + 8, ImgTag(kImgHeaderSize + 1), 8},
      {"font count past the end", kImgDeviceFontCount, 0x7FFFFFFF, 4},
      {"negative font count", kImgDeviceFontCount, 0xFFFFFFFF, 4},
      {"pair over a node", a + kNodePair, b, 8},
      {"empty command entry", sample.U64(group + 8) + kEntryKind, 0, 8},
      {"command entry of unknown kind", sample.U64(group + 8) + kEntryKind, 9, 8},
      {"node's rule not a rule node", a + kNodeRule, rule + 8, 8},
  };
  for (const Case& c : cases) {
    FlatImage img = sample;
    if (c.width == 32) {
      for (std::uint64_t i = 0; i < 32; i += 8) ImgWrite<std::uint64_t>(img.data(), i, c.value);
    } else if (c.width == 4) ImgWrite<std::uint32_t>(img.data(), c.at, static_cast<std::uint32_t>(c.value));
    else ImgWrite<std::uint64_t>(img.data(), c.at, c.value);
    EXPECT_FALSE(CheckBothWays(img.words.data(), img.size)) << c.what;
  }
  // Faults a reader would walk into after relocation: a row list leading
  // back to itself (the alert and consequence walks would never end), a font
  // slot filled after an empty one (the reader stops at the first empty
  // one), and a Boolean record under a kind the readers take as a list.
  std::uint64_t transacts = 0;
  for (std::uint64_t r = rule; r != 0 && transacts == 0; r = sample.U64(r)) transacts = sample.U64(r + 40);
  ASSERT_NE(transacts, 0u);
  const std::uint64_t fonts = sample.U64(kImgDeviceFonts);
  ASSERT_GE(sample.Get<std::int32_t>(kImgDeviceFontCount), 2);
  std::uint64_t boolean = 0;
  for (std::uint64_t n = n1; n != 0 && boolean == 0; n = sample.U64(n + kNodeNext))
    if (sample.Get<std::uint16_t>(n + kNodeKind) == 4) boolean = n;
  ASSERT_NE(boolean, 0u);
  const Case readerCases[] = {
      {"row list leading back to itself", ImgTagOffset(transacts), transacts, 8},
      {"font slot after an empty one", fonts, 0, 8},
      {"Boolean record under a list kind", boolean + kNodeKind, 0x104, 2},
  };
  for (const Case& c : readerCases) {
    FlatImage img = sample;
    if (c.width == 2) ImgWrite<std::uint16_t>(img.data(), c.at, static_cast<std::uint16_t>(c.value));
    else ImgWrite<std::uint64_t>(img.data(), c.at, c.value);
    EXPECT_FALSE(CheckBothWays(img.words.data(), img.size)) << c.what;
  }

  EXPECT_FALSE(CheckBothWays(sample.words.data(), kImgHeaderSize));
  // Images of 256 MiB or more cannot hold tagged offsets: refused by size.
  EXPECT_FALSE(MdlValidateImage(sample.words.data(), kImgMaxSize));

  // A text running into the end of the image: eight more bytes, no NUL.
  FlatImage longer = sample;
  longer.size += 8;
  longer.words.resize((longer.size + 7) / 8);
  std::memset(longer.data() + sample.size, 'A', 8);
  ImgWrite<std::uint32_t>(longer.data(), kImgSize, static_cast<std::uint32_t>(longer.size));
  ASSERT_TRUE(CheckBothWays(longer.words.data(), longer.size));
  ImgWrite<std::uint64_t>(longer.data(), aData + kChoiceText, sample.size);
  EXPECT_FALSE(CheckBothWays(longer.words.data(), longer.size));
}

// A text is measured to its first terminator wherever that lies: in the
// first sixteen bytes or later, right before the image's last bytes or on
// the very last one. Two choices' texts are laid past the sample's records:
// the second one starting right after the first one's terminator holds
// (a text measured one byte long overlaps it), starting on that terminator
// overlaps (a text measured one byte short does not; after an empty first
// text it is the same text, which two choices may share), and a first text
// without a terminator runs out of the image, whatever follows the image.
TEST(ModelImageCheck, TextsEndAtTheirFirstTerminator) {
  const FlatImage sample = kvdltest::FlattenSample();
  std::uint64_t first = 0;
  for (std::uint64_t n = sample.U64(kImgFirstNode); n != 0 && first == 0; n = sample.U64(n + kNodeNext)) {
    const std::uint64_t data = sample.U64(n + kNodeData);
    if (sample.Get<std::int16_t>(n + kNodeVariant) == 0 && sample.Get<std::uint16_t>(n + kNodeKind) == 1 &&
        sample.U64(data + kChoiceNext) != 0)
      first = data;
  }
  ASSERT_NE(first, 0u);
  const std::uint64_t second = sample.U64(first + kChoiceNext);
  enum class Second { AfterTerminator, OnTerminator, Unterminated };
  for (const std::uint64_t length : {0, 1, 2, 14, 15, 16, 17, 30, 31, 32, 33, 47, 48}) {
    for (const std::uint64_t rest : {0, 1, 7, 14, 15, 16, 17, 40}) {
      for (const Second way : {Second::AfterTerminator, Second::OnTerminator, Second::Unterminated}) {
        // The first text, its terminator, then rest bytes of the second
        // text and its terminator, which ends the image.
        FlatImage img = sample;
        const std::uint64_t at = sample.size;
        img.size = at + length + 1 + rest + 1;
        img.words.resize((img.size + 7) / 8);
        std::memset(img.data() + at, 'A', length);
        img.data()[at + length] = way == Second::Unterminated ? 'A' : 0;
        std::memset(img.data() + at + length + 1, 'B', rest);
        img.data()[img.size - 1] = way == Second::Unterminated ? 'B' : 0;
        ImgWrite<std::uint32_t>(img.data(), kImgSize, static_cast<std::uint32_t>(img.size));
        ImgWrite<std::uint64_t>(img.data(), first + kChoiceText, at);
        if (way != Second::Unterminated)
          ImgWrite<std::uint64_t>(img.data(), second + kChoiceText, at + length + (way == Second::AfterTerminator));
        const bool holds = way == Second::AfterTerminator || (way == Second::OnTerminator && length == 0);
        EXPECT_EQ(CheckBothWays(img.words.data(), img.size), holds)
            << "length " << length << ", rest " << rest << ", way " << int(way);
      }
    }
  }
}

}  // namespace

namespace {

// Records reached more than once: read-only texts, Judges and rule rows may
// be shared (a compiled image names one command string from several
// entries), any other record or a range that starts inside another may not.
// Command strings are told apart in the first walk; the rest (other texts
// among them) only by the second, sorting one, so both walks' answers are
// checked here. A command string laid over the start of a node or a Judge
// must not pass for a string already met: the first walk keeps the starts
// of strings, nodes and Judges apart.
TEST(ModelImageCheck, SharedRecordsAgainstOverlaps) {
  const FlatImage sample = kvdltest::FlattenSample();
  ASSERT_TRUE(CheckBothWays(sample.words.data(), sample.size));
  // An ordinary choice node with a pair of option commands, and one without.
  std::uint64_t paired = 0, other = 0;
  for (std::uint64_t n = sample.U64(kImgFirstNode); n != 0; n = sample.U64(n + kNodeNext)) {
    if (sample.Get<std::int16_t>(n + kNodeVariant) != 0 || sample.Get<std::uint16_t>(n + kNodeKind) != 1) continue;
    if (paired == 0 && sample.U64(n + kNodePair) != 0) paired = n;
    else if (other == 0) other = n;
  }
  ASSERT_NE(paired, 0u);
  ASSERT_NE(other, 0u);
  const std::uint64_t pair = sample.U64(paired + kNodePair);
  const std::uint64_t firstText = sample.U64(pair);
  ASSERT_NE(firstText, 0u);
  ASSERT_GT(std::strlen(reinterpret_cast<const char*>(sample.words.data()) + firstText), 1u);
  const std::uint64_t choice = sample.U64(other + kNodeData);
  const std::uint64_t dllName = sample.U64(kImgExcDepDllName);
  ASSERT_NE(dllName, 0u);
  // The command strings of the job's start and end, met in that order.
  const std::uint64_t startEntry = sample.U64(sample.U64(kImgJobStart) + 8);
  const std::uint64_t endEntry = sample.U64(sample.U64(sample.U64(kImgJobEnd) + 8));
  ASSERT_EQ(sample.U64(startEntry + kEntryKind), std::uint64_t(CommandEntryKind::String));
  ASSERT_EQ(sample.U64(endEntry + kEntryKind), std::uint64_t(CommandEntryKind::String));
  const std::uint64_t startString = sample.U64(startEntry + kEntryStringText);
  // A Judge a rule node names: the rule part is walked first.
  std::uint64_t judge = 0;
  for (std::uint64_t r = sample.U64(kImgFirstRule); r != 0 && judge == 0; r = sample.U64(r)) {
    for (std::uint64_t field : {8, 16, 56}) judge = judge != 0 ? judge : ImgTagOffset(sample.U64(r + field));
  }
  ASSERT_NE(judge, 0u);
  struct Case {
    const char* what;
    std::uint64_t at;
    std::uint64_t value;
    bool passes;
  } cases[] = {
      {"both texts of a pair are one text", pair + 8, firstText, true},
      {"a choice names a pair's text", choice + kChoiceText, firstText, true},
      {"both DLL names are one wide text", kImgUiResDllName, dllName, true},
      {"a text starts inside another", choice + kChoiceText, firstText + 1, false},
      {"two nodes share one pair", other + kNodePair, pair, false},
      {"a text over a pair", choice + kChoiceText, pair, false},
      {"a wide text starts inside the other", kImgUiResDllName, dllName + 2, false},
      {"two entries name one command string", endEntry + kEntryStringText, startString, true},
      {"a choice names a command string", choice + kChoiceText, startString, true},
      {"an entry names a pair's text", endEntry + kEntryStringText, firstText, true},
      {"a command string starts inside another", endEntry + kEntryStringText, startString + 1, false},
      {"a command string over a node", endEntry + kEntryStringText, other, false},
      {"a command string over a Judge", endEntry + kEntryStringText, judge, false},
  };
  for (const Case& c : cases) {
    FlatImage img = sample;
    ImgWrite<std::uint64_t>(img.data(), c.at, c.value);
    EXPECT_EQ(CheckBothWays(img.words.data(), img.size), c.passes) << c.what;
  }
}

}  // namespace

namespace {

// A variant reads the choices of its ordinary node, which the check follows
// once through that node: a variant whose data no ordinary node of its kind
// owns is refused. Every case runs right after a check that accepted the
// unchanged image in the same thread (the checks of a thread share their
// table of offsets), so nothing one check learnt may carry over to the
// next: not the data owned, and not the row lists followed (the sample
// checked twice would then meet its own rows as a loop).
TEST(ModelImageCheck, VariantsReadOnlyDataTheirOrdinaryNodeOwns) {
  const FlatImage good = FlattenText(std::string(kColorItem) + "*OpenUI *KPD_Color 2: PickOne\n*CloseUI\n");
  const std::uint64_t color = SlotOf(good, ItemIdOf("KPD_Color"));
  std::uint64_t variant = 0;
  for (std::uint64_t n = good.U64(kImgFirstNode); n != 0; n = good.U64(n + kNodeNext))
    if (good.Get<std::int16_t>(n + kNodeVariant) == 2) variant = n;
  ASSERT_NE(variant, 0u);
  const std::uint64_t data = good.U64(color + kNodeData);
  ASSERT_NE(data, 0u);
  ASSERT_EQ(good.U64(variant + kNodeData), data);
  struct Case {
    const char* what;
    std::uint64_t at;
    std::uint64_t value;
    int width;  // bytes written, 0 for none
    bool passes;
  } cases[] = {
      {"as compiled", 0, 0, 0, true},
      {"the ordinary node owns nothing", color + kNodeData, 0, 8, false},
      {"the variant is of another kind", variant + kNodeKind, std::uint64_t{good.Get<std::uint16_t>(variant + kNodeKind)} ^ 3u, 2,
       false},
      {"the variant reads inside the choices", variant + kNodeData, data + 8, 8, false},
      {"the variant reads past the image's end", variant + kNodeData, (good.size + 64) & ~std::uint64_t{7}, 8, false},
      {"the variant reads far outside the image", variant + kNodeData, std::uint64_t{1} << 40, 8, false},
  };
  for (const Case& c : cases) {
    FlatImage img = good;
    if (c.width == 8) ImgWrite<std::uint64_t>(img.data(), c.at, c.value);
    if (c.width == 2) ImgWrite<std::uint16_t>(img.data(), c.at, static_cast<std::uint16_t>(c.value));
    FlatImage before = good;
    ASSERT_TRUE(CheckBothWays(before.data(), before.size)) << c.what;
    EXPECT_EQ(CheckBothWays(img.data(), img.size), c.passes) << c.what;
  }
  FlatImage sample = kvdltest::FlattenSample();
  for (int round = 0; round < 3; ++round) EXPECT_TRUE(CheckBothWays(sample.data(), sample.size)) << round;
}

}  // namespace

namespace {

// Relocation walks the item slots four at a time with the odd one last: a
// slot at either end and inside a group is relocated like any other, and
// checked (a filled slot must name a node).
TEST(ModelImageCheck, EverySlotIsCheckedAndRelocated) {
  const FlatImage sample = kvdltest::FlattenSample();
  const std::uint64_t node = sample.U64(kImgFirstNode);
  const std::uint64_t choices = sample.U64(SlotOf(sample, ItemIdOf("KPD_Color")) + kNodeData);
  ASSERT_NE(choices, 0u);
  const std::uint64_t slots[] = {kImgLowSlots, kImgLowSlots + 8 * 5, kImgUiResDllName - 16, kImgUiResDllName - 8};
  for (const std::uint64_t at : slots) {
    FlatImage named = sample;
    ImgWrite<std::uint64_t>(named.data(), at, node);
    ASSERT_TRUE(CheckBothWays(named.data(), named.size)) << at;
    MdlRelocateImage(named.data());
    EXPECT_EQ(ImgPtr(named.data(), at), named.data() + node) << at;
    FlatImage wrong = sample;
    ImgWrite<std::uint64_t>(wrong.data(), at, choices);
    EXPECT_FALSE(CheckBothWays(wrong.data(), wrong.size)) << at;
  }
}

}  // namespace

namespace {

// Records that touch or overlap, met by the walk in either order, at even
// and odd offsets, and across the words of the check's bit map: records
// that touch pass, a byte held by two records is refused. The records are
// moved to a tail added to the sample, which starts on a 64-byte boundary.
// Each case is checked again with both DLL names made one wide text, which
// the bit-map walk leaves to the sorting one: both must decide alike.
TEST(ModelImageCheck, TouchingAndOverlappingRecordsInEitherOrder) {
  const FlatImage sample = kvdltest::FlattenSample();
  // Two choices of one node: the walk meets the first one's text first.
  std::uint64_t first = 0;
  for (std::uint64_t n = sample.U64(kImgFirstNode); n != 0 && first == 0; n = sample.U64(n + kNodeNext)) {
    const std::uint64_t data = sample.U64(n + kNodeData);
    if (sample.Get<std::int16_t>(n + kNodeVariant) == 0 && sample.Get<std::uint16_t>(n + kNodeKind) == 1 &&
        data != 0 && sample.U64(data + kChoiceNext) != 0) {
      first = data;
    }
  }
  ASSERT_NE(first, 0u);
  const std::uint64_t second = sample.U64(first + kChoiceNext);
  const std::int32_t fontCount = sample.Get<std::int32_t>(kImgDeviceFontCount);
  ASSERT_GE(fontCount, 1);
  ASSERT_LE(fontCount, 7);
  const std::uint64_t fonts = sample.U64(kImgDeviceFonts);
  const std::uint64_t fontEntry = sample.U64(fonts);
  const std::uint64_t tail = (sample.size + 63) & ~std::uint64_t{63};

  // A text laid at a tail offset, or (text null) a reference to a byte of
  // the tail as it is; kKeep leaves the field as compiled.
  constexpr std::uint64_t kKeep = ~std::uint64_t{0};
  struct Placed {
    std::uint64_t at;
    const char* text;
  };
  struct Case {
    const char* what;
    Placed firstText, secondText;
    Placed fontName;  // the first device font's name, met after the list
    bool passes;
  } cases[] = {
      {"as moved", {kKeep, nullptr}, {kKeep, nullptr}, {kKeep, nullptr}, true},
      {"texts touching across a word, lower met first", {188, "abcdefg"}, {196, "hijklmn"}, {kKeep, nullptr}, true},
      {"texts touching across a word, higher met first", {196, "hijklmn"}, {188, "abcdefg"}, {kKeep, nullptr}, true},
      {"texts touching at odd offsets, lower met first", {235, "abcd"}, {240, "efgh"}, {kKeep, nullptr}, true},
      {"texts touching at odd offsets, higher met first", {240, "efgh"}, {235, "abcd"}, {kKeep, nullptr}, true},
      {"a text's last byte held again, lower met first", {188, "abcdefg"}, {195, nullptr}, {kKeep, nullptr}, false},
      {"a text's last byte held again, higher met first", {195, nullptr}, {188, "abcdefg"}, {kKeep, nullptr}, false},
      {"an odd text's last byte held again", {239, nullptr}, {235, "abcd"}, {kKeep, nullptr}, false},
      // The font list is moved to tail + 8 with 20 slots (160 bytes, three
      // words); the slots past the compiled ones are empty.
      {"a text right below the font list", {0, "abcdefg"}, {kKeep, nullptr}, {kKeep, nullptr}, true},
      {"a text right above the font list", {168, "abcdefg"}, {kKeep, nullptr}, {kKeep, nullptr}, true},
      {"a text on the font list's last byte", {167, nullptr}, {kKeep, nullptr}, {kKeep, nullptr}, false},
      {"a text inside the font list's middle word", {100, nullptr}, {kKeep, nullptr}, {kKeep, nullptr}, false},
      {"a font name right above its list", {kKeep, nullptr}, {kKeep, nullptr}, {168, "abc"}, true},
      {"a font name on its list's last byte", {kKeep, nullptr}, {kKeep, nullptr}, {167, nullptr}, false},
      {"a font name inside its list", {kKeep, nullptr}, {kKeep, nullptr}, {64, nullptr}, false},
      {"a font name over a choice's text", {208, "abcdefg"}, {kKeep, nullptr}, {212, nullptr}, false},
  };
  for (const bool sorted : {false, true}) {
    for (const Case& c : cases) {
      FlatImage img;
      img.size = tail + 256;
      img.words.assign(img.size / 8, 0);
      std::memcpy(img.data(), sample.words.data(), sample.size);
      if (sorted) ImgWrite<std::uint64_t>(img.data(), kImgUiResDllName, sample.U64(kImgExcDepDllName));
      ImgWrite<std::uint32_t>(img.data(), kImgSize, static_cast<std::uint32_t>(img.size));
      std::memcpy(img.data() + tail + 8, sample.Bytes().data() + fonts, 8 * std::uint64_t(fontCount));
      ImgWrite<std::uint64_t>(img.data(), kImgDeviceFonts, tail + 8);
      ImgWrite<std::int32_t>(img.data(), kImgDeviceFontCount, 20);
      const std::pair<Placed, std::uint64_t> fields[] = {
          {c.firstText, first + kChoiceText}, {c.secondText, second + kChoiceText}, {c.fontName, fontEntry + 8}};
      for (const auto& [placed, field] : fields) {
        if (placed.at == kKeep) continue;
        const std::uint64_t at = tail + placed.at;
        if (placed.text != nullptr) std::memcpy(img.data() + at, placed.text, std::strlen(placed.text) + 1);
        ImgWrite<std::uint64_t>(img.data(), field, at);
      }
      EXPECT_EQ(CheckBothWays(img.data(), img.size), c.passes) << c.what << (sorted ? ", sorted" : "");
    }
  }
}

}  // namespace

namespace {

// A filled slot passes only when it names a node of its own image: the
// node starts met by the check of an earlier image of the same size are
// not kept, in a bit-map word the later image's nodes leave alone or share.
// The first node is moved to a tail of two bit-map words added to the
// sample; the earlier image passes, then the later one is checked with its
// last slot naming a byte of the tail. Each case is checked again with
// both DLL names made one wide text, which sends both images to the
// sorting walk.
TEST(ModelImageCheck, NodeStartsOfAnEarlierImageAreNotKept) {
  const FlatImage sample = kvdltest::FlattenSample();
  const std::uint64_t node = sample.U64(kImgFirstNode);
  const std::uint64_t tail = (sample.size + 63) & ~std::uint64_t{63};
  constexpr std::uint64_t kNone = ~std::uint64_t{0};
  // The sample with its first node at tail + at and, unless named is kNone,
  // its last slot naming tail + named.
  auto moved = [&](std::uint64_t at, std::uint64_t named, bool sorted) {
    FlatImage img;
    img.size = tail + 128;
    img.words.assign(img.size / 8, 0);
    std::memcpy(img.data(), sample.words.data(), sample.size);
    ImgWrite<std::uint32_t>(img.data(), kImgSize, static_cast<std::uint32_t>(img.size));
    std::memcpy(img.data() + tail + at, sample.Bytes().data() + node, sizeof(ItemNode));
    ImgWrite<std::uint64_t>(img.data(), kImgFirstNode, tail + at);
    for (std::uint64_t slot = kImgLowSlots; slot < kImgUiResDllName; slot += 8) {
      if (img.U64(slot) == node) ImgWrite<std::uint64_t>(img.data(), slot, tail + at);
    }
    if (named != kNone) ImgWrite<std::uint64_t>(img.data(), kImgUiResDllName - 8, tail + named);
    if (sorted) ImgWrite<std::uint64_t>(img.data(), kImgUiResDllName, sample.U64(kImgExcDepDllName));
    return img;
  };
  struct Case {
    const char* what;
    std::uint64_t earlierAt, laterAt, named;
    bool passes;
  } cases[] = {
      {"a slot naming the image's own moved node", 0, 0, 0, true},
      {"a slot naming the moved node's second byte", 0, 0, 1, false},
      {"a slot naming the earlier node, its word holding no later node", 0, 64, 0, false},
      {"a slot naming the earlier node, its word holding a later node", 0, 48, 0, false},
      {"a slot naming the earlier node in the second word, the first one written", 64, 0, 64, false},
  };
  for (const bool sorted : {false, true}) {
    for (const Case& c : cases) {
      // Both images are made first, so that the later check's maps may
      // take the memory the earlier check's maps left.
      const FlatImage earlier = moved(c.earlierAt, kNone, sorted);
      const FlatImage later = moved(c.laterAt, c.named, sorted);
      ASSERT_TRUE(CheckBothWays(earlier.words.data(), earlier.size)) << c.what;
      EXPECT_EQ(CheckBothWays(later.words.data(), later.size), c.passes) << c.what << (sorted ? ", sorted" : "");
    }
  }
}

}  // namespace

namespace {

// The check that relocates as it reads has turned the references of every
// record before into pointers when a byte met twice sends the image to the
// sorting walk: that walk must read the offsets again, and a pass must end
// in the bytes relocation makes of the image as it was. Each case makes a
// record met late (a late node's choice, pair or rule, a command entry, a
// font name) reach a record of the first ordinary node, relocated by then,
// after the rule rows (relocated first) and, in the last image, a variant
// (whose data is relocated only once the image has passed). A slot choice
// with no entries has its array reference cleared on the way, which no walk
// reads.
TEST(ModelImageCheck, SortingWalkAfterReferencesWereRelocated) {
  const std::string slot =
      "*OpenUI *KPD_DefaultSource: PickSlot\n*KPD_DefaultSource KDMDEFAULTSOURCE_1: \"t\"\n"
      "*SlotPaper KPD_DefaultSource KDMDEFAULTSOURCE_1: { KDMPAPERSIZE_9 }\n*CloseUI\n";
  struct Image {
    const char* name;
    FlatImage img;
  } images[] = {
      {"sample", kvdltest::FlattenSample()},
      {"slot first", FlattenText(slot + kColorItem)},
      {"slot last, a variant", FlattenText(kColorItem + slot + "*OpenUI *KPD_Color 2: PickOne\n*CloseUI\n")},
  };
  for (const Image& im : images) {
    const FlatImage& base = im.img;
    ASSERT_TRUE(CheckBothWays(base.words.data(), base.size)) << im.name;
    // The first and the last ordinary node with choices.
    std::uint64_t first = 0, last = 0;
    for (std::uint64_t n = base.U64(kImgFirstNode); n != 0; n = base.U64(n + kNodeNext)) {
      const std::uint16_t low = base.Get<std::uint16_t>(n + kNodeKind) & 0xFF;
      if (base.Get<std::int16_t>(n + kNodeVariant) != 0 || (low != 1 && low != 2)) continue;
      (first == 0 ? first : last) = n;
    }
    ASSERT_NE(last, 0u) << im.name;
    const std::uint64_t firstChoice = base.U64(first + kNodeData);
    std::uint64_t lastChoice = base.U64(last + kNodeData);
    while (base.U64(lastChoice + kChoiceNext) != 0) lastChoice = base.U64(lastChoice + kChoiceNext);
    const std::uint64_t firstText = base.U64(firstChoice + kChoiceText);
    ASSERT_NE(firstText, 0u) << im.name;
    // A command entry naming a string, and a font name (the sample only).
    const std::uint64_t group = base.U64(kImgJobStart);
    const std::uint64_t entry = group == 0 ? 0 : base.U64(group + 8);
    const std::uint64_t stringField =
        entry != 0 && base.U64(entry + kEntryKind) == std::uint64_t(CommandEntryKind::String) ? entry + kEntryStringText : 0;
    const std::uint64_t fonts = base.U64(kImgDeviceFonts);
    const std::uint64_t fontName = fonts == 0 ? 0 : base.U64(fonts) + 8;
    struct Case {
      const char* what;
      std::uint64_t at;  // 0: not in this image
      std::uint64_t value;
      bool passes;
    } cases[] = {
        {"a late choice shares a text", lastChoice + kChoiceText, firstText, true},
        {"a late choice's text starts inside one", lastChoice + kChoiceText, firstText + 1, false},
        {"a late choice list runs into the first", lastChoice + kChoiceNext, firstChoice, false},
        {"a late node owns the first node's choices", last + kNodeData, firstChoice, false},
        {"a late node's pair is the first node's choice", last + kNodePair, firstChoice, false},
        {"a late node's rule is no rule node", last + kNodeRule, firstChoice, false},
        {"a command string is a choice's text", stringField, firstText, true},
        {"a command string over a choice", stringField, firstChoice, false},
        {"a font name is a choice's text", fontName, firstText, true},
        {"a font name over a choice", fontName, firstChoice, false},
    };
    for (const Case& c : cases) {
      if (c.at == 0) continue;
      for (const bool empty : {false, true}) {
        FlatImage img = base;
        if (empty) {
          if ((img.Get<std::uint16_t>(first + kNodeKind) & 0xCFFF) != 0x201) continue;
          ImgWrite<std::int32_t>(img.data(), firstChoice + kChoiceCount, 0);
          ImgWrite<std::uint64_t>(img.data(), firstChoice + kChoiceRef1, 0x7FFFFFFF00ull);
        }
        ImgWrite<std::uint64_t>(img.data(), c.at, c.value);
        EXPECT_EQ(CheckBothWays(img.data(), img.size), c.passes) << im.name << ": " << c.what << (empty ? ", empty" : "");
      }
    }
  }
}

}  // namespace
