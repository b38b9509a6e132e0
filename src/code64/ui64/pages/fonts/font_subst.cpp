// Row 6's UI hook: the font-substitution page and dialog, the font list of
// the settings block, the substitution table's replacement and storing, and
// the face enumeration shared with the face combos.
#include "code64/ui64/pages/fonts/font_subst.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/font_tables.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/offered_values.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/text/text.h"

namespace {

// Pages and their controls.
constexpr std::uint16_t kPageTtf = 1009, kPageUserTtf = 4004;
constexpr std::uint16_t kDeviceFontList = 2384, kSubstList = 2385, kDefaultButton = 2386;
constexpr std::uint16_t kFaceTexts[] = {2383, 2291};

// Rows: a 32-bit font id and the name (device and option fonts); the face
// and the device name (substitution table); names of 32 characters.
constexpr std::size_t kFontIdBytes = 4;
constexpr std::size_t kNameBytes = kFontNameChars * sizeof(WCHAR);

// Substitution lines: a face shorter than 31 characters is padded to 31;
// " > " follows the face, so the device name starts at character 34 (35 after
// a face of 32 characters). The longest line is a face and a device name of
// 32 characters each with the separator: 67 characters.
constexpr int kPaddedFace = 31;
constexpr std::u16string_view kSeparator = u" > ";
constexpr int kDeviceStart = kPaddedFace + 3;
constexpr int kLineChars = kFontNameChars + 3 + kFontNameChars;
constexpr int kLineBufChars = kLineChars + 1;

// A name of a table row, which may fill its 32 characters without a
// terminator.
std::u16string_view RowName(const BYTE* row) {
  const auto* name = reinterpret_cast<const WCHAR*>(row);
  return {name, plat::WLenMax(name, kFontNameChars)};
}

// The rows of a font-list item pair, counted within the buffer's size.
struct Rows {
  const BYTE* data = nullptr;
  int count = 0;
};
Rows ItemRows(SettingsContext* ctx, std::uint16_t countItem, std::uint16_t bufferItem, std::size_t rowSize) {
  std::size_t size = 0;
  const void* data = FontBufGet(static_cast<std::uint32_t>(CtxGetItemValue(ctx, bufferItem)), &size);
  if (data == nullptr) return {};
  const auto count = static_cast<std::size_t>(CtxGetItemValue(ctx, countItem));
  return {static_cast<const BYTE*>(data), static_cast<int>(std::min(count, size / rowSize))};
}

// A line's parts: the face (its first 32 characters without trailing
// blanks), where the device name starts and the device name.
struct SubstLine {
  std::u16string_view face;
  int deviceStart;
  std::u16string_view device;
};
SubstLine SplitLine(std::u16string_view line) {
  SubstLine parts{};
  std::u16string_view face = line.substr(0, kFontNameChars);
  while (!face.empty() && face.back() == u' ') face.remove_suffix(1);
  parts.face = face;
  // The separator follows the padding, or a face of 32 characters.
  parts.deviceStart = static_cast<int>(std::min<std::size_t>(line.size(), kDeviceStart));
  for (std::size_t at = kPaddedFace; at + kSeparator.size() <= line.size() && at <= kFontNameChars; ++at) {
    if (line.substr(at, kSeparator.size()) == kSeparator) {
      parts.deviceStart = static_cast<int>(at + kSeparator.size());
      break;
    }
  }
  parts.device = line.substr(static_cast<std::size_t>(parts.deviceStart)).substr(0, kFontNameChars);
  return parts;
}

// The line of a face and its device font (each cut at 32 characters), built
// in place: at most kLineChars characters and the terminator. The padding
// and the separator are one piece, the tail of 31 blanks and " > ": a face
// of 31 characters or more takes the separator alone.
void BuildLine(std::u16string_view face, std::u16string_view device, WCHAR* out) {
  static constexpr std::u16string_view kPadded = u"                                > ";
  static_assert(kPadded.size() == kDeviceStart && kPadded.ends_with(kSeparator));
  face = face.substr(0, kFontNameChars);
  device = device.substr(0, kFontNameChars);
  const std::size_t tail = std::max(kPadded.size() - std::min(face.size(), kPadded.size()), kSeparator.size());
  WCHAR* at = std::copy(face.begin(), face.end(), out);
  at = std::copy(kPadded.end() - static_cast<std::ptrdiff_t>(tail), kPadded.end(), at);
  at = std::copy(device.begin(), device.end(), at);
  *at = 0;
}

std::u16string_view ReadLine(HWND list, int index, WCHAR* buffer) {
  const int n = CtlReadEntryText(list, false, index, buffer, kLineBufChars);
  return {buffer, static_cast<std::size_t>(n)};
}

// The window of a control of the page. While the page initialises, the
// controls after the one being initialised are not bound yet: their windows
// come from the page's template.
HWND ControlWindow(SettingsContext* ctx, PageDescriptor* page, std::uint16_t id) {
  ControlEntry* control = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id));
  if (control == nullptr) return nullptr;
  if (control->hwnd == nullptr && page->hwnd != nullptr) return GetDlgItem(page->hwnd, id);
  return control->hwnd;
}

void TellSheetChanged(PageDescriptor* page) {
  if (page->hwnd != nullptr) {
    SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
  }
}

// The face of the selected substitution line to the selected-face texts.
void ShowSelectedFace(SettingsContext* ctx, PageDescriptor* page, std::u16string_view face) {
  WCHAR text[kFontNameBufChars];
  plat::WCopy(text, kFontNameBufChars, face);
  for (std::uint16_t id : kFaceTexts) {
    if (HWND window = ControlWindow(ctx, page, id)) SetWindowTextW(window, text);
  }
}

// ---- Device-font list (2384) ----

void FillDeviceFonts(SettingsContext* ctx, HWND list) {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  const int count = FontListCount(ctx);
  WCHAR name[kFontNameBufChars];
  for (int i = 0; i < count; ++i) {
    FontListName(ctx, i, name);
    if (name[0] == u'@') continue;  // vertical fonts
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// The chosen device font goes into the selected line, in its place, and the
// table is stored from the list.
void ChooseDeviceFont(SettingsContext* ctx, PageDescriptor* page, HWND devices) {
  HWND lines = ControlWindow(ctx, page, kSubstList);
  if (lines == nullptr) return;
  const LRESULT line = SendMessageW(lines, LB_GETCURSEL, 0, 0);
  const LRESULT font = SendMessageW(devices, CB_GETCURSEL, 0, 0);
  if (line < 0 || font < 0) return;
  WCHAR text[kLineBufChars];
  WCHAR device[kFontNameBufChars];
  const SubstLine parts = SplitLine(ReadLine(lines, static_cast<int>(line), text));
  CtlReadEntryText(devices, true, static_cast<int>(font), device, kFontNameBufChars);
  std::u16string rebuilt(std::u16string_view(text, static_cast<std::size_t>(parts.deviceStart)));
  rebuilt += device;
  WCHAR out[kLineBufChars];
  plat::WCopy(out, kLineBufChars, rebuilt);
  SendMessageW(lines, LB_DELETESTRING, static_cast<WPARAM>(line), 0);
  SendMessageW(lines, LB_INSERTSTRING, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(out));
  SendMessageW(lines, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  FontStoreSubstTable(ctx, lines);
  TellSheetChanged(page);
}

// ---- Substitution list (2385) ----

// The device-font list shows the line's device font; a disabled list also
// scrolls it to the top.
void ShowLineDeviceFont(SettingsContext* ctx, PageDescriptor* page, std::u16string_view device) {
  ControlEntry* control = CtxFindControlById(ctx, page, static_cast<std::int16_t>(kDeviceFontList));
  if (control == nullptr || control->hwnd == nullptr) return;
  const LRESULT count = SendMessageW(control->hwnd, CB_GETCOUNT, 0, 0);
  WCHAR name[kFontNameBufChars];
  for (LRESULT i = 0; i < count; ++i) {
    const int n = CtlReadEntryText(control->hwnd, true, static_cast<int>(i), name, kFontNameBufChars);
    if (std::u16string_view(name, static_cast<std::size_t>(n)) != device) continue;
    SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    if (CtlIsGreyed(control) || !IsWindowEnabled(control->hwnd)) {
      SendMessageW(control->hwnd, CB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
    }
    return;
  }
}

void FillSubstLines(SettingsContext* ctx, PageDescriptor* page, HWND list) {
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  FontEnumFaces({ctx, list, kSubstList});
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  WCHAR text[kLineBufChars];
  ShowSelectedFace(ctx, page, SplitLine(ReadLine(list, 0, text)).face);
  if (HWND devices = ControlWindow(ctx, page, kDeviceFontList)) {
    SendMessageW(devices, CB_SETTOPINDEX, 0, 0);
    SendMessageW(devices, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

void SelectLine(SettingsContext* ctx, PageDescriptor* page, HWND list) {
  const LRESULT line = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (line < 0) return;
  WCHAR text[kLineBufChars];
  const SubstLine parts = SplitLine(ReadLine(list, static_cast<int>(line), text));
  ShowSelectedFace(ctx, page, parts.face);
  ShowLineDeviceFont(ctx, page, parts.device);
}

// ---- Owner drawing ----

// Draws text clipped into the part of the item between left and right.
void DrawPart(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT& item,
              std::u16string_view text, LONG left, LONG right, int colour) {
  WCHAR buffer[kFontNameBufChars];
  plat::WCopy(buffer, kFontNameBufChars, text.substr(0, kFontNameChars));
  DRAWITEMSTRUCT part = item;
  part.rcItem.left = left;
  part.rcItem.right = right;
  CtlDrawEntryText(ctx, page, control, &part, buffer, 0, colour, 0);
}

void DrawEntry(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, const DRAWITEMSTRUCT& item) {
  const bool disabled = CtlIsGreyed(control);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const int background = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int textColour = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  CtlFillRect(item.hDC, &item.rcItem, GetSysColor(background));
  const COLORREF oldBack = SetBkColor(item.hDC, GetSysColor(background));
  const RECT& r = item.rcItem;
  WCHAR text[kLineBufChars];
  if (control->controlId == kDeviceFontList) {
    const int n = CtlReadEntryText(control->hwnd, true, static_cast<int>(item.itemID), text, kLineBufChars);
    DrawPart(ctx, page, control, item, std::u16string_view(text, static_cast<std::size_t>(n)), r.left, r.right,
             textColour);
  } else {
    // The face in the left half, the device font from the middle, a column
    // line one pixel left of the middle and a line along the bottom.
    const SubstLine parts = SplitLine(ReadLine(control->hwnd, static_cast<int>(item.itemID), text));
    const LONG middle = r.left + (r.right - r.left) / 2;
    DrawPart(ctx, page, control, item, parts.face, r.left, middle - 1, textColour);
    DrawPart(ctx, page, control, item, parts.device, middle, r.right, textColour);
    MoveToEx(item.hDC, middle - 1, r.top, nullptr);
    LineTo(item.hDC, middle - 1, r.bottom);
    MoveToEx(item.hDC, r.left, r.bottom - 1, nullptr);
    LineTo(item.hDC, r.right, r.bottom - 1);
  }
  SetTextColor(item.hDC, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(item.hDC, oldBack);
}

int OnDrawItem(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::int64_t lParam) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (item == nullptr || item->hDC == nullptr) return 1;
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) DrawEntry(ctx, page, control, *item);
  if ((item->itemAction & ODA_FOCUS) != 0 || (item->itemState & ODS_FOCUS) != 0) {
    DrawFocusRect(item->hDC, &item->rcItem);
  }
  return 1;
}

}  // namespace

std::uint32_t FontControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer) {
  if (page == nullptr || (page->pageId != kPageTtf && page->pageId != kPageUserTtf)) return 0;
  return FontSubstDialogHook(ctx, page, control, message, wParam, lParam, buffer);
}

std::uint32_t FontSubstDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                  std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void*) {
  if (ctx == nullptr || page == nullptr || control == nullptr || control->hwnd == nullptr) return 0;
  const std::uint16_t id = control->controlId;
  if (id != kDeviceFontList && id != kSubstList && id != kDefaultButton) return 0;
  switch (message) {
    case kHookInitControl:
      if (id == kDeviceFontList) FillDeviceFonts(ctx, control->hwnd);
      if (id == kSubstList) FillSubstLines(ctx, page, control->hwnd);
      return id != kDefaultButton ? 1 : 0;
    case WM_DRAWITEM:
      return id != kDefaultButton ? static_cast<std::uint32_t>(OnDrawItem(ctx, page, control, lParam)) : 0;
    case kHookCommand: {
      if (LOWORD(wParam) != id) return 0;
      const std::uint16_t notification = HIWORD(wParam);
      if (id == kDefaultButton) {
        if (notification != BN_CLICKED) return 0;
        FontSetSubstTable(ctx, 0, 0);
        if (ControlEntry* lines = CtxFindControlById(ctx, page, static_cast<std::int16_t>(kSubstList))) {
          CtlInitControl(ctx, page, lines);
        }
        TellSheetChanged(page);
        DlgRefreshPage(ctx, page, 1);
        return 1;
      }
      if (notification != CBN_SELCHANGE) return 0;  // the picture list sends it too
      if (id == kDeviceFontList) ChooseDeviceFont(ctx, page, control->hwnd);
      if (id == kSubstList) SelectLine(ctx, page, control->hwnd);
      return 1;
    }
    default:
      return 0;
  }
}

int FontListCount(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 0;
  return ItemRows(ctx, item::kdmDeviceFontNum, item::kdmDeviceFont, kDeviceFontEntrySize).count +
         ItemRows(ctx, item::kdmOptionFontNum, item::kdmOptionFont, kDeviceFontEntrySize).count;
}

void FontListName(SettingsContext* ctx, int index, WCHAR* out) {
  out[0] = 0;
  if (ctx == nullptr || ctx->block == nullptr || index < 0) return;
  for (const auto& [countItem, bufferItem] : {std::pair{item::kdmDeviceFontNum, item::kdmDeviceFont},
                                              std::pair{item::kdmOptionFontNum, item::kdmOptionFont}}) {
    const Rows rows = ItemRows(ctx, countItem, bufferItem, kDeviceFontEntrySize);
    if (index < rows.count) {
      plat::WCopy(out, kFontNameBufChars, RowName(rows.data + index * kDeviceFontEntrySize + kFontIdBytes));
      return;
    }
    index -= rows.count;
  }
}

// The table's device fonts by face (the first row of a face wins), and the
// device font of a face without a row; views into the block's buffer, which
// no one replaces while the list is filled. Every enumerated face is looked
// up once, so the rows sit in an open-addressed table at most half full;
// faces that share a slot are found by probing on.
struct FontSubstIndex {
  struct Slot {
    bool used = false;
    std::uint32_t hash = 0;  // the face's whole hash: most other faces differ in it
    std::u16string_view face;
    std::u16string_view device;
  };
  std::vector<Slot> slots;
  std::size_t mask = 0;
  int shift = 29;  // 32 less the table's bits
  WCHAR fallback[kFontNameBufChars];

  // A multiplicative hash of the length, the first and the last four
  // characters; its top bits choose the slot.
  static std::uint32_t HashOf(std::u16string_view face) {
    std::uint32_t mix = static_cast<std::uint32_t>(face.size());
    for (const char16_t c : face.substr(face.size() - std::min<std::size_t>(face.size(), 4))) mix = mix * 31 + c;
    if (!face.empty()) mix ^= std::uint32_t{face.front()} << 16;
    return mix * 0x9E3779B1u;
  }
  // Exact equality: the hash first, then the characters as bytes.
  static bool Same(const Slot& slot, std::uint32_t hash, std::u16string_view face) {
    return slot.hash == hash && slot.face.size() == face.size() &&
           std::memcmp(slot.face.data(), face.data(), face.size() * sizeof(char16_t)) == 0;
  }

  explicit FontSubstIndex(SettingsContext* ctx) {
    FontListName(ctx, 0, fallback);
    if (ctx == nullptr || ctx->block == nullptr) return;
    const Rows table = ItemRows(ctx, item::kdmFontTableNum, item::kdmFontTable, kFontSubstEntrySize);
    if (table.count <= 0) return;
    std::size_t size = 8;
    while (size < static_cast<std::size_t>(table.count) * 2) {
      size *= 2;
      --shift;
    }
    slots.resize(size);
    mask = size - 1;
    for (int i = 0; i < table.count; ++i) {
      const BYTE* row = table.data + static_cast<std::size_t>(i) * kFontSubstEntrySize;
      const std::u16string_view face = RowName(row);
      const std::uint32_t hash = HashOf(face);
      std::size_t at = (hash >> shift) & mask;
      while (slots[at].used && !Same(slots[at], hash, face)) at = (at + 1) & mask;
      if (!slots[at].used) slots[at] = {true, hash, face, RowName(row + kNameBytes)};
    }
  }

  std::u16string_view Find(std::u16string_view face) const {
    if (!slots.empty()) {
      const std::uint32_t hash = HashOf(face);
      for (std::size_t at = (hash >> shift) & mask; slots[at].used; at = (at + 1) & mask)
        if (Same(slots[at], hash, face)) return slots[at].device;
    }
    return fallback;
  }
};

void FontSubstLookup(SettingsContext* ctx, const WCHAR* face, WCHAR* out) {
  const FontSubstIndex index(ctx);
  const std::u16string_view device =
      face != nullptr ? index.Find(std::u16string_view(face, plat::WLenMax(face, kFontNameChars)))
                      : std::u16string_view(index.fallback);
  plat::WCopy(out, kFontNameBufChars, device);
}

void FontSetSubstTable(SettingsContext* ctx, std::uint16_t count, std::uint32_t rows) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || ctx->block == nullptr) {
    FontBufFree(rows);
    return;
  }
  // The open-time table is set aside at the first change and kept for the
  // record to free; a later table is freed here. Either way the block holds
  // no table when the default loader runs, so it frees nothing of ours.
  const auto current = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmFontTable));
  if (record->openFontTableSet == 0) {
    record->openFontTable = current;
    record->openFontTableCount = static_cast<std::uint16_t>(CtxGetItemValue(ctx, item::kdmFontTableNum));
    record->openFontTableSet = 1;
  } else if (current != record->openFontTable) {
    FontBufFree(current);
  }
  CtxSetItemValue(ctx, item::kdmFontTableNum, 0);
  CtxSetItemValue(ctx, item::kdmFontTable, 0);
  if (rows == 0) {
    FontLoadDefaultSubstTable(ctx->printer, ctx);
    return;
  }
  CtxSetItemValue(ctx, item::kdmFontTableNum, count);
  CtxSetItemValue(ctx, item::kdmFontTable, rows);
}

void FontStoreSubstTable(SettingsContext* ctx, HWND list) {
  WCHAR fallback[kFontNameBufChars];
  FontListName(ctx, 0, fallback);
  // One reading of the list gives both the count and the rows.
  struct Pair {
    WCHAR face[kFontNameBufChars];
    WCHAR device[kFontNameBufChars];
  };
  std::vector<Pair> pairs;
  const LRESULT lines = SendMessageW(list, LB_GETCOUNT, 0, 0);
  WCHAR text[kLineBufChars];
  for (LRESULT i = 0; i < lines; ++i) {
    const SubstLine parts = SplitLine(ReadLine(list, static_cast<int>(i), text));
    if (parts.device == std::u16string_view(fallback)) continue;
    Pair& pair = pairs.emplace_back();
    plat::WCopy(pair.face, kFontNameBufChars, parts.face);
    plat::WCopy(pair.device, kFontNameBufChars, parts.device);
  }
  // The table's count is 16-bit; no list of faces comes near it.
  const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(pairs.size(), 0xFFFF));
  const std::uint32_t ref = FontBufAlloc(count * kFontSubstEntrySize);
  if (ref == 0) {
    FontSetSubstTable(ctx, 0, 0);
    return;
  }
  auto* rows = static_cast<BYTE*>(FontBufGet(ref, nullptr));
  for (std::size_t i = 0; i < count; ++i) {
    BYTE* row = rows + i * kFontSubstEntrySize;
    std::memcpy(row, pairs[i].face, plat::WLen(pairs[i].face) * sizeof(WCHAR));
    std::memcpy(row + kNameBytes, pairs[i].device, plat::WLen(pairs[i].device) * sizeof(WCHAR));
  }
  FontSetSubstTable(ctx, count, ref);
}

int FontEnumProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD fontType, LPARAM param) {
  const auto* target = reinterpret_cast<const FontEnumTarget*>(param);
  if (lf == nullptr || target == nullptr || target->window == nullptr) return 1;
  const std::u16string_view face(lf->lfFaceName, plat::WLenMax(lf->lfFaceName, kFontNameChars));
  if ((fontType & TRUETYPE_FONTTYPE) == 0 || face.empty() || face.front() == u'@') return 1;
  WCHAR text[kLineBufChars];
  if (target->controlId == kSubstList) {
    // A caller without an index gets one for this face alone.
    if (target->index != nullptr) {
      BuildLine(face, target->index->Find(face), text);
    } else {
      const FontSubstIndex own(target->ctx);
      BuildLine(face, own.Find(face), text);
    }
    SendMessageW(target->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    return 1;
  }
  plat::WCopy(text, kLineBufChars, face);
  const LRESULT i = SendMessageW(target->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (i >= 0) SendMessageW(target->window, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
  return 1;
}

void FontEnumFaces(const FontEnumTarget& target) {
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (dc == nullptr) return;
  // The substitution list reads the table once rather than once per face,
  // and is not redrawn while its lines are added.
  if (target.controlId == kSubstList) {
    const FontSubstIndex index(target.ctx);
    FontEnumTarget indexed = target;
    indexed.index = &index;
    SendMessageW(target.window, WM_SETREDRAW, FALSE, 0);
    EnumFontFamiliesW(dc, nullptr, FontEnumProc, reinterpret_cast<LPARAM>(&indexed));
    SendMessageW(target.window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(target.window, nullptr, TRUE);
  } else {
    EnumFontFamiliesW(dc, nullptr, FontEnumProc, reinterpret_cast<LPARAM>(&target));
  }
  ReleaseDC(desktop, dc);
}
