// A printer's four user lists as a user who has worked with them leaves
// them: six presets (entry 1 a copy of one of the driver's "qsr" files,
// entry 3 marked read-only), three quality sets with their "qsq"
// companions, six stamps, and the custom-size count, all in the settings
// directory of the printer.
#pragma once
#include <string>

#include "support/test_machine.h"

namespace kvdltest {

struct UserListsFixture {
  static constexpr int kPresets = 6;
  static constexpr int kQualitySets = 3;
  static constexpr int kStamps = 6;
  static constexpr int kReadOnlyPreset = 3;
  static constexpr int kQsrPreset = 1;

  static std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
  static std::string PresetName(int i) {
    static const char* const names[] = {"Standard", "Driver draft", "Two up", "Locked", "Booklet", "Letterhead"};
    return names[i];
  }
  static std::string StampText(int i) { return "STAMP " + std::to_string(i); }
  static std::string PresetFile(const std::string& dir, int i) {
    return i == kQsrPreset ? dir + "\\KX55DRFT.qsr" : dir + "\\user000" + std::to_string(i) + ".qst";
  }

  // Writes the lists for the printer into the settings ini of the settings
  // directory dir, and the files they name (language section "us").
  static void Write(const TestMachine& machine, const std::u16string& settingsDir, const std::u16string& printer,
                    const std::u16string& settingsIni) {
    const std::string dir = Narrow(settingsDir), name = Narrow(printer);
    std::string ini = "[" + name + "]\r\nCount=" + std::to_string(kPresets) + "\r\n";
    for (int i = 0; i < kPresets; ++i) {
      const std::string key = "PresetList" + std::to_string(i);
      ini += key + "=" + PresetFile(dir, i) + "\r\n" + key + "Name=" + PresetName(i) + "\r\n" + key +
             "Comment=comment " + std::to_string(i) + "\r\n";
      std::string file = "[" + name + "]\r\nQstMachine=1\r\n";
      if (i == kReadOnlyPreset) file += "Readonly=1\r\n";
      const std::string path = PresetFile(dir, i);
      machine.WriteFile(std::u16string(path.begin(), path.end()), file);
    }
    ini += "QualityCount=" + std::to_string(kQualitySets) + "\r\n";
    for (int i = 0; i < kQualitySets; ++i) {
      const std::string key = "QualityList" + std::to_string(i);
      const std::string base = dir + "\\quality" + std::to_string(i);
      ini += key + "=" + base + ".qsr\r\n" + key + "Name=Quality " + std::to_string(i) + "\r\n";
      machine.WriteFile(std::u16string(base.begin(), base.end()) + u".qsq",
                        "[us]\r\nqualityname=Companion " + std::to_string(i) + "\r\n");
    }
    ini += "[us]\r\nStampCount=" + std::to_string(kStamps) + "\r\n";
    for (int i = 0; i < kStamps; ++i) {
      ini += "[Stamp" + std::to_string(i) + "us]\r\nwdmWmChar=" + StampText(i) + "\r\nkdmWmKind=1\r\n";
    }
    machine.WriteFile(settingsIni, ini);
  }
};

}  // namespace kvdltest
