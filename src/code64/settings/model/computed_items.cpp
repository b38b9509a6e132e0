// The computed-item dispatch table and the effective orientation.
#include "code64/settings/model/computed_items.h"

#include <array>

#include "code64/settings/context/paper_codes.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/computed_inputs.h"
#include "code64/settings/model/finisher_items.h"
#include "code64/settings/model/page_fit.h"
#include "code64/settings/model/paper_kinds.h"
#include "code64/settings/model/tray_tables.h"

namespace {

std::int32_t PrintPaperOrient(SettingsContext* ctx) { return JudgeEffectiveOrientation(ctx); }
template <std::int16_t Tray>
std::int32_t SameSize(SettingsContext* ctx) {
  return JudgeSameSize(ctx, Tray);
}
template <JudgeInput InsertTray>
std::int32_t SamePaper(SettingsContext* ctx) {
  return JudgeSamePaper(ctx, InsertTray);
}
std::int32_t ExtA4Fit(SettingsContext* ctx) { return CtxIsExtA4FitActive(ctx); }
template <std::uint8_t Kind>
std::int32_t IsPaperKind(SettingsContext* ctx) {
  return JudgeIsPaperKind(ctx, Kind);
}
template <std::int32_t A>
std::int32_t FeedKind(SettingsContext* ctx) {
  return JudgeFeedKindAvailable(ctx, A);
}

// The dispatch rows, grouped by predicate family; ids without a row answer 0.
constexpr ComputedRow kComputedRows[] = {
    // Finisher families: set, support-size, punch- and staple-position members.
    // Fin2250
    {723, JudgeFinisherItem<723>}, {724, JudgeFinisherItem<724>}, {725, JudgeFinisherItem<725>},
    {726, JudgeFinisherItem<726>}, {727, JudgeFinisherItem<727>}, {728, JudgeFinisherItem<728>},
    {729, JudgeFinisherItem<729>},
    // FinTolvenaBase
    {730, JudgeFinisherItem<730>}, {731, JudgeFinisherItem<731>}, {732, JudgeFinisherItem<732>},
    {733, JudgeFinisherItem<733>}, {734, JudgeFinisherItem<734>}, {735, JudgeFinisherItem<735>},
    {736, JudgeFinisherItem<736>},
    // Fin500
    {739, JudgeFinisherItem<739>}, {740, JudgeFinisherItem<740>}, {741, JudgeFinisherItem<741>},
    {742, JudgeFinisherItem<742>},
    // Fin1000
    {755, JudgeFinisherItem<755>}, {756, JudgeFinisherItem<756>}, {757, JudgeFinisherItem<757>},
    {758, JudgeFinisherItem<758>},
    // Fin50
    {759, JudgeFinisherItem<759>}, {760, JudgeFinisherItem<760>}, {761, JudgeFinisherItem<761>},
    {762, JudgeFinisherItem<762>}, {763, JudgeFinisherItem<763>}, {764, JudgeFinisherItem<764>},
    {765, JudgeFinisherItem<765>},
    // FinVesquin
    {771, JudgeFinisherItem<771>}, {772, JudgeFinisherItem<772>}, {773, JudgeFinisherItem<773>},
    {774, JudgeFinisherItem<774>},
    // FinTolvena
    {775, JudgeFinisherItem<775>}, {776, JudgeFinisherItem<776>}, {777, JudgeFinisherItem<777>},
    {778, JudgeFinisherItem<778>}, {779, JudgeFinisherItem<779>}, {780, JudgeFinisherItem<780>},
    {781, JudgeFinisherItem<781>},
    // FinBF11
    {787, JudgeFinisherItem<787>}, {788, JudgeFinisherItem<788>}, {789, JudgeFinisherItem<789>},
    {790, JudgeFinisherItem<790>}, {791, JudgeFinisherItem<791>}, {792, JudgeFinisherItem<792>},
    // Fin100
    {795, JudgeFinisherItem<795>}, {796, JudgeFinisherItem<796>}, {797, JudgeFinisherItem<797>},
    {798, JudgeFinisherItem<798>}, {799, JudgeFinisherItem<799>}, {800, JudgeFinisherItem<800>},
    {801, JudgeFinisherItem<801>},
    // FinMF
    {803, JudgeFinisherItem<803>}, {804, JudgeFinisherItem<804>}, {805, JudgeFinisherItem<805>},
    {806, JudgeFinisherItem<806>}, {807, JudgeFinisherItem<807>}, {808, JudgeFinisherItem<808>},
    {809, JudgeFinisherItem<809>},
    // FinByModel
    {811, JudgeFinisherItem<811>}, {812, JudgeFinisherItem<812>}, {813, JudgeFinisherItem<813>},
    {814, JudgeFinisherItem<814>}, {815, JudgeFinisherItem<815>}, {816, JudgeFinisherItem<816>},
    {817, JudgeFinisherItem<817>},
    // Custom-size width limits of the output paper.
    // (745 asks the punch form strictly, which is the same question as 743.)
    {743, JudgeOutputWidthStrict}, {744, JudgeOutputWidthLimit}, {745, JudgeOutputWidthStrict},
    {746, JudgeOutputWidthLimitByPunch},
    // The feed direction finishing needs.
    {827, JudgeFinishFeedSef}, {828, JudgeFinishFeedLef},
    // Effective orientation.
    {819, PrintPaperOrient},
    // Same size: the output paper is loaded in the tray.
    {820, SameSize<kTrayCodeAuto>},
    {821, SameSize<kTrayCode1>},
    {822, SameSize<kTrayCode2>},
    {823, SameSize<kTrayCode3>},
    {824, SameSize<kTrayCode4>},
    {825, SameSize<kTrayCodeLct>},
    {826, SameSize<kTrayCodeManual>},
    {829, SameSize<kTrayCode4>},
    {830, SameSize<kTrayCode5>},
    {832, SameSize<kTrayCode6>},
    {833, SameSize<kTrayCode7>},
    // KPD_ResolutionOverCheck: the destination resolution needs no fallback.
    {835, JudgeResolutionOverCheck},
    // Same paper: an insert tray's paper is also loaded in the job's tray.
    {836, SamePaper<JudgeInput::CoverTray>},
    {837, SamePaper<JudgeInput::MarkTray>},
    {838, SamePaper<JudgeInput::BackCoverTray>},
    {839, SamePaper<JudgeInput::ChapterTray>},
    {840, SamePaper<JudgeInput::ReverseCoverTray>},
    {841, ExtA4Fit},
    // Paper kinds.
    {842, IsPaperKind<1>},
    {843, IsPaperKind<2>},
    {844, IsPaperKind<3>},
    {845, FeedKind<1>},
    {846, FeedKind<0>},
};

constexpr bool RowsAreValid() {
  std::array<bool, kComputedCount> seen{};
  for (const ComputedRow& row : kComputedRows) {
    if (row.id < kRuleComputedFirst || row.id > kRuleComputedLast || row.judge == nullptr) return false;
    if (seen[row.id - kRuleComputedFirst]) return false;
    seen[row.id - kRuleComputedFirst] = true;
  }
  return true;
}
static_assert(RowsAreValid(), "each computed id has at most one row, inside 723-914");

// The predicate of every id, found once from the rows.
constexpr auto kPredicateOf = [] {
  std::array<ComputedPredicate, kComputedCount> at{};
  for (const ComputedRow& row : kComputedRows) at[row.id - kRuleComputedFirst] = row.judge;
  return at;
}();

}  // namespace

std::span<const ComputedRow> JudgeComputedRows() { return kComputedRows; }

std::int32_t JudgeComputedItem(SettingsContext* ctx, std::uint16_t itemId) {
  const auto id = static_cast<std::int16_t>(itemId);
  if (id < static_cast<std::int16_t>(kRuleComputedFirst) || id > static_cast<std::int16_t>(kRuleComputedLast)) return 0;
  const ComputedPredicate judge = kPredicateOf[static_cast<std::size_t>(id - kRuleComputedFirst)];
  return judge != nullptr ? judge(ctx) : 0;
}

int JudgeEffectiveOrientation(SettingsContext* ctx) {
  const bool portrait = JudgeInputCode(ctx, JudgeInput::Orientation) == 1;
  // A 2-up layout turns the page image on the sheet; so does a duplex
  // booklet type (17 to 22) when N-up does not apply.
  if (JudgeInputCode(ctx, JudgeInput::NupOn) == 1) {
    const std::int16_t nup = JudgeInputCode(ctx, JudgeInput::NupType);
    if (nup >= 1 && nup <= 18) return portrait ? 1 : 0;
  }
  if (JudgeInputCode(ctx, JudgeInput::DuplexOn) == 1 && JudgeInputCode(ctx, JudgeInput::DuplexType) > 16) {
    return portrait ? 1 : 0;
  }
  return portrait ? 0 : 1;
}

void JudgeInstallComputedItems() {
  RuleGetSources().computedItem = JudgeComputedItem;
  CtxSetOrientationJudge(JudgeEffectiveOrientation);
}
