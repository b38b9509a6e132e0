// Writes dialog templates in the Windows binary format for tests and
// benchmarks: classic (DLGTEMPLATE) or extended (DLGTEMPLATEEX), with items
// named by class name or predefined ordinal.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace kvdltest {

// Callers fill this with a brace list, so the field order counts: class, ordinal, title, styles,
// place, id, data. A style given there replaces the WS_VISIBLE default rather than adding to it.
struct TemplateItem {
  std::u16string cls;  // empty: use ordinal
  WORD ordinal = 0;
  std::u16string title;
  DWORD style = WS_VISIBLE;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 40, cy = 12;
  DWORD id = 0;
  std::vector<BYTE> data;
};

class TemplateBuilder {
 public:
  explicit TemplateBuilder(bool extended = false) : extended_(extended) {}
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  DWORD exStyle = 0;
  short x = 10, y = 10, cx = 200, cy = 100;
  std::u16string title = u"Test dialog";
  std::u16string cls;
  std::u16string font = u"MS Shell Dlg";
  WORD pointSize = 8;
  std::vector<TemplateItem> items;

  // The template bytes, DWORD-aligned storage.
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> out;
    if (extended_) {
      // The version word and the 0xFFFF after it tell a loader that the extended layout follows; a
      // classic template has its style in these four bytes.
      Word(out, 1);
      Word(out, 0xFFFF);
      Dword(out, 0);
      Dword(out, exStyle);
      Dword(out, style);
    } else {
      Dword(out, style);
      Dword(out, exStyle);
    }
    Word(out, static_cast<WORD>(items.size()));
    for (short v : {x, y, cx, cy}) Word(out, static_cast<WORD>(v));
    Word(out, 0);  // no menu
    if (cls.empty())
      Word(out, 0);
    else
      String(out, cls);
    String(out, title);
    // A loader decides by the same style bit whether a font block is there, so writing one without
    // the bit, or the reverse, would shift everything after it.
    if (style & DS_SETFONT) {
      Word(out, pointSize);
      if (extended_) {
        Word(out, 400);
        out.push_back(0);
        out.push_back(1);
      }
      String(out, font);
    }
    // Items start on a DWORD boundary counted from the template's start. With the defaults a
    // classic header ends at byte 74, so two zero bytes are added and the first item starts at 76.
    for (const TemplateItem& item : items) {
      while (out.size() % 4) out.push_back(0);
      if (extended_) {
        Dword(out, 0);
        Dword(out, item.exStyle);
        Dword(out, item.style);
      } else {
        Dword(out, item.style);
        Dword(out, item.exStyle);
      }
      for (short v : {item.x, item.y, item.cx, item.cy}) Word(out, static_cast<WORD>(v));
      if (extended_)
        Dword(out, item.id);
      else
        Word(out, static_cast<WORD>(item.id));
      // The word 0xFFFF announces a predefined class given by ordinal; otherwise the class name
      // stands here as text.
      if (item.cls.empty()) {
        Word(out, 0xFFFF);
        Word(out, item.ordinal);
      } else {
        String(out, item.cls);
      }
      String(out, item.title);
      if (item.data.empty()) {
        Word(out, 0);
      } else {
        // The classic size word counts itself, the extended one only the data: three data bytes
        // give 5 and 3.
        Word(out, static_cast<WORD>(item.data.size() + (extended_ ? 0 : 2)));
        out.insert(out.end(), item.data.begin(), item.data.end());
      }
    }
    return out;
  }

 private:
  static void Word(std::vector<BYTE>& out, WORD v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
  }
  static void Dword(std::vector<BYTE>& out, DWORD v) {
    Word(out, static_cast<WORD>(v));
    Word(out, static_cast<WORD>(v >> 16));
  }
  static void String(std::vector<BYTE>& out, const std::u16string& s) {
    for (char16_t c : s) Word(out, static_cast<WORD>(c));
    Word(out, 0);
  }
  bool extended_;
};

// Template bytes kept in DWORD-aligned storage, as a DLGTEMPLATE pointer.
struct AlignedTemplate {
  // The size is rounded up to whole DWORDs, so 74 bytes take 19 words and the two spare bytes stay
  // zero.
  explicit AlignedTemplate(const std::vector<BYTE>& bytes) : words((bytes.size() + 3) / 4) {
    std::memcpy(words.data(), bytes.data(), bytes.size());
  }
  // The pointer leads into words, so it holds only while this object lives and the vector is not
  // resized.
  LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words.data()); }
  std::vector<DWORD> words;
};

}  // namespace kvdltest
