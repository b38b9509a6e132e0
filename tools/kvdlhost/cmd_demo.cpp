// kvdlhost demo: the main job on a fresh machine. It lays out the machine,
// loads each driver DLL, installs the driver with the sample model
// description, adds a printer and shows what the driver keeps for it (its
// data, the compiled model and its default DEVMODE), then says where the
// files are, and prints the sample letter through the graphics DLL. Each
// part of the driver adds its step here as it is built.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_image.h"
#include "host.h"
#include "platform/win32.h"

#ifndef KVDL_SAMPLE_MODEL
#define KVDL_SAMPLE_MODEL "models/KX5500AA.KPD"
#endif

namespace kvdlhost {

int Caps(const Args& args);   // cmd_caps.cpp
int Print(const Args& args);  // cmd_print.cpp

namespace {

constexpr const char* kDemoPrinter = "KX5500AA";
constexpr const char* kDriverDlls[] = {"kvdlui.dll", "kvdlgr.dll", "kvdlexc.dll", "stsdat64.dll"};

void Step(const char* title) { std::printf("\n== %s\n", title); }

bool PrinterExists(const std::string& name) {
  std::u16string w = plat::FromUtf8(name);
  HANDLE h = nullptr;
  if (!OpenPrinterW(w.data(), &h, nullptr)) return false;
  ClosePrinter(h);
  return true;
}

// Adds the demo printer as the machine's installer (the spooler's identity),
// whoever runs the demo.
int AddDemoPrinter(const std::string& model) {
  PrinterSetup setup;
  setup.name = kDemoPrinter;
  setup.model = model;
  plat::SetThreadIdentity(u"SYSTEM");
  int rc = AddPrinter(setup);
  plat::SetThreadIdentity(u"");
  return rc;
}

// Compiles the installed model description into its image and prints what
// it holds, as the driver's contexts will see it.
int ShowModelSummary(const std::string& model) {
  std::string file = model.substr(model.find_last_of('/') + 1);
  const std::u16string path = plat::DriverDirectory() + u"\\" + plat::FromUtf8(file);
  ModelParseResult* r = MdlParseDataFile(path.c_str());
  if (r == nullptr) return Fail("cannot compile model description " + plat::ToUtf8(path), GetLastError());
  const std::uint64_t bytes = MdlImageSize(r);
  r->header.imageSize = static_cast<std::uint32_t>(bytes);
  std::vector<std::uint64_t> block((bytes + 7) / 8);
  MdlFlattenModel(block.data(), r);
  MdlRelocateImage(block.data());
  const ImageWalkCounts c = MdlWalkImage(block.data());
  std::printf("compiled %s: image of %llu bytes\n", plat::ToUtf8(path).c_str(), static_cast<unsigned long long>(bytes));
  std::printf("  %llu item nodes with %llu choices, %llu rule nodes with %llu rows, %llu Judges,\n"
              "  %llu command-group entries, %llu fonts, %llu texts\n",
              static_cast<unsigned long long>(c.nodes), static_cast<unsigned long long>(c.choices),
              static_cast<unsigned long long>(c.ruleNodes), static_cast<unsigned long long>(c.rows),
              static_cast<unsigned long long>(c.judges), static_cast<unsigned long long>(c.entries),
              static_cast<unsigned long long>(c.fonts), static_cast<unsigned long long>(c.texts));
  std::printf("  (kvdlhost model dump FILE lists them; kvdlhost model eval FILE EXPR runs a rule)\n");
  return kOk;
}

// What the installation through the interface DLL left in the machine's
// settings ini: the printer's section's installation keys and the custom
// sizes and stamps of the display language.
int ShowInstallation(const std::string& printer) {
  std::u16string name = plat::FromUtf8(printer);
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &use)) return Fail("cannot open printer " + printer, GetLastError());
  WCHAR ini[kMaxPathChars] = {};
  const bool found = EnvGetSettingsIniPath(ini, 0, h) != 0 && ini[0] != 0;
  ClosePrinter(h);
  if (!found) return Fail("printer " + printer + ": no settings ini path");
  std::printf("settings ini: %s\n", plat::ToUtf8(ini).c_str());
  auto show = [&](const char16_t* section, const char16_t* key) {
    WCHAR value[kMaxPathChars] = {};
    IniGetString(section, key, u"(absent)", value, kMaxPathChars, ini);
    std::printf("  [%s] %s = %s\n", plat::ToUtf8(section).c_str(), plat::ToUtf8(key).c_str(),
                plat::ToUtf8(value).c_str());
  };
  for (const char16_t* key : {u"DrvInstVersion", u"BatchInstallDone", u"PackInstallDone", u"DrvDefJobMergePath"})
    show(name.c_str(), key);
  for (const char16_t* key : {u"FreeSizeCount", u"StampCount"}) show(u"us", key);
  return kOk;
}

// Prints the DEVMODE the printer keeps as its default, the one stored when
// it was added.
int ShowDefaultDevmode(const std::string& printer) {
  std::u16string w = plat::FromUtf8(printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(w.data(), &h, nullptr)) return Fail("cannot open printer " + printer, GetLastError());
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  const BOOL ok = needed != 0 && GetPrinterW(h, 2, info.data(), needed, &needed);
  const DWORD err = GetLastError();
  ClosePrinter(h);
  if (!ok) return Fail("cannot read printer " + printer, err);
  const auto* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
  if (dm == nullptr) return Fail("printer " + printer + " keeps no default DEVMODE");
  // Whatever the DEVMODE claims, nothing is read past its own bytes.
  const std::size_t size = std::size_t{dm->dmSize} + dm->dmDriverExtra;
  const std::size_t held = static_cast<std::size_t>(info.data() + info.size() - reinterpret_cast<const BYTE*>(dm));
  std::vector<BYTE> padded(kDmTotalSize, 0);
  std::memcpy(padded.data(), dm, std::min({size, held, std::size_t{kDmTotalSize}}));
  std::printf("default DEVMODE of %s (%zu bytes):\n", printer.c_str(), size);
  PrintDevmode(padded, std::min(size, held));
  return kOk;
}

// Prints the sample letter of the scripts folder beside the model on the
// demo printer and says where the job is and how to look at it.
int PrintSampleLetter(const std::string& model, const std::string& root) {
  const std::size_t slash = model.find_last_of('/');
  const std::string script = (slash == std::string::npos ? "" : model.substr(0, slash + 1)) + "scripts/two-pages.kps";
  struct stat st;
  if (stat(script.c_str(), &st) != 0) {
    std::printf("no sample script at %s: nothing printed\n", script.c_str());
    return kOk;
  }
  const std::string job = root + "/two-pages.bin";
  if (int rc = Print({kDemoPrinter, "--script", script, "--out", job})) return rc;
  std::printf("decode it:   kvdldump '%s' --listing --strict\n", job.c_str());
  std::printf("picture it:  kvdldump '%s' --png '%s/two-pages'\n", job.c_str(), root.c_str());
  return kOk;
}

}  // namespace

int Demo(const Args& a) {
  std::string model = KVDL_SAMPLE_MODEL;
  if (a.size() == 2 && a[0] == "--model") model = a[1];
  else if (!a.empty()) return Usage("demo takes only --model FILE");

  const std::string root = plat::MachineRoot();
  Step("machine");
  if (!plat::MachineInit(root)) return Fail("cannot lay out a machine in " + root);
  if (int rc = RequireKnownUser()) return rc;
  std::printf("laid out in %s\n", root.c_str());

  Step("driver DLLs");
  for (const char* dll : kDriverDlls)
    if (int rc = LoadDll(dll, false)) return rc;

  Step("printer");
  struct stat st;
  if (stat(model.c_str(), &st) != 0) {
    std::printf(
        "no sample model description at %s:\n"
        "the model-description compiler and its sample model are not built yet, so no printer is added.\n",
        model.c_str());
  } else {
    if (PrinterExists(kDemoPrinter)) {
      std::printf("printer %s is already there\n", kDemoPrinter);
    } else if (int rc = AddDemoPrinter(model)) {
      return rc;
    }
    if (int rc = ShowPrinter(kDemoPrinter, true)) return rc;
    Step("installation");
    if (int rc = ShowInstallation(kDemoPrinter)) return rc;
    Step("model and settings");
    if (int rc = ShowModelSummary(model)) return rc;
    if (int rc = ShowDefaultDevmode(kDemoPrinter)) return rc;
    // What an application learns of the printer through the UI DLL.
    Step("device capabilities");
    if (int rc = Caps({kDemoPrinter, "DC_PAPERS", "DC_BINS", "DC_ENUMRESOLUTIONS", "DC_DUPLEX", "DC_COLORDEVICE"}))
      return rc;
    // A job through the graphics DLL, as an application prints one.
    Step("printing");
    if (int rc = PrintSampleLetter(model, root)) return rc;
  }

  Step("files");
  std::string driverDir;
  plat::MapPath(plat::DriverDirectory(), driverDir);
  std::printf("machine folder:   %s\n", root.c_str());
  std::printf("driver directory: %s\n", driverDir.c_str());
  std::printf("spooler state:    %s/spool.dat\n", plat::MachinePart("spooler").c_str());
  std::printf("machine facts:    %s/facts.ini\n", root.c_str());
  return kOk;
}

}  // namespace kvdlhost
