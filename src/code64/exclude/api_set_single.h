// The set handlers of the status items that change one setting, or a few
// settings without interplay: the plain rows (public DEVMODE fields, output
// and print options, job actions, capability-gated and per-object colour
// settings), the colour balance, and the small groups: user ID, resolution,
// colour planes, load sharing, index-sheet rotation, inserted-sheet media and
// page separation. Each takes (settings context, status id, record, changed
// items, mode) and answers 1 when stored, -1 when refused.
#pragma once
#include <cstdint>

#include "api_set_kit.h"
#include "code64/settings/context/settings_context.h"

using ApiSetFn = std::int32_t(SettingsContext* ctx, std::uint32_t statusId, void* record, void* changedItems,
                              std::int32_t mode);

ApiSetFn ApiSetPlainRow;       // the rows of the plain table, found by status id
ApiSetFn ApiSetColourBalance;  // 43
ApiSetFn ApiSetUserId;         // 26
ApiSetFn ApiSetResolution;     // 34
ApiSetFn ApiSetPlanes;         // 35
ApiSetFn ApiSetLoadShare;      // 61
ApiSetFn ApiSetIndexRotation;  // 62
ApiSetFn ApiSetInsertMedia;    // 66
ApiSetFn ApiSetPageSeparation; // 73

// The paper-limit judgement that statuses 7, 8 and 61 ask after changing
// the paper or the load share (ApiRecheckPaperLimits: non-zero when out of
// limits). Tests put another in its place; the previous one is returned,
// null restores it.
using ApiPaperLimitsCheck = std::int32_t (*)(SettingsContext* ctx);
ApiPaperLimitsCheck ApiSetPaperLimitsCheck(ApiPaperLimitsCheck check);
// Asks the judgement in place: non-zero when the paper is out of limits.
std::int32_t ApiJudgePaperLimits(SettingsContext* ctx);

// The status ids of the plain table, to plug ApiSetPlainRow in with.
inline constexpr StatusSetRow kSingleSetRows[] = {
    {2, ApiSetPlainRow},     {3, ApiSetPlainRow},     {4, ApiSetPlainRow},     {5, ApiSetPlainRow},
    {6, ApiSetPlainRow},     {9, ApiSetPlainRow},     {22, ApiSetPlainRow},    {23, ApiSetPlainRow},
    {24, ApiSetPlainRow},    {25, ApiSetPlainRow},    {26, ApiSetUserId},      {27, ApiSetPlainRow},
    {29, ApiSetPlainRow},    {30, ApiSetPlainRow},    {31, ApiSetPlainRow},    {32, ApiSetPlainRow},
    {33, ApiSetPlainRow},    {34, ApiSetResolution},  {35, ApiSetPlanes},      {38, ApiSetPlainRow},
    {39, ApiSetPlainRow},    {40, ApiSetPlainRow},    {41, ApiSetPlainRow},    {42, ApiSetPlainRow},
    {43, ApiSetColourBalance}, {45, ApiSetPlainRow},  {46, ApiSetPlainRow},    {48, ApiSetPlainRow},
    {49, ApiSetPlainRow},    {52, ApiSetPlainRow},    {53, ApiSetPlainRow},    {57, ApiSetPlainRow},
    {61, ApiSetLoadShare},   {62, ApiSetIndexRotation}, {66, ApiSetInsertMedia}, {72, ApiSetPlainRow},
    {73, ApiSetPageSeparation}, {74, ApiSetPlainRow}, {76, ApiSetPlainRow},    {77, ApiSetPlainRow},
    {78, ApiSetPlainRow},    {257, ApiSetPlainRow},   {263, ApiSetPlainRow},   {265, ApiSetPlainRow},
    {266, ApiSetPlainRow},   {267, ApiSetPlainRow},   {268, ApiSetPlainRow},   {269, ApiSetPlainRow},
};
