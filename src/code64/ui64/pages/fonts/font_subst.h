// Row 6 of the UI's feature-module table: font substitution. The printer's
// font page (1009) and the user's font dialog (4004) list every TrueType face
// of the system with the device font that prints it; picking a device font
// for a face changes the context's substitution table, and the page's Default
// button puts back the printer's default table. The face combos of other
// pages are filled through the same enumeration callback.
//
// Font list: the device fonts (items 10006/10007) followed by the option
// fonts (10008/10009); entry 0 is the device font a face without a row of
// the table prints with. A line of the substitution list (2385) is the face
// padded with blanks to 31 characters, " > " and the device font name, so the
// device name starts at character 34; a face of 31 characters or more is not
// padded and its device name follows the " > " after it.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// A font name of the tables: at most 32 characters, and the terminator.
inline constexpr int kFontNameChars = 32;
inline constexpr int kFontNameBufChars = kFontNameChars + 1;

// The context's substitution table read once for a whole fill (font_subst.cpp).
struct FontSubstIndex;

// What FontEnumProc fills: the substitution list (2385) of the context, or
// any other list's window as a face combo box. FontEnumFaces sets index for
// the substitution list; without it each face is looked up in the table.
struct FontEnumTarget {
  SettingsContext* ctx;
  HWND window;
  std::uint16_t controlId;
  const FontSubstIndex* index = nullptr;
};

// Pages 1009 and 4004 go to FontSubstDialogHook; 0 for every other page.
std::uint32_t FontControlHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                              std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);
// The two lists' filling (code 272), owner drawing (WM_DRAWITEM) and
// selection changes, and the Default button: 1 for each of those, 0 for
// anything else.
std::uint32_t FontSubstDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                  std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, void* buffer);

// Device fonts plus option fonts (counts bounded by their buffers).
int FontListCount(SettingsContext* ctx);
// Entry index of the font list into out (kFontNameBufChars); an empty text
// for an index beyond the list. A name without its terminator is read
// within its 32 characters.
void FontListName(SettingsContext* ctx, int index, WCHAR* out);
// The device font of the first table row whose face equals face (exact,
// case-sensitive), else FontListName(ctx, 0), into out (kFontNameBufChars).
void FontSubstLookup(SettingsContext* ctx, const WCHAR* face, WCHAR* out);
// With rows (a font-buffer reference of count 128-byte rows, which the
// settings block then owns): the block's table is replaced by them. With
// rows 0: the printer's default table is loaded into the block. The table
// the context had before the first change is set aside, not freed: the UI
// record frees it when the context is destroyed; later tables are freed as
// they are replaced.
void FontSetSubstTable(SettingsContext* ctx, std::uint16_t count, std::uint32_t rows);
// The list's lines whose device font is not entry 0 of the font list become
// the block's table, read in one pass.
void FontStoreSubstTable(SettingsContext* ctx, HWND list);
// EnumFontFamiliesW's callback, param a FontEnumTarget: TrueType faces not
// beginning with "@" become a substitution line (control 2385) or a combo
// entry whose item data is its index. Always 1.
int FontEnumProc(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM param);
// Fills the target by enumerating the families of the desktop's DC.
void FontEnumFaces(const FontEnumTarget& target);
