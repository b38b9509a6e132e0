// The device-query mapping tables: {driver value, device code} rows, each
// ended by a zero row. In the option and tray tables the driver value is an
// item; in the others it is a tray code, paper or media value.
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/item_ids.h"

namespace settings_data {

// A const array has internal linkage in C++ unless declared extern first, so this line lets other
// files link to it. Fetch::Options looks up each reported option here. Codes 101 and 30 share one
// item, which is why Options also passes the raw code on. Codes 132 and 134 each stand in two
// rows, so the order of those rows can decide which item a lookup by code gives.
extern const DeviceMapRow kDeviceOptionMapRows[18];
// item ids: column 1
const DeviceMapRow kDeviceOptionMapRows[18] = {
    {item::kdmSourceOptionTypeDuplex, 1},
    {item::kdmSourceOptionTypeLCT1, 104},
    {item::kdmSourceOptionTypeBank, 102},
    {item::kdmSourceOptionTypeManual, 16},
    {item::kdmSourceOptionType1Step, 101},
    {item::kdmSourceOptionType1Step, 30},
    {item::kdmOutputOptionTypeMailbox2, 15},
    {item::kdmOutputOptionTypeFin2000, 33},
    {item::kdmOutputOptionTypeHDD, 3},
    {item::kdmOutputOptionTypeFin2000NA, 132},
    {item::kdmOutputOptionTypeFin2000EU, 133},
    {item::kdmOutputOptionTypeFin2000NE, 134},
    {item::kdmOutputOption2TypeFin1Dom, 26},
    {item::kdmOutputOption2TypeFIN4NA2, 132},
    {item::kdmOutputOption2TypeFIN4EU, 12},
    {item::kdmOutputOption2TypeFIN4NE, 134},
    {item::kdmOutputOption2TypeFin2Dom, 142},
    {0, 0},
};

// Presence items by device tray. Two device codes may mean one tray: 4 and 12 both set
// kdmTrayField1, 7 and 11 both set kdmTrayField25. The array size counts the zero row, so a new
// row needs a larger size and must stand before that row.
extern const DeviceMapRow kBidiTrayFieldsRows[14];
// item ids: column 1
const DeviceMapRow kBidiTrayFieldsRows[14] = {
    {item::kdmTrayField0, 3},
    {item::kdmTrayField1, 4},
    {item::kdmTrayField1, 12},
    {item::kdmTrayField2, 5},
    {item::kdmTrayField3, 6},
    {item::kdmTrayField5, 8},
    {item::kdmTrayField6, 9},
    {item::kdmTrayField25, 7},
    {item::kdmTrayField25, 11},
    {item::kdmTrayField27, 1},
    {item::kdmTrayField28, 2},
    {item::kdmTrayField29, 101},
    {item::kdmTrayField13, 70},
    {0, 0},
};

// Holds the same device codes as the presence table. Fetch::Trays tests just the presence item for
// 0 and then uses this one, so a device code added there needs a row here and in the paper, media
// and lock tables as well.
extern const DeviceMapRow kBidiTrayOrientsRows[14];
// item ids: column 1
const DeviceMapRow kBidiTrayOrientsRows[14] = {
    {item::kdmTrayOrient0, 3},
    {item::kdmTrayOrient1, 4},
    {item::kdmTrayOrient1, 12},
    {item::kdmTrayOrient2, 5},
    {item::kdmTrayOrient3, 6},
    {item::kdmTrayOrient5, 8},
    {item::kdmTrayOrient6, 9},
    {item::kdmTrayOrient25, 7},
    {item::kdmTrayOrient25, 11},
    {item::kdmTrayOrient27, 1},
    {item::kdmTrayOrient28, 2},
    {item::kdmTrayOrient29, 101},
    {item::kdmTrayOrient13, 70},
    {0, 0},
};

// The item names here count trays from 1 while the presence items count from 0: device tray 4 is
// kdmTray2Paper here and kdmTrayField1 there. Match rows by device code, not by the number in the
// name.
extern const DeviceMapRow kBidiTrayPapersRows[14];
// item ids: column 1
const DeviceMapRow kBidiTrayPapersRows[14] = {
    {item::kdmTray1Paper, 3},
    {item::kdmTray2Paper, 4},
    {item::kdmTray2Paper, 12},
    {item::kdmTray3Paper, 5},
    {item::kdmTray4Paper, 6},
    {item::kdmTray6Paper, 8},
    {item::kdmTray7Paper, 9},
    {item::kdmTray26PaperLCT1, 7},
    {item::kdmTray26PaperLCT1, 11},
    {item::kdmTray28PaperManual, 1},
    {item::kdmTray29PaperMulti, 2},
    {item::kdmTray30PaperExt1, 101},
    {item::kdmTray14Paper, 70},
    {0, 0},
};

// Takes the media code that MapMedia derives for the tray. Device trays 7 and 11 share an item, so
// if a device reports both, the later one in its list decides the value.
extern const DeviceMapRow kBidiTrayMediaRows[14];
// item ids: column 1
const DeviceMapRow kBidiTrayMediaRows[14] = {
    {item::kdmTray1Media, 3},
    {item::kdmTray2Media, 4},
    {item::kdmTray2Media, 12},
    {item::kdmTray3Media, 5},
    {item::kdmTray4Media, 6},
    {item::kdmTray6Media, 8},
    {item::kdmTray7Media, 9},
    {item::kdmTray26MediaLCT1, 7},
    {item::kdmTray26MediaLCT1, 11},
    {item::kdmTray28MediaManual, 1},
    {item::kdmTray29MediaMulti, 2},
    {item::kdmTray30MediaExt1, 101},
    {item::kdmTray14Media, 70},
    {0, 0},
};

// The lock item also picks the tray's bit in the chapter words of Fetch::Trays, by its distance
// from kdmTrayLock0: device tray 3 gives bit 0. Reordering these rows is harmless, but pairing a
// code with another item moves its bit.
extern const DeviceMapRow kBidiTrayLocksRows[14];
// item ids: column 1
const DeviceMapRow kBidiTrayLocksRows[14] = {
    {item::kdmTrayLock0, 3},
    {item::kdmTrayLock1, 4},
    {item::kdmTrayLock1, 12},
    {item::kdmTrayLock2, 5},
    {item::kdmTrayLock3, 6},
    {item::kdmTrayLock5, 8},
    {item::kdmTrayLock6, 9},
    {item::kdmTrayLock25, 7},
    {item::kdmTrayLock25, 11},
    {item::kdmTrayLock27, 1},
    {item::kdmTrayLock28, 2},
    {item::kdmTrayLock29, 101},
    {item::kdmTrayLock13, 70},
    {0, 0},
};

extern const DeviceMapRow kBidiTrayCodesRows[14];
// Here the first column is a driver tray code, not an item. Device trays 4 and 12 share their
// items in the other tables but keep separate codes, 3 and 5, while 1 and 2 both become 4.
const DeviceMapRow kBidiTrayCodesRows[14] = {
    {1, 3}, {3, 4}, {5, 12}, {2, 5}, {256, 6}, {262, 8}, {263, 9}, {11, 11},
    {11, 7}, {4, 1}, {4, 2}, {286, 101}, {298, 70}, {0, 0},
};

extern const DeviceMapRow kBidiPapersRows[63];
// The first row has device code 0 but a nonzero driver value, so it does not end the table; a row
// ends it when both columns are 0. MapPaper turns 2048 and 2049, the values of device codes 0 and
// 1, into 0.
const DeviceMapRow kBidiPapersRows[63] = {
    {2048, 0}, {1, 23}, {3, 58}, {5, 21}, {6, 27}, {7, 25}, {512, 69}, {66, 72},
    {8, 5}, {9, 9}, {11, 13}, {269, 73}, {12, 7}, {13, 11}, {518, 75}, {14, 62},
    {28, 31}, {31, 33}, {37, 52}, {43, 34}, {82, 70}, {70, 17}, {88, 15}, {513, 28},
    {514, 60}, {20, 53}, {27, 32}, {517, 64}, {93, 66}, {2049, 1}, {449, 2}, {267, 90},
    {268, 91}, {270, 92}, {271, 93}, {538, 257}, {533, 258}, {529, 259}, {527, 260}, {525, 261},
    {536, 270}, {532, 271}, {528, 272}, {526, 273}, {541, 103}, {542, 104}, {544, 106}, {545, 108},
    {546, 110}, {547, 111}, {548, 112}, {552, 274}, {553, 275}, {554, 276}, {555, 277}, {556, 278},
    {557, 279}, {558, 280}, {559, 281}, {560, 282}, {561, 283}, {562, 284}, {0, 0},
};

extern const DeviceMapRow kBidiPapers2Rows[36];
// Searched by MapPaper when the first table has no row for the code, and a hit sets orientation 1.
// Device paper 9 gives 9 with orientation 0 from the first table, 8 gives 9 with orientation 1
// from this one. Codes 0, 1 and 2 stand in both, so the first table answers for them.
const DeviceMapRow kBidiPapers2Rows[36] = {
    {2048, 0}, {1, 22}, {3, 57}, {5, 20}, {6, 26}, {7, 24}, {512, 56}, {268, 88},
    {66, 86}, {8, 4}, {9, 8}, {11, 12}, {271, 89}, {269, 87}, {12, 6}, {13, 10},
    {14, 61}, {28, 81}, {31, 82}, {37, 80}, {43, 78}, {82, 71}, {70, 16}, {88, 14},
    {514, 59}, {20, 79}, {27, 83}, {517, 63}, {93, 65}, {542, 105}, {544, 107}, {545, 109},
    {518, 74}, {2049, 1}, {449, 2}, {0, 0},
};

extern const DeviceMapRow kBidiMediaRows[64];
// Several device codes may share a driver value, as 9 and 22 do with 264. Device code 6 stands in
// two rows, with 257 and 292, so changing their order can change what a lookup by that code gives.
const DeviceMapRow kBidiMediaRows[64] = {
    {2048, 0}, {1, 1}, {2, 3}, {257, 6}, {258, 5}, {260, 2}, {262, 13}, {263, 4},
    {264, 9}, {265, 10}, {266, 11}, {267, 12}, {268, 14}, {269, 15}, {270, 16}, {271, 20},
    {513, 18}, {515, 19}, {272, 8}, {3, 21}, {264, 22}, {279, 23}, {263, 4}, {274, 24},
    {517, 25}, {280, 26}, {281, 27}, {282, 28}, {283, 29}, {284, 30}, {285, 31}, {286, 32},
    {287, 33}, {288, 34}, {294, 7}, {292, 6}, {293, 17}, {297, 39}, {291, 40}, {298, 41},
    {276, 36}, {275, 37}, {259, 38}, {302, 43}, {519, 44}, {299, 42}, {520, 45}, {1025, 100},
    {1026, 101}, {1027, 102}, {1028, 103}, {1029, 104}, {1030, 105}, {1031, 106}, {1032, 107}, {1033, 108},
    {1034, 109}, {1035, 110}, {1036, 111}, {1037, 112}, {1038, 113}, {1039, 114}, {1040, 115}, {0, 0},
};

}  // namespace settings_data
