// The fixed tables of the picture and list controls; transcribed once from
// their tables, each row as given. Rows are found by key, never by index.
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

// Owner-drawn item sizes by control id; the first row of an id counts.
constexpr MeasureItemRow kMeasureItems[] = {
    {2001, 108, 107}, {2009, 16, 14}, {2007, 16, 14}, {2011, 16, 14},
    {2017, 16, 14}, {2023, 16, 14}, {2032, 16, 14}, {2013, 16, 14},
    {2036, 16, 14}, {2041, 16, 14}, {2044, 16, 14}, {2017, 16, 14},
    {2053, 16, 14}, {2070, 16, 14}, {2064, 16, 14}, {2007, 16, 14},
    {2066, 16, 14}, {2078, 16, 14}, {2083, 16, 14}, {2085, 77, 78},
    {2466, 77, 78}, {2087, 91, 51}, {2467, 91, 51}, {2089, 16, 14},
    {2095, 16, 14}, {2100, 49, 42}, {2476, 49, 42}, {2102, 49, 42},
    {2477, 49, 42}, {2895, 16, 14}, {2713, 16, 14}, {2813, 16, 16},
    {2109, 16, 14}, {2117, 16, 14}, {3027, 16, 14}, {2134, 42, 42},
    {2135, 16, 14}, {2152, 16, 14}, {2164, 16, 16}, {2617, 16, 14},
    {2168, 16, 14}, {2170, 16, 14}, {2385, 16, 16}, {2384, 16, 16},
    {2139, 108, 107}, {2217, 16, 14}, {2364, 16, 16}, {2632, 16, 14},
    {2256, 16, 14}, {2260, 16, 14}, {2709, 16, 16}, {2572, 16, 14},
    {2574, 16, 14}, {2251, 16, 14}, {2253, 16, 14}, {2258, 16, 14},
    {2278, 16, 14}, {2256, 16, 14}, {2572, 16, 14}, {2574, 16, 14},
    {2303, 16, 16}, {2885, 16, 14}, {2385, 16, 16}, {2384, 16, 16},
    {2305, 16, 14}, {2314, 16, 14}, {2316, 16, 14}, {2318, 16, 14},
    {2320, 16, 14}, {2334, 16, 14}, {2647, 16, 14}, {2653, 16, 14},
    {2655, 16, 14}, {2658, 16, 14}, {2660, 16, 14}, {2663, 16, 14},
    {2665, 16, 14}, {3184, 16, 14}, {2349, 16, 14}, {2440, 16, 14},
    {2861, 16, 14}, {2443, 16, 14}, {2863, 16, 14}, {2485, 16, 14},
    {2484, 16, 14}, {2491, 16, 14}, {2697, 16, 14}, {2752, 16, 16},
    {2865, 16, 14}, {2781, 16, 16}, {2771, 16, 16}, {2867, 16, 14},
    {2791, 16, 16}, {2800, 16, 16}, {2846, 16, 14}, {2855, 16, 14},
    {1121, 0, 0}, {1137, 0, 0}, {2921, 16, 14}, {2912, 16, 14},
    {2914, 16, 14}, {2937, 16, 14}, {2941, 16, 14}, {2948, 16, 14},
    {2950, 16, 14}, {2958, 16, 14}, {3029, 16, 14}, {3100, 16, 14},
    {3105, 16, 14}, {3112, 16, 14}, {3138, 16, 14}, {3132, 16, 14},
    {3134, 16, 14}, {3148, 16, 14}, {3223, 16, 14}, {3227, 16, 14},
    {3225, 16, 14}, {2817, 16, 16}, {2457, 42, 42}, {1121, 0, 0},
    {1137, 0, 0}, {1121, 0, 0}, {1137, 0, 0}, {1121, 0, 0},
    {1137, 0, 0}, {1121, 0, 0}, {1137, 0, 0}, {1121, 0, 0},
    {1137, 0, 0}, {1121, 0, 0}, {1137, 0, 0},
    {0, 0, 0},
};

// Offset lists: each moves a hit rectangle while its item has value id 1.
constexpr HitOffsetRow kNoOffsets[] = {{0, 0, 0}};
// Zero-based pair of offsets in picture units: UiHitRowRect adds 0 across and 8 down while item
// 10018 has value id 1. The 10058 row for value 266 then goes from {40, 20, 55, 39} to {40, 28,
// 55, 47}, and the one for 267 from {40, 39, 55, 58} to {40, 47, 55, 66}. Both rows must use the
// same list, or the two areas would overlap or part.
constexpr HitOffsetRow kOffset10018_Down[] = {{10018, 0, 8}, {0, 0, 0}};
// A negative dy moves the rectangle up. The rows of items 10074 to 10077 share it: with item 10023
// at value id 1, {40, 31, 55, 49} becomes {40, 23, 55, 41} and {40, 50, 55, 68} becomes {40, 42,
// 55, 60}, so the gap of one between them stays.
constexpr HitOffsetRow kOffset10023_Up[] = {{10023, 0, -8}, {0, 0, 0}};
// Both distances are 0, so {74, 37, 88, 49} stays where it is whatever value item 10014 has. The
// item id must stay non-zero all the same, because a zero item ends the list.
constexpr HitOffsetRow kOffset10014_None[] = {{10014, 0, 0}, {0, 0, 0}};
// The same shift as for item 10018, in a list of its own. UiHitRowRect adds up the rows of one
// list, so both items in a single list would move a rectangle by 16 when both have value id 1. A
// hit row points to just one list, which is why the 10058 rows stand twice in kOutputHits, once
// with each.
constexpr HitOffsetRow kOffset10020_Down[] = {{10020, 0, 8}, {0, 0, 0}};

// Hit rectangles of the printer picture's input trays (values of dmDefaultSource), in search order.
constexpr PictureHitRow kTrayHits[] = {
    {kPictureModelId, {95, 73, 142, 80}, 0, 2, 0, 0, kNoOffsets},
    {kPictureModelId, {95, 81, 142, 88}, 0, 3, 0, 0, kNoOffsets},
    {kPictureModelId, {95, 89, 142, 96}, 10023, 5, 0, 0, kNoOffsets},
    {kPictureModelId, {95, 89, 142, 96}, 10020, 5, 0, 0, kNoOffsets},
    {kPictureModelId, {95, 97, 142, 104}, 10020, 6, 0, 0, kNoOffsets},
    {kPictureModelId, {95, 89, 142, 104}, 10018, 169, 0, 0, kNoOffsets},
    {kPictureModelId, {147, 63, 165, 72}, 0, 4, 0, 0, kNoOffsets},
    {kPictureModelId, {0, 0, 0, 0}, 0, 0, 0, 0, kNoOffsets},
};

// Hit rectangles of the printer picture's output bins (values of kdmOutputTrayID), in search order.
constexpr PictureHitRow kOutputHits[] = {
    {kPictureModelId, {107, 32, 148, 41}, 0, 339, 0, 0, kNoOffsets},
    {kPictureModelId, {74, 23, 88, 37}, 0, 340, 0, 0, kNoOffsets},
    {kPictureModelId, {106, 7, 131, 13}, 10057, 32, 0, 0, kNoOffsets},
    {kPictureModelId, {106, 14, 131, 20}, 10057, 31, 0, 0, kNoOffsets},
    {kPictureModelId, {106, 21, 131, 27}, 10057, 30, 0, 0, kNoOffsets},
    {kPictureModelId, {106, 28, 131, 34}, 10057, 29, 0, 0, kNoOffsets},
    {kPictureModelId, {40, 20, 55, 39}, 10058, 266, 0, 0, kOffset10018_Down},
    {kPictureModelId, {40, 39, 55, 58}, 10058, 267, 0, 0, kOffset10018_Down},
    {kPictureModelId, {40, 31, 55, 49}, 10074, 266, 0, 0, kOffset10023_Up},
    {kPictureModelId, {40, 50, 55, 68}, 10074, 267, 0, 0, kOffset10023_Up},
    {kPictureModelId, {40, 31, 55, 49}, 10075, 266, 0, 0, kOffset10023_Up},
    {kPictureModelId, {40, 50, 55, 68}, 10075, 267, 0, 0, kOffset10023_Up},
    {kPictureModelId, {40, 31, 55, 49}, 10076, 266, 0, 0, kOffset10023_Up},
    {kPictureModelId, {40, 50, 55, 68}, 10076, 267, 0, 0, kOffset10023_Up},
    {kPictureModelId, {40, 31, 55, 49}, 10077, 266, 0, 0, kOffset10023_Up},
    {kPictureModelId, {40, 50, 55, 68}, 10077, 267, 0, 0, kOffset10023_Up},
    {kPictureModelId, {74, 37, 88, 49}, 10064, 443, 0, 0, kOffset10014_None},
    {kPictureModelId, {74, 49, 88, 61}, 10064, 444, 0, 0, kOffset10014_None},
    {kPictureModelId, {57, 73, 80, 81}, 10102, 269, 0, 0, kNoOffsets},
    {kPictureModelId, {39, 40, 57, 58}, 10102, 27, 0, 0, kNoOffsets},
    {kPictureModelId, {40, 20, 55, 39}, 10058, 266, 0, 0, kOffset10020_Down},
    {kPictureModelId, {40, 39, 55, 58}, 10058, 267, 0, 0, kOffset10020_Down},
    {kPictureModelId, {57, 73, 80, 81}, 10098, 269, 0, 0, kNoOffsets},
    {kPictureModelId, {39, 40, 57, 58}, 10098, 27, 0, 0, kNoOffsets},
    {kPictureModelId, {57, 73, 80, 81}, 10099, 269, 0, 0, kNoOffsets},
    {kPictureModelId, {39, 40, 57, 58}, 10099, 27, 0, 0, kNoOffsets},
    {kPictureModelId, {57, 73, 80, 81}, 10100, 269, 0, 0, kNoOffsets},
    {kPictureModelId, {39, 40, 57, 58}, 10100, 27, 0, 0, kNoOffsets},
    {kPictureModelId, {57, 73, 80, 81}, 10101, 269, 0, 0, kNoOffsets},
    {kPictureModelId, {39, 40, 57, 58}, 10101, 27, 0, 0, kNoOffsets},
    {kPictureModelId, {57, 73, 80, 81}, 10103, 269, 0, 0, kNoOffsets},
    {kPictureModelId, {39, 40, 57, 58}, 10103, 27, 0, 0, kNoOffsets},
    {kPictureModelId, {0, 0, 0, 0}, 0, 0, 0, 0, kNoOffsets},
};

// Picture id ranges, searched in this order.
constexpr PictureRangeRow kPictureRanges[] = {
    {8213, 10000, PictureSource::BitmapDll},  {6001, 6228, PictureSource::LanguageDll},
    {6239, 6400, PictureSource::LanguageDll}, {7955, 7972, PictureSource::LanguageDll},
    {7983, 7999, PictureSource::LanguageDll}, {8101, 8169, PictureSource::LanguageDll},
    {8184, 8212, PictureSource::LanguageDll}, {6229, 6238, PictureSource::BitmapDll},
    {6401, 7954, PictureSource::BitmapDll},   {7973, 7982, PictureSource::BitmapDll},
    {8000, 8100, PictureSource::BitmapDll},   {8170, 8183, PictureSource::BitmapDll},
    {0, 0, PictureSource::LanguageDll},
};

// Tray labels: the static that shows a tray's paper and media, by tray number
// (n names items 10175 + n, 10207 + n and 10143 + n).
constexpr TrayLabelRow kTrayLabels[] = {
    {2410, 0}, {2412, 1}, {2413, 2}, {2411, 28}, {2458, 0}, {2459, 1},
    {2460, 2}, {2461, 28}, {2462, 0}, {2463, 1}, {2464, 2}, {2465, 28},
    {2518, 0}, {2519, 1}, {2520, 2}, {2521, 28}, {2538, 3}, {2539, 25},
    {2540, 27}, {2541, 3}, {2542, 25}, {2543, 27}, {2544, 3}, {2545, 25},
    {2546, 27}, {2547, 3}, {2548, 25}, {2549, 27}, {2566, 25}, {2567, 25},
    {2568, 25}, {2569, 25}, {2770, 4}, {2768, 4}, {2717, 4}, {2809, 29},
    {2718, 4}, {2810, 29}, {2772, 0}, {2782, 1}, {2783, 2}, {2786, 3},
    {2787, 25}, {2784, 25}, {2788, 27}, {2785, 28}, {2720, 4}, {2812, 29},
    {2754, 0}, {2760, 1}, {2761, 2}, {2764, 3}, {2765, 25}, {2762, 25},
    {2766, 27}, {2763, 28}, {2719, 4}, {2811, 29},
    {0, 0},
};

// Bitmaps beside the values of the copy-deterrent colour combo.
constexpr ValueBitmapRow kValueBitmaps[] = {
    {2937, 13137, 7447, 7451, 0}, {2937, 13138, 7446, 7450, 0}, {2937, 13139, 7445, 7449, 0},
    {2937, 13140, 7448, 7452, 0}, {0, 0, 0, 0, 0},
};

// Fixed captions of push buttons (-1: an empty caption).
constexpr CaptionOverrideRow kCaptionOverrides[] = {
    {2037, -1},  // KPD_IDC_BASIC_BUTTON_MAINTENANCE
    {2038, -1},  // KPD_IDC_BASIC_BUTTON_PRESETSAVE
    {2079, -1},  // KPD_IDC_EDIT_BUTTON_MAINTENANCE
    {2080, -1},  // KPD_IDC_EDIT_BUTTON_PRESETSAVE
    {2096, -1},  // KPD_IDC_FINISH_BUTTON_MAINTENANCE
    {2097, -1},  // KPD_IDC_FINISH_BUTTON_PRESETSAVE
    {2114, -1},  // KPD_IDC_OTHERS_BUTTON_MAINTENANCE
    {2115, -1},  // KPD_IDC_OTHERS_BUTTON_PRESETSAVE
    {2714, -1},  // KPD_IDC_CVRMARK_BUTTON_MAINTENANCE
    {2715, -1},  // KPD_IDC_CVRMARK_BUTTON_PRESETSAVE
    {2003, 13187},  // KPD_IDC_PRESET_BUTTON_CHANGE
    {2002, -1},  // KPD_IDC_PRESET_BUTTON_MAINTENANCE
    {2140, 13191},  // KPD_IDC_MAINTENANCE_BUTTON_PRESET_DELETE
    {2143, 13189},  // KPD_IDC_MAINTENANCE_BUTTON_MOVEBACK
    {2144, 13190},  // KPD_IDC_MAINTENANCE_BUTTON_MOVENEXT
    {2502, 13192},  // KPD_IDC_USER_QUALITY_BUTTON_COLORBALANCEDOWN
    {2503, 13193},  // KPD_IDC_USER_QUALITY_BUTTON_COLORBALANCEUP
    {2792, 13194},  // KPD_IDC_CHAPTER_BUTTON_ADD
    {2802, 13195},  // KPD_IDC_CHAPTER_BUTTON_DELL
    {2803, 13196},  // KPD_IDC_CHAPTER_BUTTON_DELLALL
    {2922, -1},  // KPD_IDC_MASTERPRINT_BUTTON_MAINTENANCE
    {2923, -1},  // KPD_IDC_MASTERPRINT_BUTTON_PRESETSAVE
    {3114, -1},  // KPD_IDC_MASTERPRINT2_BUTTON_MAINTENANCE
    {3115, -1},  // KPD_IDC_MASTERPRINT2_BUTTON_PRESETSAVE
    {0, 0},
};
}  // namespace

// The walk ends at control id 0, so a new row must go before the closing one. Some ids stand more
// than once, such as 2007, 2256 and 1121, at present with equal sizes; a new size entered only in
// a later duplicate would have no effect.
const MeasureItemRow* UiGetMeasureItemTable() { return kMeasureItems; }
// The argument is ignored, so each caller gets the same rows. The closing row still carries
// kPictureModelId, and real rows may have 0 right after the rectangle, so neither field can mark
// the end; the empty rectangle and the value 0 do. Areas overlap: the one for 169, {95, 89, 142,
// 104}, covers those for 5 and 6 together, so a point alone does not settle the tray.
const PictureHitRow* UiGetTrayHitTable(std::uint32_t) { return kTrayHits; }
// The argument is ignored here too, and the end looks as in the tray table. A caller has to pass
// each row through UiHitRowRect before testing a point, since some of the areas for 266 and 267
// move with an item. The pair for 269 and 27 is repeated with equal rectangles for the six items
// 10098 to 10103, so moving that area in the picture means changing all six pairs.
const PictureHitRow* UiGetOutputHitTable(std::uint32_t) { return kOutputHits; }
// Both ends of a range belong to it: 6228 is found in LanguageDll and 6229 in BitmapDll. The
// ranges cover 6001 to 10000 without gap or overlap, so their order changes only the length of the
// search, not its answer. A new range must keep them disjoint, or the earlier row wins. The source
// named in the closing row is not an answer, because the walk stops there.
const PictureRangeRow* UiGetPictureRangeTable() { return kPictureRanges; }
// Tray number 0 is a real tray, as in the first row, so only control id 0 ends the table. Several
// statics may show the same tray. For control 2411 the number is 28, which leads to items 10203,
// 10235 and 10171.
const TrayLabelRow* UiGetTrayLabelTable() { return kTrayLabels; }
// A row is identified by control and value together, since control 2937 fills every row but the
// closing one. The two picture ids of a row lie 4 apart, but they do not follow the order of the
// values (13137 has 7447, 13139 has 7445, 13140 has 7448), so they must be looked up and not
// calculated.
const ValueBitmapRow* UiGetValueBitmapTable() { return kValueBitmaps; }
// An empty caption is -1 and not 0, which keeps it apart from the closing row, where both fields
// are 0. A reader must test for -1 before using the number as a string id. A button without a row
// has no fixed caption.
const CaptionOverrideRow* UiGetCaptionOverrideTable() { return kCaptionOverrides; }
