// The strict checks a printer's PJL and page parsers would make of a job,
// one small crafted job per kind of problem: a second @PJL inside a line, an
// open quote, a control byte, a line without CR LF, RESOLUTION against the
// page records, a page against its paper, and the copies, duplex and
// collation lines against the job's DEVMODE record.
#include <gtest/gtest.h>

#include <string>

#include "decode_helpers.h"

namespace {

using kvdltest::Append;
using kvdltest::Bytes;
using kvdltest::Decode;
using kvdltest::Outer;

// A job as the sample printer writes it: Letter at 600 dpi, one copy,
// one-sided, not collated; each part can be replaced.
struct Job {
  std::string header = "\x1B%-12345X@PJL\r\n@PJL JOB\r\n@PJL SET OWNER = \"A. Owner\"\r\n@PJL SET PAPER=LETTER\r\n"
                       "@PJL SET ORIENTATION=PORTRAIT\r\n@PJL SET QTY=1\r\n@PJL SET COLLATE=OFF\r\n"
                       "@PJL SET DUPLEX=OFF\r\n@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=KVDL\r\n";
  std::string pageText = "@PJL SET RESOLUTION=600\r\n\x1B" "E";
  std::uint32_t width = 4900, length = 6400, res = 600;  // Letter less 1/6 inch margins
  std::int16_t copies = 1, duplex = 1, collate = 0, quality = 600;
  std::uint32_t fields = 0x8000 | 0x1000 | 0x400 | 0x100 | 0x2 | 0x1;

  Bytes Stream() const {
    Bytes b = Outer(0xF3, header);
    Bytes devmode(1236, 0);
    auto put16 = [&](std::size_t at, std::int16_t v) {
      devmode[at] = static_cast<std::uint8_t>(v & 0xFF);
      devmode[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    };
    put16(68, 220), put16(70, 1016);
    for (int i = 0; i < 4; ++i) devmode[72 + i] = static_cast<std::uint8_t>(fields >> (8 * i));
    put16(76, 1), put16(78, 1), put16(86, copies), put16(90, quality), put16(94, duplex), put16(100, collate);
    Append(b, Outer(0xF7, devmode));
    Append(b, Outer(0xF4, pageText));
    Append(b, Outer(0xF0, Bytes{}));
    Bytes page = kvdltest::PageStart(width, length, res);
    Append(page, kvdltest::PageEnd());
    Append(b, Outer(0xF5, page));
    Append(b, Outer(0xF1, "\x0C"));
    return b;
  }
};

TEST(KvdlDumpStrict, TheSamplePrintersJobPasses) {
  const auto d = Decode(Job().Stream());
  EXPECT_EQ(d.All(), "") << d.listing;
}

struct StrictCase {
  const char* name;
  void (*change)(Job&);
  const char* problem;
};

const StrictCase kStrictCases[] = {
    {"two commands on one line",
     [](Job& j) { j.header = "\x1B%-12345X@PJL\r\n@PJL SET JOBTYPE=NORMAL@PJL SET PAPER=LETTER\r\n"; },
     "a second @PJL command inside the line"},
    {"open quote", [](Job& j) { j.header += "@PJL SET OWNER = \"A. Owner\r\n"; }, "open quote in a PJL line"},
    {"control byte", [](Job& j) { j.header += "@PJL SET PAPER=\x01LETTER\r\n"; }, "control byte 0x01 in a PJL line"},
    {"line without CR LF", [](Job& j) { j.header += "@PJL SET PAPER=LETTER"; }, "PJL line not ended by CR LF"},
    {"PJL after the page reset", [](Job& j) { j.pageText = "\x1B" "E@PJL SET RESOLUTION=600\r\n"; },
     "PJL command not at the start of its line"},
    {"SET without a value", [](Job& j) { j.header += "@PJL SET PAPER=\r\n"; }, "SET line without a value"},
    {"words without quotes", [](Job& j) { j.header += "@PJL SET OWNER = A. Owner\r\n"; },
     "SET value of more than one word without quotes"},
    {"RESOLUTION over pages of another",
     [](Job& j) {
       j.width = 9800, j.length = 12800, j.res = 1200;  // Letter at 1200 dpi
       j.pageText = "\x1B" "E";
     },
     "page drawn at 1200x1200 dpi under RESOLUTION=600"},
    {"page not its paper's", [](Job& j) { j.width = 4760, j.length = 6816; },  // A4's area at 600 dpi
     "page of 4760x6816 dots is not the printable area of LETTER (5100x6600 dots) at 600x600 dpi"},
    {"page twice the paper", [](Job& j) { j.width = 9800, j.length = 12800; },
     "is not the printable area of LETTER"},
    {"no QTY for the copies", [](Job& j) {
       j.copies = 3;
       j.header = "\x1B%-12345X@PJL\r\n@PJL SET PAPER=LETTER\r\n@PJL SET RESOLUTION=600\r\n";
     },
     "no QTY line for the DEVMODE's 3 copies"},
    {"QTY other than the copies", [](Job& j) { j.copies = 3; }, "QTY=1 but the DEVMODE asks for 3 copies"},
    {"DUPLEX other than dmDuplex", [](Job& j) { j.duplex = 2; }, "DUPLEX=OFF but the DEVMODE's dmDuplex is 2"},
    {"COLLATE other than dmCollate", [](Job& j) { j.collate = 1; }, "COLLATE=OFF but the DEVMODE's dmCollate is 1"},
    {"RESOLUTION other than dmPrintQuality", [](Job& j) { j.quality = 300; },
     "RESOLUTION=600 but the DEVMODE's dmPrintQuality is 300"},
};

class KvdlDumpStrictProblem : public ::testing::TestWithParam<StrictCase> {};

TEST_P(KvdlDumpStrictProblem, IsReported) {
  Job job;
  GetParam().change(job);
  const Bytes b = job.Stream();
  const auto d = Decode(b);
  EXPECT_TRUE(d.Has(GetParam().problem)) << "problems:\n" << d.All() << "stream:\n" << kvdltest::HexDump(b);
}

INSTANTIATE_TEST_SUITE_P(Cases, KvdlDumpStrictProblem, ::testing::ValuesIn(kStrictCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
