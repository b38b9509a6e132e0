// The steps of context creation and destruction that other parts of the
// library own (the compiled model, the settings-block builder, item
// synchronisation, the feature modules, the font lists, the help language),
// and the differences between the DLLs that link the library. Each DLL
// installs them at process attach; a missing step leaves creations that need
// it failing with a null context.
#pragma once
#include "code64/settings/context/settings_context.h"

struct CtxBuildSeams {
  // The compiled model (null when it cannot be had) and the rule evaluator's
  // stack (0, or -1 when it cannot be allocated).
  const void* (*loadModel)(SettingsContext* ctx);
  int (*allocRuleStack)(SettingsContext* ctx);
  void (*freeRuleStack)(SettingsContext* ctx);
  // A newly allocated settings block of defaults, or null.
  BYTE* (*buildDefaultBlock)(SettingsContext* ctx, int buildType);
  // Loads the stored items into the context.
  int (*syncOpenItems)(SettingsContext* ctx);
  // The feature modules of the context.
  void (*installModules)(SettingsContext* ctx);
  void (*removeModules)(SettingsContext* ctx);
  // The two-letter help-language code of the printer; without it the code
  // of the printer-data value "HelpFileName".
  const WCHAR* (*helpLanguageCode)(SettingsContext* ctx);
  // The UI DLL's batch-install step after a build-type-0 creation, and the
  // release of its drawing handles.
  void (*batchInstall)(SettingsContext* ctx);
  void (*deleteDrawHandle)(HANDLE handle);
};

// The library's own steps, used while no record is installed; the library's
// later parts fill theirs at process attach.
CtxBuildSeams& CtxLibraryBuildSteps();

// Installs the steps (the record must outlive every context); null goes
// back to the library's own.
void CtxSetBuildSeams(const CtxBuildSeams* seams);
const CtxBuildSeams* CtxGetBuildSeams();

// Which DLL the library runs in: the graphics DLL keeps the template's page
// table and frees no resource modules.
enum class CtxLibraryHost { Api = 0, Ui = 1, Graphics = 2 };
void CtxSetLibraryHost(CtxLibraryHost host);
CtxLibraryHost CtxGetLibraryHost();

// Process attach: the library host, both cache tables cleared, the cache
// locks created, the mutex handle forgotten. Process detach: every parked
// context destroyed, the locks deleted, the mutex handle closed, the cached
// models freed.
void CtxProcessAttach(CtxLibraryHost host);
void CtxProcessDetach();
