#include "console/play_tone.h"
#include "host/speaker.h"

#include <linux/input.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "console/end_program.h"
#include "console/text_screen.h"
#include "host/event_wait.h"
#include "host/pc_speaker.h"
#include "host/terminal_output.h"
#include "hosts/linux/pc_speaker_path.h"
#include "main/alert_screens.h"
#include "tests/test_support.h"

namespace {

// What the PC speaker device was sent: each event's time and frequency.
struct SpeakerEvent {
    Nanoseconds time;
    int frequency;
    bool operator==(const SpeakerEvent&) const = default;
};

void PrintTo(const SpeakerEvent& e, std::ostream* out) {
    *out << e.frequency << " Hz at " << e.time << " ns";
}

// A directory of input devices of the test's own, removed with what is in it.
struct InputDevices {
    std::string directory;
    InputDevices() {
        char name[] = "/tmp/volgauge-input-XXXXXX";
        if (mkdtemp(name)) directory = name;
        saved = inputDevicesDirectory;
        inputDevicesDirectory = directory.c_str();
    }
    ~InputDevices() {
        inputDevicesDirectory = saved;
        if (!directory.empty()) std::filesystem::remove_all(directory);
    }
    // An empty regular file at `name` in the directory.
    std::string Add(const std::string& name) {
        std::string path = directory + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream{path};
        return path;
    }
    const char* saved;
};

// The speaker device, by its own name, is a file of the test's own, which
// keeps every event.
class SpeakerTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_FALSE(devices.directory.empty());
        path = devices.Add("by-path/platform-pcspkr-event-spkr");
        start = ClockNow();
    }
    std::vector<SpeakerEvent> Events() {
        std::vector<SpeakerEvent> events;
        std::ifstream in(path, std::ios::binary);
        input_event event;
        while (in.read(reinterpret_cast<char*>(&event), sizeof event)) {
            EXPECT_EQ(event.type, EV_SND);
            EXPECT_EQ(event.code, SND_TONE);
            Nanoseconds time = event.time.tv_sec * 1'000'000'000LL + event.time.tv_usec * 1000LL;
            events.push_back({time, event.value});
        }
        return events;
    }
    std::vector<int> Frequencies() {
        std::vector<int> values;
        for (const SpeakerEvent& e : Events()) values.push_back(e.frequency);
        return values;
    }
    InputDevices devices;
    std::string path;
    Nanoseconds start = 0;
};

size_t OpenDescriptorCount() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator{}));
}

// Without the speaker's own name, the event devices are tried for one that
// sounds tones. Those that cannot (here plain files, which answer no
// capability query) are closed again: the program keeps no device it does
// not use.
TEST(PcSpeakerScan, AnEventDeviceThatCannotSoundTonesIsClosedAgain) {
    InputDevices devices;
    ASSERT_FALSE(devices.directory.empty());
    for (const char* name : {"event0", "event1", "event12", "mice", "mouse0"}) devices.Add(name);
    size_t before = OpenDescriptorCount();
    EXPECT_FALSE(PcSpeakerOpen());
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// The scan tries the event devices, and only those: the names it opened, as
// inotify saw them.
TEST(PcSpeakerScan, OnlyTheEventDevicesAreTried) {
    InputDevices devices;
    ASSERT_FALSE(devices.directory.empty());
    for (const char* name : {"event0", "event12", "mice", "mouse0", "js0"}) devices.Add(name);
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, devices.directory.c_str(), IN_OPEN), 0);
    EXPECT_FALSE(PcSpeakerOpen());
    std::set<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = read(watch, buffer, sizeof buffer)) > 0)
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            if (event->len > 0) opened.insert(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_EQ(opened, (std::set<std::string>{"event0", "event12"}));
}

struct Tone {
    int frequency, ticks;
};

// The alert's pattern reaches the speaker tone after tone with no gap; each
// tone starts as the one before it ends, and the pattern ends with a stop.
void ExpectPattern(const std::vector<SpeakerEvent>& events, Nanoseconds start,
                   const std::vector<Tone>& pass, int passes, int totalTicks) {
    ASSERT_EQ(events.size(), pass.size() * passes + 1);
    Nanoseconds expected = start;
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        const Tone& tone = pass[i % pass.size()];
        EXPECT_EQ(events[i], (SpeakerEvent{expected, tone.frequency})) << "tone " << i;
        expected += tone.ticks * toneTick;
    }
    EXPECT_EQ(events.back(), (SpeakerEvent{expected, 0}));
    EXPECT_EQ(expected - start, totalTicks * toneTick);
}

TEST_F(SpeakerTest, WarningPatternLasts36Ticks) {
    PlayTonePattern(AlertScreenFor(UsageLevel::Warning));
    SpeakerWaitUntilSilent();
    ExpectPattern(Events(), start, {{700, 5}, {100, 7}}, 3, 36);
}

TEST_F(SpeakerTest, AttentionPatternLasts70Ticks) {
    PlayTonePattern(AlertScreenFor(UsageLevel::Attention));
    SpeakerWaitUntilSilent();
    ExpectPattern(Events(), start, {{1000, 2}, {500, 1}, {700, 2}, {3000, 5}}, 7, 70);
}

TEST_F(SpeakerTest, EachToneReturnsAsItStarts) {
    PlayTone(700, 5);
    EXPECT_EQ(ClockNow(), start);
    PlayTone(100, 7);
    EXPECT_EQ(ClockNow(), start + 5 * toneTick); // returned as the second tone started
    PlayTone(700, 1);
    EXPECT_EQ(ClockNow(), start + 12 * toneTick);
}

TEST_F(SpeakerTest, TheLastToneSoundsOnUntilTheEndCutsIt) {
    PlayTone(700, 5);
    PlayTone(100, 7);
    EXPECT_EQ(ClockNow(), start + 5 * toneTick); // returned as the second tone started
    ClockAdvance(toneTick);
    SpeakerStop();
    std::vector<SpeakerEvent> events = Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1], (SpeakerEvent{start + 5 * toneTick, 100}));
    EXPECT_EQ(events[2], (SpeakerEvent{start + 6 * toneTick, 0}));
}

TEST_F(SpeakerTest, DurationZeroSilencesAtOnce) {
    PlayTone(1000, 10);
    ClockAdvance(toneTick);
    PlayTone(1000, 0);
    EXPECT_EQ(ClockNow(), start + toneTick);
    PlayTone(500, 1); // starts at once, the silenced tone is not waited for
    SpeakerWaitUntilSilent();
    EXPECT_EQ(Events(), (std::vector<SpeakerEvent>{{start, 1000},
                                                   {start + toneTick, 0},
                                                   {start + toneTick, 500},
                                                   {start + 2 * toneTick, 0}}));
}

TEST_F(SpeakerTest, WaitUntilSilentReturnsAsTheToneEnds) {
    PlayTone(700, 5);
    SpeakerWaitUntilSilent();
    EXPECT_EQ(ClockNow(), start + 5 * toneTick);
}

TEST_F(SpeakerTest, OutOfRangeTonesStopAndTheEdgesPlay) {
    EXPECT_THROW(PlayTone(36, 1), RuntimeErrorRaised);
    EXPECT_THROW(PlayTone(32768, 1), RuntimeErrorRaised);
    EXPECT_THROW(PlayTone(440, -1), RuntimeErrorRaised);
    EXPECT_THROW(PlayTone(440, 65536), RuntimeErrorRaised);
    EXPECT_NO_THROW(PlayTone(37, 1));
    EXPECT_NO_THROW(PlayTone(32767, 65535));
    EXPECT_EQ(SpeakerSilentFrom(), start + (1 + 65535) * toneTick);
}

TEST_F(SpeakerTest, APatternIsOneEventATonePlusTheStop) {
    PrepareSpeaker();
    ASSERT_EQ(ChosenSoundDevice(), SoundDevice::PcSpeaker);
    for (int pass = 0; pass < 3; ++pass) {
        PlayTone(700, 5);
        PlayTone(100, 7);
    }
    // The last tone ends on time during the wait that follows.
    AwaitEvent(ClockNow() + 7 * toneTick, noWaitable);
    EXPECT_EQ(Frequencies(), (std::vector<int>{700, 100, 700, 100, 700, 100, 0}));
    // The end of a silent speaker cuts nothing: only the close's own stop.
    SpeakerStop();
    EXPECT_EQ(Frequencies(), (std::vector<int>{700, 100, 700, 100, 700, 100, 0, 0}));
}

TEST_F(SpeakerTest, TheEndOfTheProgramStopsASoundingTone) {
    PrepareSpeaker();
    PlayTone(1000, 100);
    SpeakerService(ClockNow());
    SpeakerStop();
    EXPECT_EQ(Frequencies(), (std::vector<int>{1000, 0, 0})); // cut, then the close's own stop
}

// The program's end, in a child process of its own: a tone still sounding on
// the PC speaker is stopped before the process goes.
TEST_F(SpeakerTest, EndingTheProgramSilencesASoundingTone) {
    EXPECT_EXIT(
        {
            PrepareSpeaker();
            PlayTone(1000, 100);
            SpeakerService(ClockNow());
            EndProgram();
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<int> sent = Frequencies();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), 1000);
    EXPECT_EQ(sent.back(), 0);
}

// A bell printed while a tone sounds waits for its end, on the mirrored
// screen and in plain output alike; text without a bell does not wait.
TEST_F(SpeakerTest, ABellWaitsForTheToneToEnd) {
    for (bool mirrored : {true, false}) {
        SpeakerReset();
        CaptureTerminal({mirrored, 25, 80, mirrored});
        if (mirrored) TerminalOutputBegin();
        Nanoseconds toneStart = SpeakerScheduleTone(1000, 3);
        PrintLine("plain");
        EXPECT_EQ(ClockNow(), toneStart) << "no bell, no wait; mirrored " << mirrored;
        PrintLine("\aring");
        EXPECT_EQ(ClockNow(), toneStart + 3 * toneTick) << "mirrored " << mirrored;
        EXPECT_NE(TakeTerminalOutput().find('\a'), std::string::npos) << "mirrored " << mirrored;
        SpeakerStop();
    }
}

// Each alert as the program shows it, on a mirrored screen: its box grows
// frame by frame (the top-left corner drawn once a frame, seven frames), its
// frame stands where it should, and no shadow falls below or beside it.
TEST_F(SpeakerTest, EachAlertsBoxGrowsToItsPlaceWithoutAShadow) {
    struct Case {
        UsageLevel level;
        int top, bottom; // the frame's rows; its columns are 18 to 61
        uint8_t attribute;
    } cases[] = {{UsageLevel::TooBig, 7, 14, 0x0E},
                 {UsageLevel::Notice, 8, 14, 0x0E},
                 {UsageLevel::Warning, 8, 14, 0x8E},
                 {UsageLevel::Attention, 8, 15, 0x8C}};
    for (const Case& c : cases) {
        SpeakerReset();
        TextScreenReset();
        CaptureTerminal({true, 25, 80, true});
        TerminalOutputBegin();
        ShowAlert(c.level);
        std::string out = TakeTerminalOutput();
        int corners = 0;
        for (size_t at = 0; (at = out.find("\u250C", at)) != std::string::npos; ++at) ++corners;
        EXPECT_EQ(corners, 7) << static_cast<int>(c.level);
        EXPECT_EQ(ScreenText(c.top, 18, 18), "\xDA") << static_cast<int>(c.level);
        EXPECT_EQ(ScreenText(c.top, 61, 61), "\xBF") << static_cast<int>(c.level);
        EXPECT_EQ(ScreenText(c.bottom, 18, 18), "\xC0") << static_cast<int>(c.level);
        EXPECT_EQ(ScreenText(c.bottom, 61, 61), "\xD9") << static_cast<int>(c.level);
        EXPECT_EQ(ScreenAttribute(c.top, 18), c.attribute) << static_cast<int>(c.level);
        EXPECT_EQ(ScreenText(c.top, 17, 17), " ") << static_cast<int>(c.level);
        // Where a shadow would fall: the row below and the two columns right.
        for (int column = 19; column <= 63; ++column)
            EXPECT_EQ(ScreenAttribute(c.bottom + 1, column), 0x07)
                << static_cast<int>(c.level) << " column " << column;
        for (int row = c.top + 1; row <= c.bottom + 1; ++row)
            EXPECT_EQ(ScreenAttribute(row, 62), 0x07)
                << static_cast<int>(c.level) << " row " << row;
        SpeakerStop();
    }
}

} // namespace
