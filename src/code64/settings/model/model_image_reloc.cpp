// Relocation of a compiled model image: every plain offset becomes the
// image's address plus the offset, every tagged offset the address plus its
// low 32 bits / 16. Rule rows shared by several lists are relocated once:
// a tagged field is changed only while bit 0 is set, and a list walk stops
// at the first row whose next field was already relocated.
#include <cstring>
#include <initializer_list>

#include "code64/settings/model/model_image.h"

namespace {

using Byte = std::uint8_t;

struct Relocator {
  Byte* base;

  // The plain field at p + offset as a pointer; null stays null.
  Byte* Plain(Byte* p, std::uint64_t offset) {
    std::uint64_t v = ImgRead<std::uint64_t>(p, offset);
    if (v == 0) return nullptr;
    const std::uintptr_t target = ImgPlainPointer(base, v);
    ImgWrite<std::uintptr_t>(p, offset, target);
    return reinterpret_cast<Byte*>(target);
  }
  // The tagged field as a pointer when it was relocated now; null when it is
  // 0 or was relocated before.
  Byte* Tagged(Byte* p, std::uint64_t offset) {
    std::uint64_t v = ImgRead<std::uint64_t>(p, offset);
    if (!ImgIsTagged(v)) return nullptr;
    const std::uintptr_t target = ImgTaggedPointer(base, v);
    ImgWrite<std::uintptr_t>(p, offset, target);
    return reinterpret_cast<Byte*>(target);
  }

  void NodeData(Byte* data, std::uint16_t kind) {
    const std::uint16_t low = kind & 0xFF, base16 = kind & 0xCFFF;
    if (low == 4) {
      Plain(data, 8);
      Plain(data, 16);
      return;
    }
    if (low != 1 && low != 2) return;
    for (Byte* c = data; c != nullptr; c = Plain(c, kChoiceNext)) {
      Plain(c, kChoiceText);
      if (base16 == 0x101) {
        for (Byte* a = Plain(c, kChoiceRef1); a != nullptr; a = Plain(a, 0)) {
        }
      } else if (base16 == 0x201 || base16 == 0x401) {
        // The check passes over the arrays of a choice with no entries, so
        // their references are cleared rather than turned into pointers
        // that nothing vouched for.
        const std::int32_t count = ImgRead<std::int32_t>(c, kChoiceCount);
        for (std::uint64_t ref : {kChoiceRef1, kChoiceRef2}) {
          if (base16 == 0x201 && ref == kChoiceRef2) continue;
          if (count <= 0) {
            ImgWrite<std::uint64_t>(c, ref, 0);
            continue;
          }
          Byte* array = Plain(c, ref);
          for (std::int32_t i = 0; base16 == 0x401 && array != nullptr && i < count; ++i) Plain(array, 8 * std::uint64_t(i));
        }
      }
    }
  }

  void Nodes() {
    for (Byte* n = Plain(base, kImgFirstNode); n != nullptr; n = Plain(n, kNodeNext)) {
      if (Byte* pair = Plain(n, kNodePair)) {
        Plain(pair, 0);
        Plain(pair, 8);
      }
      Plain(n, kNodeRule);
      Byte* data = Plain(n, kNodeData);
      // A variant shares data that its ordinary node relocates.
      if (data != nullptr && ImgRead<std::int16_t>(n, kNodeVariant) == 0) {
        NodeData(data, ImgRead<std::uint16_t>(n, kNodeKind));
      }
    }
    ImgRelocateSlots(base);
  }

  // Walks a list of rows from a row just reached; fields relocates the
  // row's other tagged fields.
  template <typename Fields>
  void Rows(Byte* row, Fields fields) {
    while (row != nullptr) {
      fields(row);
      row = Tagged(row, 0);
    }
  }
  void ActionRows(Byte* row) {
    Rows(row, [](Byte*) {});
  }
  void TransactRows(Byte* row) {
    Rows(row, [this](Byte* r) {
      Tagged(r, 8);
      ActionRows(Tagged(r, 16));
    });
  }
  void Rules() {
    std::uint64_t first = ImgRead<std::uint64_t>(base, kImgFirstRule);
    if (first == 0) return;
    for (Byte* n = base + first; n != nullptr; n = Plain(n, 0)) {
      Tagged(n, 8);
      Tagged(n, 16);
      Tagged(n, 56);
      Rows(Tagged(n, 24), [this](Byte* r) {
        Tagged(r, 8);
        Tagged(r, 16);
        Tagged(r, 24);
      });
      Rows(Tagged(n, 32), [this](Byte* r) {
        Tagged(r, 8);
        Rows(Tagged(r, 24), [this](Byte* a) { TransactRows(Tagged(a, 16)); });
      });
      TransactRows(Tagged(n, 40));
      TransactRows(Tagged(n, 48));
    }
  }

  void Entries(Byte* e) {
    for (; e != nullptr; e = Plain(e, 0)) {
      const auto kind = static_cast<CommandEntryKind>(ImgRead<std::uint64_t>(e, kEntryKind));
      if (kind == CommandEntryKind::String) Plain(e, kEntryStringText);
      if (kind == CommandEntryKind::Nested) Block(Plain(e, kEntryNested));
    }
  }
  void Block(Byte* block) {
    if (block == nullptr) return;
    Tagged(block, 0);
    Entries(Plain(block, 8));
    Entries(Plain(block, 16));
  }
  void FontList(std::uint64_t arrayField, std::uint64_t countField) {
    const std::int32_t count = ImgRead<std::int32_t>(base, countField);
    if (count == 0) return;
    Byte* array = Plain(base, arrayField);
    for (std::int32_t i = 0; array != nullptr && i < count; ++i) {
      Byte* entry = Plain(array, 8 * std::uint64_t(i));
      if (entry == nullptr) break;
      Plain(entry, 8);
    }
  }
  void Texts() {
    Plain(base, kImgUiResDllName);
    Plain(base, kImgExcDepDllName);
    for (std::uint64_t at = kImgJobStart; at <= kImgPageEnd; at += 8) Block(Plain(base, at));
    FontList(kImgDeviceFonts, kImgDeviceFontCount);
    FontList(kImgFontCartridges, kImgFontCartridgeCount);
  }
};

}  // namespace

void ImgRelocateSlots(void* image) {
  ImgEachFilledSlot(image, [image](std::uint32_t at, std::uint64_t slot) {
    ImgWrite<std::uintptr_t>(image, at, ImgPlainPointer(image, slot));
    return true;
  });
}

void MdlRelocateImage(void* image) {
  Relocator r{static_cast<Byte*>(image)};
  r.Nodes();
  r.Rules();
  r.Texts();
  r.Plain(r.base, kImgFirstRule);
}
