// A printer interface DLL for the spooler's PrinterProperties tests and the
// printer DC tests. Its device-sheet callback (one page) logs its reasons;
// the spooler reaches it through the common property-sheet UI. Its own, older
// PrinterProperties export runs the same callback at the top of a sheet. The
// spooler exports a function of that name too; the test's view tells which
// one the DLL's own calls and addresses reach.
#include <cstring>
#include <string>

#include "platform/gdi/printer_dc.h"
#include "platform/ui/template_builder.h"
#include "platform/win32.h"

namespace {

std::string g_log;
// The answer to each document event, set by the test (1 when not set).
int g_answers[16] = {};
// The event at which the DLL deletes the DC it is told about (0: none).
int g_deleteAt = 0;

void Log(const std::string& text) {
  if (!g_log.empty()) g_log += ",";
  g_log += text;
}

INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

HPROPSHEETPAGE MakePage() {
  static kvdltest::AlignedTemplate page = [] {
    kvdltest::TemplateBuilder b;
    b.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
    b.title = u"Device";
    return kvdltest::AlignedTemplate(b.Bytes());
  }();
  PROPSHEETPAGEW psp{};
  psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
  psp.dwFlags = PSP_DLGINDIRECT;
  psp.pResource = page.get();
  psp.pfnDlgProc = PageProc;
  return CreatePropertySheetPageW(&psp);
}

}  // namespace

KVDL_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit);
      std::string init = header && header->hPrinter ? "init printer" : "init";
      if (header && (header->Flags & DPS_NOPERMISSION)) init += " read-only";
      Log(init);
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                   reinterpret_cast<LPARAM>(MakePage()), 0)
                 ? 1
                 : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      static WCHAR title[] = u"Office";
      reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam)->pTitle = title;
      Log("header");
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
      Log("set_result " + std::to_string(info->Result));
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      Log("destroy " + std::to_string(lParam));
      if (lParam) info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
      return 1;
    default: return -1;
  }
}

// A null printer answers 7 without a sheet: only this DLL's function does.
KVDL_EXPORT BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  Log("PrinterProperties");
  if (!hPrinter) return 7;
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, hPrinter, nullptr};
  HMODULE compstui = LoadLibraryA("compstui.dll");
  auto run = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(compstui, "CommonPropertySheetUIW"));
  DWORD result = 0;
  LONG rc = run ? run(hWnd, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result) : -1;
  if (compstui) FreeLibrary(compstui);
  return rc >= 0 && result > 0;
}

// Document events: each is noted in the recording driver's log when that
// DLL is loaded ("0 DocumentEvent N -> ANSWER"), and STARTDOCPRE sends the
// escape-122 table with three rows on the DC, as the UI DLL does.
KVDL_EXPORT int DrvDocumentEvent(HANDLE, HDC hdc, int iEsc, ULONG, PVOID, ULONG, PVOID) {
  int event = iEsc & 0xFFFF;
  int answer = event > 0 && event < 16 && g_answers[event] ? g_answers[event] : 1;
  if (HMODULE rec = GetModuleHandleW(u"kvdlrec.dll")) {
    if (auto note = reinterpret_cast<void (*)(const char*)>(GetProcAddress(rec, "RecDriverNote")))
      note(("DocumentEvent " + std::to_string(event) + " -> " + std::to_string(answer)).c_str());
  }
  if (event == DOCUMENTEVENT_STARTDOCPRE && answer != DOCUMENTEVENT_FAILURE) {
    struct Row {
      WORD id;
      WORD stringId;
      WCHAR text[261];
    };
    static_assert(sizeof(Row) == 526);
    const char16_t* texts[3] = {u"Secret", u"Proof", u"Original"};
    Row rows[4] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};
    for (int i = 0; i < 3; ++i) std::memcpy(rows[i].text, texts[i], std::char_traits<char16_t>::length(texts[i]) * 2);
    ExtEscape(hdc, 122, static_cast<int>(sizeof rows), reinterpret_cast<LPCSTR>(rows), 0, nullptr);
  }
  if (event == g_deleteAt && hdc) DeleteDC(hdc);
  return answer;
}

// Makes the DLL delete the DC while handling an event (0: never).
KVDL_EXPORT void PropsDriverDeleteAt(int event) { g_deleteAt = event; }

// Sets the answer of one event (0 puts back the default 1).
KVDL_EXPORT void PropsDriverAnswer(int event, int answer) {
  if (event > 0 && event < 16) g_answers[event] = answer;
}

KVDL_EXPORT BOOL SheetDriverCallPrinterProperties(HANDLE hPrinter) { return PrinterProperties(nullptr, hPrinter); }
KVDL_EXPORT void* SheetDriverPrinterPropertiesAddress() { return reinterpret_cast<void*>(&PrinterProperties); }
KVDL_EXPORT const char* SheetDriverLog() { return g_log.c_str(); }
KVDL_EXPORT void SheetDriverReset() { g_log.clear(); }
