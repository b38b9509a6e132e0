// Value tables of the reply handlers and the parallel-port reply table.
#include "status/sts_reply.h"

// rows must be a true array, not a pointer, because the count comes from sizeof; the tables
// therefore need no end row. The header's extern declarations must come first, as a const object
// at namespace scope would otherwise be local to its source file.
#define STS_FIELD_TABLE(name, rows, other) const StsFieldTable name = {rows, sizeof rows / sizeof rows[0], other}

namespace {

// StsFieldLookup takes the first exact match, so names must be unique while codes may repeat:
// JPOST and JPOSTSRT both give 34, JPOSTD and JPOSTDSRT both give 70. No row uses 0, the result
// for an unlisted name. StsOnTraySize narrows the code to SHORT, so new codes must fit one.
const StsFieldRow kPaperSizeRows[] = {
    {"A3", 5},          {"A4SRT", 9},        {"A4LONG", 8},       {"A5SRT", 13},        {"A5LONG", 12},
    {"A6", 17},         {"JISB4", 7},        {"JISB5SRT", 11},    {"JISB5LONG", 10},    {"JISB6", 15},
    {"JPOST", 34},      {"LEDGER", 58},      {"LEGAL", 21},       {"LETTERSRT", 23},    {"LETTERLONG", 22},
    {"HALFLETTERS", 27}, {"HALFLETTERL", 26}, {"EXECUTIVES", 25}, {"EXECUTIVEL", 24},   {"FGL", 60},
    {"FOOLSCAP", 62},   {"FOLIO", 28},       {"COM10LONG", 79},   {"MONARCHLONG", 80},  {"C5LONG", 81},
    {"C6LONG", 82},     {"DLLONG", 83},      {"K8", 64},          {"K16SRT", 66},       {"K16LONG", 65},
    {"A3WIDE", 69},     {"JPOSTSRT", 34},    {"JPOSTDLONG", 71},  {"JPOSTDSRT", 70},    {"JPOSTD", 70},
    {"CUSTOM", 2},
};

// Codes are separate from the paper sizes: JPOST is 24 here and 34 there. Each name has its own
// code, and StsOnTrayMedia narrows it to WORD. Matching covers the whole name, so "THICK" does not
// take the rows for "THICK2" or "THICK3".
const StsFieldRow kMediaRows[] = {
    {"PLAIN", 1},          {"RECYCLED", 2},       {"SPECIAL", 5},
    {"THICK", 6},          {"THICK2", 17},        {"THIN", 20},
    {"TABSTOCK", 8},       {"TRANSPARENCY", 3},   {"COLOR", 9},
    {"LETTERHEAD", 10},    {"PREPRINTED", 11},    {"PREPUNCHED", 12},
    {"LABELS", 13},        {"BOND", 14},          {"CARDSTOCK", 15},
    {"THICKDUPLEXBACKSIDE", 19}, {"PLAINDUPLEXBACKSIDE", 18}, {"USED", 35},
    {"USERCOLOR1", 22},    {"USERCOLOR2", 23},    {"JPOST", 24},
    {"JPOSTDUPLEXBACKSIDE", 25}, {"YELLOW", 26},  {"GREEN", 27},
    {"BLUE", 28},          {"PURPLE", 29},        {"IVORY", 30},
    {"ORANGE", 31},        {"PINK", 32},          {"RED", 33},
    {"GRAY", 34},          {"TRANSLUCENT", 4},    {"GLOSSY", 21},
    {"FILM", 7},           {"ENVELOPE", 36},      {"INKJETJPOST", 37},
    {"HGPLAIN", 38},       {"THICK3", 39},        {"SPECIAL2", 40},
    {"SPECIAL3", 41},      {"MIDDLETHICK", 42},   {"COATED", 43},
    {"THICKDUPLEXBACKSIDE2", 44}, {"THICKDUPLEXBACKSIDE3", 45},
};

// Fifths of a full tray as percentages, so "2/5" gives 40.
const StsFieldRow kQuantityRows[] = {
    {"END", 0}, {"1/5", 20}, {"2/5", 40}, {"3/5", 60}, {"4/5", 80}, {"FULL", 100},
};

// HPGL2 and GL2 are two names for one code. FIRMWARE has no row because StsOnConfigVersion deals
// with it before the lookup. The codes become item ids in the record's pLoadedEmul list, and those
// of KVEM and POSTSCRIPT also choose which version string is set.
const StsFieldRow kVersionRows[] = {
    {"KVDL", kStsEmulKvdl},  {"PCL", kStsEmulPcl5c},  {"POSTSCRIPT", kStsEmulPostScript},
    {"KVEM", kStsEmulKvem},  {"HPGL2", kStsEmulKvGl2}, {"GL2", kStsEmulKvGl2},
    {"Q16", kStsEmulEscP},   {"Q55", kStsEmulIbm5577}, {"Q98", kStsEmulPcPr201h},
    {"QTIFF", kStsEmulTiff}, {"PCLXL", kStsEmulPcl6},
};

// Neither this table nor the next uses 0, so a stored 0 after a lookup means the answer was not a
// listed name.
const StsFieldRow kMemoryUsageRows[] = {{"USER", 2}, {"PAGE", 1}};
const StsFieldRow kImageRotationRows[] = {{"POSSIBLE", 1}, {"IMPOSSIBLE", 2}};

}  // namespace

STS_FIELD_TABLE(kStsPaperSizes, kPaperSizeRows, 0);
STS_FIELD_TABLE(kStsMediaTypes, kMediaRows, 0);
STS_FIELD_TABLE(kStsPaperQuantities, kQuantityRows, 0);
// The fallback here is an emulation code, not 0, because the result is used as the id of a new
// item.
STS_FIELD_TABLE(kStsVersionKeywords, kVersionRows, kStsEmulUnknown);
STS_FIELD_TABLE(kStsMemoryUsages, kMemoryUsageRows, 0);
STS_FIELD_TABLE(kStsImageRotations, kImageRotationRows, 0);

// With section, key and value empty, the row matches on the category token itself. The handler
// then reads the line end and the answer line through ReadTrayAnswer.
#define STS_INQUIRE(item, handler, arg) {"INQUIRE", item, "", "", "", handler, arg}
// Here the tray name is a key under the IN TRAYS section, so the row matches once for each tray
// line, after StsOnConfigInTrays has handled the section's count.
#define STS_IN_TRAY(tray, handler, arg) {"INFO", "CONFIG", "IN TRAYS", tray, "", handler, arg}
#define STS_OUT_TRAY(tray, arg) {"INFO", "CONFIG", "OUT TRAYS", tray, "", StsOnDeviceOption, arg}
// The bin name is the section, not a key, and its state is left in the tokenizer for StsOnOutBin
// to read.
#define STS_OUT_BIN(bin, arg) {"INFO", "OUTBINSTATUS", bin, "", "", StsOnOutBin, arg}

// Rows with equal keys all run, in table order: the key INTRAY3 first makes sure the tray item
// exists, then adds kStsDevTray3Bank as a device. INTRAYMULTI, INTRAYMSIZE, INTRAYMMEDIA and
// INTRAYMANUAL all carry kStsTrayBypass, so their answers meet in one tray item. With the 7
// built-in rows the 47 here make 54, within the parser's index of 128. The null row must stay
// last, since the parser stops at the first null command.
const StsReplyRow kStsPortTable[] = {
    STS_INQUIRE("INTRAY1", StsOnTrayLocked, kStsTray1),
    STS_INQUIRE("INTRAY2", StsOnTrayLocked, kStsTray2),
    STS_INQUIRE("INTRAY3", StsOnTrayLocked, kStsTray3),
    STS_INQUIRE("INTRAY4", StsOnTrayLocked, kStsTray4),
    STS_INQUIRE("INTRAYLCT", StsOnTrayLocked, kStsTray3Lct),
    STS_INQUIRE("INTRAYMULTI", StsOnTrayLocked, kStsTrayBypass),
    STS_INQUIRE("INTRAY1SIZE", StsOnTraySize, kStsTray1),
    STS_INQUIRE("INTRAY2SIZE", StsOnTraySize, kStsTray2),
    STS_INQUIRE("INTRAY3SIZE", StsOnTraySize, kStsTray3),
    STS_INQUIRE("INTRAY4SIZE", StsOnTraySize, kStsTray4),
    STS_INQUIRE("INTRAYLCTSIZE", StsOnTraySize, kStsTray3Lct),
    STS_INQUIRE("INTRAYMSIZE", StsOnTraySize, kStsTrayBypass),
    STS_INQUIRE("INTRAY1QUANT", StsOnTrayQuantity, kStsTray1),
    STS_INQUIRE("INTRAY2QUANT", StsOnTrayQuantity, kStsTray2),
    STS_INQUIRE("INTRAY3QUANT", StsOnTrayQuantity, kStsTray3),
    STS_INQUIRE("INTRAY4QUANT", StsOnTrayQuantity, kStsTray4),
    STS_INQUIRE("INTRAYLCTQUANT", StsOnTrayQuantity, kStsTray3Lct),
    STS_INQUIRE("INTRAY1MEDIA", StsOnTrayMedia, kStsTray1),
    STS_INQUIRE("INTRAY2MEDIA", StsOnTrayMedia, kStsTray2),
    STS_INQUIRE("INTRAY3MEDIA", StsOnTrayMedia, kStsTray3),
    STS_INQUIRE("INTRAY4MEDIA", StsOnTrayMedia, kStsTray4),
    STS_INQUIRE("INTRAYLCTMEDIA", StsOnTrayMedia, kStsTray3Lct),
    STS_INQUIRE("INTRAYMMEDIA", StsOnTrayMedia, kStsTrayBypass),
    STS_IN_TRAY("INTRAY1", StsOnTrayPresent, kStsTray1),
    STS_IN_TRAY("INTRAY2", StsOnTrayPresent, kStsTray2),
    STS_IN_TRAY("INTRAY3", StsOnTrayPresent, kStsTray3),
    STS_IN_TRAY("INTRAY4", StsOnTrayPresent, kStsTray4),
    STS_IN_TRAY("INTRAYLCT", StsOnTrayPresent, kStsTray3Lct),
    STS_IN_TRAY("INTRAYMANUAL", StsOnTrayPresent, kStsTrayBypass),
    STS_OUT_BIN("UPPER", kStsBinStandard),
    STS_OUT_BIN("LOWER", kStsBinExternal),
    STS_OUT_BIN("FINISHERPROOF", kStsBinFinisherShift1),
    STS_OUT_BIN("FINISHERSHIFT", kStsBinFinisherShift2),
    STS_OUT_BIN("FINISHERBOOKLET", kStsBinBooklet),
    STS_OUT_BIN("OPTIONALOUTPUTBIN1", kStsBinMailbox1),
    STS_OUT_BIN("OPTIONALOUTPUTBIN2", kStsBinMailbox2),
    STS_OUT_BIN("OPTIONALOUTPUTBIN3", kStsBinMailbox3),
    STS_OUT_BIN("OPTIONALOUTPUTBIN4", kStsBinMailbox4),
    STS_IN_TRAY("INTRAYMANUAL", StsOnDeviceOption, kStsDevBypassTray),
    STS_IN_TRAY("INTRAY3", StsOnDeviceOption, kStsDevTray3Bank),
    STS_IN_TRAY("INTRAY4", StsOnDeviceOption, kStsDevTray34Bank),
    STS_IN_TRAY("INTRAYLCT", StsOnDeviceOption, kStsDevTray3Lct),
    STS_OUT_TRAY("OUTTRAYFINISH2250", kStsDevFinisher2Tray),
    STS_OUT_TRAY("OUTTRAYMAILBOX", kStsDevMailbox),
    STS_OUT_TRAY("OUTTRAYBOOKLET", kStsDevBookletFinisher),
    {"INFO", "CONFIG", "DUPLEX", "", "", StsOnDeviceOption, kStsDevDuplexFeed},
    {"INFO", "CONFIG", "DISK", "", "", StsOnDeviceOption, kStsDevHardDisk},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};
