// volgauge.exe under Wine, on a drive of a chosen fullness, as a user on a
// terminal sees it: Wine shows the Windows console's cells on the terminal it
// runs in, here a pseudo-terminal read by libvterm, and takes keys from it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/pcm_analysis.h"
#include "tests/pty_terminal.h"
#include "tests/volgauge_runs.h"

namespace {

constexpr int darkGrey = 8, yellow = 11, brightWhite = 15;

std::string WineDirectory() {
    std::string wine = WINE_PROGRAM;
    return wine.substr(0, wine.rfind('/'));
}

// Without `alsaConfig`, Wine has no sound driver: tones are silent (and ALSA
// prints nothing); with it, Wine plays through the ALSA device it defines.
std::vector<std::string> WineEnvironment(const std::string& alsaConfig = "") {
    return {std::string("WINEPREFIX=") + WINE_PREFIX, "WINEDEBUG=-all",
            alsaConfig.empty() ? "WINEDLLOVERRIDES=winealsa.drv=d"
                               : "ALSA_CONFIG_PATH=" + alsaConfig,
            std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/")};
}

// Wine's server opens the files, so it must run inside the run's mount
// namespace to see the run's drive: the last run's server is ended first,
// and the run starts one of its own. `command` is what wine runs: the
// program, or cmd with a line that runs it.
std::string CommandUnderWineOnDrive(const std::string& command, int blocks, int usedBlocks,
                                    const std::string& arguments, const std::string& after) {
    std::string server = WineDirectory() + "/wineserver";
    return ProgramOnDriveFilled(std::string(WINE_PROGRAM) + " " + command, blocks, usedBlocks,
                                arguments, after,
                                "{ " + server + " -k; timeout 60 " + server + " -w; true; }");
}

std::string OnDriveUnderWine(int blocks, int usedBlocks, const std::string& arguments,
                             const std::string& after) {
    return CommandUnderWineOnDrive(VOLGAUGE_WINDOWS_BINARY, blocks, usedBlocks, arguments, after);
}

// Wine draws the cells and then moves the cursor, in writes of its own.
bool CursorComesTo(PtyRun& run, int row, int column) {
    int r = 0, c = 0;
    for (int tries = 0; tries < 50; ++tries) {
        CursorAt(run, r, c);
        if (r == row && c == column) return true;
        ReadFor(run, 0.1);
    }
    ADD_FAILURE() << "the cursor is at " << r << ";" << c;
    return false;
}

class WineRun : public ::testing::Test {
  protected:
    // Wine makes its prefix at the first start, which takes a while: once,
    // before any test is timed.
    static void SetUpTestSuite() {
        std::string env = std::string("WINEPREFIX=") + WINE_PREFIX + " WINEDEBUG=-all ";
        std::system((env + WINE_PROGRAM + " wineboot -i >/dev/null 2>&1; " + env + "timeout 120 " +
                     WineDirectory() + "/wineserver -w")
                        .c_str());
    }
    void SetUp() override { REQUIRE_MOUNTS(); }
};

TEST_F(WineRun, TheReportLineOnTheConsoleAndThroughAPipe) {
    PtyRun run = StartInPty(OnDriveUnderWine(100, 50, "", "echo AFTER"), 25, 80, WineEnvironment());
    ASSERT_TRUE(WaitForScreenText(run, "AFTER", 60)) << run.output;
    EXPECT_EQ(ScreenRowText(run, 1).substr(0, 28), "This disk drive is 50% full.");
    EXPECT_EQ(CellAt(run, 1, 1).foreground, brightWhite);
    EXPECT_EQ(ScreenRowText(run, 2).substr(0, 5), "AFTER");
    ASSERT_TRUE(WaitForExit(run, 10));
    Finish(run);

    // Through a pipe the line is plain, ended the Windows way.
    run = StartInPty(OnDriveUnderWine(100, 50, "> report.txt", "cat -v report.txt; echo END"), 25,
                     80, WineEnvironment());
    ASSERT_TRUE(WaitForScreenText(run, "END", 60)) << run.output;
    EXPECT_EQ(ScreenRowText(run, 1).substr(0, 30), "This disk drive is 50% full.^M");
    EXPECT_EQ(ScreenRowText(run, 2).substr(0, 3), "END");
    Finish(run);
}

// The program run from cmd, which then prints in the same console: the
// console's colours are its own again, so what cmd prints is not in the
// report line's bright white.
TEST_F(WineRun, WhatTheConsolePrintsNextIsInItsOwnColours) {
    std::string exe = VOLGAUGE_WINDOWS_BINARY;
    std::replace(exe.begin(), exe.end(), '/', '\\');
    PtyRun run = StartInPty(
        CommandUnderWineOnDrive("cmd /c \"Z:" + exe + " & echo AFTER\"", 100, 50, "", ""), 25, 80,
        WineEnvironment());
    ASSERT_TRUE(WaitForScreenText(run, "AFTER", 60)) << run.output;
    int row = 0;
    for (int r = 1; r <= 25 && row == 0; ++r)
        if (ScreenRowText(run, r).rfind("AFTER", 0) == 0) row = r;
    ASSERT_GT(row, 1);
    EXPECT_EQ(ScreenRowText(run, row - 1).substr(0, 28), "This disk drive is 50% full.");
    EXPECT_EQ(CellAt(run, row - 1, 1).foreground, brightWhite);
    EXPECT_NE(CellAt(run, row, 1).foreground, brightWhite);
    ASSERT_TRUE(WaitForExit(run, 10));
    Finish(run);
}

TEST_F(WineRun, TheWarningBoxInItsColoursEndsOnAKey) {
    PtyRun run = StartInPty(OnDriveUnderWine(100, 91, "", "echo AFTER"), 25, 80, WineEnvironment());
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 60)) << run.output;
    EXPECT_EQ(CellsText(run, 8, 35, 10), "[WARNING!]");
    const std::pair<int, std::string> lines[] = {{10, "This drive is almost full!"},
                                                 {11, "Currently there is more than"},
                                                 {12, "90% of it in use."}};
    for (const auto& [row, text] : lines) {
        EXPECT_EQ(CellsText(run, row, 23, static_cast<int>(text.size())), text) << "row " << row;
        EXPECT_EQ(CellAt(run, row, 23).foreground, brightWhite) << "row " << row;
    }
    EXPECT_EQ(CellsText(run, 9, 19, 42), std::string(42, ' ')) << "the first row stays empty";
    ScreenCell corner = CellAt(run, 8, 18);
    EXPECT_EQ(corner.text, "┌");
    EXPECT_EQ(corner.foreground, yellow);
    EXPECT_FALSE(corner.blink) << "the console has no blink";
    // The blink bit is no bright background: the frame stands on the same
    // black as the cleared screen (which Wine sends as the terminal's own).
    EXPECT_EQ(corner.background, CellAt(run, 20, 40).background);
    EXPECT_NE(corner.background, darkGrey);
    EXPECT_EQ(CellAt(run, 14, 61).text, "┘");
    EXPECT_EQ(CellsText(run, 13, 32, 14), "Press a key...");
    EXPECT_TRUE(CursorComesTo(run, 14, 1));

    EXPECT_FALSE(WaitForExit(run, 1)) << "the alert waits for a key";
    SendKeys(run, "\x1b[A"); // an arrow key: the console makes it one key record
    ASSERT_TRUE(WaitForScreenText(run, "AFTER", 30)) << run.output;
    ASSERT_TRUE(WaitForExit(run, 10));
    EXPECT_TRUE(WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0);
    EXPECT_EQ(CellAt(run, 8, 18).text, "┌") << "the box stays on the screen";
    EXPECT_EQ(CellsText(run, 10, 23, 26), "This drive is almost full!");
    Finish(run);
}

TEST_F(WineRun, CtrlCFromTheTerminalEndsTheAlertWithTheBoxLeftReadable) {
    // Wine turns the terminal's Ctrl-C into a console control event (on
    // Windows it is a key): the control handler gives the console back, with
    // the cursor below the box, and the program ends.
    // (The terminal's SIGINT ends the shell around it too.)
    PtyRun run = StartInPty(OnDriveUnderWine(100, 97, "", ""), 25, 80, WineEnvironment());
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 60)) << run.output;
    ASSERT_TRUE(CursorComesTo(run, 15, 1));
    SendKeys(run, "\x03");
    ASSERT_TRUE(WaitForExit(run, 30)) << run.output;
    EXPECT_EQ(CellsText(run, 8, 33, 12), "[ATTENTION!]");
    EXPECT_EQ(CellsText(run, 14, 32, 14), "Press a key...");
    EXPECT_EQ(CellAt(run, 15, 61).text, "┘");
    EXPECT_TRUE(CursorComesTo(run, 16, 1)) << "below the box";
    Finish(run);
}

TEST_F(WineRun, TheErrorBoxDoesNotWait) {
    // 51,200 blocks: more than 32,767 clusters, and no capacity given.
    PtyRun run = StartInPty(OnDriveUnderWine(51200, 10, "", ""), 25, 80, WineEnvironment());
    ASSERT_TRUE(WaitForExit(run, 60)) << run.output;
    EXPECT_TRUE(WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0);
    EXPECT_EQ(CellsText(run, 7, 35, 8), "[ERROR!]");
    const char* lines[] = {"This drive is too big to auto-detect", "the size.  Use a command line ",
                           "parameter to indicate the number of", "Megabytes. IE: VOLGAUGE 200"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CellsText(run, 9 + i, 23, static_cast<int>(std::string(lines[i]).size())),
                  lines[i]);
    Finish(run);
}

TEST_F(WineRun, TheErrorStopWaitsForAKey) {
    // A capacity too large for a single-precision number.
    PtyRun run =
        StartInPty(OnDriveUnderWine(100, 10, "1e39", "echo AFTER"), 25, 80, WineEnvironment());
    ASSERT_TRUE(WaitForScreenText(run, "Hit any key to return to system", 60)) << run.output;
    EXPECT_EQ(ScreenRowText(run, 1).substr(0, 58),
              "Overflow in line 0 of module VOLGAUGE at address 0000:0010");
    EXPECT_EQ(ScreenRowText(run, 3).substr(0, 31), "Hit any key to return to system");
    EXPECT_FALSE(WaitForExit(run, 1)) << "the stop waits for a key";
    SendKeys(run, "j");
    ASSERT_TRUE(WaitForScreenText(run, "AFTER", 30)) << run.output;
    ASSERT_TRUE(WaitForExit(run, 10));
    EXPECT_TRUE(WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0);
    Finish(run);
}

// One stretch of one tone in the sound: its frequency and how long it sounded.
struct Stretch {
    int frequency;
    double seconds;
};

void PrintTo(const Stretch& s, std::ostream* out) {
    *out << s.frequency << " Hz for " << s.seconds * 1000 << " ms";
}

// The stretches of the sound in 16-bit mono samples at 48 kHz. Wine's mixer
// fills silence in where the program's queue runs dry, and against a device
// with no clock its pace is its own, so a length is good to some per cent:
// from the periods between the square wave's rises that have no quiet sample
// in them, a tone counted once three periods in a row agree (the period that
// spans a change of tone is of neither), and lasting from its first such rise
// to its last. Lengths are measured against each other, not the clock.
std::vector<Stretch> ToneStretches(const std::vector<int16_t>& samples) {
    constexpr int threshold = 2000;
    auto near = [](int a, int b) { return std::abs(a - b) <= b / 5; };
    std::vector<Stretch> tones;
    bool high = false;
    long lastRise = -1, quiet = 0, firstRise = 0;
    int candidate = 0, agreeing = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        int v = samples[i];
        if (std::abs(v) < threshold) ++quiet;
        if (high && v < -threshold) high = false;
        if (high || v <= threshold) continue;
        high = true;
        long period = static_cast<long>(i) - lastRise;
        if (lastRise >= 0 && quiet == 0) {
            int frequency = static_cast<int>(std::lround(48000.0 / static_cast<double>(period)));
            // Agreeing with the period that began the run, so a run cannot
            // drift from one tone to the next through the period between.
            if (near(frequency, candidate)) {
                ++agreeing;
            } else {
                candidate = frequency;
                agreeing = 1;
                firstRise = lastRise;
            }
            if (agreeing == 3 && (tones.empty() || !near(frequency, tones.back().frequency)))
                tones.push_back({frequency, 0});
            if (agreeing >= 3)
                tones.back().seconds =
                    static_cast<double>(static_cast<long>(i) - firstRise) / 48000;
        }
        lastRise = static_cast<long>(i);
        quiet = 0;
    }
    return tones;
}

// Each pattern as Wine plays it into ALSA's default device, which writes what
// it is given, as 16-bit mono at 48 kHz, to a file: every tone's frequency
// (within 2 %), order and length. Against that device, which has no clock,
// Wine's mixer runs at a pace of its own, so each length is taken against the
// pattern's: within 15 % of its share of the ticks (a tone cut short by
// silence loses half or more). The first tone, in which Wine starts the
// stream, has its frequency and place checked only.
struct WinePattern {
    const char* name;
    int usedBlocks;
    std::vector<std::pair<int, int>> pass; // frequency, ticks
    int repetitions;
};

void PrintTo(const WinePattern& p, std::ostream* out) {
    *out << p.name;
}

class WineTonesTest : public WineRun, public ::testing::WithParamInterface<WinePattern> {};

TEST_P(WineTonesTest, EachToneHasItsFrequencyOrderAndLength) {
    const WinePattern& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string raw = scratch.path + "/out.raw", config = scratch.path + "/asound.conf";
    std::ofstream(config) << "pcm.!default { type plug; slave { pcm \"capture\"; format S16_LE;"
                             " rate 48000; channels 1 } }\n"
                             "pcm.capture { type file; slave.pcm \"nullout\"; file \""
                          << raw << "\"; format \"raw\" }\npcm.nullout { type null }\n";
    PtyRun run = StartInPty(
        OnDriveUnderWine(100, c.usedBlocks, "2>" + scratch.path + "/stderr", "echo AFTER"), 25, 80,
        WineEnvironment(config));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 60)) << run.output;
    ReadFor(run, 1.0); // the last tone ends
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForScreenText(run, "AFTER", 30)) << run.output;
    Finish(run);
    EXPECT_EQ(FileText(scratch.path + "/stderr"), "") << "nothing from ALSA on the screen";
    std::vector<Stretch> tones = ToneStretches(ReadSamples(raw));
    ASSERT_EQ(tones.size(), c.pass.size() * c.repetitions) << ::testing::PrintToString(tones);
    double measured = 0, ideal = 0;
    for (size_t i = 1; i < tones.size(); ++i) {
        measured += tones[i].seconds;
        ideal += c.pass[i % c.pass.size()].second * 0.0566;
    }
    double pace = measured / ideal;
    // (A period is a whole number of samples: 700 Hz measures 696 or 706.)
    for (size_t i = 0; i < tones.size(); ++i) {
        auto [frequency, ticks] = c.pass[i % c.pass.size()];
        EXPECT_NEAR(tones[i].frequency, frequency, 0.02 * frequency) << "tone " << i;
        if (i == 0) continue;
        EXPECT_NEAR(tones[i].seconds / pace, ticks * 0.0566, 0.15 * ticks * 0.0566)
            << "tone " << i << " at Wine's pace of " << pace;
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, WineTonesTest,
                         // ATTENTION!'s tones are checked as the sound card queues them, in the
                         // Windows suite: Wine's mixer, which runs ahead of a device without a
                         // clock, plays some of its 56.6 ms stretches twice over.
                         ::testing::Values(WinePattern{"Warning", 91, {{700, 5}, {100, 7}}, 3}),
                         [](const ::testing::TestParamInfo<WinePattern>& p) {
                             return p.param.name;
                         });

// Wine takes the console's keys from its standard input: from /dev/null no
// key can come, so the alert does not wait, as on Linux without a keyboard.
TEST_F(WineRun, WithInputFromDevNullTheAlertDoesNotWait) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty(OnDriveUnderWine(100, 91, "< /dev/null", "echo AFTER"), 25, 80,
                            WineEnvironment());
    EXPECT_TRUE(WaitForScreenText(run, "AFTER", 60)) << "no key was pressed";
    EXPECT_NE(run.output.find("This drive is almost full!"), std::string::npos);
    Finish(run);
}

// Keys typed while the box grows or the tones sound are no echo on the box:
// Wine's terminal is raw from the start.
TEST_F(WineRun, KeysTypedDuringTheTonesAreNotEchoed) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty(OnDriveUnderWine(100, 91, "", "echo AFTER"), 25, 80, WineEnvironment());
    ASSERT_TRUE(WaitForScreenText(run, "[WARNING!]", 60)) << run.output;
    ReadFor(run, 0.3);
    size_t typedAt = run.output.size();
    SendKeys(run, "hello");
    ASSERT_TRUE(WaitForScreenText(run, "AFTER", 30)) << "the first key ended the wait";
    std::string after = run.output.substr(typedAt);
    EXPECT_EQ(after.substr(0, after.find("Press a key...")).find('h'), std::string::npos)
        << "echoed before the prompt: " << after.substr(0, 200);
    Finish(run);
}

} // namespace
