// The name and value tables of the management-information conversion.
#include <iterator>

#include "status/sts_pminfo.h"

namespace {

// N is deduced from the array itself, so a row added to a table is counted without a second edit;
// kStatusBits, for one, gives 3. The parameter is a reference to an array because a plain pointer
// would lose the length.
template <typename Row, std::size_t N>
constexpr StsTable<Row> Table(const Row (&rows)[N]) {
  // Just the address and the count are kept, so the rows must outlive the view; the arrays in this
  // namespace have static storage and do.
  return {rows, N};
}

// "Tray 3" is also the start of "Tray 3 (LCT)", so names must be compared whole: a prefix match
// would give code 5 where 11 is meant.
const StsNameCodeRow kTrayNames[] = {
    {"Tray 1", kStsTray1},       {"Tray 2", kStsTray2},          {"Tray 3", kStsTray3},
    {"Tray 4", kStsTray4},       {"Bypass Tray", kStsTrayBypass}, {"Tray 3 (LCT)", kStsTray3Lct},
};

// Two names share kStsBinFinisherShift2, so the way back from code to name is not unique: a search
// by code 4 in row order meets "Finisher Shift Tray 2" first.
const StsNameCodeRow kBinNames[] = {
    {"Standard Tray", kStsBinStandard},
    {"External Tray", kStsBinExternal},
    {"Mailbox Tray 1", kStsBinMailbox1},
    {"Mailbox Tray 2", kStsBinMailbox2},
    {"Mailbox Tray 3", kStsBinMailbox3},
    {"Mailbox Tray 4", kStsBinMailbox4},
    {"Finisher Shift Tray 1", kStsBinFinisherShift1},
    {"Finisher Shift Tray 2", kStsBinFinisherShift2},
    {"Finisher Shift Tray", kStsBinFinisherShift2},
    {"Finisher Booklet Tray", kStsBinBooklet},
};

// Several spellings lead to one code: "PCL5c" and "PCL 5c Emulation" both give 18, "PCL 6
// Emulation" and "PCL XL Emulation" both give 17.
const StsNameCodeRow kEmulationNames[] = {
    {"KVEM", kStsEmulKvem},
    {"KVDL", kStsEmulKvdl},
    {"Adobe PostScript 3", kStsEmulPostScript},
    {"PCL5c", kStsEmulPcl5c},
    {"KV-GL/2", kStsEmulKvGl2},
    {"ESC/P", kStsEmulEscP},
    {"IBM5577", kStsEmulIbm5577},
    {"PC-PR201H", kStsEmulPcPr201h},
    {"TIFF", kStsEmulTiff},
    {"PCL 5e Emulation", kStsEmulPcl5e},
    {"PCL 6 Emulation", kStsEmulPcl6},
    {"PCL XL Emulation", kStsEmulPcl6},
    {"PCL 5c Emulation", kStsEmulPcl5c},
};

// Option numbers of the management library to device codes.
const StsValueCodeRow kOptionDevices[] = {
    {143, kStsDevTray3Bank},   {144, kStsDevTray34Bank},    {145, kStsDevTray3Lct},
    {146, kStsDevBypassTray},  {149, kStsDevFinisher2Tray}, {150, kStsDevMailbox},
    {151, kStsDevPunchJp2},    {152, kStsDevPunchUs23},     {153, kStsDevPunchJp2Eu4},
    {154, kStsDevPunchNeu4},   {155, kStsDevDuplexFeed},    {156, kStsDevDuplexUnit},
    {157, kStsDevHardDisk},    {523, kStsDevBookletFinisher}, {538, kStsDevPunchEu4},
};

// Media bits of the management library to the media codes of the PJL path.
const StsValueCodeRow kMediaBits[] = {
    {1, 1},        {2, 2},        {4, 5},        {8, 9},        {16, 10},      {32, 11},
    {64, 12},      {128, 13},     {256, 14},     {512, 15},     {1024, 8},     {2048, 3},
    {4096, 6},     {8192, 18},    {16384, 19},   {32768, 20},   {65536, 21},   {131072, 4},
    {262144, 35},  {524288, 22},  {1048576, 23}, {2097152, 24}, {4194304, 25},
};

// Width x length in mm; rows for a width that is not available follow, and
// the end row last.
const StsPaperDimensionRow kPaperDimensions[] = {
    {1189, 841, 90}, {841, 594, 91}, {594, 841, 88}, {594, 420, 72}, {420, 594, 86}, {420, 297, 5},
    {297, 420, 4}, {1030, 728, 92}, {728, 515, 93}, {515, 728, 89}, {515, 364, 73}, {364, 515, 87},
    {364, 257, 7}, {257, 364, 6}, {297, 210, 9}, {210, 297, 8}, {257, 182, 11}, {182, 257, 10},
    {210, 148, 13}, {148, 210, 12}, {148, 105, 17}, {105, 148, 16}, {182, 128, 15}, {128, 182, 14},
    {148, 100, 34}, {431, 279, 58}, {279, 431, 57}, {355, 215, 21}, {215, 355, 20}, {279, 215, 23},
    {215, 279, 22}, {215, 139, 27}, {139, 215, 26}, {266, 184, 25}, {184, 266, 24}, {330, 203, 60},
    {330, 215, 62}, {330, 209, 28}, {241, 104, 53}, {104, 241, 79}, {190, 98, 52}, {98, 190, 80},
    {229, 162, 31}, {162, 229, 81}, {162, 114, 33}, {114, 162, 82}, {220, 110, 32}, {110, 220, 83},
    {390, 267, 64}, {267, 195, 66}, {195, 267, 65}, {457, 304, 69}, {148, 100, 34}, {148, 200, 71},
    {200, 148, 70}, {558, 431, 75}, {kStsPMNone, 841, 257}, {kStsPMNone, 594, 258}, {kStsPMNone, 420, 259},
    {kStsPMNone, 297, 260}, {kStsPMNone, 210, 261}, {kStsPMNone, 728, 270}, {kStsPMNone, 515, 271},
    {kStsPMNone, 364, 272}, {kStsPMNone, 257, 273}, {kStsPMNone, 0, kStsPaperCustom},
};

// Bits of the 'd' status word that stand for a status, in the order the
// statuses are added.
const StsStatusBitRow kStatusBits[] = {
    {27, kStsNoResponseCode, false},
    {7, 10003, true},
    {22, 10023, true},
};

}  // namespace

// A const at namespace scope is local to its file unless an earlier declaration says extern, so
// other files can reach these views just through such a declaration.
const StsTable<StsNameCodeRow> kStsPMTrayNames = Table(kTrayNames);
const StsTable<StsNameCodeRow> kStsPMBinNames = Table(kBinNames);
const StsTable<StsNameCodeRow> kStsPMEmulationNames = Table(kEmulationNames);
// Table() cannot make an empty view, since C++ has no arrays of length zero; with count 0 a loop
// over the rows ends before it touches the null pointer.
const StsTable<StsNameCodeRow> kStsPMFontNames = {nullptr, 0};
const StsTable<StsNameCodeRow> kStsPMMediaNames = {nullptr, 0};
const StsTable<StsNameCodeRow> kStsPMModelNames = {nullptr, 0};
// The option numbers have gaps (147 and 148 have no row), so this is a table to search, not to
// index.
const StsTable<StsValueCodeRow> kStsPMOptionDevices = Table(kOptionDevices);
// Each key is a single bit, from 1 up to 4194304 (bit 22), so a value with two bits set, such as
// 3, equals no row. The codes do not follow the bit order: 1024 gives 8 and 2048 gives 3.
const StsTable<StsValueCodeRow> kStsPMMediaBits = Table(kMediaBits);
// Each orientation has its own code: 297 x 210 is 9, 210 x 297 is 8, so width and length must not
// be swapped. The count includes the end row.
const StsTable<StsPaperDimensionRow> kStsPMPaperDimensions = Table(kPaperDimensions);
// Row order is not bit order: bit 27 comes before 7 and 22, and sorting the rows would change the
// order in which statuses are added.
const StsTable<StsStatusBitRow> kStsPMStatusBits = Table(kStatusBits);
