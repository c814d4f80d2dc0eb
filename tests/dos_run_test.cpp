// VOLGAUGE.COM end to end in DOSBox, an emulated PC with its own DOS: DOS's
// own answer to function 36h (DOSBox's `mount -size` sets its four values),
// the real video buffer, the BIOS keyboard, the timer and the speaker. Keys
// are typed ahead with KEYS, or at given timer ticks by WATCH, which also
// keeps the screens it sees on the ticks; SCRDUMP saves the screen after the
// program ends (the box stays on it). For its sound, and for keys pressed on
// its own keyboard, DOSBox runs on a virtual X display driven by xdotool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pcm_analysis.h"
#include "tests/volgauge_runs.h"

namespace {

struct DosScreen {
    std::string bytes; // 4,000 bytes of cells, then the cursor's row and column from 0
    bool valid() const { return bytes.size() == 4002; }
    // (A screen WATCH kept has its 4,000 bytes of cells only.)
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
    // Every row, each on a line of its own, for a failure's message.
    std::string Rows() const {
        std::string rows;
        for (int row = 1; row <= 25; ++row) rows += Text(row, 1, 80) + "\n";
        return rows;
    }
    int CursorRow() const { return static_cast<unsigned char>(bytes[4000]) + 1; }
};

// DOSBox's `mount -size`: bytes per sector, sectors per cluster, total and
// free clusters, which DOS then answers with as they are.
struct DosDrive {
    int bytesPerSector, sectorsPerCluster, totalClusters, freeClusters;
};

// A screen WATCH kept: the tick it was seen at, counted from the program's
// start, and its cells.
struct WatchedScreen {
    int tick;
    DosScreen screen;
};

// What WATCH saw: the screens kept while the program ran, the tick it ended at
// with the screen it left, its return word (0: a normal end, code 0), port
// 61h afterwards, and how often it called INT 28h and INT 2Fh function 1680h.
struct Watched {
    std::vector<WatchedScreen> screens;
    int endTick = -1;
    int returned = -1;
    int port61 = -1;
    long idleCalls = -1;
    long sliceReleases = -1;
};

Watched ReadWatched(const std::string& bytes) {
    Watched watched;
    constexpr size_t record = 4002;
    constexpr size_t trailer = 11;
    if (bytes.size() < record + trailer || (bytes.size() - trailer) % record != 0) return watched;
    auto word = [&](size_t at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                           << 8;
    };
    size_t end = bytes.size() - trailer;
    for (size_t at = 0; at < end; at += record)
        watched.screens.push_back({word(at), DosScreen{bytes.substr(at + 2, 4000)}});
    watched.endTick = watched.screens.back().tick;
    watched.returned = word(end);
    watched.port61 = static_cast<unsigned char>(bytes[end + 2]);
    watched.idleCalls = word(end + 3) | static_cast<long>(word(end + 5)) << 16;
    watched.sliceReleases = word(end + 7) | static_cast<long>(word(end + 9)) << 16;
    return watched;
}

struct DosRun {
    ScratchDirectory scratch;
    std::string output; // what standard output went to, where redirected
    DosScreen screen;
    Watched watched;            // where the commands ran WATCH with d:\FRAMES.BIN
    std::vector<int16_t> sound; // where the sound was recorded
};

// Whether DOSBox can run on a virtual X display, driven by xdotool.
bool HaveVirtualDisplay() {
    return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") == 0;
}

// Runs the DOS commands `commands` (VOLGAUGE, KEYS, SCRDUMP and WATCH are on
// D:, the drive measured is C:) in DOSBox on `machine`, then saves the screen.
// Returns false where DOSBox did not end in time. To `recordSound`, or to
// press `keys` on DOSBox's own keyboard (xdotool's names, once the commands
// have begun), DOSBox runs on a virtual X display (Xvfb), where its capture
// key (Ctrl-F6, sent with xdotool) starts the recording while the commands
// wait in a PAUSE for the key that lets them go on.
bool RunInDosBox(DosRun& run, const std::string& machine, const DosDrive& drive,
                 const std::vector<std::string>& commands, bool recordSound = false,
                 const std::string& keys = "") {
    bool onX = recordSound || !keys.empty();
    const std::string& dir = run.scratch.path;
    mkdir((dir + "/c").c_str(), 0755);
    mkdir((dir + "/d").c_str(), 0755);
    mkdir((dir + "/capture").c_str(), 0755);
    for (const char* tool : {"VOLGAUGE.COM", "KEYS.COM", "SCRDUMP.COM", "WATCH.COM", "TIGHT.COM",
                             "TICKS.COM", "PACE.COM", "MONO.COM"})
        std::system(("cp " VOLGAUGE_DOS_DIR "/" + std::string(tool) + " " + dir + "/d/").c_str());
    std::ofstream conf(dir + "/dosbox.conf");
    conf << "[dosbox]\nmachine=" << machine << "\nmemsize=16\ncaptures=" << dir << "/capture\n"
         << "[cpu]\ncore=normal\ncycles=max\n"
         << "[mixer]\nnosound=true\nrate=48000\n[speaker]\npcrate=48000\n"
         << "[autoexec]\nmount c " << dir << "/c -size " << drive.bytesPerSector << ','
         << drive.sectorsPerCluster << ',' << drive.totalClusters << ',' << drive.freeClusters
         << "\nmount d " << dir << "/d\nc:\n";
    if (onX) conf << "pause\n";
    for (const std::string& command : commands) conf << command << "\n";
    conf << "d:\\SCRDUMP.COM d:\\SCREEN.BIN\nexit\n";
    conf.close();
    std::string dosbox = "timeout 60 dosbox -conf dosbox.conf -noconsole >dosbox.log 2>&1";
    std::string script;
    if (!onX) {
        script = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + dosbox;
    } else {
        // Each key waits for what it starts: the capture key is pressed again
        // only if no recording began within five seconds.
        std::ofstream(dir + "/control.sh")
            << "set -u\n"
               "Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>display 2>xvfb.log &\n"
               "xvfb=$!\ntrap 'kill $xvfb 2>/dev/null' EXIT\n"
               "for i in $(seq 100); do [ -s display ] && break; sleep 0.1; done\n"
               "export DISPLAY=:$(cat display)\n"
               "SDL_AUDIODRIVER=dummy "
            << dosbox
            << " &\nbox=$!\n"
               "window=$(timeout 30 xdotool search --sync --onlyvisible --class dosbox | head -1)\n"
               "for i in 1 2 3 4 5; do\n"
               "  xdotool key --window \"$window\" ctrl+F6\n"
               "  for j in $(seq 50); do ls capture/*.wav >/dev/null 2>&1 && break 2; sleep 0.1; "
               "done\n"
               "done\n"
               "xdotool key --window \"$window\" space "
            << keys << "\nwait $box\n";
        script = "bash control.sh >control.log 2>&1";
    }
    int status = std::system(("cd " + dir + " && " + script).c_str());
    run.screen.bytes = FileText(dir + "/d/SCREEN.BIN");
    run.output = FileText(dir + "/d/OUT.TXT");
    run.watched = ReadWatched(FileText(dir + "/d/FRAMES.BIN"));
    if (onX) run.sound = ReadWaveSamples(dir + "/capture/dosbox_000.wav");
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

// NUL is a character device but not the screen: a batch's `> NUL` waits for
// no key either.
TEST(DosRun, OutputToNulWaitsForNoKey) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, "svga_s3", {512, 8, 2000, 240},
                            {"d:\\WATCH.COM d:\\FRAMES.BIN d:\\VOLGAUGE.COM > NUL"}));
    EXPECT_EQ(run.watched.returned, 0);
    EXPECT_GE(run.watched.endTick, 0);
    EXPECT_LT(run.watched.endTick, 30) << "it ended without a key";
    // Nor is the box drawn over what the screen shows (a batch's output).
    ASSERT_FALSE(run.watched.screens.empty());
    for (const WatchedScreen& w : run.watched.screens)
        for (int row = 1; row <= 25; ++row)
            ASSERT_EQ(w.screen.Text(row, 1, 80).find('\xDA'), std::string::npos)
                << "a frame at tick " << w.tick << ", row " << row;
}

// A batch's `< NUL` or `< FILE`: a byte of standard input stands in for the
// key, and where the input has ended nothing waits.
TEST(DosRun, RedirectedInputStandsInForTheKey) {
    for (const char* input : {"NUL", "d:\\KEY.TXT"}) {
        DosRun run;
        ASSERT_TRUE(RunInDosBox(run, "svga_s3", {512, 8, 2000, 240},
                                {"echo x>d:\\KEY.TXT", std::string("d:\\WATCH.COM d:\\FRAMES.BIN "
                                                                   "d:\\VOLGAUGE.COM < ") +
                                                           input}))
            << input;
        EXPECT_EQ(run.watched.returned, 0) << input;
        EXPECT_GE(run.watched.endTick, 0) << input;
        EXPECT_LT(run.watched.endTick, 30) << input << ": it ended without a key";
        EXPECT_GT(run.screen.RowWith("Press a key..."), 0) << input << ": the alert was shown";
    }
}

// Given less than the 64 KB segment it runs in, the program says so and ends,
// writing nowhere beyond what DOS gave it: TIGHT loads it into a block that
// holds the file and a little more, with a block of its own right above.
TEST(DosRun, WithTooLittleMemoryItSaysSoAndTouchesNothingElse) {
    struct stat file;
    ASSERT_EQ(stat(VOLGAUGE_DOS_DIR "/VOLGAUGE.COM", &file), 0);
    char paragraphs[8];
    std::snprintf(paragraphs, sizeof paragraphs, "%lX",
                  static_cast<unsigned long>(file.st_size / 16 + 0x10 + 0x20));
    DosRun run;
    ASSERT_TRUE(RunInDosBox(
        run, "svga_s3", {512, 8, 2000, 60},
        {"d:\\KEYS.COM 1C0D", std::string("d:\\TIGHT.COM ") + paragraphs + " d:\\VOLGAUGE.COM"}));
    int said = run.screen.RowWith("VOLGAUGE needs 64 KB of memory.");
    EXPECT_GT(said, 0) << run.screen.Rows();
    EXPECT_EQ(run.screen.RowWith("TIGHT: the memory above was kept"), said + 1)
        << run.screen.Rows();
    // A normal end, with the exit code of every run: 0.
    EXPECT_EQ(run.screen.RowWith("TIGHT: the program returned 0000"), said + 2)
        << run.screen.Rows();
    EXPECT_EQ(run.screen.RowWith("[ATTENTION!]"), 0);
}

// The error stop gives the address the fault was raised from: the program's
// own segment (a higher one under LOADFIX) and the offset the raising call
// returns to. Every fault is raised by a call into one routine: the bytes
// before each offset are a 32-bit near call to it. (DOSBox's LOADFIX hands
// its child a tail of its own making, which faults elsewhere.)
TEST(DosRun, TheErrorStopGivesTheAddressTheFaultWasRaisedFrom) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(
        run, "svga_s3", halfFull,
        {"d:\\VOLGAUGE.COM 1E39 > d:\\OUT.TXT", "d:\\VOLGAUGE.COM 0.000001 >> d:\\OUT.TXT",
         "d:\\VOLGAUGE.COM 1E39 >> d:\\OUT.TXT", "loadfix d:\\VOLGAUGE.COM 1E39 >> d:\\OUT.TXT"}));
    const std::string prefix = "Overflow in line 0 of module VOLGAUGE at address ";
    std::vector<std::pair<unsigned, unsigned>> addresses;
    for (size_t at = 0; (at = run.output.find(prefix, at)) != std::string::npos;) {
        at += prefix.size();
        unsigned segment = 0, offset = 0;
        ASSERT_EQ(std::sscanf(run.output.c_str() + at, "%4X:%4X", &segment, &offset), 2);
        addresses.push_back({segment, offset});
    }
    ASSERT_EQ(addresses.size(), 4u) << run.output;
    auto [segment, tooBig] = addresses[0];
    auto [sameSegment, percentTooBig] = addresses[1];
    EXPECT_EQ(sameSegment, segment) << run.output;
    EXPECT_NE(percentTooBig, tooBig) << run.output;
    EXPECT_EQ(addresses[2].first, segment) << run.output;
    EXPECT_EQ(addresses[2].second, tooBig) << "the same place on every run\n" << run.output;
    EXPECT_GT(addresses[3].first, segment) << "LOADFIX loads it higher\n" << run.output;

    std::string image = FileText(VOLGAUGE_DOS_DIR "/VOLGAUGE.COM");
    auto calledFrom = [&](unsigned offset) -> long {
        if (offset < 0x100 + 6 || offset > 0x100 + image.size()) return -1;
        size_t call = offset - 0x100 - 6;
        if (image.compare(call, 2, "\x66\xE8") != 0) return -1;
        int32_t relative;
        std::memcpy(&relative, image.data() + call + 2, 4);
        return static_cast<long>(offset) + relative;
    };
    long target = calledFrom(tooBig);
    EXPECT_GT(target, 0x100) << std::hex << tooBig;
    EXPECT_EQ(calledFrom(percentTooBig), target) << std::hex << percentTooBig;
    EXPECT_EQ(calledFrom(addresses[3].second), target) << std::hex << addresses[3].second;
}

TEST(DosRun, HelpAndVersionMeasureNothing) {
    DosRun run;
    ASSERT_TRUE(
        RunInDosBox(run, "svga_s3", {512, 8, 2000, 60}, {"d:\\VOLGAUGE.COM /? > d:\\OUT.TXT"}));
    EXPECT_EQ(run.output.rfind(
                  "Usage: VOLGAUGE [megabytes]\r\nTells how full the current drive is.\r\n", 0),
              0u)
        << run.output;
    DosRun version;
    ASSERT_TRUE(
        RunInDosBox(version, "svga_s3", halfFull, {"d:\\VOLGAUGE.COM --version > d:\\OUT.TXT"}));
    EXPECT_EQ(version.output, "VOLGAUGE 1.0.0\r\n");
    // Words as long as a request's, one character off, are no request (the
    // DOS runtime's own comparison of bytes decides).
    DosRun neither;
    ASSERT_TRUE(RunInDosBox(
        neither, "svga_s3", halfFull,
        {"d:\\VOLGAUGE.COM /H > d:\\OUT.TXT", "d:\\VOLGAUGE.COM --VERSIOX >> d:\\OUT.TXT"}));
    EXPECT_EQ(neither.output, "This disk drive is 50% full.\r\nThis disk drive is 50% full.\r\n");
}

// The longest tail DOS passes, 126 characters, is read to its end and no
// further: blanks, then /? (the CR that DOS puts after it is no part of it).
TEST(DosRun, TheLongestTailIsReadToItsEnd) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, "svga_s3", halfFull,
                            {"d:\\VOLGAUGE.COM " + std::string(123, ' ') + "/? > d:\\OUT.TXT"}));
    EXPECT_EQ(run.output.rfind("Usage: VOLGAUGE [megabytes]\r\n", 0), 0u) << run.output;
}

// At midnight a PC's BIOS puts its tick count back from 1800AFh to 0 (WATCH
// does it for DOSBox's): a run that crosses midnight keeps its timeline.
// ATTENTION!'s tones (about 4 s) span the change, and the key typed at tick
// 110 ends the wait on that tick.
TEST(DosRun, ARunAcrossMidnightKeepsItsTimeline) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, "svga_s3", {512, 8, 2000, 60},
                            {"d:\\TICKS.COM 180088",
                             "d:\\WATCH.COM d:\\FRAMES.BIN @110:1C0D d:\\VOLGAUGE.COM",
                             "d:\\TICKS.COM > d:\\OUT.TXT"}));
    EXPECT_LT(run.output, "000080") << "the count went round midnight";
    EXPECT_EQ(run.watched.returned, 0);
    EXPECT_GE(run.watched.endTick, 110);
    EXPECT_LE(run.watched.endTick, 112);
    EXPECT_EQ(run.screen.Text(8, 33, 12), "[ATTENTION!]") << run.screen.Rows();
}

// The clock never goes back, and never jumps: it is the BIOS's tick count and
// the timer's count within the tick, read together. Two seconds of readings
// as fast as they come: none before the one ahead of it, and no step forward
// of a tick.
TEST(DosRun, TheClockOnlyGoesOn) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, "svga_s3", {512, 8, 2000, 60}, {"d:\\MONO.COM 36 > d:\\OUT.TXT"}));
    std::istringstream said(run.output);
    long backwards = -1, largest = -1;
    said >> backwards >> largest;
    EXPECT_EQ(backwards, 0) << run.output;
    EXPECT_GE(largest, 0) << run.output;
    EXPECT_LT(largest, 20000) << "microseconds: " << run.output;
}

// Waiting for the key, the program gives its time away as DOS programs do:
// INT 28h for DOS's background tasks and INT 2Fh function 1680h for a
// multitasking host, over and over for the 3 s that NOTICE! waits.
TEST(DosRun, TheKeyWaitGivesItsTimeAway) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, "svga_s3", {512, 8, 2000, 260},
                            {"d:\\WATCH.COM d:\\FRAMES.BIN @60:1C0D d:\\VOLGAUGE.COM"}));
    EXPECT_EQ(run.watched.returned, 0);
    EXPECT_GE(run.watched.endTick, 60);
    EXPECT_LE(run.watched.endTick, 62);
    EXPECT_GE(run.watched.idleCalls, 30);
    EXPECT_GE(run.watched.sliceReleases, 30);
}

// DOS's time of day is the BIOS's tick count: runs of the program leave it
// where it would have been without them, against a clock the timer's settings
// cannot touch (PACE counts the real-time clock's periodic interrupt, 64 a
// second). 100 one-line reports, then 40 NOTICE! alerts (the capacity given
// makes it 87 %), each ended by a key typed ahead.
TEST(DosRun, RunsLeaveDossClockOnTime) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, "svga_s3", halfFull,
                            {"d:\\PACE.COM d:\\REPORTS.BIN 100 d:\\VOLGAUGE.COM",
                             "d:\\PACE.COM d:\\ALERTS.BIN 40 +1C0D d:\\VOLGAUGE.COM 32"}));
    EXPECT_EQ(run.screen.Text(8, 35, 9), "[NOTICE!]") << run.screen.Rows();
    for (const char* name : {"REPORTS.BIN", "ALERTS.BIN"}) {
        std::string counts = FileText(run.scratch.path + "/d/" + name);
        ASSERT_EQ(counts.size(), 8u) << name;
        uint32_t ticks, rtc;
        std::memcpy(&ticks, counts.data(), 4);
        std::memcpy(&rtc, counts.data() + 4, 4);
        double due = rtc / 64.0 * 1193182.0 / 65536.0;
        EXPECT_GT(due, 5) << name << ": the runs took some time";
        EXPECT_NEAR(ticks, due, 1.5)
            << name << ": " << ticks << " ticks counted in " << rtc / 64.0 << " s";
    }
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

// The same through DOSBox's own keyboard, scan codes and all, for a grey
// arrow (sent with its E0h prefix) and Ctrl-C.
TEST(DosRun, KeysFromThePcsKeyboardEndTheWait) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "pressing DOSBox's keys needs Xvfb and xdotool";
    for (const char* key : {"Up", "ctrl+c"}) {
        DosRun run;
        ASSERT_TRUE(RunInDosBox(run, "svga_s3", {512, 8, 2000, 240},
                                {"d:\\WATCH.COM d:\\FRAMES.BIN d:\\VOLGAUGE.COM"}, false, key))
            << key << ": " << FileText(run.scratch.path + "/control.log");
        EXPECT_EQ(run.watched.returned, 0) << key;
        ASSERT_TRUE(run.screen.valid()) << key;
        EXPECT_EQ(run.screen.Text(13, 32, 14), "Press a key...") << key;
        EXPECT_NE(run.screen.Text(16, 1, 80).find("C:\\>d:\\SCRDUMP"), std::string::npos)
            << key << ": " << run.screen.Text(16, 1, 80);
    }
}

// The NOTICE! box grows out of its centre, as the screens seen on the timer's
// ticks show it: each frame is 3 columns wider on each side than the one
// before, from the first (columns 35-44) to the last (18-61), and it only
// grows. A screen can catch a frame half drawn over the one before, so each
// row is checked by itself: its left border, and its right one unless the row
// is the one being drawn (one at most), are those of one frame or another.
// From the second frame on the title stands at column 35. On the colour
// adapters the retrace waits make the growth last some ticks; on a monochrome
// one, with no waits, it is over within one.
class DosGrowthTest : public ::testing::TestWithParam<Adapter> {};

TEST_P(DosGrowthTest, TheBoxGrowsOutOfItsCentreFrameByFrame) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, GetParam().machine, {512, 8, 2000, 240},
                            {"d:\\WATCH.COM d:\\FRAMES.BIN @40:1C0D d:\\VOLGAUGE.COM"}));
    ASSERT_FALSE(run.watched.screens.empty());
    EXPECT_EQ(run.watched.returned, 0);
    const std::vector<int> lefts = {35, 32, 29, 26, 23, 20, 18};
    const std::vector<int> rights = {44, 47, 50, 53, 56, 59, 61};
    auto in = [](const std::vector<int>& set, int value) {
        return std::find(set.begin(), set.end(), value) != set.end();
    };
    int lastLeft[26] = {}, lastRight[26] = {};
    bool middleFrameSeen = false;
    for (const WatchedScreen& w : run.watched.screens) {
        const DosScreen& s = w.screen;
        int rowsBeingDrawn = 0;
        bool topWhole = false;
        for (int row = 8; row <= 14; ++row) {
            int left = 0, right = 0;
            for (int column = 1; column <= 80; ++column) {
                if (s.Attribute(row, column) != 0x0E) continue;
                if (left == 0) left = column;
                right = column;
            }
            if (left == 0) continue;
            EXPECT_TRUE(in(lefts, left)) << "tick " << w.tick << " row " << row << ": " << left;
            EXPECT_TRUE(s.Code(row, left) == 0xDA || s.Code(row, left) == 0xB3 ||
                        s.Code(row, left) == 0xC0)
                << "tick " << w.tick << " row " << row;
            if (lastLeft[row] != 0) {
                EXPECT_LE(left, lastLeft[row]) << "tick " << w.tick << " row " << row;
            }
            lastLeft[row] = left;
            int end = s.Code(row, right);
            if (right == left || (end != 0xBF && end != 0xB3 && end != 0xD9)) {
                ++rowsBeingDrawn;
                continue;
            }
            if (row == 8) topWhole = true;
            EXPECT_TRUE(in(rights, right)) << "tick " << w.tick << " row " << row << ": " << right;
            if (lastRight[row] != 0) {
                EXPECT_GE(right, lastRight[row]) << "tick " << w.tick << " row " << row;
            }
            lastRight[row] = right;
            if (row == 11 && left >= 26 && left <= 32) middleFrameSeen = true;
        }
        EXPECT_LE(rowsBeingDrawn, 1) << "tick " << w.tick;
        if (topWhole) {
            EXPECT_EQ(s.Text(8, 35, 9), "[NOTICE!]") << "tick " << w.tick;
        }
    }
    EXPECT_TRUE(middleFrameSeen) << "no screen caught the box between its first and last frame";
    EXPECT_EQ(lastLeft[11], 18);
    EXPECT_EQ(lastRight[11], 61);
}

// The alert's first update takes DOS's screen away in one step (a BIOS
// scroll), not cell by cell a retrace each, which on a CGA would show a
// clear sweeping down over DOS's text for two ticks. The screen is first
// filled with a text of X's (kept by SCRDUMP, to show it was); no screen seen
// on a tick may hold a blank first row above a row of them.
TEST_P(DosGrowthTest, DossScreenIsClearedAtOnce) {
    DosRun run;
    mkdir((run.scratch.path + "/d").c_str(), 0755);
    std::ofstream lines(run.scratch.path + "/d/LINES.TXT", std::ios::binary);
    for (int row = 0; row < 25; ++row) lines << std::string(79, 'X') << "\r\n";
    lines.close();
    ASSERT_TRUE(RunInDosBox(run, GetParam().machine, {512, 8, 2000, 240},
                            {"type d:\\LINES.TXT", "d:\\SCRDUMP.COM d:\\BEFORE.BIN",
                             "d:\\WATCH.COM d:\\FRAMES.BIN @40:1C0D d:\\VOLGAUGE.COM"}));
    DosScreen before{FileText(run.scratch.path + "/d/BEFORE.BIN")};
    ASSERT_TRUE(before.valid());
    ASSERT_EQ(before.Text(1, 1, 79), std::string(79, 'X')) << before.Rows();
    ASSERT_FALSE(run.watched.screens.empty());
    EXPECT_EQ(run.watched.returned, 0);
    for (const WatchedScreen& w : run.watched.screens) {
        if (w.screen.Text(1, 1, 80) != std::string(80, ' ')) continue;
        EXPECT_EQ(w.screen.RowWith(std::string(79, 'X')), 0)
            << "tick " << w.tick << ": DOS's text below a cleared row:\n"
            << w.screen.Rows();
    }
}

INSTANTIATE_TEST_SUITE_P(ColourAdapters, DosGrowthTest,
                         ::testing::Values(Adapter{"vga", "svga_s3"}, Adapter{"cga", "cga"}),
                         [](const ::testing::TestParamInfo<Adapter>& p) { return p.param.name; });

// A run-time error (a capacity beyond single precision) stops with its
// message and waits for a key typed after it: Enter, typed ahead, is thrown
// away; the x typed 30 ticks in ends the wait.
TEST(DosRun, TheErrorStopWaitsForANewKey) {
    DosRun run;
    ASSERT_TRUE(RunInDosBox(run, "svga_s3", halfFull,
                            {"d:\\KEYS.COM 1C0D 1C0D", "d:\\WATCH.COM d:\\FRAMES.BIN @30:2D78 "
                                                       "d:\\VOLGAUGE.COM 1e39"}));
    ASSERT_FALSE(run.watched.screens.empty());
    EXPECT_EQ(run.watched.returned, 0);
    EXPECT_GE(run.watched.endTick, 30) << "the stop ended on a key typed ahead (two were)";
    EXPECT_LE(run.watched.endTick, 32) << "the stop did not end on the key typed later";
    const WatchedScreen* waiting = nullptr;
    for (const WatchedScreen& w : run.watched.screens)
        if (w.tick < 30 && w.screen.RowWith("Hit any key to return to system") > 0) waiting = &w;
    ASSERT_NE(waiting, nullptr) << "the message was not on the screen while the stop waited";
    int row = waiting->screen.RowWith("Overflow in line 0 of module VOLGAUGE at address ");
    ASSERT_GT(row, 0);
    std::string address = waiting->screen.Text(row, 50, 9);
    EXPECT_TRUE(std::all_of(address.begin(), address.end(),
                            [](char c) { return c == ':' || std::isxdigit(c); }) &&
                address[4] == ':' && address.find_first_of("abcdef") == std::string::npos)
        << address;
    EXPECT_EQ(waiting->screen.Text(row + 1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(waiting->screen.Text(row + 2, 1, 31), "Hit any key to return to system");
}

// DOSBox's speaker holds its last level when a tone stops and lets it drift
// to 0 later: a stretch that stays on one side of 0 for longer than 20 ms
// (more than any half-period here) is silence after its first half-period.
std::vector<int16_t> WithoutHeldLevels(std::vector<int16_t> samples) {
    constexpr size_t longest = 960; // 20 ms at 48 kHz
    auto side = [](int16_t s) { return s > 0 ? 1 : s < 0 ? -1 : 0; };
    size_t start = 0, halfPeriod = 0;
    for (size_t i = 1; i <= samples.size(); ++i) {
        if (i < samples.size() && side(samples[i]) == side(samples[start])) continue;
        size_t length = i - start;
        if (side(samples[start]) != 0 && length > longest) {
            for (size_t k = start + halfPeriod; k < i; ++k) samples[k] = 0;
            halfPeriod = 0;
        } else {
            halfPeriod = side(samples[start]) != 0 ? length : 0;
        }
        start = i;
    }
    return samples;
}

// The tones as DOSBox plays them from the timer's channel 2 and records them:
// every tone's frequency (within 1 %: a divisor of the timer's 1,193,182 Hz
// gives 3,005 Hz for 3,000), order and length, ticks of 56.6 ms (within 6 ms:
// the boundary between two tones is found from the wave's crossings of 0, to
// about half a period of the slower one, 5 ms at 100 Hz).
// DOSBox starts its speaker's sound some 20-30 ms after the first tone is set
// (27.7 ms here; a bare program that sets the timer itself loses about as
// much), so that tone may be short by up to 35 ms. The key comes once the pattern has ended: the
// last tone is whole, and silence follows.
struct DosPattern {
    const char* name;
    int freeClusters;                      // of 2,000
    const char* keyAt;                     // a tick after the tones
    std::vector<std::pair<int, int>> pass; // frequency, ticks
    int repetitions;
};

void PrintTo(const DosPattern& p, std::ostream* out) {
    *out << p.name;
}

class DosTonesTest : public ::testing::TestWithParam<DosPattern> {};

TEST_P(DosTonesTest, EachToneHasItsFrequencyOrderAndLength) {
    if (!HaveVirtualDisplay()) GTEST_SKIP() << "recording DOSBox's sound needs Xvfb and xdotool";
    const DosPattern& c = GetParam();
    DosRun run;
    ASSERT_TRUE(RunInDosBox(
        run, "svga_s3", {512, 8, 2000, c.freeClusters},
        {std::string("d:\\WATCH.COM d:\\FRAMES.BIN @") + c.keyAt + ":1C0D d:\\VOLGAUGE.COM"},
        true));
    EXPECT_EQ(run.watched.returned, 0);
    ASSERT_FALSE(run.sound.empty()) << FileText(run.scratch.path + "/control.log");
    std::vector<MeasuredTone> tones = MeasureTones(WithoutHeldLevels(run.sound));
    ASSERT_EQ(tones.size(), c.pass.size() * c.repetitions);
    for (size_t i = 0; i < tones.size(); ++i) {
        auto [frequency, ticks] = c.pass[i % c.pass.size()];
        EXPECT_NEAR(tones[i].frequency, frequency, 0.01 * frequency) << "tone " << i;
        double ms = (tones[i].end - tones[i].start) * 1000;
        if (i == 0) {
            EXPECT_LE(ms, ticks * 56.6 + 6) << "tone 0";
            EXPECT_GE(ms, ticks * 56.6 - 35) << "tone 0";
        } else {
            EXPECT_NEAR(ms, ticks * 56.6, 6) << "tone " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DosTonesTest,
    ::testing::Values(DosPattern{"Warning", 180, "70", {{700, 5}, {100, 7}}, 3},
                      DosPattern{
                          "Attention", 60, "100", {{1000, 2}, {500, 1}, {700, 2}, {3000, 5}}, 7}),
    [](const ::testing::TestParamInfo<DosPattern>& p) { return p.param.name; });

// Ctrl-Break as the BIOS hands it on, on the ATTENTION! screen: while the
// tones play (tick 30) the pattern plays on and the key 0000h it leaves ends
// the wait as soon as it begins; in the wait (tick 100) it ends the wait at
// once. Either way the program ends normally, the speaker is off, and the box
// and prompt stay on the screen.
TEST(DosRun, CtrlBreakEndsTheWaitAndLeavesTheSpeakerOff) {
    struct {
        const char* tick;
        int earliestEnd, latestEnd;
    } breaks[] = {{"30", 70, 85}, {"100", 100, 102}};
    for (const auto& b : breaks) {
        DosRun run;
        ASSERT_TRUE(RunInDosBox(
            run, "svga_s3", {512, 8, 2000, 60},
            {std::string("d:\\WATCH.COM d:\\FRAMES.BIN @") + b.tick + ":BREAK d:\\VOLGAUGE.COM"}));
        EXPECT_EQ(run.watched.returned, 0) << "a normal end, code 0: tick " << b.tick;
        EXPECT_GE(run.watched.endTick, b.earliestEnd) << "tick " << b.tick;
        EXPECT_LE(run.watched.endTick, b.latestEnd) << "tick " << b.tick;
        EXPECT_EQ(run.watched.port61 & 3, 0) << "the speaker is off: tick " << b.tick;
        ASSERT_TRUE(run.screen.valid());
        EXPECT_EQ(run.screen.Text(8, 33, 12), "[ATTENTION!]") << "tick " << b.tick;
        EXPECT_EQ(run.screen.Text(14, 32, 14), "Press a key...") << "tick " << b.tick;
        EXPECT_NE(run.screen.Text(17, 1, 80).find("C:\\>d:\\SCRDUMP"), std::string::npos)
            << "tick " << b.tick << ": " << run.screen.Text(17, 1, 80);
    }
}

} // namespace
