// DrvDocumentEvent: the stages of a print job in the application's process.
// Only the low 16 bits of the event code count. CREATEDCPRE (1),
// CREATEDCPOST (2) and STARTDOCPOST (13) need nothing; STARTDOCPRE (5) runs
// the installation check, sends the escape-122 texts and, when the printer
// data "AuthenticationMode" reads non-zero, the job-owner step; STARTPAGE
// (6) runs the installation check. Each of these answers 1 whatever its
// steps report (a document is never failed here); every other event
// answers 0.
#pragma once
#include <cstdint>

#include "platform/win32.h"

// The steps the events run, in a table so each can be watched on its own.
struct DocEventSteps {
  int (*ensureInstalled)(HANDLE printer, std::uint32_t flags, const PRINTER_INFO_2W* info);
  void (*sendStrings)(HANDLE printer, HDC hdc);
  int (*readAuthMode)(HANDLE printer, std::uint32_t* mode);
  void (*jobOwnerStartDoc)(HANDLE printer);
};
// The driver's own steps.
const DocEventSteps& DocEventDriverSteps();

// The dispatch of DrvDocumentEvent with the given steps.
int UiDocumentEvent(const DocEventSteps& steps, HANDLE printer, HDC hdc, int iEsc);
