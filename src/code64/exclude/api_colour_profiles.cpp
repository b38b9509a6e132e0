// The colour profiles the feature modules offer through the settings API.
#include "api_colour_profiles.h"

#include "code64/settings/jobsettings/ucf_api_operation.h"

std::uint32_t ApiGetColourProfileCount(SettingsContext* ctx) {
  UcfApiCountRequest request{};
  return UcfApiOperation(ctx, UcfApiCmmCount, &request) != 0 ? request.count : 0;
}

int ApiSelectColourProfile(SettingsContext* ctx, std::int32_t index, WCHAR* name) {
  if (name == nullptr) return 0;
  UcfApiNameRequest request{index, name, 0};
  return UcfApiOperation(ctx, UcfApiCmmName, &request);
}
