// kvdlhost api devmode and quality steps: the handle's settings as a
// DEVMODE (current, defaults or re-validated, shown or written to a file
// with the secret items blanked), a DEVMODE file merged into them, and the
// quality copy parked and brought back.
#include "cmd_api_devmode.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "model_context.h"
#include "platform/files/file_replace.h"

namespace kvdlhost {
namespace {

// The pointer types are taken from the declarations in kvdlexc.h, so a changed signature there
// shows up at the calls below when this is compiled. RunApiDevmodeStep fills the members by export
// name.
struct DevmodeExports {
  decltype(&KVDLDrvGetDevmode) get = nullptr;
  decltype(&KVDLDrvGetDevmodeEx) getEx = nullptr;
  decltype(&KVDLDrvSaveQualityData) save = nullptr;
  decltype(&KVDLDrvRestoreQualityData) restore = nullptr;
  decltype(&KVDLDrvGetLastError) lastError = nullptr;
};

struct Request {
  const char* name;
  std::uint32_t flags;
};
// Each flag must stay nonzero, since ParseRequest takes 0 to mean that no word matched.
constexpr Request kRequests[] = {{"current", 0x1}, {"defaults", 0x2}, {"revalidate", 0x4}};
// Kept out of kRequests because merging goes through KVDLDrvGetDevmodeEx with a second DEVMODE.
// Both callers of ParseRequest deal with merge before they call it.
constexpr std::uint32_t kMergeRequest = 0x8;

// The words of a devmode request: its flags (add-ons ORed in) and the file
// to write, if any. kOk or a usage error.
int ParseRequest(const Args& step, std::uint32_t& flags, std::string& out) {
  flags = 0;
  // Reads step[1] without a size check, so the caller must have made sure there are at least two
  // words.
  for (const Request& r : kRequests)
    if (step[1] == r.name) flags = r.flags;
  if (flags == 0) return Usage("api: devmode takes current, defaults, revalidate or merge, not '" + step[1] + "'");
  // Options come in pairs of name and value, hence the step of 2. A repeated --flags adds its bits
  // to the earlier ones, while a repeated --out replaces the earlier file.
  for (std::size_t i = 2; i < step.size(); i += 2) {
    if (i + 1 >= step.size()) return Usage("api: devmode " + step[1] + ": " + step[i] + " needs a value");
    if (step[i] == "--flags") {
      char* end = nullptr;
      // Base 16 accepts the digits with or without 0x, so 10 means 0x10. The test for an empty
      // word is separate because strtoul leaves end on the NUL there, just as after a complete
      // number.
      const unsigned long value = std::strtoul(step[i + 1].c_str(), &end, 16);
      if (step[i + 1].empty() || *end != 0 || value > 0xFFFFFFFFul)
        return Usage("api: devmode --flags takes a hexadecimal number, not '" + step[i + 1] + "'");
      // The word's own flag stays set: current with --flags 100 gives 0x101.
      flags |= static_cast<std::uint32_t>(value);
    } else if (step[i] == "--out") {
      out = step[i + 1];
    } else {
      return Usage("api: devmode " + step[1] + ": unknown option '" + step[i] + "'");
    }
  }
  return kOk;
}

// The last error is fetched here, so this belongs directly after the failed call, before anything
// else is asked of the handle.
int CallFailed(const DevmodeExports& x, KvdlApiHandle h, const std::string& printer, const std::string& call) {
  return Fail("printer " + printer + ": " + call + " failed (last error " + std::to_string(x.lastError(h)) + ")");
}

// The DEVMODE as it leaves the DLL: the secret items blanked, whatever the
// job-control store put in them, before it is shown or written.
void BlankSecrets(std::vector<BYTE>& dm) {
  ModelContext items;
  if (items.ctx.items != nullptr) CtxClearSecretItems(&items.ctx, dm.data(), dm.size());
}

// An empty out selects the printout, otherwise the raw bytes go to the file. The caller's buffer
// itself is changed, since BlankSecrets works in place and runs before the two ways part.
int ShowOrWrite(std::vector<BYTE>& dm, const std::string& out) {
  BlankSecrets(dm);
  if (out.empty()) {
    PrintDevmode(dm, dm.size());
    return kOk;
  }
  if (int rc = RequireRegularFile(out, "output file " + out, true)) return rc;
  DWORD err = 0;
  // The string is built from a range, so zero bytes inside the DEVMODE are kept and the file gets
  // all dm.size() bytes.
  if (!plat::ReplaceHostFile(out, std::string(dm.begin(), dm.end()), err)) return Fail("cannot write " + out, err);
  std::printf("%zu bytes written to %s\n", dm.size(), out.c_str());
  return kOk;
}

// A DEVMODE file for the merge: it must hold its size fields and every
// byte its dmSize and dmDriverExtra claim.
int ReadDevmodeFile(const std::string& file, std::vector<BYTE>& bytes) {
  if (int rc = RequireRegularFile(file, "DEVMODE file " + file)) return rc;
  std::string text;
  DWORD err = 0;
  if (!plat::ReadHostFile(file, text, err)) return Fail("cannot read " + file, err);
  // In a DEVMODEW both size fields lie before dmFields, at bytes 68 and 70, so the first 72 bytes
  // are enough to read them.
  constexpr std::size_t kSizesEnd = offsetof(DEVMODEW, dmFields);
  if (text.size() < kSizesEnd) {
    return Fail("DEVMODE file " + file + " holds " + std::to_string(text.size()) +
                " bytes, too few for the sizes of a DEVMODE");
  }
  DEVMODEW head{};
  // Only the checked part is copied, into a zeroed structure; a file shorter than a whole DEVMODEW
  // is not read past its end.
  std::memcpy(&head, text.data(), kSizesEnd);
  // The two 16-bit sizes are added as std::size_t and cannot wrap: a dmSize of 220 with a
  // dmDriverExtra of 1000 claims 1220 bytes.
  const std::size_t claimed = std::size_t{head.dmSize} + head.dmDriverExtra;
  if (text.size() < claimed) {
    return Fail("DEVMODE file " + file + " holds " + std::to_string(text.size()) + " bytes, fewer than its dmSize " +
                std::to_string(head.dmSize) + " and dmDriverExtra " + std::to_string(head.dmDriverExtra) + " claim");
  }
  // Bytes beyond the claimed size are no error and are kept with the rest.
  bytes.assign(text.begin(), text.end());
  return kOk;
}

}  // namespace

bool IsApiDevmodeStep(const Args& step) { return !step.empty() && (step[0] == "devmode" || step[0] == "quality"); }

// Reads step[0] unchecked, so it is meant for steps that IsApiDevmodeStep has accepted; that test
// turns away an empty one.
int CheckApiDevmodeStep(const Args& step) {
  if (step[0] == "quality") {
    if (step.size() != 2 || (step[1] != "save" && step[1] != "restore"))
      return Usage("api: the quality step is 'quality save' or 'quality restore'");
    return kOk;
  }
  if (step.size() < 2) return Usage("api: devmode needs current, defaults, revalidate or merge FILE");
  if (step[1] == "merge") {
    // Exactly three words, so merge takes neither --flags nor --out.
    if (step.size() != 3) return Usage("api: devmode merge takes one DEVMODE file");
    return kOk;
  }
  // The parsed values are dropped here. RunApiDevmodeStep parses the same words again with the
  // same function, so both accept the same steps.
  std::uint32_t flags = 0;
  std::string out;
  return ParseRequest(step, flags, out);
}

// Relies on CheckApiDevmodeStep having passed: a quality word other than save is run as restore,
// and merge reads step[2] without a size check.
int RunApiDevmodeStep(HMODULE dll, KvdlApiHandle h, const std::string& printer, const Args& step) {
  DevmodeExports x;
  x.get = reinterpret_cast<decltype(x.get)>(GetProcAddress(dll, "KVDLDrvGetDevmode"));
  x.getEx = reinterpret_cast<decltype(x.getEx)>(GetProcAddress(dll, "KVDLDrvGetDevmodeEx"));
  x.save = reinterpret_cast<decltype(x.save)>(GetProcAddress(dll, "KVDLDrvSaveQualityData"));
  x.restore = reinterpret_cast<decltype(x.restore)>(GetProcAddress(dll, "KVDLDrvRestoreQualityData"));
  x.lastError = reinterpret_cast<decltype(x.lastError)>(GetProcAddress(dll, "KVDLDrvGetLastError"));
  // All five exports are required whichever step runs, so a DLL without one of them fails before
  // any call is made on the handle.
  if (!x.get || !x.getEx || !x.save || !x.restore || !x.lastError)
    return Fail("kvdlexc.dll of printer " + printer + " lacks a DEVMODE or quality-data export");

  if (step[0] == "quality") {
    const bool save = step[1] == "save";
    // Only the chosen export is called, and 1 is the only answer taken as success.
    if ((save ? x.save(h) : x.restore(h)) != 1) {
      return Fail("printer " + printer + ": " + (save ? "KVDLDrvSaveQualityData" : "KVDLDrvRestoreQualityData") +
                  " failed (the handle has no quality copy)");
    }
    std::printf("quality data %s\n", save ? "saved" : "restored");
    return kOk;
  }
  // The calls below are not told the buffer's size, so it must have the full kDmTotalSize bytes
  // beforehand; success is an answer of exactly that number.
  std::vector<BYTE> dm(kDmTotalSize);
  if (step[1] == "merge") {
    std::vector<BYTE> in;
    if (int rc = ReadDevmodeFile(step[2], in)) return rc;
    if (x.getEx(h, kMergeRequest, reinterpret_cast<DEVMODEW*>(dm.data()), reinterpret_cast<DEVMODEW*>(in.data())) !=
        static_cast<std::int32_t>(kDmTotalSize))
      return CallFailed(x, h, printer, "KVDLDrvGetDevmodeEx merging " + step[2]);
    // The empty name selects the printout; a merge result is not written to a file.
    return ShowOrWrite(dm, "");
  }
  std::uint32_t flags = 0;
  std::string out;
  if (int rc = ParseRequest(step, flags, out)) return rc;
  if (x.get(h, flags, reinterpret_cast<DEVMODEW*>(dm.data())) != static_cast<std::int32_t>(kDmTotalSize)) {
    // The longest text is 0x with eight digits and the NUL, 11 characters, so it fits.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", flags);
    return CallFailed(x, h, printer, std::string("KVDLDrvGetDevmode with flags ") + hex);
  }
  return ShowOrWrite(dm, out);
}

}  // namespace kvdlhost
