// The capability handlers that answer a list of values.
#include "api_caps_dispatch.h"
#include "api_caps_handlers.h"
#include "api_caps_lists.h"

namespace {

// Capabilities that list the allowed values of a setting.
struct AllowedValuesRow {
  std::uint32_t capabilityId;
  std::uint16_t setting;
};
constexpr AllowedValuesRow kAllowedValuesRows[] = {
    {2, 13},    // dmDefaultSource: the paper sources
    {4, 54},    // kdmMediaType
    {6, 53},    // kdmOutputTrayID, with its leading 0
    {15, 46},   // kdmOutPaperSize
    {39, 119},  // kdmSortType
    {40, 121},  // kdmStapleType
    {41, 120},  // kdmPunchType
};

const AllowedValuesRow* FindAllowedValuesRow(std::uint32_t id) {
  for (const AllowedValuesRow& r : kAllowedValuesRows)
    if (r.capabilityId == id) return &r;
  return nullptr;
}

}  // namespace

std::int32_t CapsAllowedValues(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer) {
  const AllowedValuesRow* row = FindAllowedValuesRow(capabilityId);
  if (row == nullptr) return 0;
  return ListAllowedValues(ctx, capabilityId, static_cast<std::uint32_t*>(buffer), row->setting, CapsRoom(ctx));
}
