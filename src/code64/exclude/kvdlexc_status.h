// The status records of KVDLDrvGetStatus and KVDLDrvSetStatus as an
// application declares them: little-endian, 32-bit integers unless stated,
// NUL-terminated ANSI texts in fixed fields. Offset 0 of every record is the
// record version; on return it names the layout that was filled. A read
// writes only the fields its item names; the other bytes keep what the
// caller put there. Included by kvdlexc.h.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// The 32-byte record of most items: the main value at 4, details at 8 to
// 24 (or 16-bit per-object values from 8), the function switch at 28.
struct KvdlStatusRecord {
  std::uint32_t version;
  std::uint32_t value;
  std::uint32_t detail[5];  // offsets 8, 12, 16, 20, 24
  std::uint32_t switchValue;
};
static_assert(sizeof(KvdlStatusRecord) == 32 && offsetof(KvdlStatusRecord, switchValue) == 28);

// Item 1: a settings file's preset name and comment (824 bytes).
struct KvdlPresetFileRecord {
  std::uint32_t version;
  char path[260];      // in: absolute path of the file
  char name[37];       // out
  char comment[513];   // out, line ends CR LF
  char unused[10];
};
static_assert(sizeof(KvdlPresetFileRecord) == 824 && offsetof(KvdlPresetFileRecord, name) == 264 &&
              offsetof(KvdlPresetFileRecord, comment) == 301);

// Item 10: printing method and job-control texts (392, 408, 484 bytes). The
// password fields are never filled by a read.
struct KvdlPrintMethodRecordV1 {
  std::uint32_t version;
  std::uint32_t method;
  std::uint32_t fields;  // which fields are meant
  char userId[9];
  char jobPassword[5];
  char storedPassword[5];
  char ownerName[17];
  char documentName[17];
  char mergeFileName[65];
  char overlayPath[260];
  char pad[2];
};
struct KvdlPrintMethodRecordV2 {
  std::uint32_t version;
  std::uint32_t method;
  std::uint32_t fields;
  char userId[9];
  char jobPassword[5];
  char storedPassword[5];
  char ownerName[17];
  char documentName[17];
  char mergeFileName[65];
  char overlayPath[260];
  char jobPassword8[9];
  char storedPassword8[9];
};
struct KvdlPrintMethodRecordV3 {
  KvdlPrintMethodRecordV2 v2;
  char documentName8[17];
  char documentName9[17];
  char storedPassword9[9];
  char documentName10[17];
  char storedPassword10[9];
  char pad[3];
  std::uint32_t sharedPrinterData;
};
static_assert(sizeof(KvdlPrintMethodRecordV1) == 392 && offsetof(KvdlPrintMethodRecordV1, userId) == 12 &&
              offsetof(KvdlPrintMethodRecordV1, jobPassword) == 21 &&
              offsetof(KvdlPrintMethodRecordV1, storedPassword) == 26 &&
              offsetof(KvdlPrintMethodRecordV1, ownerName) == 31 &&
              offsetof(KvdlPrintMethodRecordV1, documentName) == 48 &&
              offsetof(KvdlPrintMethodRecordV1, mergeFileName) == 65 &&
              offsetof(KvdlPrintMethodRecordV1, overlayPath) == 130);
static_assert(sizeof(KvdlPrintMethodRecordV2) == 408 && offsetof(KvdlPrintMethodRecordV2, jobPassword8) == 390 &&
              offsetof(KvdlPrintMethodRecordV2, storedPassword8) == 399);
static_assert(sizeof(KvdlPrintMethodRecordV3) == 484 && offsetof(KvdlPrintMethodRecordV3, documentName8) == 408 &&
              offsetof(KvdlPrintMethodRecordV3, documentName9) == 425 &&
              offsetof(KvdlPrintMethodRecordV3, storedPassword9) == 442 &&
              offsetof(KvdlPrintMethodRecordV3, documentName10) == 451 &&
              offsetof(KvdlPrintMethodRecordV3, storedPassword10) == 468 &&
              offsetof(KvdlPrintMethodRecordV3, sharedPrinterData) == 480);

// Item 16: the working watermark (372, 412, 420 bytes).
struct KvdlWatermarkRecordV1 {
  std::uint32_t version;
  std::uint32_t kind;
  std::uint32_t position, opacity, page, fontStyle, effect, colour, density, fontSize, angle;
  char text[33];
  char fontName[32];
  char image[263];
};
struct KvdlWatermarkRecordV2 {
  KvdlWatermarkRecordV1 v1;
  std::uint32_t linePitch, textPattern, tilePattern, tileColour;
  std::uint32_t tileDensity, tileMask, tileRotate, secretPattern;
  std::uint32_t reserved[2];
};
struct KvdlWatermarkRecordV3 {
  KvdlWatermarkRecordV2 v2;
  std::uint32_t twoPlanePrint;
  std::uint32_t order;
};
static_assert(sizeof(KvdlWatermarkRecordV1) == 372 && offsetof(KvdlWatermarkRecordV1, angle) == 40 &&
              offsetof(KvdlWatermarkRecordV1, text) == 44 && offsetof(KvdlWatermarkRecordV1, fontName) == 77 &&
              offsetof(KvdlWatermarkRecordV1, image) == 109);
static_assert(sizeof(KvdlWatermarkRecordV2) == 412 && offsetof(KvdlWatermarkRecordV2, tileDensity) == 388 &&
              offsetof(KvdlWatermarkRecordV2, secretPattern) == 400);
static_assert(sizeof(KvdlWatermarkRecordV3) == 420 && offsetof(KvdlWatermarkRecordV3, order) == 416);

// Item 26: the user id (392 bytes).
struct KvdlUserIdRecord {
  std::uint32_t version;
  std::uint32_t unused;
  std::uint32_t flags;  // bit 0: a user id was read
  char userId[9];
  char reserved[371];
};
static_assert(sizeof(KvdlUserIdRecord) == 392 && offsetof(KvdlUserIdRecord, userId) == 12);

// Item 47: header and footer (104, 108 bytes).
struct KvdlHeaderFooterRecordV1 {
  std::uint32_t version;
  std::uint32_t flags;  // bit 0 date, bit 1 page, bit 2 text
  char fontName[32];
  std::uint32_t fontSize;
  std::uint32_t datePosition, dateForm, pagePosition, pageForm, textPosition, textForm;
  char text[36];
};
struct KvdlHeaderFooterRecordV2 {
  KvdlHeaderFooterRecordV1 v1;
  std::uint32_t order;
};
static_assert(sizeof(KvdlHeaderFooterRecordV1) == 104 && offsetof(KvdlHeaderFooterRecordV1, fontSize) == 40 &&
              offsetof(KvdlHeaderFooterRecordV1, textForm) == 64 && offsetof(KvdlHeaderFooterRecordV1, text) == 68);
static_assert(sizeof(KvdlHeaderFooterRecordV2) == 108);

// Item 50: driver information by selector (300 bytes). Selector 0 writes
// the driver version text over offsets 8 to 39 (kKvdlDriverVersionOffset)
// and the core version text at 40; the others use mode and value at 24 and
// 28 and the text at 40.
inline constexpr std::size_t kKvdlDriverVersionOffset = 8;
inline constexpr std::size_t kKvdlDriverVersionBytes = 32;
struct KvdlDriverInfoRecord {
  std::uint32_t version;
  std::uint32_t selector;  // in
  std::uint32_t area[4];
  std::uint32_t mode;   // offset 24
  std::uint32_t value;  // offset 28
  std::uint32_t area2[2];
  char text[260];
};
static_assert(sizeof(KvdlDriverInfoRecord) == 300 && offsetof(KvdlDriverInfoRecord, mode) == 24 &&
              offsetof(KvdlDriverInfoRecord, value) == 28 && offsetof(KvdlDriverInfoRecord, text) == 40);

// Item 55: copy protection (172 bytes).
struct KvdlCopyProtectRecord {
  std::uint32_t version;
  std::uint32_t mode, colour, density, tileMask, reserved514;
  char text[65];
  char fontName[35];
  std::uint32_t fontSize, fontStyle, angle, position, linePitch, reverse, outline;
  char reserved[20];
};
static_assert(sizeof(KvdlCopyProtectRecord) == 172 && offsetof(KvdlCopyProtectRecord, text) == 24 &&
              offsetof(KvdlCopyProtectRecord, fontName) == 89 && offsetof(KvdlCopyProtectRecord, fontSize) == 124 &&
              offsetof(KvdlCopyProtectRecord, outline) == 148);

// Item 56: a preset's name and comment (824 bytes, both versions).
struct KvdlPresetRecord {
  std::uint32_t version;
  char reserved[260];
  char name[37];
  char comment[513];
  char pad[2];
  std::uint32_t number;  // in: 1-based, 0 the current preset
  std::uint32_t unused;
};
static_assert(sizeof(KvdlPresetRecord) == 824 && offsetof(KvdlPresetRecord, name) == 264 &&
              offsetof(KvdlPresetRecord, comment) == 301 && offsetof(KvdlPresetRecord, number) == 816);

// Item 59: authentication user name and password (524 bytes); item 60: the
// network key (44 bytes). The texts are input only: a read never fills them.
struct KvdlAuthenticationRecord {
  std::uint32_t version;
  std::uint32_t mode;
  char userName[257];
  char password[259];
};
static_assert(sizeof(KvdlAuthenticationRecord) == 524 && offsetof(KvdlAuthenticationRecord, password) == 265);
struct KvdlNetworkKeyRecord {
  std::uint32_t version;
  std::uint32_t mode;
  char networkKey[33];
  char pad[3];
};
static_assert(sizeof(KvdlNetworkKeyRecord) == 44 && offsetof(KvdlNetworkKeyRecord, networkKey) == 8);

// Item 63: tray information (56 bytes).
struct KvdlTrayRecord {
  std::uint32_t version;
  std::uint32_t source;  // in: paper-source code
  std::uint32_t paper, orientation, media, lock;
  std::uint32_t sizeLimits[4];   // custom sizes of the short kind, display units
  std::uint32_t otherLimits[4];  // the other kind
};
static_assert(sizeof(KvdlTrayRecord) == 56 && offsetof(KvdlTrayRecord, sizeLimits) == 24 &&
              offsetof(KvdlTrayRecord, otherLimits) == 40);

// Item 67: chapters (36, 40 bytes).
struct KvdlChapterRecordV1 {
  std::uint32_t version;
  std::uint32_t chapterFunction;
  std::uint32_t unused;
  std::uint32_t count;
  std::uint32_t number;  // in: 1-based, 0 none
  std::uint32_t page, kind, tray, print;
};
struct KvdlChapterRecordV2 {
  KvdlChapterRecordV1 v1;
  std::uint32_t lastPage;
};
static_assert(sizeof(KvdlChapterRecordV1) == 36 && offsetof(KvdlChapterRecordV1, number) == 16 &&
              offsetof(KvdlChapterRecordV1, print) == 32);
static_assert(sizeof(KvdlChapterRecordV2) == 40);

}  // extern "C"
