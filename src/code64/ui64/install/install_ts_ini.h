// One-shot corrections of a terminal-server user's settings ini: lists that
// still point at the machine's settings files are re-pointed at the user's
// own copies, and a copy kept by older drivers in the user's LocalAppDataLow
// folder is moved to the user's "_kvdl" folder. Each is marked done in the
// user's ini ("TSIniCorrectDone", "LocalLowCorrectDone") and runs once. The
// caller holds the driver mutex.
#pragma once
#include "platform/spooler/spooler.h"

// Answers of the correction steps.
enum InstTsIniAnswer : int {
  InstTsIniDone = 0,        // done, or nothing left to do
  InstTsIniFailed = 1,      // a path could not be had
  InstTsIniNeeded = 2,      // the user's lists need the correction
  InstTsIniIncomplete = 3,  // nothing to correct, or a list without its names: set the user up anew
};

// Whether the user's ini needs the correction: its path not found 1; no such
// ini 3; "TSIniCorrectDone" present 0; "Count" present 2; else 3.
int InstNeedsTsIniCorrection(HANDLE printer);
// Each preset and quality set of the user's lists whose file lies in the
// machine settings folder is pointed at the same leaf in the user's folder,
// the file's printer section (for presets also "condition" and "disable")
// carried there. A listed entry without its name key stops the correction
// with 3; otherwise the user's default paths and "TSIniCorrectDone" are
// written (0; 3 when that fails).
int InstCorrectTsIni(HANDLE printer);
// The printer's section and the language section of the settings ini in
// "_kvdl" of the user's LocalAppDataLow, with the files their lists name
// there, carried into the user's ini and folder; each pending section is
// then marked "LocalLowCorrectDone". Without the old folder nothing is
// carried. 1, 0 when the user's ini or folder cannot be had.
int InstMigrateLocalLow(HANDLE printer);
