// A read of every node, choice, rule row, expression, command entry and
// text of a relocated image, counting what it reaches; the model dump and
// the image checks use it.
#include <cstring>
#include <unordered_set>

#include <initializer_list>

#include "code64/settings/model/model_image.h"

namespace {

using Byte = std::uint8_t;

// One walker serves one image: its methods add to the same counts and follow the image's links. A
// null link ends a list or skips a part, so callers pass ImgPtr results on unchecked.
struct Walker {
  ImageWalkCounts counts;
  // Addresses of the rows met so far, kept across all rule nodes and row kinds, so a row reached
  // by two paths counts once.
  std::unordered_set<const Byte*> rowsSeen;

  void Text(const Byte* text) {
    if (text == nullptr) return;
    ++counts.texts;
    counts.textBytes += std::strlen(reinterpret_cast<const char*>(text));
  }
  // Counts the cell list once, however many cells it holds, then steps four bytes at a time to its
  // end cell. Nothing else stops the loop, so a non-null list must have an end cell.
  void Judge(const Byte* cells) {
    if (cells == nullptr) return;
    ++counts.judges;
    while (!RuleIsEndCell(ImgRead<RuleCell>(cells, 0))) cells += 4;
  }
  // A row is marked before its fields are read. Meeting a marked row ends the list, since the
  // first visit also follows the rows after it; this also stops a list that loops back on itself.
  void Rows(const Byte* row, void (Walker::*fields)(const Byte*)) {
    for (; row != nullptr && rowsSeen.insert(row).second; row = ImgPtr(row, 0)) {
      ++counts.rows;
      (this->*fields)(row);
    }
  }
  void NoFields(const Byte*) {}
  void TransactFields(const Byte* r) {
    Judge(ImgPtr(r, 8));
    Rows(ImgPtr(r, 16), &Walker::NoFields);
  }
  void ValueFields(const Byte* r) {
    Judge(ImgPtr(r, 8));
    Judge(ImgPtr(r, 16));
    Judge(ImgPtr(r, 24));
  }
  void AnswerFields(const Byte* r) { Rows(ImgPtr(r, 16), &Walker::TransactFields); }
  void AlertFields(const Byte* r) {
    Judge(ImgPtr(r, 8));
    Rows(ImgPtr(r, 24), &Walker::AnswerFields);
  }
  void Data(const Byte* data, std::uint16_t kind) {
    // The mask clears bits 12 and 13, so kind 0x2201 gives base16 0x201 and low 1 and is read like
    // 0x201.
    const std::uint16_t low = kind & 0xFF, base16 = kind & 0xCFFF;
    if (low == 4) {
      Text(ImgPtr(data, 8));
      Text(ImgPtr(data, 16));
      return;
    }
    if (low != 1 && low != 2) return;
    for (const Byte* c = data; c != nullptr; c = ImgPtr(c, kChoiceNext)) {
      ++counts.choices;
      Text(ImgPtr(c, kChoiceText));
      if (base16 == 0x101) {
        for (const Byte* a = ImgPtr(c, kChoiceRef1); a != nullptr; a = ImgPtr(a, 0)) ImgRead<PageArea>(a, 0);
      } else if (base16 == 0x201) {
        const Byte* papers = ImgPtr(c, kChoiceRef1);
        // The count is signed: zero or less reads nothing.
        for (std::int32_t i = 0; papers && i < ImgRead<std::int32_t>(c, kChoiceCount); ++i) {
          ImgRead<std::uint16_t>(papers, 2 * std::uint64_t(i));
        }
      } else if (base16 == 0x401) {
        // Both arrays hold kChoiceCount text pointers, and a null one is skipped without stopping
        // the other.
        for (std::uint64_t ref : {kChoiceRef1, kChoiceRef2}) {
          const Byte* array = ImgPtr(c, ref);
          for (std::int32_t i = 0; array && i < ImgRead<std::int32_t>(c, kChoiceCount); ++i) {
            Text(ImgPtr(array, 8 * std::uint64_t(i)));
          }
        }
      }
    }
  }
  // A nested entry goes through Block back into this method, so stack depth grows with the nesting
  // of the commands.
  void Entries(const Byte* e) {
    for (; e != nullptr; e = ImgPtr(e, 0)) {
      ++counts.entries;
      const auto kind = static_cast<CommandEntryKind>(ImgRead<std::uint64_t>(e, kEntryKind));
      if (kind == CommandEntryKind::String) Text(ImgPtr(e, kEntryStringText));
      if (kind == CommandEntryKind::Nested) Block(ImgPtr(e, kEntryNested));
    }
  }
  void Block(const Byte* block) {
    if (block == nullptr) return;
    Judge(ImgPtr(block, 0));
    Entries(ImgPtr(block, 8));
    Entries(ImgPtr(block, 16));
  }
  void Fonts(const Byte* image, std::uint64_t arrayField, std::uint64_t countField) {
    const Byte* array = ImgPtr(image, arrayField);
    for (std::int32_t i = 0; array && i < ImgRead<std::int32_t>(image, countField); ++i) {
      const Byte* entry = ImgPtr(array, 8 * std::uint64_t(i));
      // A null entry ends the array before its count: with a count of 5 and a null at index 2, two
      // fonts are counted.
      if (entry == nullptr) break;
      ++counts.fonts;
      Text(ImgPtr(entry, 8));
    }
  }
};

}  // namespace

ImageWalkCounts MdlWalkImage(const void* image) {
  const auto* base = static_cast<const Byte*>(image);
  Walker w;
  for (const Byte* n = ImgPtr(base, kImgFirstNode); n != nullptr; n = ImgPtr(n, kNodeNext)) {
    ++w.counts.nodes;
    if (const Byte* pair = ImgPtr(n, kNodePair)) {
      w.Text(ImgPtr(pair, 0));
      w.Text(ImgPtr(pair, 8));
    }
    const Byte* data = ImgPtr(n, kNodeData);
    // Shared data is read through the node that owns it.
    if (data != nullptr && ImgRead<std::int16_t>(n, kNodeVariant) == 0) w.Data(data, ImgRead<std::uint16_t>(n, kNodeKind));
  }
  for (const Byte* r = ImgPtr(base, kImgFirstRule); r != nullptr; r = ImgPtr(r, 0)) {
    ++w.counts.ruleNodes;
    w.Judge(ImgPtr(r, 8));
    w.Judge(ImgPtr(r, 16));
    w.Judge(ImgPtr(r, 56));
    w.Rows(ImgPtr(r, 24), &Walker::ValueFields);
    w.Rows(ImgPtr(r, 32), &Walker::AlertFields);
    w.Rows(ImgPtr(r, 40), &Walker::TransactFields);
    w.Rows(ImgPtr(r, 48), &Walker::TransactFields);
  }
  // The end offset is itself a block slot, hence the inclusive comparison.
  for (std::uint64_t at = kImgJobStart; at <= kImgPageEnd; at += 8) w.Block(ImgPtr(base, at));
  w.Fonts(base, kImgDeviceFonts, kImgDeviceFontCount);
  w.Fonts(base, kImgFontCartridges, kImgFontCartridgeCount);
  return w.counts;
}
