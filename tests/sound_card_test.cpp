// The sound card end to end with no hardware: ALSA's file plugin writes what
// the default device plays to a file, and the tones are measured from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "tests/pcm_analysis.h"
#include "tests/volgauge_runs.h"

namespace {

constexpr double tick = 0.0566;

struct PatternCase {
    const char* name;
    int usedBlocks;
    std::vector<std::pair<int, int>> tones; // one pass: frequency, ticks
    int repetitions;
    double keyAfter; // seconds: after the whole pattern
};

class SoundCardTest : public ::testing::TestWithParam<PatternCase> {};

std::string AlsaConfig(const std::string& dir, const std::string& file) {
    std::string path = dir + "/asound.conf";
    std::ofstream(path) << "pcm.!default { type file; slave.pcm \"nullout\"; file \"" << file
                        << "\"; format \"raw\" }\npcm.nullout { type null }\n";
    return path;
}

TEST_P(SoundCardTest, EachToneHasItsFrequencyAndLength) {
    REQUIRE_MOUNTS();
    const PatternCase& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string& dir = scratch.path;
    std::string raw = std::string(dir) + "/out.raw";
    std::string config = AlsaConfig(dir, raw);
    std::string command =
        "(sleep " + std::to_string(c.keyAfter) + "; printf x) | ALSA_CONFIG_PATH=" + config + " " +
        OnDriveFilled(100, c.usedBlocks) + " >" + dir + "/stdout 2>" + dir + "/stderr";
    ASSERT_EQ(std::system(command.c_str()), 0);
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
    ::testing::Values(PatternCase{"Warning", 91, {{700, 5}, {100, 7}}, 3, 3.0},
                      PatternCase{
                          "Attention", 97, {{1000, 2}, {500, 1}, {700, 2}, {3000, 5}}, 7, 5.0}),
    [](const ::testing::TestParamInfo<PatternCase>& p) { return p.param.name; });

TEST(SoundCard, ADeviceThatFailsKeepsTheTimingAndPrintsNothing) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string& dir = scratch.path;
    std::string config = AlsaConfig(dir, "/dev/full"); // every write fails
    std::string command = "(sleep 2.5; printf x) | ALSA_CONFIG_PATH=" + config + " " +
                          OnDriveFilled(100, 91) + " >/dev/null 2>" + dir + "/stderr";
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(command.c_str()), 0);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 2.4); // the key came after the pattern; the program waited for it
    EXPECT_LT(seconds, 4.0);
    std::string errors = FileText(dir + "/stderr");
    EXPECT_EQ(errors, "");
}

} // namespace
