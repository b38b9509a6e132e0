// kvdlhost demo: the main job on a fresh machine. It lays out the machine,
// loads each driver DLL, installs the driver with the sample model
// description, adds a printer and shows what the driver keeps for it, then
// says where the files are. Each part of the driver adds its step here as it
// is built.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "host.h"
#include "platform/win32.h"

#ifndef KVDL_SAMPLE_MODEL
#define KVDL_SAMPLE_MODEL "models/KX5500AA.KPD"
#endif

namespace kvdlhost {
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
    Step("model and settings");
    std::printf(
        "compiled model summary: not built yet (the model-description compiler)\n"
        "default DEVMODE settings and rule-validated changes: not built yet (the job settings)\n");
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
