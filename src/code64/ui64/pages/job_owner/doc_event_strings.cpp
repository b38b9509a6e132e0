// Escape 122 at document start: the language resource DLL's texts for the
// job header, sent to the graphics DLL.
#include "code64/ui64/pages/job_owner/doc_event_strings.h"

#include <cstring>
#include <string>
#include <string_view>

#include "code64/settings/context/path_text.h"
#include "code64/ui64/entry/printer_paths.h"
#include "code64/ui64/install/install_data.h"
#include "platform/gdi/printer_dc.h"

namespace {

using kvdl_text::Bounded;

// The table as it leaves the DLL, texts empty: three rows and the end row.
constexpr EscapeTextRow kEscapeTexts[kEscapeTextRows] = {
    {731, 15000, {}},
    {733, 15001, {}},
    {735, 15002, {}},
    {0, 0, {}},
};

constexpr std::u16string_view kDllExtension = u"dll";

// The language resource DLL loaded as data only: printer data names it, so
// no code of it may run.
HMODULE LoadLanguageDll(HANDLE printer) {
  WCHAR path[kPathChars] = {};
  if (DocEventLanguageDllPath(printer, path) == 0) return nullptr;
  return LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace

int DocEventLanguageDllPath(HANDLE printer, WCHAR* buffer) {
  if (buffer == nullptr) return 0;
  buffer[0] = 0;
  WCHAR dir[kPathChars] = {};
  UiGetDriverDirectory(printer, dir, kPathChars);
  const std::u16string_view d = Bounded(dir, kPathChars);
  if (d.empty() || d.size() + 1 >= static_cast<std::size_t>(kPathChars)) return 0;

  // The value goes into the rest of the 260-character path; the whole value
  // must be a plain leaf of the driver directory.
  WCHAR leaf[kPathChars] = {};
  const int rest = kPathChars - static_cast<int>(d.size());
  if (InstReadPrinterText(printer, u"HelpFileName", leaf, rest) == 0) return 0;
  std::u16string name(Bounded(leaf, kPathChars));
  if (!InstIsPlainLeaf(name)) return 0;

  // The extension after the last dot becomes "dll"; a name without a dot is
  // replaced as a whole.
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos)
    name = kDllExtension;
  else
    name.replace(dot + 1, std::u16string::npos, kDllExtension);
  return kvdl_text::PutPathResult(buffer, kPathChars, std::u16string(d) + name) != 0 ? 1 : 0;
}

void DocEventSendStrings(HANDLE printer, HDC hdc) {
  EscapeTextRow rows[kEscapeTextRows];
  std::memcpy(rows, kEscapeTexts, sizeof rows);

  // The DLL is loaded once, when the first row needs it.
  HMODULE dll = nullptr;
  bool tried = false;
  for (EscapeTextRow& row : rows) {
    if (row.valueId == 0) break;
    std::memset(row.text, 0, sizeof row.text);
    if (!tried) {
      dll = LoadLanguageDll(printer);
      tried = true;
    }
    // At most 260 characters and the NUL; a missing string leaves it empty.
    if (dll != nullptr) LoadStringW(dll, row.stringId, row.text, kEscapeTextChars);
  }

  ExtEscape(hdc, kEscapeTextsEscape, kEscapeTextBytes, reinterpret_cast<LPCSTR>(rows), 0, nullptr);
  if (dll != nullptr) FreeLibrary(dll);
}
