// VOLGAUGE.COM end to end in DOSBox, an emulated PC with its own DOS: DOS's
// own answer to function 36h (DOSBox's `mount -size` sets its four values),
// the real video buffer, the BIOS keyboard. Keys are typed ahead with KEYS;
// SCRDUMP saves the screen after the program ends (the box stays on it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/volgauge_runs.h"

namespace {

struct DosScreen {
    std::string bytes; // 4,000 bytes of cells, then the cursor's row and column from 0
    bool valid() const { return bytes.size() == 4002; }
    int Code(int row, int column) const {
        return static_cast<unsigned char>(bytes[((row - 1) * 80 + column - 1) * 2]);
    }
    int Attribute(int row, int column) const {
        return static_cast<unsigned char>(bytes[((row - 1) * 80 + column - 1) * 2 + 1]);
    }
    std::string Text(int row, int column, int count) const {
        std::string text;
        for (int c = column; c < column + count; ++c) text += static_cast<char>(Code(row, c));
        return text;
    }
    // The first row (1-25) that holds `text`, or 0.
    int RowWith(const std::string& text) const {
        for (int row = 1; row <= 25; ++row)
            if (Text(row, 1, 80).find(text) != std::string::npos) return row;
        return 0;
    }
    int CursorRow() const { return static_cast<unsigned char>(bytes[4000]) + 1; }
};

// DOSBox's `mount -size`: bytes per sector, sectors per cluster, total and
// free clusters, which DOS then answers with as they are.
struct DosDrive {
    int bytesPerSector, sectorsPerCluster, totalClusters, freeClusters;
};

struct DosRun {
    ScratchDirectory scratch;
    std::string output; // what standard output went to, where redirected
    DosScreen screen;
};

// Runs the DOS commands `commands` (VOLGAUGE, KEYS and SCRDUMP are on D:, the
// drive measured is C:) in DOSBox on `machine`, headless, then saves the
// screen. Returns false where DOSBox did not end in time.
bool RunInDosBox(DosRun& run, const std::string& machine, const DosDrive& drive,
                 const std::vector<std::string>& commands) {
    const std::string& dir = run.scratch.path;
    mkdir((dir + "/c").c_str(), 0755);
    mkdir((dir + "/d").c_str(), 0755);
    for (const char* tool : {"VOLGAUGE.COM", "KEYS.COM", "SCRDUMP.COM"})
        std::system(("cp " VOLGAUGE_DOS_DIR "/" + std::string(tool) + " " + dir + "/d/").c_str());
    std::ofstream conf(dir + "/dosbox.conf");
    conf << "[dosbox]\nmachine=" << machine << "\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n"
         << "[mixer]\nnosound=true\n[autoexec]\nmount c " << dir << "/c -size "
         << drive.bytesPerSector << ',' << drive.sectorsPerCluster << ',' << drive.totalClusters
         << ',' << drive.freeClusters << "\nmount d " << dir << "/d\nc:\n";
    for (const std::string& command : commands) conf << command << "\n";
    conf << "d:\\SCRDUMP.COM d:\\SCREEN.BIN\nexit\n";
    conf.close();
    std::string command = "cd " + dir + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          "timeout 60 dosbox -conf dosbox.conf -noconsole >dosbox.log 2>&1";
    int status = std::system(command.c_str());
    run.screen.bytes = FileText(dir + "/d/SCREEN.BIN");
    run.output = FileText(dir + "/d/OUT.TXT");
    return status == 0;
}

constexpr DosDrive halfFull = {512, 8, 2000, 1000};

struct Adapter {
    const char* name;
    const char* machine;
};

void PrintTo(const Adapter& a, std::ostream* out) {
    *out << a.name;
}

class DosRunTest : public ::testing::TestWithParam<Adapter> {};

TEST_P(DosRunTest, TheReportLineAtDossCursorInBrightWhite) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, GetParam().machine, halfFull, {"d:\\VOLGAUGE.COM"}));
    ASSERT_TRUE(run.screen.valid());
    int row = run.screen.RowWith("This disk drive is 50% full.");
    ASSERT_GT(row, 0);
    EXPECT_EQ(run.screen.Text(row, 1, 28), "This disk drive is 50% full.");
    EXPECT_EQ(run.screen.Attribute(row, 1), 0x0F);
    EXPECT_EQ(run.screen.Attribute(row, 28), 0x0F);
    // The line ended: DOS's prompt follows (after the empty line it puts
    // before each prompt), with the next command.
    EXPECT_EQ(run.screen.Text(row + 1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(run.screen.Text(row + 2, 1, 14), "C:\\>d:\\SCRDUMP")
        << run.screen.Text(row + 2, 1, 80);
}

// The alert screens as DOS shows them, each ended by a key typed ahead: the
// frame in its colours, the title and text, the prompt, and the cursor on the
// row below the box, where DOS's prompt follows.
struct AlertCase {
    const char* name;
    int freeClusters; // of 2,000
    const char* title;
    int titleColumn;
    int frameAttribute;
    int bottomRow;
    const char* firstLine;
    int firstLineRow;
};

const AlertCase alerts[] = {
    {"notice", 240, "[NOTICE!]", 35, 0x0E, 14, "This drive is getting full!", 9},
    {"warning", 180, "[WARNING!]", 35, 0x8E, 14, "This drive is almost full!", 10},
    {"attention", 60, "[ATTENTION!]", 33, 0x8C, 15, "This hard drive is full!", 9},
};

TEST_P(DosRunTest, EachAlertLooksAsItShouldAndEndsOnAKey) {
    for (const AlertCase& c : alerts) {
        DosRun run;
        ASSERT_TRUE(RunInDosBox(run, GetParam().machine, {512, 8, 2000, c.freeClusters},
                                {"d:\\KEYS.COM 1C0D", "d:\\VOLGAUGE.COM"}))
            << c.name;
        ASSERT_TRUE(run.screen.valid()) << c.name;
        const DosScreen& s = run.screen;
        EXPECT_EQ(s.Code(8, 18), 0xDA) << c.name;
        EXPECT_EQ(s.Attribute(8, 18), c.frameAttribute) << c.name;
        EXPECT_EQ(s.Code(c.bottomRow, 61), 0xD9) << c.name;
        EXPECT_EQ(s.Text(8, c.titleColumn, static_cast<int>(std::string(c.title).size())), c.title)
            << c.name;
        std::string first = c.firstLine;
        EXPECT_EQ(s.Text(c.firstLineRow, 23, static_cast<int>(first.size())), first) << c.name;
        EXPECT_EQ(s.Attribute(c.firstLineRow, 23), 0x0F) << c.name;
        EXPECT_EQ(s.Text(c.bottomRow - 1, 32, 14), "Press a key...") << c.name;
        EXPECT_EQ(s.Code(1, 1), ' ') << "the screen was cleared: " << c.name;
        // After the key: an empty line, then DOS's prompt with SCRDUMP's command.
        EXPECT_NE(s.Text(c.bottomRow + 2, 1, 80).find("C:\\>d:\\SCRDUMP"), std::string::npos)
            << c.name << ": " << s.Text(c.bottomRow + 2, 1, 80);
    }
}

TEST_P(DosRunTest, TheErrorBoxForADriveTooBigToMeasureDoesNotWait) {
    DosRun run;
    // 40,000 clusters: DX reads negative, and no capacity is given.
    ASSERT_TRUE(RunInDosBox(run, GetParam().machine, {512, 8, 40000, 1000}, {"d:\\VOLGAUGE.COM"}));
    ASSERT_TRUE(run.screen.valid());
    EXPECT_EQ(run.screen.Text(7, 35, 8), "[ERROR!]");
    EXPECT_EQ(run.screen.Text(9, 23, 36), "This drive is too big to auto-detect");
    EXPECT_EQ(run.screen.Text(12, 23, 27), "Megabytes. IE: VOLGAUGE 200");
}

INSTANTIATE_TEST_SUITE_P(Adapters, DosRunTest,
                         ::testing::Values(Adapter{"colour", "svga_s3"},
                                           Adapter{"monochrome", "hercules"}),
                         [](const ::testing::TestParamInfo<Adapter>& p) { return p.param.name; });

TEST(DosRun, TheLevelsBeginWhereTheyShould) {
    // 86.95 % reads 86 (a line); 87 % exactly, NOTICE!.
    DosRun below;
    ASSERT_TRUE(RunInDosBox(below, "svga_s3", {512, 8, 2000, 261}, {"d:\\VOLGAUGE.COM"}));
    EXPECT_GT(below.screen.RowWith("This disk drive is 86% full."), 0);
    DosRun at;
    ASSERT_TRUE(
        RunInDosBox(at, "svga_s3", {512, 8, 2000, 260}, {"d:\\KEYS.COM 1C0D", "d:\\VOLGAUGE.COM"}));
    EXPECT_EQ(at.screen.Text(8, 35, 9), "[NOTICE!]");
}

TEST(DosRun, AGivenCapacityIsMeasuredAgainst) {
    // 40,000 clusters of 4 KiB, 10,000 of them free (40,960,000 bytes), on a
    // drive said to hold 100 MB: 59 % used.
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, "svga_s3", {512, 8, 40000, 10000}, {"d:\\VOLGAUGE.COM 100"}));
    EXPECT_GT(run.screen.RowWith("This disk drive is 59% full."), 0) << run.screen.Text(1, 1, 80);
}

TEST(DosRun, RedirectedTheTextsArePlainLinesAndNothingWaits) {
    DosRun run;
    ASSERT_TRUE(
        RunInDosBox(run, "svga_s3", {512, 8, 2000, 240}, {"d:\\VOLGAUGE.COM > d:\\OUT.TXT"}));
    EXPECT_NE(run.output.find("\aThis drive is getting full!\r\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Press a key...\r\n\r\n"), std::string::npos) << run.output;
    DosRun report;
    ASSERT_TRUE(RunInDosBox(report, "svga_s3", halfFull, {"d:\\VOLGAUGE.COM > d:\\OUT.TXT"}));
    EXPECT_EQ(report.output, "This disk drive is 50% full.\r\n");
}

TEST(DosRun, HelpAndVersionMeasureNothing) {
    DosRun run;
    ASSERT_TRUE(
        RunInDosBox(run, "svga_s3", {512, 8, 2000, 60}, {"d:\\VOLGAUGE.COM /? > d:\\OUT.TXT"}));
    EXPECT_EQ(run.output.rfind("Usage: VOLGAUGE [megabytes]\r\n", 0), 0u) << run.output;
    DosRun version;
    ASSERT_TRUE(
        RunInDosBox(version, "svga_s3", halfFull, {"d:\\VOLGAUGE.COM --version > d:\\OUT.TXT"}));
    EXPECT_EQ(version.output, "VOLGAUGE 1.0.0\r\n");
}

// Keys of every kind end the wait: an arrow, a function key, Escape, a letter,
// Ctrl-C (a key, not a break, while the alert waits).
TEST(DosRun, KeysOfEveryKindEndTheWait) {
    const char* keys[] = {"4800", "3F00", "011B", "2D78", "2E03"};
    for (const char* key : keys) {
        DosRun run;
        ASSERT_TRUE(RunInDosBox(run, "svga_s3", {512, 8, 2000, 240},
                                {std::string("d:\\KEYS.COM ") + key, "d:\\VOLGAUGE.COM"}))
            << key;
        ASSERT_TRUE(run.screen.valid()) << key;
        EXPECT_NE(run.screen.Text(16, 1, 80).find("C:\\>d:\\SCRDUMP"), std::string::npos)
            << key << ": " << run.screen.Text(16, 1, 80);
    }
}

} // namespace
