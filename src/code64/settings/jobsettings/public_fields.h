// The public DEVMODE fields as settings items: each field's driver default
// and its check against the printer model, the bits of dmFields they keep,
// the items derived from the fields and the fields derived back from items.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Kinds of DmInitPublicFields: validate every field (defaults where
// invalid); take the model defaults and the printer's DEVMODE, then
// validate; any other kind sets every field to its default.
inline constexpr int kPublicInitValidate = 1;
inline constexpr int kPublicInitFromPrinter = 2;
inline constexpr int kPublicInitDefaults = 0;

// Modes of DmSyncDerivedItems: 1 after driver defaults, 2 after a merge;
// modes 1, 3 and 4 rebuild kdmOther.
inline constexpr int kDeriveAfterDefaults = 1;
inline constexpr int kDeriveAfterMerge = 2;

// One public field: its item, its check (null: never checked) and its
// default setter (null: never set). The check answers whether the field
// stands and keeps the bits of dmFields the field owns.
struct PublicFieldRow {
  std::uint16_t itemId;
  bool (*check)(SettingsContext* ctx);
  void (*setDefault)(SettingsContext* ctx);
};
// The rows in field order (items 1 to 34).
const PublicFieldRow* DmGetPublicFieldTable(int* count);

void DmInitPublicFields(BYTE* block, int kind, SettingsContext* ctx);
void DmSetPublicDefaults(BYTE* block, SettingsContext* ctx);
void DmValidatePublicFields(SettingsContext* ctx);
// The validation walk (mode 1), the derived items (mode 1), the private
// texts, and dmDuplex as the duplex items say.
void DmFinishDriverDefaults(BYTE* block, SettingsContext* ctx);
// The settings-ini name and the version texts; the exchange block emptied.
void DmInitPrivateTexts(SettingsContext* ctx);
// Resolution, source and destination geometry, the printer stamps, kdmOther
// (modes 1, 3, 4), wdmUIStart, event 53, kdmExtOutputEMFSpool.
void DmSyncDerivedItems(BYTE* block, SettingsContext* ctx, int mode);
// DmSyncDerivedItems, then dmDuplex, dmMediaType, dmCollate and dmFormName
// from their items.
void DmSyncPublicFields(BYTE* block, SettingsContext* ctx, int mode);
// dmDuplex from kdmFuncSelectDuplex and kdmDuplexType, dmMediaType from
// kdmMediaType, dmCollate from kdmFuncSelectSort where the printer can sort
// (0 where it cannot); none touches dmFields.
void DmSetPublicDuplex(SettingsContext* ctx);
void DmSetPublicMediaType(SettingsContext* ctx);
void DmSetPublicCollate(SettingsContext* ctx);
// dmFormName := the name of the spooler's form of the model paper
// dmPaperSize holds; its dmFields bit is left as the field's check set it. A
// custom size, a paper without a form or a context without a printer keeps
// the name it has.
void DmSetPublicFormName(SettingsContext* ctx);

// The source geometry from dmPaperSize and the destination geometry from
// kdmOutPaperSize.
void DmUpdateSrcGeometry(SettingsContext* ctx);
void DmUpdateDstGeometry(BYTE* block, SettingsContext* ctx);

// The feature modules told that the public fields (event 13) or the
// settings (event 11) changed.
void UcfNotifyFieldsChanged(SettingsContext* ctx);
void UcfNotifySettingsChanged(SettingsContext* ctx);

// Puts the geometry updates behind the settings core's seams.
void DmInstallPublicFieldSeams();
