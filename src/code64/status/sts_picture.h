// The printer picture: the list of bitmap names with drawing positions,
// raster operations and drawing order that the status monitor draws for the
// most urgent statuses, the bitmap sets of the machine and its options, and
// the picture palette. The three records cross the DLL boundary, so their
// layouts are fixed (x64, little-endian).
#pragma once

#include <cstddef>
#include <vector>

#include "status/sts_records.h"

// ---------------------------------------------------------------------------
// Records handed to the status monitor (global memory).

inline constexpr BYTE kStsPictureListKind = 201;  // 0xC9
inline constexpr BYTE kStsPictureLayerKind = 200;  // 0xC8

// Raster operations of the items.
inline constexpr DWORD kStsRopCopy = 0x00CC0020;   // SRCCOPY: drawn opaque
inline constexpr DWORD kStsRopMask = 0x008800C6;   // SRCAND: the mask
inline constexpr DWORD kStsRopPaint = 0x00EE0086;  // SRCPAINT: the image over its mask

// A bitmap name: up to 31 characters and the NUL. An even-order name needs
// room for the "_B" of its mask, so it must stay below 30 characters.
inline constexpr std::size_t kStsBitmapNameSize = 32;
inline constexpr std::size_t kStsMaskableNameLimit = 30;

struct StsBitmapItem {
  char name[kStsBitmapNameSize];
  LONG x;
  LONG y;
  DWORD rop;
  BYTE order;  // 1..254
  BYTE reserved[3];
};
static_assert(sizeof(StsBitmapItem) == 48 && offsetof(StsBitmapItem, rop) == 40);
static_assert(offsetof(StsBitmapItem, order) == 44);

struct StsBitmapLayer {
  BYTE kind;  // kStsPictureLayerKind
  BYTE reserved0[3];
  DWORD itemCount;
  DWORD itemSize;  // 48
  DWORD reserved1;
  StsBitmapItem* items;  // in drawing order
};
static_assert(sizeof(StsBitmapLayer) == 24 && offsetof(StsBitmapLayer, items) == 16);

struct StsBitmapInfo {
  BYTE kind;  // kStsPictureListKind
  BYTE reserved0[3];
  DWORD layerCount;  // always 1
  DWORD layerSize;   // 24
  DWORD reserved1;
  StsBitmapLayer* layers;
};
static_assert(sizeof(StsBitmapInfo) == 24 && offsetof(StsBitmapInfo, layers) == 16);

// The palette in the layout of a LOGPALETTE: version 0x0300, n entries of
// (red, green, blue, flags).
struct StsPaletteEntry {
  BYTE red;
  BYTE green;
  BYTE blue;
  BYTE flags;
};
struct StsPalette {
  WORD version;
  WORD entryCount;
  StsPaletteEntry entries[1];  // entryCount entries
};
inline constexpr WORD kStsPaletteVersion = 0x0300;

// ---------------------------------------------------------------------------
// Bitmap sets. A set belongs to the machine body (code -2) or to one
// installed option (a device code). Its rules name status patterns (unsigned
// decimal code text; lower-case letters match any character) and the items
// that patterns add to the picture, on top of the set's default items unless
// the rule replaces them.

// One placed bitmap of a set: odd orders are drawn opaque, even ones through
// their mask.
struct StsBitmapPlacement {
  const char* name;
  SHORT x;
  SHORT y;
  BYTE order;
};

struct StsBitmapRule {
  const char* const* patterns;  // null-terminated list
  const StsBitmapPlacement* items;
  BYTE itemCount;
  bool withoutDefaults;  // the rule's items replace the set's default items
};

inline constexpr LONG kStsBaseSet = -2;

struct StsBitmapSet {
  LONG device;  // kStsBaseSet or a device code
  const StsBitmapPlacement* defaults;
  BYTE defaultCount;
  const StsBitmapRule* rules;
  BYTE ruleCount;
};

// The eight sets: the base set first, then the option sets.
const StsBitmapSet* StsBitmapSets(std::size_t* count);
const StsBitmapSet* StsFindBitmapSet(LONG device);

// The 73 bitmap resources: every placed name, and "_B" masks of all but BM_BASE.
const char* const* StsBitmapNames(std::size_t* count);

// ---------------------------------------------------------------------------
// Composition.

// One item of the layer while the picture is composed.
struct StsPictureItem {
  char name[kStsBitmapNameSize];
  LONG x;
  LONG y;
  BYTE order;
};

// True when the code text equals a pattern of any rule of any set.
bool StsIsStatusListed(const char* codeText);

// The items a set gives for a code: the first rule whose pattern equals the
// code text when the code is listed, or matches it with wildcards when not;
// the set's defaults when no rule fits. Appends to items.
void StsFindStatusBitmap(const StsBitmapSet& set, const char* codeText, bool listed,
                         std::vector<StsPictureItem>* items);

// Adds an item unless one with the same name, position and order is present.
void StsPictureAddItem(std::vector<StsPictureItem>* layer, const StsPictureItem& item);

// Fills the layer for the top status codes of the working record.
void StsComposePicture(const StsStatusRequest& request, const std::vector<LONG>& codes,
                       std::vector<StsPictureItem>* layer);

// The items in drawing order with their raster operations: orders 1..254
// ascending, each odd item opaque, each even item as its "_B" mask then the
// image. kStsOk, or kStsNoMemory when an even-order name is too long for its
// mask name.
DWORD StsPictureSortLayer(const std::vector<StsPictureItem>& layer, std::vector<StsBitmapItem>* sorted);

// The whole list in global memory, registered as handed out; null when out
// of memory. Released by StsDisposePicture.
StsBitmapInfo* StsNewPicture(const std::vector<StsBitmapItem>& items);
// kStsOk, or kStsInvalidArg for a record this DLL did not hand out or whose
// kind bytes are wrong.
DWORD StsDisposePicture(void* record);

// ---------------------------------------------------------------------------
// Exports.

KVDL_EXPORT StsBitmapInfo* WINAPI PatCreateBitmapInfo(DWORD kind, StsNode* root, DWORD callTag);
KVDL_EXPORT BOOL WINAPI PatDisposeBitmapInfo(void* record);
KVDL_EXPORT HBITMAP WINAPI PatLoadBitmap(const char* name);
KVDL_EXPORT const BYTE* WINAPI PatLoadDIBitmap(const char* name);
KVDL_EXPORT BOOL WINAPI PatGetPalette(StsPalette* palette, DWORD* size);
