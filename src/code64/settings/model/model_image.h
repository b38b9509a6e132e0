// The compiled model image: one block holding the 15952-byte ModelHeader and
// every record of a compilation, references between them kept as byte
// offsets from the block's start. The block in offset form is the content of
// the model's cache file, so the layout below is a stored format shared by
// every DLL that links the settings library. Relocation turns the offsets
// into pointers in place; afterwards the image is read-only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "code64/settings/model/command_records.h"
#include "code64/settings/model/model_records.h"
#include "code64/settings/model/rule_records.h"

// ---- Header offsets ----
inline constexpr std::uint32_t kImgHeaderSize = 15952;
inline constexpr std::uint32_t kImgFileVersion = 0;
inline constexpr std::uint32_t kImgSize = 32;
inline constexpr std::uint32_t kImgFirstNode = 40;
inline constexpr std::uint32_t kImgLowSlots = 48;
inline constexpr std::uint32_t kImgExtSlots = 5616;
inline constexpr std::uint32_t kImgHighSlots = 9088;
inline constexpr std::uint32_t kImgUiResDllName = 15864;
inline constexpr std::uint32_t kImgExcDepDllName = 15872;
inline constexpr std::uint32_t kImgJobStart = 15880;
inline constexpr std::uint32_t kImgJobEnd = 15888;
inline constexpr std::uint32_t kImgDocReset = 15896;
inline constexpr std::uint32_t kImgPageStart = 15904;
inline constexpr std::uint32_t kImgPageEnd = 15912;
inline constexpr std::uint32_t kImgDeviceFonts = 15920;
inline constexpr std::uint32_t kImgFontCartridges = 15928;
inline constexpr std::uint32_t kImgFirstRule = 15936;
inline constexpr std::uint32_t kImgDeviceFontCount = 15944;
inline constexpr std::uint32_t kImgFontCartridgeCount = 15948;
static_assert(kImgHeaderSize == sizeof(ModelHeader));
static_assert(kImgSize == offsetof(ModelHeader, imageSize));
static_assert(kImgFirstNode == offsetof(ModelHeader, firstNode));
static_assert(kImgLowSlots == offsetof(ModelHeader, lowSlots));
static_assert(kImgExtSlots == offsetof(ModelHeader, extSlots));
static_assert(kImgHighSlots == offsetof(ModelHeader, highSlots));
static_assert(kImgUiResDllName == offsetof(ModelHeader, uiResDllName));
static_assert(kImgExcDepDllName == offsetof(ModelHeader, excDepDllName));
static_assert(kImgJobStart == offsetof(ModelHeader, commandGroups) + 8 * int(CommandGroupSlot::JobStart));
static_assert(kImgJobEnd == offsetof(ModelHeader, commandGroups) + 8 * int(CommandGroupSlot::JobEnd));
static_assert(kImgDocReset == offsetof(ModelHeader, commandGroups) + 8 * int(CommandGroupSlot::DocReset));
static_assert(kImgPageStart == offsetof(ModelHeader, commandGroups) + 8 * int(CommandGroupSlot::PageStart));
static_assert(kImgPageEnd == offsetof(ModelHeader, commandGroups) + 8 * int(CommandGroupSlot::PageEnd));
static_assert(kImgDeviceFonts == offsetof(ModelHeader, deviceFonts));
static_assert(kImgFontCartridges == offsetof(ModelHeader, fontCartridges));
static_assert(kImgFirstRule == offsetof(ModelHeader, firstRule));
static_assert(kImgDeviceFontCount == offsetof(ModelHeader, deviceFontCount));
static_assert(kImgFontCartridgeCount == offsetof(ModelHeader, fontCartridgeCount));

// Images of this size or more are refused: the tagged form keeps offset * 16
// in 32 bits.
inline constexpr std::uint64_t kImgMaxSize = std::uint64_t{1} << 28;

// ---- References ----
// A tagged reference: low 32 bits offset * 16 + 1, high 32 bits 0. Bit 0
// set marks a field not yet relocated (records start at even offsets and the
// image is 8-aligned, so a pointer has bit 0 clear).
constexpr std::uint64_t ImgTag(std::uint64_t offset) { return offset == 0 ? 0 : offset * 16 + 1; }
constexpr bool ImgIsTagged(std::uint64_t v) { return (v & 1) != 0; }
constexpr std::uint64_t ImgTagOffset(std::uint64_t v) { return (v & 0xFFFFFFFFu) / 16; }

// The one step of relocation, for a field of the image at base holding v:
// the pointer a plain or a tagged offset becomes, and the offset a pointer
// came from (in address arithmetic, so that the step back is exact for any
// plain offset the step forth was given, and for a tagged one in the form
// the image check accepts: high 32 bits 0, low 32 bits offset * 16 + 1).
inline std::uintptr_t ImgPlainPointer(const void* base, std::uint64_t v) {
  return reinterpret_cast<std::uintptr_t>(base) + v;
}
inline std::uintptr_t ImgTaggedPointer(const void* base, std::uint64_t v) {
  return reinterpret_cast<std::uintptr_t>(base) + ImgTagOffset(v);
}
inline std::uint64_t ImgPlainOffset(const void* base, std::uintptr_t p) {
  return p - reinterpret_cast<std::uintptr_t>(base);
}
inline std::uint64_t ImgTaggedOffset(const void* base, std::uintptr_t p) { return ImgTag(ImgPlainOffset(base, p)); }

// ---- Field readers: records are unaligned, so every access copies ----
template <typename T>
inline T ImgRead(const void* base, std::uint64_t offset) {
  T v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(base) + offset, sizeof v);
  return v;
}
template <typename T>
inline void ImgWrite(void* base, std::uint64_t offset, T v) {
  std::memcpy(static_cast<std::uint8_t*>(base) + offset, &v, sizeof v);
}
// A pointer field of a relocated record at p + offset.
inline const std::uint8_t* ImgPtr(const void* p, std::uint64_t offset) {
  return reinterpret_cast<const std::uint8_t*>(ImgRead<std::uintptr_t>(p, offset));
}

// Calls fn(offset, value) for every filled item slot of the header, in
// order, until fn returns false; false then. Most of the 1977 slots of a real
// description are empty: four are read at once and passed over together.
template <typename Fn>
inline bool ImgEachFilledSlot(const void* image, Fn fn) {
  std::uint32_t at = kImgLowSlots;
  for (; at + 32 <= kImgUiResDllName; at += 32) {
    std::uint64_t slots[4];
    std::memcpy(slots, static_cast<const std::uint8_t*>(image) + at, sizeof slots);
    if ((slots[0] | slots[1] | slots[2] | slots[3]) == 0) continue;
    for (std::uint32_t i = 0; i < 4; ++i) {
      if (slots[i] != 0 && !fn(at + 8 * i, slots[i])) return false;
    }
  }
  for (; at < kImgUiResDllName; at += 8) {
    const std::uint64_t slot = ImgRead<std::uint64_t>(image, at);
    if (slot != 0 && !fn(at, slot)) return false;
  }
  return true;
}

// ---- Record field offsets in the image ----
inline constexpr std::uint32_t kNodeNext = 0, kNodePair = 8, kNodeRule = 16, kNodeData = 24, kNodeSymbol = 32,
                               kNodeVariant = 34, kNodeItemId = 36, kNodeKind = 38, kNodeDefault = 40;
static_assert(kNodeSymbol == offsetof(ItemNode, symbol) && kNodeKind == offsetof(ItemNode, kind) &&
              kNodeDefault == offsetof(ItemNode, defaultValue));
inline constexpr std::uint32_t kChoiceNext = 0, kChoiceText = 16, kChoiceCount = 24, kChoiceRef1 = 32,
                               kChoiceRef2 = 40;
static_assert(kChoiceText == offsetof(ChoiceEntry, command) && kChoiceRef1 == offsetof(PageChoiceEntry, areas) &&
              kChoiceCount == offsetof(SlotChoiceEntry, paperCount) && kChoiceRef1 == offsetof(SlotChoiceEntry, papers) &&
              kChoiceRef2 == offsetof(FontChoiceEntry, deviceFonts));
inline constexpr std::uint32_t kEntryKind = 8, kEntryStringSize = 16, kEntryStringText = 24, kEntryNested = 16;
static_assert(kEntryStringText == offsetof(CommandStringEntry, text) &&
              kEntryNested == offsetof(CommandNestedEntry, block));

// Padded sizes of texts: the terminator included, rounded up to 8.
constexpr std::uint64_t ImgPad8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }
std::uint64_t ImgTextSize(const char* text);
std::uint64_t ImgWideTextSize(const WCHAR* text);

// ---- Size, flatten, relocate ----
// Bytes of each part of the image of the parse result, in 64 bits.
std::uint64_t MdlSizeNodePart(const ModelParseResult* r);
std::uint64_t MdlSizeRulePart(const ModelParseResult* r);
std::uint64_t MdlSizeTextPart(const ModelParseResult* r);
// kImgHeaderSize plus the three parts.
std::uint64_t MdlImageSize(const ModelParseResult* r);

// Lays the parse result into the zeroed block of r->header.imageSize bytes
// (rule part, node part, text part, then the header) and frees the result.
// Returns the position after the last record laid, or 0 when a record would
// not fit or memory for the laying ran out (the block is then unusable).
// The end is the size except for the zero tail of Exclusive rows that were
// not laid because no rule record exists.
std::uint64_t MdlFlattenModel(void* block, ModelParseResult* r);

// Turns every reference of an image in offset form into a pointer, in place.
// The image must come from MdlFlattenModel or have passed MdlValidateImage.
void MdlRelocateImage(void* image);
// The header's filled item slots alone, as MdlRelocateImage turns them.
void ImgRelocateSlots(void* image);

// Checks an image in offset form read from outside: the size, every
// reference and the whole record behind it, every text's terminator, every
// count and chain, the rule-node spacing and the command nesting, and that
// no two records overlap, so that relocation and the readers stay inside.
bool MdlValidateImage(const void* image, std::uint64_t size);

// MdlValidateImage and, on a pass, MdlRelocateImage, in one walk that
// writes each pointer where it reads the offset: the same verdict for every
// image and, on a pass, the same relocated bytes. A refused image may be
// left part-relocated and is only fit to be freed.
bool MdlCheckAndRelocateImage(void* image, std::uint64_t size);

// The ordinary nodes' data records, the chains and texts of a relocated
// image, visited in order; used by the dump and by tests.
struct ImageWalkCounts {
  std::uint64_t nodes = 0, choices = 0, texts = 0, ruleNodes = 0, rows = 0, judges = 0, entries = 0, fonts = 0;
  std::uint64_t textBytes = 0;
};
ImageWalkCounts MdlWalkImage(const void* image);
