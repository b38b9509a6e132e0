// kvdlhost devmode PRINTER properties: an application's DocumentPropertiesW
// call through the spooler, which hands it to the printer's interface DLL;
// and the named items of a DEVMODE file's private part, so the effect of any
// road on a setting can be read.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/item_types.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "host.h"
#include "model_context.h"
#include "platform/files/file_replace.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

// The header fields of a DEVMODE lie within its first bytes.
constexpr std::size_t kDevmodeHeaderBytes = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
// A text item of the private part holds fewer characters than the part's
// 1016 bytes.
constexpr std::size_t kItemTextChars = 1024;

struct ModeWord {
  const char* name;
  DWORD bit;
};
constexpr ModeWord kModeWords[] = {{"copy", DM_OUT_BUFFER}, {"update", DM_OUT_DEFAULT}, {"modify", DM_IN_BUFFER}};

// A comma list of mode words into fMode; false on an unknown word.
bool ParseModes(const std::string& list, DWORD& mode, std::string& bad) {
  mode = 0;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string word = list.substr(start, comma - start);
    const auto* row = std::find_if(std::begin(kModeWords), std::end(kModeWords),
                                   [&](const ModeWord& w) { return word == w.name; });
    if (row == std::end(kModeWords)) {
      bad = word;
      return false;
    }
    mode |= row->bit;
    start = comma + 1;
  }
  return true;
}

// A comma list of BYTE=VALUE pairs of the exchange request (bytes 0 to 31,
// values 0 to 255) into request; byte 1 (present) is 1 unless given. False
// with the bad pair named.
bool ParseRequest(const std::string& list, BYTE* request, std::string& bad) {
  std::memset(request, 0, kDmExchangeBlockSize);
  request[1] = 1;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    bad = list.substr(start, comma - start);
    const std::size_t eq = bad.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == bad.size()) return false;
    const std::string at = bad.substr(0, eq), value = bad.substr(eq + 1);
    if (at.find_first_not_of("0123456789") != std::string::npos || at.size() > 2 ||
        value.find_first_not_of("0123456789") != std::string::npos || value.size() > 3) {
      return false;
    }
    const unsigned long index = std::stoul(at), v = std::stoul(value);
    if (index >= kDmExchangeBlockSize || v > 255) return false;
    request[index] = static_cast<BYTE>(v);
    start = comma + 1;
  }
  return true;
}

const char* AnswerName(LONG answer) {
  switch (answer) {
    case IDOK: return " (IDOK)";
    case IDCANCEL: return " (IDCANCEL)";
    default: return "";
  }
}

bool IsText(ValueKind kind) {
  return kind >= ValueKind::NarrowText && kind <= ValueKind::Text15 && kind != ValueKind::Buffer &&
         kind != ValueKind::Buffer2;
}

// One item of a DEVMODE copy: its value, or that it is secret or not part
// of a DEVMODE.
void PrintItem(SettingsContext* ctx, const std::string& field) {
  for (int row = 0; ctx->items != nullptr && row < ctx->items->count; ++row) {
    SettingsItem* item = &ctx->items->rows[row];
    const WCHAR* name = CtxGetItemName(ctx, static_cast<std::uint16_t>(item->id));
    if (name == nullptr || plat::ToUtf8(name) != field) continue;
    if (static_cast<ItemPart>(item->type >> 30) != ItemPart::Devmode) {
      std::printf("%s: not kept in a DEVMODE\n", field.c_str());
    } else if (CtxIsSecretItem(item->id)) {
      std::printf("%s: secret, not shown\n", field.c_str());
    } else if (IsText(ItemTypeKind(item->type))) {
      WCHAR text[kItemTextChars] = {};
      CtxGetItemText(ctx, item, text, kItemTextChars);
      std::printf("%s: \"%s\"\n", field.c_str(), plat::ToUtf8(text).c_str());
    } else {
      std::printf("%s: %llu\n", field.c_str(), static_cast<unsigned long long>(CtxReadItemValue(ctx, item)));
    }
    return;
  }
  std::printf("%s: no such item\n", field.c_str());
}

}  // namespace

void PrintDevmodeItems(const std::vector<BYTE>& bytes, const std::vector<std::string>& fields) {
  ModelContext items;
  if (items.ctx.block == nullptr || items.ctx.items == nullptr) return;
  std::memcpy(items.ctx.block, bytes.data(), std::min<std::size_t>(bytes.size(), kDmTotalSize));
  for (const std::string& field : fields) PrintItem(&items.ctx, field);
}

int DevmodeProperties(const Args& a) {
  std::string inFile, outFile;
  DWORD mode = 0;
  bool modeGiven = false;
  BYTE request[kDmExchangeBlockSize] = {};
  bool requestGiven = false;
  for (std::size_t i = 2; i < a.size(); i += 2) {
    if (i + 1 >= a.size()) return Usage("devmode properties: " + a[i] + " needs a value");
    if (a[i] == "--in") {
      inFile = a[i + 1];
    } else if (a[i] == "--out") {
      outFile = a[i + 1];
    } else if (a[i] == "--mode") {
      std::string bad;
      if (!ParseModes(a[i + 1], mode, bad)) {
        return Usage("devmode properties: --mode takes copy, update and modify, not '" + bad + "'");
      }
      modeGiven = true;
    } else if (a[i] == "--request") {
      std::string bad;
      if (!ParseRequest(a[i + 1], request, bad)) {
        return Usage("devmode properties: --request takes BYTE=VALUE pairs (bytes 0 to 31, values 0 to 255), not '" +
                     bad + "'");
      }
      requestGiven = true;
    } else {
      return Usage("devmode properties: unknown option '" + a[i] + "'");
    }
  }
  // By default the settings go out, and come in when a file gives them.
  if (!modeGiven) mode = DM_OUT_BUFFER | (inFile.empty() && !requestGiven ? 0 : DM_IN_BUFFER);
  // The file's DEVMODE as it is; the buffer holds at least the driver's
  // whole DEVMODE, whatever the header claims.
  std::vector<BYTE> in;
  if (!inFile.empty()) {
    if (int rc = RequireRegularFile(inFile, "DEVMODE file " + inFile)) return rc;
    std::string bytes;
    DWORD err = 0;
    if (!plat::ReadHostFile(inFile, bytes, err)) return Fail("cannot read " + inFile, err);
    if (bytes.size() < kDevmodeHeaderBytes) {
      return Fail("DEVMODE file " + inFile + " holds " + std::to_string(bytes.size()) + " bytes, too few for a DEVMODE");
    }
    in.assign(std::max<std::size_t>(bytes.size(), kDmTotalSize), 0);
    std::memcpy(in.data(), bytes.data(), bytes.size());
  }
  OpenPrinter p(a[0], PRINTER_ACCESS_USE);
  if (p.h == nullptr) return Fail("cannot open printer " + a[0], GetLastError());
  const LONG size = DocumentPropertiesW(nullptr, p.h, nullptr, nullptr, nullptr, 0);
  if (size <= 0) return Fail("printer " + a[0] + ": its interface DLL gave no DEVMODE size", GetLastError());
  // A request goes into the input copy: the file's, else the printer's
  // current DEVMODE.
  if (requestGiven) {
    if (in.empty()) {
      in.assign(std::max<std::size_t>(static_cast<std::size_t>(size), kDmTotalSize), 0);
      if (DocumentPropertiesW(nullptr, p.h, nullptr, reinterpret_cast<DEVMODEW*>(in.data()), nullptr,
                              DM_OUT_BUFFER) < 0) {
        return Fail("printer " + a[0] + ": its current DEVMODE cannot be had", GetLastError());
      }
    }
    const auto* dmIn = reinterpret_cast<const DEVMODEW*>(in.data());
    if (static_cast<std::size_t>(dmIn->dmSize) + dmIn->dmDriverExtra < kDmExchangeRequest + kDmExchangeBlockSize) {
      return Fail("printer " + a[0] + ": the input DEVMODE is too short to hold an exchange request");
    }
    std::memcpy(in.data() + kDmExchangeRequest, request, kDmExchangeBlockSize);
  }
  std::vector<BYTE> out(static_cast<std::size_t>(size), 0);
  const LONG answer =
      DocumentPropertiesW(nullptr, p.h, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                          in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()), mode);
  if (answer < 0) return Fail("printer " + a[0] + ": DocumentPropertiesW failed", GetLastError());
  std::printf("answer: %ld%s\n", static_cast<long>(answer), AnswerName(answer));
  if ((mode & DM_OUT_BUFFER) == 0) return kOk;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  out.resize(std::min<std::size_t>(static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra, out.size()));
  if (!outFile.empty()) {
    if (int rc = RequireRegularFile(outFile, "output file " + outFile, true)) return rc;
    DWORD err = 0;
    if (!plat::ReplaceHostFile(outFile, std::string(out.begin(), out.end()), err)) {
      return Fail("cannot write " + outFile, err);
    }
    std::printf("%zu bytes written to %s\n", out.size(), outFile.c_str());
    return kOk;
  }
  std::vector<BYTE> padded(std::max<std::size_t>(out.size(), kDmTotalSize), 0);
  std::memcpy(padded.data(), out.data(), out.size());
  PrintDevmode(padded, out.size());
  return kOk;
}

}  // namespace kvdlhost
