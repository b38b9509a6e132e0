// Operations of the later layers of the settings library (model and rules,
// job settings, the settings API's PJL layer) that the settings core calls.
//
// The core is built before those layers exist, so it reaches each of them
// through one pointer of this record. A layer installs its operations with
// CtxSetLayerOps when it comes; until then a missing pointer answers as if the
// layer had nothing to say: no feature module answers an event, no custom-size
// limits are found, the model has no node and no resource-DLL name, nothing is
// disabled, the PJL layer lists no values, stores and loads do nothing.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

struct SettingsLayerOps {
  // Feature modules: an event with its payload (answers travel in the payload).
  void (*UcfSendEvent)(SettingsContext* ctx, std::uint32_t code, void* payload);
  // Custom-size limits in 1200-dpi dots for a tray and orientation; 1 found.
  int (*UcfGetFreeSizeLimits)(SettingsContext* ctx, std::int32_t tray, std::int32_t orientation,
                              std::int32_t* minimum, std::int32_t* maximum, int lengthFlag);
  // Loads custom-size slot index (0-9) into its items.
  void (*PrsLoadFreeSize)(SettingsContext* ctx, int index);
  // Source and destination paper geometry (landscape-swapped) of a paper code
  // translated through the value map of itemId.
  void (*DmSetSrcPaperOriented)(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
  void (*DmSetDstPaperOriented)(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
  // Saves the changed items of a settings-block part.
  int (*SyncSaveArea)(SettingsContext* ctx, int area, std::uint32_t flags);
  // The model's language resource DLL name, or null.
  const WCHAR* (*MdlGetUiResDllName)(SettingsContext* ctx);
  // The item's model node, or null.
  const void* (*MdlFindItemNode)(std::uint16_t itemId, SettingsContext* ctx);
  // 1 when the node's rule disables the value id (0: the whole item).
  int (*RuleIsDisabled)(const void* node, std::uint16_t valueId, SettingsContext* ctx);
  // The allowed values of an item's PJL row: 0 copied or nothing listed, 1
  // values exist but the array is missing or too small, -1 no work buffer.
  int (*PjlListAllowedValues)(SettingsContext* ctx, std::uint16_t itemId, std::int32_t capacity,
                              std::int32_t* values, std::int32_t* count);
};

// Installs the record (copied); null restores the empty record.
void CtxSetLayerOps(const SettingsLayerOps* ops);
const SettingsLayerOps& CtxGetLayerOps();

// Calls through the record with the "nothing there" answers.
void CoreSendEvent(SettingsContext* ctx, std::uint32_t code, void* payload);
int CoreGetFreeSizeLimits(SettingsContext* ctx, std::int32_t tray, std::int32_t orientation, std::int32_t* minimum,
                          std::int32_t* maximum, int lengthFlag);
