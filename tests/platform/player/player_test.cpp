// The page player against the recording test driver: the engine's call
// order for vector and banded jobs, ResetDC in the middle of a job, escape
// 122's rows, and the job's bytes as the output library logged them.
#include <filesystem>
#include <thread>

#include "platform/player/player_fixture.h"

namespace {

using playertest::JobRecord;
using playertest::PlayerTest;
using playertest::Records;
using playertest::Tags;
using Strings = std::vector<std::string>;

const char* kTwoPages = R"(# a two-page vector job
job "Quarterly report"
devmode dmCopies=2
escape 122 rows 731 15000 "Confidential" 733 15001 "Draft" 735 15002 "Copy"
page
fill 100 100 300 200 color=0x000000
path stroke 10,10 400,10 400,50 close width=3
text 500 600 40 "Hello"
page
clip 0 0 1000 1000
blt 50 60 150 160 rop=0xCC
stretch 0 0 400 300 8 6
)";

TEST_F(PlayerTest, AVectorJobOfTwoPagesCallsTheDriverInTheEnginesOrder) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play(kTwoPages, report, error)) << error.what << " " << error.code;
  EXPECT_EQ(report.pages, 2u);
  EXPECT_EQ(Calls(1, 1), (Strings{"EnablePDEV", "CompletePDEV", "EnableSurface", "Escape", "StartDoc", "StartPage",
                                  "FillPath", "StrokePath", "TextOut", "SendPage", "StartPage", "BitBlt",
                                  "StretchBlt", "SendPage", "EndDoc", "DisableSurface", "DisablePDEV"}));
  Strings calls = Calls(1);
  EXPECT_EQ(calls[0], "EnablePDEV 4961x7016 vector copies=2");
  EXPECT_EQ(calls[4], "StartDoc job=" + std::to_string(report.jobId) + " Quarterly report");
  EXPECT_EQ(calls[6], "FillPath 100 100 300 200 color=0");
  EXPECT_EQ(calls[8], "TextOut 5 glyphs at 500,600");
  EXPECT_EQ(calls[11], "BitBlt 50 60 150 160 rop=CCCC source");
  EXPECT_EQ(calls[14], "EndDoc 0");

  // The job's records, and the page records that carry the drawing.
  std::string bytes = playertest::ReadHostFile(report.spoolFile);
  EXPECT_EQ(report.bytes, bytes.size());
  auto records = Records(bytes);
  EXPECT_EQ(Tags(records), "F3 F3 F4 F0 F5 F1 F4 F0 F5 F1");
  EXPECT_EQ(records[1].payload, "@PJL SET JOBNAME = \"Quarterly report\"\r\n");
  EXPECT_EQ(records[8].payload,
            "page 2 4961x7016\nBitBlt 50 60 150 160 rop=CCCC source\nStretchBlt 0 0 400 300 from 0 0 8 6 mode=3\nend\n");

  // The output library saw every byte in pieces of at most 4096.
  Strings log = OutputLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "StartDocEx job=" + std::to_string(report.jobId) + " -> 1");
  EXPECT_EQ(log.back(), "Close 1");
  EXPECT_EQ(LoggedWrites(log), bytes.size());
  EXPECT_EQ(std::count(log.begin(), log.end(), "StartPage 1"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "EndPage 1"), 2);
}

struct ClipCase {
  const char* drawing;
  Strings clips;
};

class DrawingClip : public PlayerTest, public ::testing::WithParamInterface<ClipCase> {};

// GDI hands a drawing that needs no clipping a DC_TRIVIAL clip object, and a
// transfer it has cut to a one-rectangle region no clip object at all.
TEST_P(DrawingClip, TheDriverGetsTheClipObjectGdiPasses) {
  const ClipCase& c = GetParam();
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play(std::string("page\n") + c.drawing + "\n", report, error)) << error.what;
  EXPECT_EQ(Clips(), c.clips);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawingClip,
    ::testing::Values(ClipCase{"fill 100 100 300 200", {"FillPath trivial"}},
                      ClipCase{"fill 4900 100 5000 200", {"FillPath rect"}},
                      ClipCase{"clip 0 0 1000 1000\nfill 100 100 300 200", {"FillPath trivial"}},
                      ClipCase{"clip 0 0 200 200\nfill 100 100 300 300", {"FillPath rect"}},
                      ClipCase{"clip 0 0 100 100 200 200 300 300\nfill 0 0 400 400", {"FillPath complex uniq=1"}},
                      ClipCase{"path stroke 10,10 400,10 400,50 close width=3", {"StrokePath trivial"}},
                      ClipCase{"path stroke 0,10 400,10 width=3", {"StrokePath rect"}},
                      ClipCase{"blt 50 60 150 160 rop=0xCC", {"BitBlt null"}},
                      ClipCase{"clip 0 0 100 100\nblt 50 60 150 160 rop=0x00", {"BitBlt null"}},
                      ClipCase{"clip 0 0 100 100 200 200 300 300\nblt 0 0 400 400 rop=0x00", {"BitBlt complex uniq=1"}},
                      // A region keeps its iUniq while it is unchanged, as GDI's
                      // does, so a driver that downloaded it knows it again; a
                      // new region, even of the same rectangles, gets a new one.
                      ClipCase{"clip 0 0 100 100 200 200 300 300\nfill 0 0 400 400\nblt 0 0 400 400 rop=0x00\n"
                               "text 50 60 40 \"Hi\"\nclip 0 0 100 100 200 200 300 300\nfill 0 0 400 400",
                               {"FillPath complex uniq=1", "BitBlt complex uniq=1", "TextOut complex uniq=1",
                                "FillPath complex uniq=2"}},
                      ClipCase{"stretch 0 0 400 300 8 6", {"StretchBlt trivial"}},
                      ClipCase{"text 500 600 40 \"Hello\"", {"TextOut trivial"}},
                      ClipCase{"clip 0 0 520 1000\ntext 500 600 40 \"Hello\"", {"TextOut rect"}}));

struct BandCase {
  LONG height;
  int bands;
};

class BandedJob : public PlayerTest, public ::testing::WithParamInterface<BandCase> {};

// A page 4961 dots wide gets bands of 512 lines; a height that is a whole
// number of bands gets one more, empty band.
TEST_P(BandedJob, BandsCoverThePageAndDrawingIsShiftedIntoEachBand) {
  const BandCase& c = GetParam();
  std::string script = "devmode dmDitherType=1 dmPelsWidth=4961 dmPelsHeight=" + std::to_string(c.height) +
                       "\npage\nfill 100 1000 200 1100\nblt 10 600 30 620 rop=0x00\n";
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play(script, report, error)) << error.what;
  EXPECT_EQ(report.bands, static_cast<ULONG>(c.bands));
  Strings calls = Calls(1);
  EXPECT_EQ(calls[2], "EnableSurface band 4961x512");
  Strings bands;
  for (const auto& line : calls)
    if (line.rfind("NextBand", 0) == 0) bands.push_back(line);
  ASSERT_EQ(bands.size(), static_cast<std::size_t>(c.bands));
  for (int i = 0; i < c.bands; ++i) {
    // The fill covers rows 1000-1099 (24 in the band at 512, 76 in the next);
    // the blackness transfer rows 600-619 of the band at 512.
    long ink = i == 1 ? 24 * 100 + 20 * 20 : i == 2 ? 76 * 100 : 0;
    EXPECT_EQ(bands[static_cast<std::size_t>(i)], "NextBand " + std::to_string(i * 512) + " ink=" + std::to_string(ink));
  }
  // The transfer reached the driver once per band it touches, in page
  // coordinates; the last band ended the page.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BitBlt 10 600 30 620 rop=0000"), 1);
  EXPECT_EQ(calls[calls.size() - 4], "SendPage");
  auto records = Records(playertest::ReadHostFile(report.spoolFile));
  EXPECT_EQ(Tags(records), "F3 F3 F4 F0 F5 F1");
}

INSTANTIATE_TEST_SUITE_P(Heights, BandedJob, ::testing::Values(BandCase{7016, 14}, BandCase{7168, 15}));

TEST_F(PlayerTest, ResetDcBetweenPagesMovesTheDocumentToTheNewRecord) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play("job \"Two sizes\"\npage\nfill 0 0 10 10\nresetdc dmCopies=3 dmPelsWidth=2000\npage\nfill 5 5 9 9\n",
                   report, error))
      << error.what;
  EXPECT_EQ(Calls(0, 2), (Strings{"1 EnablePDEV", "1 CompletePDEV", "1 EnableSurface", "1 StartDoc", "1 StartPage",
                                  "1 FillPath", "1 SendPage", "2 EnablePDEV", "2 CompletePDEV", "1 ResetPDEV",
                                  "1 DisableSurface", "1 DisablePDEV", "2 EnableSurface", "2 StartDoc", "2 StartPage", "2 FillPath",
                                  "2 SendPage", "2 EndDoc", "2 DisableSurface", "2 DisablePDEV"}));
  EXPECT_EQ(Calls(2)[0], "EnablePDEV 2000x7016 vector copies=3");
  // The job-start text again on the new record, the job name only once.
  auto records = Records(playertest::ReadHostFile(report.spoolFile));
  EXPECT_EQ(Tags(records), "F3 F3 F4 F0 F5 F1 F3 F4 F0 F5 F1");
  EXPECT_EQ(records[7].payload, "@PJL PAGE = 2\r\n");
  EXPECT_EQ(records[9].payload, "page 2 2000x7016\nFillPath 5 5 9 9 color=0\nend\n");
}

// The text of an escape-122 row of the driver's table.
std::string RowText(const BYTE* rows, int row) {
  std::u16string text;
  for (std::size_t i = 4; i < 526; i += 2) {
    char16_t c = static_cast<char16_t>(rows[row * 526 + i] | (rows[row * 526 + i + 1] << 8));
    if (!c) break;
    text += c;
  }
  return plat::ToUtf8(text);
}

TEST_F(PlayerTest, EscapeRowsArriveWholeAndTwoJobsOnTwoThreadsShareNothingElse) {
  ASSERT_TRUE(kvdltest::AddRecordingPrinter(machine_, u"Annex"));
  auto script = [](const std::string& tag) {
    return "job \"" + tag + "\"\nescape 122 rows 731 15000 \"" + tag + " 1\" 733 15001 \"" + tag + " 2\" 735 15002 \"" +
           tag + " 3\"\npage\nfill 0 0 5 5\npage\nfill 1 1 4 4\n";
  };
  plat::player::PlayReport ra, rb;
  plat::player::PlayError ea, eb;
  bool oka = false, okb = false;
  std::thread a([&] { oka = Play(script("A"), ra, ea); });
  std::thread b([&] { okb = Play(script("B"), rb, eb, u"Annex"); });
  a.join();
  b.join();
  ASSERT_TRUE(oka) << ea.what;
  ASSERT_TRUE(okb) << eb.what;

  // The table holds one escape's rows whole: all A or all B.
  BYTE rows[4 * 526];
  ASSERT_EQ(rows_(rows, sizeof rows), sizeof rows);
  std::string last = RowText(rows, 0).substr(0, 1);
  ASSERT_TRUE(last == "A" || last == "B");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RowText(rows, i), last + " " + std::to_string(i + 1));
  EXPECT_EQ(rows[3 * 526], 0);

  // Each device record saw only its own job, and each job has its own bytes.
  for (int device : {1, 2}) {
    Strings calls = Calls(device);
    std::string job = calls[4].substr(calls[4].rfind(' ') + 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("StartDoc", 0) == 0; }), 1);
    EXPECT_EQ(calls[3], "Escape 122 in=2104 731:" + job + " 1 733:" + job + " 2 735:" + job + " 3");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SendPage"), 2);
  }
  EXPECT_NE(ra.spoolFile, rb.spoolFile);
  EXPECT_EQ(Records(playertest::ReadHostFile(ra.spoolFile))[1].payload, "@PJL SET JOBNAME = \"A\"\r\n");
  EXPECT_EQ(Records(playertest::ReadHostFile(rb.spoolFile))[1].payload, "@PJL SET JOBNAME = \"B\"\r\n");

  // The reset clears the texts and keeps the rows' ids.
  reset_();
  ASSERT_EQ(rows_(rows, sizeof rows), sizeof rows);
  EXPECT_EQ(RowText(rows, 0), "");
  EXPECT_EQ(rows[0] | (rows[1] << 8), 731);
}

TEST_F(PlayerTest, BindingTheOutputAppendsTheDriverDirectoryToPathOnceAndThePlayerNeedsNoPath) {
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", u"C:\\Elsewhere"));
  plat::player::PlayReport report;
  plat::player::PlayError error;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Play("page\nfill 0 0 1 1\n", report, error)) << error.what;
  WCHAR path[512];
  ASSERT_GT(GetEnvironmentVariableW(u"PATH", path, 512), 0u);
  EXPECT_EQ(plat::ToUtf8(path), "C:\\Elsewhere;" + plat::ToUtf8(plat::DriverDirectory()));
}

// A page wider than the engine can address: the device surface is refused
// before any drawing, and the play ends at once with the device disabled.
TEST_F(PlayerTest, ASurfaceBeyondTheEnginesLimitsIsRefused) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  EXPECT_FALSE(Play("devmode dmPelsWidth=4294967295\npage\nfill -67108864 -67108864 67108864 67108864\n", report,
                    error));
  EXPECT_EQ(error.what, "DrvEnableSurface failed");
  EXPECT_EQ(error.code, DWORD{ERROR_INVALID_PARAMETER});
  EXPECT_EQ(report.pages, 0u);
  EXPECT_EQ(Calls(1), (Strings{"EnablePDEV 2147483647x7016 vector copies=0", "CompletePDEV", "EnableSurface device",
                               "DisablePDEV"}));
}

TEST_F(PlayerTest, FailuresNameTheCallAndTheScriptLine) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  EXPECT_FALSE(Play("page\n", report, error, u"Nobody"));
  EXPECT_EQ(error.what, "cannot open the printer");
  EXPECT_EQ(error.code, DWORD{ERROR_INVALID_PRINTER_NAME});

  // Without the output library DrvStartDoc fails; the device is still
  // disabled, and the document never reached DrvEndDoc.
  std::remove(machine_.Host(plat::DriverDirectory() + u"\\QX36L790.DLL").c_str());
  reset_();
  EXPECT_FALSE(Play("escape 8 int 19\n\npage\n", report, error));
  EXPECT_EQ(error.what, "DrvStartDoc failed (line 3)");
  EXPECT_EQ(error.code, DWORD{ERROR_MOD_NOT_FOUND});
  // The aborted document's spool file is gone, not kept as a finished job.
  ASSERT_FALSE(report.spoolFile.empty());
  EXPECT_FALSE(std::filesystem::exists(report.spoolFile));
  EXPECT_EQ(report.bytes, 0u);
  EXPECT_EQ(Calls(1, 1), (Strings{"EnablePDEV", "CompletePDEV", "EnableSurface", "Escape", "StartDoc",
                                  "DisableSurface", "DisablePDEV"}));
}

}  // namespace
