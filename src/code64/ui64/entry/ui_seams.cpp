// The UI DLL's steps of the settings library.
#include "code64/ui64/entry/ui_seams.h"

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/library_seams.h"
#include "code64/ui64/entry/exchange_block.h"
#include "code64/ui64/entry/font_tables.h"
#include "code64/ui64/entry/ui_language.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/install/batch_install.h"
#include "code64/ui64/pages/lists/list_entries.h"
#include "platform/win32.h"

namespace {

// The work area's drawing handles are GDI objects of the property sheets.
void DeleteDrawHandle(HANDLE handle) { DeleteObject(handle); }

}  // namespace

void UiInstallSeams() {
  CtxSeams().uiRecordCreate = UiRecordCreate;
  CtxSeams().uiRecordFree = UiRecordFree;
  CtxSeams().fontDeleteCurrentRows = InstDeleteFontTables;
  CtxSeams().uiApplyExchangeRequest = UiApplyExchangeRequest;
  CtxSeams().qualitySaveByKey = QualitySaveByKey;
  CtxLibraryBuildSteps().helpLanguageCode = UiInitLanguageCode;
  CtxLibraryBuildSteps().deleteDrawHandle = DeleteDrawHandle;
  CtxLibraryBuildSteps().batchInstall = InstFinishBatchInstall;
}
