// The decoration table of the resource strings: 79 rows, then the end row.
// The item column names the item whose text a row appends or shows (tray
// and custom media names); the paper-size rows carry their slot there.
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"

namespace {
using K = DecorationKind;

// A paper-size row's slot (1 to 10, 11 and 12 for the two free sizes) in the
// item column: kept as the table has always held it, nothing reads it.
constexpr std::uint16_t Slot(std::uint16_t n) { return n; }

// item ids: column 2
constexpr DecorationRow kDecorations[80] = {
    {29, item::wdmPrintPostTray1Name, 0, K::AppendItemText},
    {30, item::wdmPrintPostTray2Name, 0, K::AppendItemText},
    {31, item::wdmPrintPostTray3Name, 0, K::AppendItemText},
    {32, item::wdmPrintPostTray4Name, 0, K::AppendItemText},
    {33, item::wdmPrintPostTray5Name, 0, K::AppendItemText},
    {34, item::wdmPrintPostTray6Name, 0, K::AppendItemText},
    {35, item::wdmPrintPostTray7Name, 0, K::AppendItemText},
    {36, item::wdmPrintPostTray8Name, 0, K::AppendItemText},
    {37, item::wdmPrintPostTray9Name, 0, K::AppendItemText},
    {813, item::wdmPrintPostTray1Name, 0, K::AppendItemText},
    {814, item::wdmPrintPostTray2Name, 0, K::AppendItemText},
    {815, item::wdmPrintPostTray3Name, 0, K::AppendItemText},
    {816, item::wdmPrintPostTray4Name, 0, K::AppendItemText},
    {817, item::wdmPrintPostTray5Name, 0, K::AppendItemText},
    {818, item::wdmPrintPostTray6Name, 0, K::AppendItemText},
    {819, item::wdmPrintPostTray7Name, 0, K::AppendItemText},
    {820, item::wdmPrintPostTray8Name, 0, K::AppendItemText},
    {821, item::wdmPrintPostTray9Name, 0, K::AppendItemText},
    {50017, item::wdmPrintPostTray1Name, 0, K::AppendItemText},
    {50018, item::wdmPrintPostTray2Name, 0, K::AppendItemText},
    {50019, item::wdmPrintPostTray3Name, 0, K::AppendItemText},
    {50020, item::wdmPrintPostTray4Name, 0, K::AppendItemText},
    {50021, item::wdmPrintPostTray5Name, 0, K::AppendItemText},
    {50022, item::wdmPrintPostTray6Name, 0, K::AppendItemText},
    {50023, item::wdmPrintPostTray7Name, 0, K::AppendItemText},
    {50024, item::wdmPrintPostTray8Name, 0, K::AppendItemText},
    {50025, item::wdmPrintPostTray9Name, 0, K::AppendItemText},
    {109, Slot(1), 0, K::PaperSize},
    {110, Slot(2), 0, K::PaperSize},
    {111, Slot(3), 0, K::PaperSize},
    {112, Slot(4), 0, K::PaperSize},
    {113, Slot(5), 0, K::PaperSize},
    {114, Slot(6), 0, K::PaperSize},
    {115, Slot(7), 0, K::PaperSize},
    {116, Slot(8), 0, K::PaperSize},
    {117, Slot(9), 0, K::PaperSize},
    {118, Slot(10), 0, K::PaperSize},
    {752, Slot(11), 0, K::PaperSize},
    {13379, Slot(11), 0, K::PaperSize},
    {753, Slot(12), 0, K::PaperSize},
    {13383, Slot(12), 0, K::PaperSize},
    {153, 0, 0, K::UnitName},
    {154, 0, 0, K::UnitName},
    {565, 0, 0, K::ModuleText},
    {566, 0, 0, K::ModuleText},
    {567, 0, 0, K::ModuleText},
    {568, 0, 0, K::ModuleText},
    {569, 0, 0, K::ModuleText},
    {570, 0, 0, K::ModuleText},
    {571, 0, 0, K::ModuleText},
    {572, 0, 0, K::ModuleText},
    {573, 0, 0, K::ModuleText},
    {574, 0, 0, K::ModuleText},
    {575, 0, 0, K::ModuleText},
    {576, 0, 0, K::ModuleText},
    {577, 0, 0, K::ModuleText},
    {578, 0, 0, K::ModuleText},
    {579, 0, 0, K::ModuleText},
    {580, 0, 0, K::ModuleText},
    {13273, 0, 0, K::SizeRange},
    {13274, 0, 0, K::SizeRange},
    {13275, 0, 0, K::SizeRange},
    {13276, 0, 0, K::SizeRange},
    {13708, item::wdmCustomMedia1Name, 0, K::CustomMedia},
    {13709, item::wdmCustomMedia2Name, 0, K::CustomMedia},
    {13710, item::wdmCustomMedia3Name, 0, K::CustomMedia},
    {13711, item::wdmCustomMedia4Name, 0, K::CustomMedia},
    {13712, item::wdmCustomMedia5Name, 0, K::CustomMedia},
    {13713, item::wdmCustomMedia6Name, 0, K::CustomMedia},
    {13714, item::wdmCustomMedia7Name, 0, K::CustomMedia},
    {13715, item::wdmCustomMedia8Name, 0, K::CustomMedia},
    {13716, item::wdmCustomMedia9Name, 0, K::CustomMedia},
    {13717, item::wdmCustomMedia10Name, 0, K::CustomMedia},
    {13718, item::wdmCustomMedia11Name, 0, K::CustomMedia},
    {13719, item::wdmCustomMedia12Name, 0, K::CustomMedia},
    {13720, item::wdmCustomMedia13Name, 0, K::CustomMedia},
    {13721, item::wdmCustomMedia14Name, 0, K::CustomMedia},
    {13722, item::wdmCustomMedia15Name, 0, K::CustomMedia},
    {13723, item::wdmCustomMedia16Name, 0, K::CustomMedia},
    {0, 0, 0, K{}},
};
}  // namespace

// The caller gets a pointer without a length, so the walk in ResFindDecoration ends only at the
// row whose string id is 0; that row has to stay last, and an id of 0 can never be looked up. The
// search is linear and takes the first match, so an id listed twice would use its earlier row. The
// ids are not in ascending order (13379 stands before 753), which rules out a binary search. A new
// row also needs the array bound of 80 raised, or the initializer no longer compiles. The table is
// constant with static lifetime, so nobody frees it.
const DecorationRow* ResGetDecorationTable() { return kDecorations; }
