// Settings files are outside input: searching any bytes as an ini image,
// reading keys with any read position, finding and rewriting sections,
// evaluating condition expressions and reading a settings file's sections
// into a context must stay inside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "fuzz_machine.h"
#include "platform/text/text.h"

namespace {

// The bytes as a settings file read into a context of the driver "KX5500"
// for the printer "Printer", with the flag words of the plain load, presets,
// stamps, custom sizes, device items and language sections.
void ReadAsSettingsFile(const std::uint8_t* data, std::size_t size) {
  kvdlfuzz::MakeTempMachine("/tmp/kvdl-ini-image-fuzz");
  const WCHAR* path = u"C:\\fuzz.qst";
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD done = 0;
  WriteFile(file, data, static_cast<DWORD>(size), &done, nullptr);
  CloseHandle(file);

  static ItemTable* items = CtxCopyItemTable(CtxGetItemDefs());
  SettingsContext ctx{};
  SettingsWorkArea work{};
  ctx.items = items;
  ctx.work = &work;
  ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  if (ctx.block == nullptr) return;
  DmInitSectionOffsets(ctx.block);
  plat::WCopy(work.driverName, kDriverNameChars, u"KX5500");
  plat::WCopy(work.printerName, kPrinterNameChars, u"Printer");
  QstLoadSettings(nullptr, path, 0, &ctx);
  for (std::uint32_t flags : {QstFlagRead, QstFlagRead | QstFlagPreset | QstFlagPresetWrite, QstFlagRead | QstFlagStamp,
                              QstFlagRead | QstFlagFreeSize, QstFlagRead | QstFlagSrcFreeSize,
                              QstFlagRead | QstFlagDevice, QstFlagRead | QstFlagLangSection,
                              QstFlagRead | QstFlagQsdSection | QstFlagAllItems}) {
    QstTransferItems(nullptr, path, flags, &ctx);
  }
  QstTransferDeviceItems(path, QstFlagRead, &ctx);
  MemFree(ctx.block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The image as IniReadImage makes it: the bytes and a terminator.
  std::vector<char> image(data, data + size);
  image.push_back(0);
  const char* section = IniImageFindSection(u"Printer", image.data());
  if (section == nullptr) section = image.data();
  const std::size_t textLen = std::strlen(section);
  std::uint32_t pos = size > 0 ? data[0] * 7u : 0;
  WCHAR buf[16];
  for (const WCHAR* key : {u"A", u"QstVersion", u"kdmCopies", u""}) {
    int n = IniImageGetString(key, u"dflt", buf, 16, section, &pos);
    if (n < 0 || n > 15 || pos > textLen) std::abort();
    IniImageGetInt(key, 0, section, &pos);
  }
  std::uint32_t len = 0;
  const char* found = IniTextFindSection("printer", image.data(), static_cast<std::uint32_t>(size), &len);
  if (found != nullptr && (found < image.data() || found + len > image.data() + size)) std::abort();

  // The bytes as a condition expression (UTF-16 pairs), without a model.
  std::u16string expression;
  for (std::size_t i = 0; i + 1 < size && expression.size() < 300; i += 2)
    expression.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  QstEvalCondition(expression.c_str(), nullptr, nullptr);

  ReadAsSettingsFile(data, size);
  return 0;
}
