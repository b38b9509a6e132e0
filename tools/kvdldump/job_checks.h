// Checks across the records of a job that a printer relies on: the
// resolution the PJL lines set is the one the page records are drawn at,
// each page is the printable area of its paper at that resolution, and the
// copies, duplex, collation and resolution lines say what the job's DEVMODE
// record asks for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kvdldump {

class JobSettingsCheck {
 public:
  // A job-start text begins a job section: it sets everything again.
  void NewJob();
  // A SET line of the job's texts (the value without its quotes); later
  // lines replace earlier ones, as the printer keeps the last.
  void Set(std::string_view name, std::string_view value);
  // The job's DEVMODE record (public part read).
  void Devmode(const std::uint8_t* bytes, std::size_t size);
  // A page's page-start record; the DEVMODE is compared at the section's
  // first page, when the whole header has been read.
  void PageStart(std::uint32_t width, std::uint32_t length, std::uint32_t xres, std::uint32_t yres,
                 std::vector<std::string>* problems);

 private:
  struct DevmodeFields {
    bool present = false;
    std::uint32_t fields = 0;
    std::int16_t orientation = 0, paperSize = 0, paperLength = 0, paperWidth = 0;
    std::int16_t copies = 0, printQuality = 0, duplex = 0, collate = 0;
  };
  const std::string* Find(const char* name) const;
  void CheckDevmode(std::vector<std::string>* problems) const;
  void CheckPaper(std::uint32_t width, std::uint32_t length, std::uint32_t xres, std::uint32_t yres,
                  std::vector<std::string>* problems) const;

  std::map<std::string, std::string, std::less<>> settings_;
  DevmodeFields devmode_;
  bool devmodeCompared_ = false;
};

}  // namespace kvdldump
