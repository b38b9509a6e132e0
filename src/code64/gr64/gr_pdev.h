// The graphics DLL's device record: GrPdev, the record GDI holds as the
// driver's device handle for one print job, and GrPool, the memory pool that
// holds the record and every buffer of the job.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "code64/settings/context/plugins.h"
#include "code64/settings/context/settings_context.h"
#include "package/kvdlfilt/filter_table.h"
#include "platform/win32.h"

// ---- The pool ----
// A singly linked list of fixed global-memory blocks: the head word points
// at the newest block; each block carries one link word in front of the
// caller's bytes. Blocks are not zeroed. One pool per record, not locked.
struct GrPoolBlock;
struct GrPool {
  GrPoolBlock* head;  // the newest block, null when empty
};
GrPool* GrPoolCreate();
void* GrPoolAlloc(GrPool* pool, std::size_t size);
// An address that is not a block of the pool is ignored.
void GrPoolFree(GrPool* pool, void* address);
void GrPoolDestroy(GrPool* pool);
// Tests fill every new block with this byte (-1, the default: blocks are
// left as they come) so that a byte a writer forgot shows.
void GrPoolSetFillByte(int byte);

// ---- The record ----
inline constexpr std::uint32_t kGrPdevMagic = 0x19651013;

// Bits of GrPdev::flags.
enum GrPdevFlag : std::uint32_t {
  GrFlagDocStarted = 0x4,
  GrFlagOutputFailed = 0x8,
  GrFlagPageOpen = 0x8000,
  GrFlagHandedOver = 0x100000,  // the output went over to a record made by ResetDC
};

struct GrPdev;

// One block of the page buffer: this header, then the data bytes. end is one
// past the last data byte; a reused larger block has more bytes behind it
// (capacity) than its end lets the reservations see.
struct PageBlock {
  PageBlock* next;
  std::uint8_t* cur;  // first free byte
  std::uint8_t* end;
  std::size_t capacity;  // data bytes allocated; of a lent block, the bytes it stands for
  // Bytes outside the buffer that the block stands for (rows of a picture
  // being sent), or null. A lent block has no data of its own and takes no
  // reservation.
  const std::uint8_t* lent;
  std::uint8_t* Data() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};
static_assert(sizeof(PageBlock) % 8 == 0);
inline constexpr std::size_t kPageBlockBytes = 10240;

// The first block lives inside the stream; further blocks come from the pool.
struct GrFirstPageBlock {
  PageBlock block;
  std::uint8_t data[kPageBlockBytes];
};

// The output's write operation: output DLL or first filter. Non-zero on
// success; written receives the bytes taken.
using GrWriteFunction = BOOL (*)(ULONG_PTR output, LPVOID bytes, DWORD count, LPDWORD written);

// The job stream's output: the page buffer and the output binding.
struct GrOutputStream {
  HANDLE printer;  // the spooler printer handle, for the output module
  GrPdev* owner;   // back pointer to the record
  GrFirstPageBlock firstBlock;
  PageBlock* head;     // first block of the page buffer
  PageBlock* current;  // block that takes the next reservation
  std::uint32_t pendingBytes;  // reserved since the buffer was last emptied
  std::int32_t recordCount;    // reservations since then
  HMODULE outputModule;
  std::uint64_t outputHandle;
  GrWriteFunction writeFunction;  // a filter's write; null with the output library
  // The output library's write, which takes the output handle as a handle.
  BOOL (*libraryWrite)(HANDLE output, LPVOID bytes, DWORD count, LPDWORD written);
  std::uint32_t flushCount;  // flushes that wrote something; lets a record see it was cut
  // Blocks of the smallest size given back by a flush, kept for the next
  // reservations so that a page of many records does not return its memory
  // to the system and fault it in again every megabyte.
  PageBlock* spareBlocks;
  std::uint32_t spareCount;
  // Larger blocks (picture rows, bands) given back by a flush, kept the same
  // way: a page of large records would otherwise allocate, fault in and
  // free a fresh megabyte for each of them.
  PageBlock* spareLarge;
  std::size_t spareLargeBytes;
};

// Values of the line-attribute records.
struct GrLineAttrs {
  std::uint16_t dashStep;
  std::uint16_t join;
  std::uint16_t cap;
  std::int16_t width;
  std::uint8_t dashOffset;
  std::uint32_t miterLimit;
  std::uint32_t dashPattern;
};

// Colours of one drawing call as the colour record carries them: mode 2
// sends the second colour.
struct GrColorState {
  std::int16_t mode;
  std::uint32_t color2;
  std::uint32_t color;
  std::uint32_t color3;
  std::int16_t hasColor3;
  std::int16_t kind;
  std::uint32_t flag;
};

// A brush as it reaches the pattern and colour records; the pattern bytes
// follow the record (32 rows of 4 bytes for one bit, of 96 bytes for 24).
struct GrBrush {
  std::uint16_t kind;  // 0 solid, 2 one-bit pattern, 3 24-bit pattern
  std::int16_t originX, originY;
  std::uint32_t foreground;
  std::uint32_t background;
  std::uint16_t bitsPerPixel;
  std::uint16_t size;
  std::uint32_t hostMatched;
  const std::uint8_t* Pattern() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }
};

// The graphics state last sent in the page records, each part with its valid
// mark (line attributes, ROP, mix, brush pattern, colour); the page-record
// builders add theirs here. The cached font of the text hooks.
struct GrGraphicsStateCache {
  std::int32_t fontSelected;
  std::uint32_t lastFontId;
  std::uint32_t lastGlyphMode;
  std::uint16_t lineValid;
  GrLineAttrs line;
  std::uint16_t ropValid;
  std::uint32_t rop;
  std::uint16_t mixValid;
  std::uint32_t mix;
  std::uint16_t brushValid;
  std::uint16_t brushKind;
  std::int16_t brushOriginX, brushOriginY;
  std::uint16_t colorValid;
  GrColorState color;  // flag is not compared
};

// The clip the printer holds, as the clip selection last sent it: a pool
// block made at enable with valid 0, so that no clip counts as sent. The
// identity is a token of the clip, never a page-buffer address (blocks go
// at every flush); serial makes the tokens.
struct GrClipCache {
  std::uint32_t valid;
  std::uint32_t uniqueId;  // the clip object's iUniq
  std::uintptr_t identity;
  std::uint32_t kind;  // 0 no clip, 1 rectangle, 3 path
  RECTL rect;          // kind 1
  std::uint32_t serial;
};

// The output-paper items an automatic output paper replaced, kept so that the
// DEVMODE record shows what the user chose: slot 0 for the fit-to-A4
// extension (kdmFrontFunc bit 0x8), slot 1 for fit-to-paper (bit 0x20).
struct GrOutPaperSlot {
  std::uint64_t outPaperSize;  // kdmOutPaperSize
  std::uint64_t selectScale;   // kdmFuncSelectScale
  std::uint64_t scaleType;     // kdmScaleType
  std::int32_t inUse;
};
enum GrOutPaperSlotIndex : int { GrOutPaperA4Fit = 0, GrOutPaperFit = 1 };

struct GrDeviceFontTable;  // never built: no device font is offered
struct GrGlyphCacheEntry;  // the glyph download cache's chain links
inline constexpr int kGrGlyphBuckets = 1024;

// Field order follows the record's description; the byte size is not a
// contract (GDI treats the handle as opaque).
struct GrPdev {
  std::uint32_t headMagic;
  SettingsContext* settings;  // the job's context, graphics caller kind
  GrPool* pool;               // holds this record and all job buffers
  HANDLE printer;
  HDEV engineDevice;  // from DrvCompletePDEV
  HSURF surface;      // from DrvEnableSurface
  HPALETTE palette;   // the DEVINFO default palette
  std::uint32_t flags;
  std::int32_t paperSizeX, paperSizeY;  // as MdlGetCurrentPaperSize returns it
  std::uint32_t paperWidthDots, paperLengthDots;
  std::int32_t printWidthDots, printLengthDots;
  std::int32_t printWidthMm10, printLengthMm10;
  std::uint32_t paperSizeCode;
  std::int32_t offsetXDots, offsetYDots;
  std::int32_t pageCount;
  std::int32_t deviceFontCount;  // stays 0
  HMODULE module;
  std::int16_t copies;
  std::int16_t rasterMode;
  std::int16_t colorMode;
  std::int16_t orientation;
  std::uint16_t resolution;
  std::int16_t languageId;
  std::int16_t passThrough;
  std::uint32_t colorMachine;
  std::uint32_t emfSpool;
  std::uint32_t dmColor;
  std::int16_t printArea;
  std::uint32_t defaultFontOn;
  std::uint32_t eudcMode;
  std::uint32_t dropDrawing;
  std::int16_t monoVectorSurface;
  std::int16_t noStretchBltRop;
  std::uint32_t complexClipLimit;
  char* jobName;
  std::int16_t jobNameLength;
  GrDeviceFontTable* fontTable;
  GrClipCache* clipCache;
  GrBrush solidBrush;  // the record of a solid colour, rewritten at every use
  GrOutputStream stream;
  GrGraphicsStateCache graphicsState;
  std::int32_t bandOffsetX, bandOffsetY;
  std::int32_t bandCount;
  std::int32_t surfaceWidth, surfaceHeight;
  const WCHAR* spoolDllName;  // the output DLL's file name, from the context's constants
  HANDLE colorTransform, colorProfile;
  std::uint8_t colorMatching;
  std::uint8_t icmType;
  std::uint32_t textAsBitmap;
  GrGlyphCacheEntry* glyphBuckets[kGrGlyphBuckets];
  std::uint32_t glyphEntries;  // entries in the buckets: a clear of none walks none
  std::int16_t glyphGeneration;
  std::uint32_t prnMethod;
  DEVMODEW* devmode;  // the pool copy of the caller's DEVMODE, or null
  std::uint32_t jobId;
  std::int32_t startPageSeen;
  std::uint32_t takeOver;
  std::uint32_t apiUse;
  std::uint32_t devmodeRecord;
  std::uint32_t prnMethod7;
  OSVERSIONINFOW osVersion;
  std::uint32_t reduceImages;
  std::int32_t filtersPresent;
  PluginList* filterList;
  PluginIdList* filterChain;
  std::int32_t forceRawFilter;
  void* filterInterface;
  PFN_IKVDLGetInterface filterGetInterface;
  PFN_IKVDLDisposeInterface filterDisposeInterface;
  GrOutPaperSlot outPaper[2];
  std::uint32_t tailMagic;
};

// True for a non-null record whose first and last words hold the magic.
bool GrIsValidPdev(const GrPdev* pdev);
// The record of a hook's device handle, or null after setting
// ERROR_INVALID_PARAMETER: every hook's first step.
GrPdev* GrAcceptPdev(DHPDEV dhpdev);
GrPdev* GrAcceptSurface(SURFOBJ* pso);

// The module handle kept at process attach (null without one).
void GrSetModule(HMODULE module);
HMODULE GrGetModule();

// ---- Settings cache ----
int GrLoadPdevSettings(GrPdev* pdev);
void GrLoadPageGeometry(GrPdev* pdev);

// ---- GDI information ----
inline constexpr std::uint32_t kGrGdiInfoSize = 320;
inline constexpr std::uint32_t kGrDevInfoSize = 312;
void GrFillGdiInfo(GrPdev* pdev, ULONG size, ULONG* gdiInfo);
// False when the palette cannot be made.
bool GrFillDevInfo(GrPdev* pdev, ULONG size, DEVINFO* devInfo, ULONG halftonePatternSize);
ULONG GrGetHalftonePatternSize(ULONG xDpi, ULONG yDpi, int reduce);

struct GrCharsetCodePage {
  std::uint16_t charset;
  std::uint16_t codePage;
};
enum GrCharsetLookup : int { GrLookupCharset = 1, GrLookupCodePage = 2 };
int GrMapCharsetCodePage(std::uint32_t value, GrCharsetCodePage* out, int direction);

// ---- Output binding ----
inline constexpr int kGrPathChars = 260;
inline constexpr int kGrDriverPathMaxChars = 240;
// The driver directory (and, with withName, "\" and the output DLL's name)
// into buffer (kGrPathChars characters); also makes sure the process PATH
// holds the directory. 1 or 0.
int GrGetSpoolDllPath(GrPdev* pdev, HANDLE printer, WCHAR* buffer, int withName);
// A path in the ANSI code page, NUL-terminated, into out (capacity bytes
// with the terminator): its length, or -1 when it does not fit whole or a
// character has no ANSI form. A cut or substituted path could name another
// file, so it is refused, never handed on.
int GrPathToAnsi(const WCHAR* path, char* out, ULONG capacity);
// Whether a ';'-separated PATH value holds dir as a whole entry, compared
// without regard to case or a trailing backslash.
bool GrPathHasEntry(std::u16string_view path, std::u16string_view dir);

// The chain handed to the first output filter: the install paths of the
// filters that have one, in list order, then outputPath, then a null entry;
// count is the paths plus 2. Null when a copy cannot be had.
PluginIdList* GrBuildFilterChain(const PluginList* filters, const char* outputPath);
// Looks up the loaded filter's interface exports and asks for the version
// 256 table; the write function becomes the table's write. 1 or 0.
int GrBindFilterInterface(GrPdev* pdev);
// Loads the output library or the first filter and starts the document
// there. 0 when no output module loads, the filter's interface does not
// bind or open fails, or the output library has no write export.
int GrBindOutput(GrPdev* pdev, DWORD jobId);
void GrOutputStartPage(GrPdev* pdev);
// 0 when a filter's end page fails; the output library's result is not
// looked at.
int GrOutputEndPage(GrPdev* pdev);
// Ends and closes the document at the output, then unbinds it.
void GrOutputEndDoc(GrPdev* pdev);
// Disposes of the filter interface and unloads the module; the module is
// forgotten only when it unloads.
void GrUnbindOutput(GrPdev* pdev);

// ---- Documents ----
// 1 when the context exists, the model supports the item, has its node and
// the rules leave value (0: the whole item) enabled.
int GrIsItemValueUsable(SettingsContext* context, std::uint16_t itemId, std::uint16_t value);
// The job-name line for an ANSI name of n bytes into out (kGrJobNameLineMax
// bytes): the name cut to 232 bytes without splitting a double-byte pair,
// '"' as '\'', every control byte as a blank. The line's length.
inline constexpr std::size_t kGrJobNameMaxBytes = 232;
inline constexpr std::size_t kGrJobNameLineMax = 20 + kGrJobNameMaxBytes + 3;
std::size_t GrMakeJobNameLine(const char* name, std::size_t n, char* out);
// The notification line: the job-end notices the printer supports and the
// user chose, masked to 8 bits, so always 37 bytes ("@PJL COMMENT
// NOTIFICATION = " 28, "\"0xNN\"" 6, " \r\n" 3); out holds 38 with the
// terminator.
inline constexpr std::size_t kGrNotificationLineBytes = 37;
void GrMakeNotificationLine(SettingsContext* ctx, char* out);
// Hands the document and its output from the old record to the new one.
BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId);
BOOL DrvStartPage(SURFOBJ* pso);
BOOL DrvSendPage(SURFOBJ* pso);
BOOL DrvEndDoc(SURFOBJ* pso, FLONG flags);

// ---- Surfaces ----
// Lines of a raster band: about 300 KB of one-bit rows, rounded down to a
// multiple of 32 lines plus 32, at most the page height; 0 for an empty page.
LONG GrBandHeight(LONG width, LONG height);
// The band loop: the first band (white) at (0, 0) with no clip and a copy
// ROP, starting the page itself when EMF spooling sent no DrvStartPage;
// each next band sends the finished one as an image record at its place,
// whitens it and gives the next origin, or (-1, -1) and the page's end
// after the band that reaches below the page. A band not sent fails the
// job from then on.
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin);
BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin);

// ---- Text ----
// UTF-16 text (inputBytes bytes) to the ANSI code page into at most capacity
// bytes; stops before a character that does not fit whole. No terminator is
// added; the result is the bytes written. Callers pass mode 128.
inline constexpr int kGrAnsiMode = 128;
ULONG GrUnicodeToAnsi(char* output, ULONG capacity, const WCHAR* input, ULONG inputBytes, int mode);
ULONG GrWideLength(const WCHAR* text);

// ---- Device fonts (the table stays empty) ----
void* GrGetDeviceFont(GrDeviceFontTable* table, ULONG index);
FD_GLYPHSET* GrGetGlyphSet(GrPdev* pdev, GrDeviceFontTable* table, ULONG index);
void GrFreeDeviceFontTable(GrPdev* pdev, GrDeviceFontTable* table);

// ---- The entry table ----
inline constexpr ULONG kGrDriverVersion = 0x30101;
inline constexpr int kGrHookCount = 30;
BOOL GrFillDriverEnableData(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);

// ---- Hooks built here ----
DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns, ULONG capsSize,
                     ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName,
                     HANDLE printer);
void DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice);
void DrvDisablePDEV(DHPDEV dhpdev);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer,
                      ULONG size);
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count);

// ---- Exports ----
extern "C" {
BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
void DrvDisableDriver();
BOOL DrvQueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed);
}
