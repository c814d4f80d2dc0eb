#include "console/speaker.h"

#include "console/event_wait.h"

#include "main/alert_screens.h"
#include "tests/test_support.h"

namespace {

class SpeakerTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        SpeakerUseRecorderForTest();
        start = ClockNow();
    }
    Nanoseconds start = 0;
};

// A pattern's tones follow each other with no gap; each call returns as its own
// tone starts, i.e. as the one before it ends.
void ExpectPattern(UsageLevel level, Nanoseconds start, int totalTicks) {
    const AlertScreen& screen = AlertScreenFor(level);
    std::vector<Nanoseconds> returns;
    for (int pass = 0; pass < screen.repetitions; ++pass)
        for (int t = 0; t < screen.toneCount; ++t) {
            PlayTone(screen.tones[t].frequency, screen.tones[t].ticks);
            returns.push_back(ClockNow());
        }
    const std::vector<RecordedTone>& tones = RecordedTones();
    ASSERT_EQ(tones.size(), static_cast<size_t>(screen.repetitions * screen.toneCount));
    Nanoseconds expected = start;
    for (size_t i = 0; i < tones.size(); ++i) {
        const AlertTone& tone = screen.tones[i % screen.toneCount];
        EXPECT_EQ(tones[i].frequency, tone.frequency);
        EXPECT_EQ(tones[i].start, expected) << "tone " << i;
        EXPECT_EQ(returns[i], expected) << "tone " << i;
        expected += tone.ticks * toneTick;
        EXPECT_EQ(tones[i].end, expected) << "tone " << i;
    }
    EXPECT_EQ(expected - start, totalTicks * toneTick);
}

TEST_F(SpeakerTest, WarningPatternLasts36Ticks) {
    ExpectPattern(UsageLevel::Warning, start, 36);
}

TEST_F(SpeakerTest, AttentionPatternLasts70Ticks) {
    ExpectPattern(UsageLevel::Attention, start, 70);
}

TEST_F(SpeakerTest, TheLastToneSoundsOnUntilTheEndCutsIt) {
    PlayTone(700, 5);
    PlayTone(100, 7);
    EXPECT_EQ(ClockNow(), start + 5 * toneTick); // returned as the second tone started
    ClockAdvance(toneTick);
    SpeakerStop();
    ASSERT_EQ(RecordedTones().size(), 2u);
    EXPECT_EQ(RecordedTones()[1].end, start + 6 * toneTick);
}

TEST_F(SpeakerTest, DurationZeroSilencesAtOnce) {
    PlayTone(1000, 10);
    ClockAdvance(toneTick);
    PlayTone(1000, 0);
    EXPECT_EQ(ClockNow(), start + toneTick);
    EXPECT_EQ(RecordedTones()[0].end, start + toneTick);
    PlayTone(500, 1); // starts at once, the silenced tone is not waited for
    EXPECT_EQ(RecordedTones()[1].start, start + toneTick);
}

TEST_F(SpeakerTest, TheBellWaitsForTheToneToEnd) {
    PlayTone(700, 5);
    SpeakerWaitUntilSilent();
    EXPECT_EQ(ClockNow(), start + 5 * toneTick);
}

TEST_F(SpeakerTest, OutOfRangeTonesStop) {
    EXPECT_THROW(PlayTone(36, 1), RuntimeErrorRaised);
    EXPECT_THROW(PlayTone(32768, 1), RuntimeErrorRaised);
    EXPECT_THROW(PlayTone(440, -1), RuntimeErrorRaised);
    EXPECT_THROW(PlayTone(440, 65536), RuntimeErrorRaised);
}

} // namespace

#include <linux/input.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "console/pc_speaker.h"

namespace {

class PcSpeakerTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        std::snprintf(path, sizeof path, "/tmp/volgauge-speaker-XXXXXX");
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        savedPath = pcSpeakerPath;
        pcSpeakerPath = path;
        SpeakerResetForTest();
    }
    void TearDown() override {
        SpeakerResetForTest();
        pcSpeakerPath = savedPath;
        unlink(path);
        ConsoleTest::TearDown();
    }
    std::vector<int> Written() {
        std::vector<int> values;
        std::ifstream in(path, std::ios::binary);
        input_event event;
        while (in.read(reinterpret_cast<char*>(&event), sizeof event)) {
            EXPECT_EQ(event.type, EV_SND);
            EXPECT_EQ(event.code, SND_TONE);
            values.push_back(event.value);
        }
        return values;
    }
    char path[64];
    const char* savedPath = nullptr;
};

TEST_F(PcSpeakerTest, APatternIsOneEventATonePlusTheStop) {
    PrepareSpeaker();
    ASSERT_EQ(ChosenSoundDevice(), SoundDevice::PcSpeaker);
    for (int pass = 0; pass < 3; ++pass) {
        PlayTone(700, 5);
        PlayTone(100, 7);
    }
    // The last tone ends on time during the wait that follows.
    AwaitEvent(ClockNow() + 7 * toneTick, false);
    EXPECT_EQ(Written(), (std::vector<int>{700, 100, 700, 100, 700, 100, 0}));
    SpeakerStop();
}

TEST_F(PcSpeakerTest, TheEndOfTheProgramStopsASoundingTone) {
    PrepareSpeaker();
    PlayTone(1000, 100);
    SpeakerService(ClockNow());
    SpeakerStop();
    EXPECT_EQ(Written(), (std::vector<int>{1000, 0, 0})); // cut, then the close's own stop
}

} // namespace
