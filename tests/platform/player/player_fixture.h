// A machine printing through the recording test driver, with helpers to play
// a script and read what came out: the driver's call log, the job's records
// and the output library's log.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "driver/recording_driver.h"
#include "platform/player/player.h"
#include "platform/win32.h"
#include "support/print_machine.h"

namespace playertest {

struct JobRecord {
  BYTE tag;
  std::string payload;
};

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Splits a job stream into its records; a record cut short ends the list
// with tag 0.
inline std::vector<JobRecord> Records(const std::string& bytes) {
  std::vector<JobRecord> out;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    std::uint32_t len = 0;
    for (int i = 0; i < 4; ++i) len |= static_cast<std::uint32_t>(static_cast<BYTE>(bytes[at + 4 + i])) << (8 * i);
    if (bytes.size() - at - 8 < len) break;
    out.push_back({static_cast<BYTE>(bytes[at]), bytes.substr(at + 8, len)});
    at += 8 + len;
  }
  if (at != bytes.size()) out.push_back({0, bytes.substr(at)});
  return out;
}

inline std::string Tags(const std::vector<JobRecord>& records) {
  std::string s;
  char buf[4];
  for (const auto& r : records) {
    std::snprintf(buf, sizeof buf, "%02X", r.tag);
    s += (s.empty() ? "" : " ") + std::string(buf);
  }
  return s;
}

class PlayerTest : public kvdltest::MachineTest {
 protected:
  static constexpr const char16_t* kPrinter = u"Office";

  void SetUp() override {
    ASSERT_TRUE(kvdltest::AddRecordingPrinter(machine_, kPrinter));
    driver_ = LoadLibraryW((plat::DriverDirectory() + u"\\kvdlrec.dll").c_str());
    ASSERT_NE(driver_, nullptr);
    log_ = reinterpret_cast<PFN_RecDriverLog>(GetProcAddress(driver_, "RecDriverLog"));
    reset_ = reinterpret_cast<PFN_RecDriverReset>(GetProcAddress(driver_, "RecDriverReset"));
    rows_ = reinterpret_cast<PFN_RecDriverEscapeRows>(GetProcAddress(driver_, "RecDriverEscapeRows"));
    clips_ = reinterpret_cast<PFN_RecDriverClips>(GetProcAddress(driver_, "RecDriverClips"));
    ASSERT_TRUE(log_ && reset_ && rows_ && clips_);
    reset_();
    SetOutputKnobs("Log=1");
  }
  void TearDown() override {
    if (driver_) FreeLibrary(driver_);
  }

  void SetOutputKnobs(const std::string& lines) {
    machine_.WriteFile(plat::DriverDirectory() + u"\\QX36L790.ini", "[Test]\r\n" + lines + "\r\n");
  }

  // Parses and plays a script on a printer; the parse must succeed.
  bool Play(const std::string& text, plat::player::PlayReport& report, plat::player::PlayError& error,
            const std::u16string& printer = kPrinter) {
    plat::player::Script script;
    std::string parseError;
    EXPECT_TRUE(plat::player::ParseScript(text, script, parseError)) << parseError;
    return plat::player::PlayScript(script, {printer, {}}, report, error);
  }

  // The driver's calls: the log lines of one device (0: all devices, with
  // their numbers), each cut to its first words when words > 0.
  std::vector<std::string> Calls(int device = 0, int words = 0) {
    std::vector<std::string> out;
    for (const auto& line : Lines(log_())) {
      std::size_t blank = line.find(' ');
      if (device && line.substr(0, blank) != std::to_string(device)) continue;
      std::string call = device ? line.substr(blank + 1) : line;
      for (std::size_t i = 0, n = 0; words > 0 && i < call.size(); ++i)
        if (call[i] == ' ' && ++n == static_cast<std::size_t>(words)) {
          call.resize(i);
          break;
        }
      out.push_back(call);
    }
    return out;
  }

  // The clip objects the drawing calls got: "<call> <kind>" each.
  std::vector<std::string> Clips() { return Lines(clips_()); }

  std::vector<std::string> OutputLog() {
    return Lines(ReadHostFile(machine_.Host(plat::DriverDirectory() + u"\\QX36L790.log")));
  }

  // The bytes the output library's log says were written.
  static std::uint64_t LoggedWrites(const std::vector<std::string>& log) {
    std::uint64_t sum = 0;
    for (const auto& line : log) {
      std::size_t arrow = line.find(" -> ");
      if (line.rfind("Write ", 0) == 0 && arrow != std::string::npos && line.substr(arrow + 4) != "FAIL")
        sum += std::stoull(line.substr(arrow + 4));
    }
    return sum;
  }

  HMODULE driver_ = nullptr;
  PFN_RecDriverLog log_ = nullptr;
  PFN_RecDriverReset reset_ = nullptr;
  PFN_RecDriverEscapeRows rows_ = nullptr;
  PFN_RecDriverClips clips_ = nullptr;
  kvdltest::PathGuard path_;
};

}  // namespace playertest
