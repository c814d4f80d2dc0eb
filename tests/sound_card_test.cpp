// The sound card end to end with no hardware: ALSA's file plugin writes what
// the default device plays to a file, and the tones are measured from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "tests/volgauge_runs.h"

namespace {

constexpr double sampleRate = 48000;
constexpr double tick = 0.0566;

struct MeasuredTone {
    double frequency;
    double start, end; // seconds from the start of the file
};

std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    return samples;
}

// Tones from the zero crossings of a phase-continuous square wave. Within a
// tone the half-periods agree; where the frequency changes, the boundary is
// where the phase between the last crossing of one tone and the first of the
// next adds up to half a cycle.
std::vector<MeasuredTone> MeasureTones(const std::vector<int16_t>& samples) {
    std::vector<double> crossings;
    size_t first = 0, last = 0;
    bool any = false;
    int previous = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0) continue;
        if (!any) first = i, any = true;
        last = i;
        int sign = samples[i] > 0 ? 1 : -1;
        if (previous != 0 && sign != previous) crossings.push_back((double(i) - 0.5) / sampleRate);
        previous = sign;
    }
    std::vector<MeasuredTone> tones;
    if (!any || crossings.size() < 4) return tones;
    // Group runs of crossings with the same spacing (within 3 %).
    struct Group {
        size_t from, to; // crossing indices
    };
    std::vector<Group> groups;
    size_t start = 0;
    for (size_t i = 1; i + 1 < crossings.size(); ++i) {
        double a = crossings[i] - crossings[i - 1], b = crossings[i + 1] - crossings[i];
        if (std::abs(a - b) > 0.03 * std::max(a, b) + 1.5 / sampleRate) {
            groups.push_back({start, i});
            start = i + 1;
        }
    }
    groups.push_back({start, crossings.size() - 1});
    std::vector<double> frequencies;
    std::vector<Group> kept;
    for (const Group& g : groups) {
        if (g.to <= g.from + 2) continue; // a straddling half-period, not a tone
        frequencies.push_back(double(g.to - g.from) / (2 * (crossings[g.to] - crossings[g.from])));
        kept.push_back(g);
    }
    double soundStart = double(first) / sampleRate, soundEnd = double(last + 1) / sampleRate;
    for (size_t k = 0; k < kept.size(); ++k) {
        MeasuredTone tone{frequencies[k], soundStart, soundEnd};
        if (k > 0)
            tones.back().end = tone.start = [&] {
                double fa = frequencies[k - 1], fb = frequencies[k];
                double ta = crossings[kept[k - 1].to], tb = crossings[kept[k].from];
                // Crossings between the groups each add half a cycle.
                double halves = double(kept[k].from - kept[k - 1].to);
                return (0.5 * halves + fa * ta - fb * tb) / (fa - fb);
            }();
        tones.push_back(tone);
    }
    return tones;
}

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
    char dir[] = "/tmp/volgauge-sound-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string raw = std::string(dir) + "/out.raw";
    std::string config = AlsaConfig(dir, raw);
    std::string command =
        "(sleep " + std::to_string(c.keyAfter) + "; printf x) | ALSA_CONFIG_PATH=" + config + " " +
        OnDriveFilled(100, c.usedBlocks) + " >" + dir + "/stdout 2>" + dir + "/stderr";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream err(std::string(dir) + "/stderr");
    std::string errors((std::istreambuf_iterator<char>(err)), {});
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
    std::system(("rm -rf " + std::string(dir)).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SoundCardTest,
    ::testing::Values(PatternCase{"Warning", 91, {{700, 5}, {100, 7}}, 3, 3.0},
                      PatternCase{
                          "Attention", 97, {{1000, 2}, {500, 1}, {700, 2}, {3000, 5}}, 7, 5.0}),
    [](const ::testing::TestParamInfo<PatternCase>& p) { return p.param.name; });

TEST(SoundCard, ADeviceThatFailsKeepsTheTimingAndPrintsNothing) {
    REQUIRE_MOUNTS();
    char dir[] = "/tmp/volgauge-sound-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string config = AlsaConfig(dir, "/dev/full"); // every write fails
    std::string command = "(sleep 2.5; printf x) | ALSA_CONFIG_PATH=" + config + " " +
                          OnDriveFilled(100, 91) + " >/dev/null 2>" + dir + "/stderr";
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(command.c_str()), 0);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 2.4); // the key came after the pattern; the program waited for it
    EXPECT_LT(seconds, 4.0);
    std::ifstream err(std::string(dir) + "/stderr");
    std::string errors((std::istreambuf_iterator<char>(err)), {});
    EXPECT_EQ(errors, "");
    std::system(("rm -rf " + std::string(dir)).c_str());
}

} // namespace
