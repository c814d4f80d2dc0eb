// The sound card end to end with no hardware: ALSA's file plugin writes what
// the default device plays to a file, and the tones are measured from it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pcm_analysis.h"
#include "tests/pty_terminal.h"
#include "tests/volgauge_runs.h"

namespace {

constexpr double tick = 0.0566;

struct PatternCase {
    const char* name;
    int usedBlocks;
    std::vector<std::pair<int, int>> tones; // one pass: frequency, ticks
    int repetitions;
    // The device writes into a pipe whose reader keeps up, not a file.
    bool throughPipe = false;
};

void PrintTo(const PatternCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs the alert on a drive in a terminal, with ALSA's default device as
// `config` says and standard error to a file, and ends it with a key once the
// last tone is over.
void RunAlert(int usedBlocks, const std::string& config, const std::string& errors,
              double* secondsToPrompt = nullptr, const std::string& launcher = "") {
    auto start = std::chrono::steady_clock::now();
    PtyRun run = StartInPty(OnDriveFilled(100, usedBlocks, "2>" + errors, "", launcher), 25, 80,
                            {"ALSA_CONFIG_PATH=" + config});
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    if (secondsToPrompt)
        *secondsToPrompt =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The prompt comes as the last tone starts; it lasts at most 5 ticks.
    ReadFor(run, 0.6);
    EXPECT_FALSE(WaitForExit(run, 0.05)) << "the program waits for the key";
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 10));
    Finish(run);
}

class SoundCardTest : public ::testing::TestWithParam<PatternCase> {};

std::string AlsaConfig(const std::string& dir, const std::string& file) {
    std::string path = dir + "/asound.conf";
    std::ofstream(path) << "pcm.!default { type file; slave.pcm \"nullout\"; file \"" << file
                        << "\"; format \"raw\" }\npcm.nullout { type null }\n";
    return path;
}

// Starts the alert on a drive `usedBlocks` in 100 full, in a terminal, with
// ALSA's default device writing what it plays to `raw` and standard error to
// a file in `dir`.
PtyRun StartWritingSound(const std::string& dir, int usedBlocks, const std::string& raw) {
    return StartInPty(OnDriveFilled(100, usedBlocks, "2>" + dir + "/stderr"), 25, 80,
                      {"ALSA_CONFIG_PATH=" + AlsaConfig(dir, raw)});
}

// The same, ended by a key as soon as its prompt shows; what it printed.
std::string KeyAtThePrompt(const std::string& dir, int usedBlocks, const std::string& raw) {
    PtyRun run = StartWritingSound(dir, usedBlocks, raw);
    EXPECT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    SendKeys(run, "x");
    EXPECT_TRUE(WaitForExit(run, 10));
    Finish(run);
    return run.output;
}

TEST_P(SoundCardTest, EachToneHasItsFrequencyAndLength) {
    REQUIRE_MOUNTS();
    const PatternCase& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string& dir = scratch.path;
    std::string raw = std::string(dir) + "/out.raw";
    std::string config = AlsaConfig(dir, c.throughPipe ? "|cat > " + raw : raw);
    RunAlert(c.usedBlocks, config, dir + "/stderr");
    std::string errors = FileText(dir + "/stderr");
    EXPECT_EQ(errors, "") << "nothing from ALSA on the screen";

    std::vector<MeasuredTone> tones = MeasureTones(ReadSamples(raw));
    ASSERT_EQ(tones.size(), c.tones.size() * c.repetitions);
    double total = 0;
    for (size_t i = 0; i < tones.size(); ++i) {
        auto [frequency, ticks] = c.tones[i % c.tones.size()];
        EXPECT_NEAR(tones[i].frequency, frequency, 0.01 * frequency) << "tone " << i;
        EXPECT_NEAR((tones[i].end - tones[i].start) * 1000, ticks * tick * 1000, 0.5)
            << "tone " << i;
        total += ticks * tick;
    }
    EXPECT_NEAR(tones.back().end - tones.front().start, total, 0.0005);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SoundCardTest,
    ::testing::Values(PatternCase{"Warning", 91, {{700, 5}, {100, 7}}, 3},
                      PatternCase{"WarningThroughAPipe", 91, {{700, 5}, {100, 7}}, 3, true},
                      PatternCase{"Attention", 97, {{1000, 2}, {500, 1}, {700, 2}, {3000, 5}}, 7}),
    [](const ::testing::TestParamInfo<PatternCase>& p) { return p.param.name; });

TEST(SoundCard, ADeviceThatFailsKeepsTheTimingAndPrintsNothing) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string& dir = scratch.path;
    std::string config = AlsaConfig(dir, "/dev/full"); // every write fails
    double seconds = 0;
    RunAlert(91, config, dir + "/stderr", &seconds);
    // The prompt comes as the last tone starts: 29 of the pattern's 36 ticks.
    EXPECT_GT(seconds, 29 * tick);
    EXPECT_LT(seconds, 29 * tick + 1.5);
    std::string errors = FileText(dir + "/stderr");
    EXPECT_EQ(errors, "");
}

// A command the sound device starts (the file plugin's pipe reader, as a
// sound server might start a helper) gets none of the program's descriptors:
// its pipe, the standard output and error it is given, ls's own look at its
// descriptors, and the null device that ALSA's null plugin opened, no more.
TEST(SoundCard, ACommandTheDeviceStartsGetsNoneOfTheProgramsDescriptors) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string listed = scratch.path + "/descriptors";
    std::string config =
        AlsaConfig(scratch.path, "|ls -l /proc/self/fd > " + listed + "; exec cat > /dev/null");
    RunAlert(91, config, scratch.path + "/stderr");
    std::istringstream lines(FileText(listed));
    std::string line;
    std::vector<std::string> others;
    int seen = 0;
    while (std::getline(lines, line)) {
        // "lrwx------ 1 root root 64 Dec 25 12:00 7 -> /dev/null"
        size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        ++seen;
        size_t number = line.rfind(' ', arrow - 1) + 1;
        std::string fd = line.substr(number, arrow - number);
        std::string target = line.substr(arrow + 4);
        if (std::stoi(fd) > 3 && target != "/dev/null") others.push_back(fd + " -> " + target);
    }
    EXPECT_GE(seen, 4) << FileText(listed);
    EXPECT_EQ(others, std::vector<std::string>{}) << FileText(listed);
}

// NOTICE! rings the terminal's bell and has no tones: it opens no sound
// device, so a sleeping sink is never woken for it.
TEST(SoundCard, AnAlertWithoutTonesOpensNoDevice) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string raw = scratch.path + "/out.raw";
    EXPECT_NE(KeyAtThePrompt(scratch.path, 88, raw).find("NOTICE!"), std::string::npos);
    struct stat info;
    EXPECT_NE(stat(raw.c_str(), &info), 0) << "the device was opened";
}

// A key pressed as the prompt comes cuts the last tone (WARNING!'s 100 Hz,
// 7 ticks) short: the sound card stops with the program, and what was queued
// ahead is not played out.
TEST(CutSoundCardTest, AKeyCutsTheLastToneShort) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string raw = scratch.path + "/out.raw";
    KeyAtThePrompt(scratch.path, 91, raw);
    std::vector<MeasuredTone> tones = MeasureTones(ReadSamples(raw));
    ASSERT_EQ(tones.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR((tones[i].end - tones[i].start) * 1000, (i % 2 ? 7 : 5) * tick * 1000, 0.5)
            << "tone " << i;
    EXPECT_NEAR(tones[5].frequency, 100, 1);
    EXPECT_LT(tones[5].end - tones[5].start, 4 * tick) << "the last tone was cut";
}

// A terminal that takes output slowly (a 9,600-baud serial console, about
// 1,000 bytes a second), is resized five times during ATTENTION!'s tones, and
// stops taking output for a second and a half on the way (Ctrl-S, a frozen
// window): the program never waits for it, so every tone keeps its length.
TEST(SlowTerminalSoundCardTest, TonesKeepTheirLengthsWhileTheTerminalTakesItsTime) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string raw = scratch.path + "/out.raw";
    PtyRun run = StartWritingSound(scratch.path, 97, raw);
    for (int resize = 0; resize < 5; ++resize) {
        StopTerminalOutput(run, resize == 2);
        ReadSlowly(run, resize == 2 ? 1.5 : 0.4, 1000);
        Resize(run, resize % 2 ? 25 : 30, resize % 2 ? 80 : 100);
    }
    StopTerminalOutput(run, false);
    // The key after the whole pattern (3.96 s, from some 0.3 s in), so it
    // cuts no tone.
    ReadSlowly(run, 2.0, 1000);
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 30)) << "the program ends once the terminal has caught up";
    Finish(run);
    std::vector<MeasuredTone> tones = MeasureTones(ReadSamples(raw));
    const std::pair<int, int> pass[] = {{1000, 2}, {500, 1}, {700, 2}, {3000, 5}};
    ASSERT_EQ(tones.size(), 28u);
    for (size_t i = 0; i < tones.size(); ++i) {
        auto [frequency, ticks] = pass[i % 4];
        EXPECT_NEAR(tones[i].frequency, frequency, 0.01 * frequency) << "tone " << i;
        EXPECT_NEAR((tones[i].end - tones[i].start) * 1000, ticks * tick * 1000, 0.5)
            << "tone " << i;
    }
}

// Sound stacks that block where ALSA's non-blocking mode does not reach: the
// file plugin opens a FIFO nobody reads (the open blocks), or writes into a
// pipe whose reader never reads (the writes block once it is full). The
// alert goes on silent and on time, and the key still ends it.
struct BlockingDevice {
    const char* name;
    const char* file; // the file plugin's output: FIFO in the scratch directory, or "|" a pipe
    // What the program is started with: here, every real-time signal blocked,
    // as a caller may have them, so no timer's signal can cut a blocked open.
    const char* launcher = "";
};

void PrintTo(const BlockingDevice& d, std::ostream* out) {
    *out << d.name;
}

class BlockingSoundTest : public ::testing::TestWithParam<BlockingDevice> {};

TEST_P(BlockingSoundTest, TheAlertGoesOnSilentAndOnTime) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string file = GetParam().file;
    std::string readerPid = scratch.path + "/reader.pid";
    if (file == "FIFO") {
        file = scratch.path + "/fifo";
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    } else {
        // The reader says who it is, so the test stops its own and no other.
        std::string reader = scratch.path + "/reader";
        std::ofstream(reader) << "#!/bin/sh\necho $$ > " << readerPid << "\nexec sleep 31.5\n";
        ASSERT_EQ(chmod(reader.c_str(), 0700), 0);
        file = "|" + reader;
    }
    std::string config = AlsaConfig(scratch.path, file);
    double seconds = 0;
    RunAlert(97, config, scratch.path + "/stderr", &seconds, GetParam().launcher);
    // ATTENTION!: the prompt comes as the last tone starts, 65 of its 70 ticks.
    EXPECT_GT(seconds, 65 * tick);
    EXPECT_LT(seconds, 65 * tick + 1.5);
    EXPECT_EQ(FileText(scratch.path + "/stderr"), "");
    std::string pid = FileText(readerPid);
    if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, BlockingSoundTest,
    ::testing::Values(BlockingDevice{"open_blocks", "FIFO"},
                      BlockingDevice{"open_blocks_its_signals_blocked", "FIFO",
                                     "perl -MPOSIX -e \"sigprocmask(SIG_BLOCK, "
                                     "POSIX::SigSet->new(34..64)); exec @ARGV\" "},
                      BlockingDevice{"writes_block", "|"}),
    [](const ::testing::TestParamInfo<BlockingDevice>& p) { return p.param.name; });

// The sound card against a stand-in for ALSA's library that logs each call
// the program makes, one of which may fail as a device's can. WARNING!'s
// alert runs to its key, after the last tone and the rest that follows it.
struct FakeAlsaRun {
    std::string log;    // a line a call: time, call, result, arguments
    std::string errors; // what the program left on standard error
    double secondsToPrompt = 0;
};

FakeAlsaRun RunWithFakeAlsa(const std::string& fail, const std::string& launcher = "",
                            int openDelay = 0, const std::string& pipes = "") {
    FakeAlsaRun result;
    ScratchDirectory scratch;
    EXPECT_FALSE(scratch.path.empty());
    std::string log = scratch.path + "/calls";
    auto start = std::chrono::steady_clock::now();
    PtyRun run = StartInPty(
        OnDriveFilled(100, 91, "2>" + scratch.path + "/stderr", "", launcher), 25, 80,
        {std::string("LD_LIBRARY_PATH=") + VOLGAUGE_FAKE_ALSA_DIR, "FAKE_ALSA_LOG=" + log,
         "FAKE_ALSA_FAIL=" + fail, "FAKE_ALSA_OPEN_DELAY=" + std::to_string(openDelay),
         "FAKE_ALSA_PIPES=" + pipes});
    EXPECT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    result.secondsToPrompt =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ReadFor(run, 0.6); // the last tone (7 ticks), then the rest
    SendKeys(run, "x");
    EXPECT_TRUE(WaitForExit(run, 10));
    Finish(run);
    result.log = FileText(log);
    result.errors = FileText(scratch.path + "/stderr");
    return result;
}

// The calls in order, each as "call result arguments", with each run of
// successful writes as one "writes".
std::string CallSummary(const std::string& log) {
    std::string summary;
    std::istringstream lines(log);
    std::string time, call, rest;
    while (lines >> time >> call && std::getline(lines, rest)) {
        std::string entry = call + rest;
        if (call == "writei" && rest.rfind(" -", 0) != 0) entry = "writes";
        if (entry == "writes" && summary.size() >= 6 &&
            summary.compare(summary.size() - 6, 6, "writes") == 0)
            continue;
        summary += (summary.empty() ? "" : " | ") + entry;
    }
    return summary;
}

// When the log's first `call` came, in milliseconds from the open; -1 if never.
double TimeOfCall(const std::string& log, const std::string& call) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        double time;
        std::string name;
        if (words >> time >> name && name == call) return time;
    }
    return -1;
}

struct FakeAlsaCase {
    const char* name;
    const char* fail; // FAKE_ALSA_FAIL
    const char* calls;
    const char* launcher = "";
    int openDelay = 0;      // milliseconds
    const char* pipes = ""; // FAKE_ALSA_PIPES
};

void PrintTo(const FakeAlsaCase& c, std::ostream* out) {
    *out << c.name;
}

class FakeAlsaTest : public ::testing::TestWithParam<FakeAlsaCase> {};

// Whatever the device does, the alert keeps its time and prints nothing: an
// underrun starts the stream again, an error that cannot be recovered from
// closes the device and the tones go on silent, a device that cannot be
// opened or set up is let go. Where all goes well, the stream rests (drop)
// after the last tone, and the end drops and closes it, with standard error
// given back: the program keeps no descriptor of /dev/null but the one
// standing in for standard error while the device is open.
TEST_P(FakeAlsaTest, TheAlertKeepsItsTimeWhateverTheDeviceDoes) {
    REQUIRE_MOUNTS();
    FakeAlsaRun run = RunWithFakeAlsa(GetParam().fail, GetParam().launcher, GetParam().openDelay,
                                      GetParam().pipes);
    EXPECT_EQ(CallSummary(run.log), GetParam().calls);
    // A device is woken as it opens (at once, for most, within the open's
    // wait), ahead of the tones.
    double prepared = TimeOfCall(run.log, "prepare");
    if (prepared >= 0) {
        EXPECT_LT(prepared - TimeOfCall(run.log, "open"), 40) << run.log;
    }
    EXPECT_EQ(run.errors, "");
    // The prompt comes as the last tone starts: 29 of the pattern's 36 ticks.
    EXPECT_GT(run.secondsToPrompt, 29 * tick);
    EXPECT_LT(run.secondsToPrompt, 29 * tick + 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, FakeAlsaTest,
    ::testing::Values(
        FakeAlsaCase{"plays", "",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| drop 0 | drop 0 | close 0 null=2"},
        FakeAlsaCase{"write_underrun", "writei:20:-32",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| writei -32 | recover 0 -32 1 | writes | drop 0 | drop 0 | close 0 null=2"},
        FakeAlsaCase{"available_underrun", "avail_update:20:-32",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| avail_update -32 | recover 0 -32 1 | writes | drop 0 | drop 0 | close 0 "
                     "null=2"},
        FakeAlsaCase{"write_fails", "writei:20:-5",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| writei -5 | recover -5 -5 1 | drop 0 | close 0 null=2"},
        FakeAlsaCase{"available_fails", "avail_update:20:-5",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| avail_update -5 | recover -5 -5 1 | drop 0 | close 0 null=2"},
        FakeAlsaCase{"buffer_full", "avail_update:20:0",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| avail_update 0 | writes | drop 0 | drop 0 | close 0 null=2"},
        // Started with descriptors open above 1,023 (a server may start a
        // program so): those are no device's.
        FakeAlsaCase{"descriptors_above_1023", "",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| drop 0 | drop 0 | close 0 null=2",
                     "prlimit --nofile=4096:4096 perl -MPOSIX -e \"dup2(0, 1024); dup2(0, 1500); "
                     "exec @ARGV\" "},
        // A device that takes 400 ms to open: the alert goes on meanwhile,
        // its first tone sounding, and the device is taken as it is open.
        FakeAlsaCase{"slow_open", "",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| drop 0 | drop 0 | close 0 null=2",
                     "", 400},
        // A device that writes into pipes (a file plugin's to its readers):
        // each is made non-blocking, so a reader that falls behind costs
        // samples, never time; at the end the device is closed where every
        // reader has kept up, and left to the program's exit where one has
        // not, as the close would wait for that reader.
        FakeAlsaCase{"pipes_kept_up", "",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| drop 0 pipes=4/4 | drop 0 pipes=4/4 | close 0 null=2 pipes=4/4",
                     "", 0, "4"},
        FakeAlsaCase{"pipe_behind", "",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare 0 | writes "
                     "| drop 0 pipes=4/4 | drop 0 pipes=4/4",
                     "", 0, "4:1"},
        FakeAlsaCase{"no_device", "open:1:-2", "open -2 default 0 1"},
        FakeAlsaCase{"parameters_refused", "set_params:1:-22",
                     "open 0 default 0 1 | set_params -22 2 3 1 48000 1 100000 | drop 0 | close 0 "
                     "null=2"},
        FakeAlsaCase{"prepare_fails", "prepare:1:-5",
                     "open 0 default 0 1 | set_params 0 2 3 1 48000 1 100000 | prepare -5 | drop 0 "
                     "| close 0 null=2"}),
    [](const ::testing::TestParamInfo<FakeAlsaCase>& p) { return p.param.name; });

} // namespace
