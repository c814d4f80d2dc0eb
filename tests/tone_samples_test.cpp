// The sound card's square wave: its level, its ramps where sound starts and
// stops, none where one tone hands over to the next, and its phase.
#include "host/tone_samples.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr Nanoseconds ms = nanosecondsPerMillisecond;
constexpr int full = 9830; // 0.3 of full scale

std::vector<int16_t> Samples(int64_t first, int64_t count) {
    std::vector<int16_t> out(static_cast<size_t>(count));
    ToneSamplesGenerate(out.data(), first, count);
    return out;
}

// 1,000 Hz for 10 ms, then 500 Hz for 10 ms at once, then nothing: at
// 48 kHz, samples 0-479 and 480-959; then a tone after a silence.
TEST(ToneSamples, RampsWhereSoundStartsAndStopsAndNotBetweenTones) {
    ToneSamplesReset();
    ToneSamplesStartAt(0);
    ToneSamplesAdd(1000, 0, 10 * ms);
    ToneSamplesAdd(500, 10 * ms, 20 * ms);
    std::vector<int16_t> s = Samples(0, 1000);
    EXPECT_EQ(s[0], 0) << "the start ramps up from nothing";
    EXPECT_GT(s[24], full * 4 / 10);
    EXPECT_LT(s[24], full * 6 / 10); // half a millisecond in: half the level
    EXPECT_EQ(s[48], full);          // a millisecond in: the whole
    // The handover keeps the whole level: no ramp down and up between tones.
    for (int i = 470; i < 490; ++i) EXPECT_EQ(std::abs(s[i]), full) << "sample " << i;
    EXPECT_LT(std::abs(s[958]), full / 10) << "the end ramps down";
    for (int i = 960; i < 1000; ++i) EXPECT_EQ(s[i], 0) << "sample " << i;
    // A square wave: 1,000 Hz is 24 samples high then 24 low.
    EXPECT_GT(s[100], 0);
    EXPECT_LT(s[100 + 24], 0);
    // After a silence the sound starts again from nothing: 700 Hz at 30 ms
    // (sample 1,440) ramps up as the first tone did.
    ToneSamplesAdd(700, 30 * ms, 40 * ms);
    s = Samples(0, 1920);
    EXPECT_EQ(s[1440], 0);
    EXPECT_GT(std::abs(s[1464]), full * 4 / 10);
    EXPECT_LT(std::abs(s[1464]), full * 6 / 10);
    EXPECT_EQ(std::abs(s[1488]), full); // the phase goes on across the silence
}

// The stream may rest once no tone has sounded for 100 ms, not before.
TEST(ToneSamples, RestsOnlyAWhileAfterTheLastTone) {
    ToneSamplesReset();
    EXPECT_TRUE(ToneSamplesIdle(0)) << "no tone at all";
    ToneSamplesAdd(1000, 10 * ms, 20 * ms);
    EXPECT_FALSE(ToneSamplesIdle(5 * ms)) << "a tone to come";
    EXPECT_FALSE(ToneSamplesIdle(15 * ms)) << "a tone sounding";
    EXPECT_FALSE(ToneSamplesIdle(119 * ms));
    EXPECT_TRUE(ToneSamplesIdle(121 * ms));
}

} // namespace
