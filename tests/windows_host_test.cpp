// The Windows host's devices, run under Wine (or on Windows): the drive
// against GetDiskFreeSpaceExW, the waits on handles, and keys from console
// input records.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/play_tone.h"
#include "host/call_interrupt.h"
#include "host/clock.h"
#include "host/keyboard.h"
#include "host/speaker.h"
#include "host/wake_channel.h"
#include "hosts/pc_model/disk_free_space.h"
#include "hosts/windows/winmm_calls.h"
#include "main/alert_screens.h"
#include "tests/manual_clock.h"
#include "tests/test_support.h"

namespace {

class WindowsHostTest : public ConsoleTest {};

TEST_F(WindowsHostTest, TheQueryAnswersForTheVolumeOfTheCurrentDirectory) {
    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExW(L".", &available, &total, &free));
    std::optional<HostDriveFigures> figures = HostDriveFiguresOf(".");
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->unitBytes * figures->blocks, total.QuadPart);
    // Free space may move between the two looks; not by much.
    EXPECT_NEAR(double(figures->unitBytes * figures->availableBlocks), double(available.QuadPart),
                8.0 * double(figures->unitBytes));

    int16_t number = dosInterrupt;
    Registers in, out;
    in.ax = 0x3600;
    CallInterrupt(number, in, out);
    DiskFreeSpaceAnswer expected = *DiskFreeSpaceFromFigures(*figures);
    EXPECT_EQ(static_cast<uint16_t>(out.ax), expected.sectorsPerCluster);
    EXPECT_EQ(static_cast<uint16_t>(out.cx), expected.bytesPerSector);
    EXPECT_EQ(static_cast<uint16_t>(out.dx), expected.totalClusters);
}

TEST(WindowsDrive, NoFiguresForWhatIsNoDirectory) {
    EXPECT_FALSE(HostDriveFiguresOf("Z:\\no\\such\\directory").has_value());
    wchar_t module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
    char path[MAX_PATH * 3];
    ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, module, -1, path, sizeof path, nullptr, nullptr), 0);
    EXPECT_FALSE(HostDriveFiguresOf(path).has_value()) << "a file is no directory: " << path;
}

TEST(WindowsClock, AWaitEndsAtItsDeadlineOrWhenItsHandleIsSet) {
    HANDLE unset = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE set = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    Waitable both[] = {unset, set};

    Nanoseconds deadline = ClockNow() + 30 * nanosecondsPerMillisecond;
    EXPECT_EQ(ClockWaitUntil(both, 1, deadline), waitReachedDeadline);
    EXPECT_GE(ClockNow(), deadline) << "never early";
    EXPECT_EQ(ClockWaitUntil(both, 2, forever), 1);

    deadline = ClockNow() + 3 * nanosecondsPerMillisecond;
    ClockSleepUntil(deadline);
    EXPECT_GE(ClockNow(), deadline);
    CloseHandle(unset);
    CloseHandle(set);
}

TEST(WindowsClock, TheWakeChannelWakesAWaitUntilDrained) {
    Waitable wake = WakeChannelOpen();
    ASSERT_NE(wake, noWaitable);
    WakeChannelSignal();
    EXPECT_EQ(ClockWaitUntil(&wake, 1, ClockNow() + 1000 * nanosecondsPerMillisecond), 0);
    WakeChannelDrain();
    EXPECT_EQ(ClockWaitUntil(&wake, 1, ClockNow() + 10 * nanosecondsPerMillisecond),
              waitReachedDeadline);
}

// The console's input, with a console made for the test where it has none.
HANDLE ConsoleInput() {
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in != INVALID_HANDLE_VALUE) return in;
    AllocConsole();
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

INPUT_RECORD Key(bool down, WORD virtualKey, WORD scan, wchar_t character, DWORD control = 0,
                 WORD repeats = 1) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = repeats;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.wVirtualScanCode = scan;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = control;
    return record;
}

TEST_F(WindowsHostTest, KeysComeFromTheConsolesInputRecords) {
    HANDLE in = ConsoleInput();
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    // As the session has it: Ctrl-C is a key, not the end of the program.
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(in, &mode));
    SetConsoleMode(in,
                   mode & ~DWORD(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    FlushConsoleInputBuffer(in);
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    INPUT_RECORD records[] = {
        Key(true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED),      // a modifier alone: no key
        Key(true, 'A', 0x1E, L'A', SHIFT_PRESSED),        // 'A'
        Key(false, 'A', 0x1E, L'A', SHIFT_PRESSED),       // a release: no key
        focus,                                            // no key
        Key(true, VK_UP, 0x48, 0, ENHANCED_KEY),          // 0, 48h
        Key(true, 'C', 0x2E, L'\x03', LEFT_CTRL_PRESSED), // Ctrl-C is a key
        Key(true, 'X', 0x2D, L'x', 0, 3),                 // held: three keys
        Key(true, VK_OEM_7, 0x28, L'\u00E9'),             // é is 82h in code page 437
    };
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(in, records, DWORD(std::size(records)), &written));
    ASSERT_EQ(written, DWORD(std::size(records)));

    KeyboardAttach(in, true);
    EXPECT_EQ(PollKey(), "A");
    EXPECT_EQ(PollKey(), ExtendedKey(0x48));
    EXPECT_EQ(PollKey(), "\x03");
    EXPECT_EQ(PollKey(), "x");
    EXPECT_EQ(PollKey(), "x");
    EXPECT_EQ(PollKey(), "x");
    EXPECT_EQ(PollKey(), "\x82");
    EXPECT_EQ(PollKey(), "") << "nothing more was typed";

    INPUT_RECORD typed[] = {Key(true, 'Q', 0x10, L'q'), Key(true, 'W', 0x11, L'w')};
    ASSERT_TRUE(WriteConsoleInputW(in, typed, 2, &written));
    DiscardTypeahead();
    EXPECT_EQ(PollKey(), "") << "typeahead was dropped";
    INPUT_RECORD fresh = Key(true, 'E', 0x12, L'e');
    ASSERT_TRUE(WriteConsoleInputW(in, &fresh, 1, &written));
    WaitForKey();
    EXPECT_EQ(PollKey(), "") << "the wait took the key";
    KeyboardAttach(noWaitable, false);
    SetConsoleMode(in, mode);
    CloseHandle(in);
}

// Standard input from a file (`volgauge < keys.txt`): a byte of it stands in
// for each key, and where it has ended nothing waits.
TEST_F(WindowsHostTest, KeysFromAFileEndWithIt) {
    char directory[MAX_PATH], name[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, directory), 0u);
    ASSERT_NE(GetTempFileNameA(directory, "vgk", 0, name), 0u);
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "k", 1, &written, nullptr));
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    KeyboardAttach(file, false);
    EXPECT_EQ(PollKey(), "k");
    WaitForKey(); // the file has ended: no wait
    EXPECT_EQ(PollKey(), "");
    KeyboardAttach(noWaitable, false);
    CloseHandle(file);
}

// waveOut as a recorder: every buffer the sound card writes is kept, and
// stays queued until the clock has played it.
std::vector<int16_t> played;
struct QueuedBuffer {
    LPWAVEHDR header;
    Nanoseconds playedBy;
};
std::vector<QueuedBuffer> queue;
Nanoseconds streamStart = 0;

void PlayWhatIsDue() {
    for (QueuedBuffer& q : queue)
        if (q.header && q.playedBy <= ClockNow()) {
            q.header->dwFlags = (q.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            q.header = nullptr;
        }
}

MMRESULT WINAPI FakeTimeBeginPeriod(UINT) {
    return TIMERR_NOERROR;
}
WAVEFORMATEX openedFormat{};
MMRESULT WINAPI FakeOpen(LPHWAVEOUT device, UINT, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR,
                         DWORD) {
    openedFormat = *format;
    *device = reinterpret_cast<HWAVEOUT>(1);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakePrepare(HWAVEOUT, LPWAVEHDR header, UINT) {
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeUnprepare(HWAVEOUT, LPWAVEHDR header, UINT) {
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeWrite(HWAVEOUT, LPWAVEHDR header, UINT) {
    PlayWhatIsDue();
    const int16_t* samples = reinterpret_cast<const int16_t*>(header->lpData);
    played.insert(played.end(), samples, samples + header->dwBufferLength / 2);
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    queue.push_back(
        {header, streamStart + static_cast<Nanoseconds>(played.size()) * 1'000'000'000 / 48000});
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeReset(HWAVEOUT) {
    for (QueuedBuffer& q : queue)
        if (q.header) q.header->dwFlags = (q.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    queue.clear();
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI FakeClose(HWAVEOUT) {
    return MMSYSERR_NOERROR;
}
const WinmmCalls recorder = {FakeTimeBeginPeriod, FakeOpen,  FakePrepare, FakeUnprepare,
                             FakeWrite,           FakeReset, FakeClose};

// The recorder in place of winmm, empty, its stream starting now.
Nanoseconds StartRecording() {
    played.clear();
    queue.clear();
    WinmmUse(&recorder);
    streamStart = ClockNow();
    return streamStart;
}

// ATTENTION!'s pattern as the sound card queues it, 100 ms ahead of the
// clock: each tone sounds over the whole of its ticks, none begins with
// silence where the card queued ahead of knowing it (its 500 Hz tone is
// shorter than the queue).
TEST_F(WindowsHostTest, EveryToneIsQueuedWholeThoughShorterThanTheQueue) {
    Nanoseconds start = StartRecording();
    PrepareSpeaker();
    PlayTonePattern(AlertScreenFor(UsageLevel::Attention));
    SpeakerWaitUntilSilent();
    SpeakerStop();
    WinmmUse(nullptr);
    // A format every device takes: 16-bit mono PCM at 48 kHz, its block and
    // byte rate as the format's own figures require.
    EXPECT_EQ(openedFormat.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(openedFormat.nChannels, 1);
    EXPECT_EQ(openedFormat.nSamplesPerSec, 48000u);
    EXPECT_EQ(openedFormat.wBitsPerSample, 16);
    EXPECT_EQ(openedFormat.nBlockAlign, 2);
    EXPECT_EQ(openedFormat.nAvgBytesPerSec, 96000u);
    // Sample 0 is at the start: the stream begins with the first tone.
    const std::pair<int, int> pass[] = {{1000, 2}, {500, 1}, {700, 2}, {3000, 5}};
    auto sampleAt = [&](Nanoseconds t) {
        return static_cast<size_t>((t - start) * 48000 / 1'000'000'000);
    };
    Nanoseconds toneStart = start;
    for (int i = 0; i < 28; ++i) {
        auto [frequency, ticks] = pass[i % 4];
        Nanoseconds toneEnd = toneStart + ticks * toneTick;
        // Inside the tone, away from the millisecond ramps at the pattern's ends.
        size_t first = sampleAt(toneStart) + 48, last = sampleAt(toneEnd) - 48;
        ASSERT_LE(last, played.size()) << "tone " << i;
        int silent = 0, rises = 0;
        for (size_t s = first; s < last; ++s) {
            silent += played[s] == 0;
            rises += played[s - 1] < 0 && played[s] > 0;
        }
        EXPECT_EQ(silent, 0) << "tone " << i << " (" << frequency << " Hz)";
        double measured = rises / (double(last - first) / 48000);
        EXPECT_NEAR(measured, frequency, 0.05 * frequency) << "tone " << i;
        toneStart = toneEnd;
    }
}

// The rate of rising zero crossings of samples [first, last), in hertz.
double FrequencyOf(const std::vector<int16_t>& samples, size_t first, size_t last) {
    int rises = 0;
    for (size_t s = first + 1; s < last; ++s) rises += samples[s - 1] < 0 && samples[s] > 0;
    return rises / (double(last - first) / 48000);
}

// A silence (SOUND f, 0) drops what the card has queued: nothing sounds on
// for the 100 ms the queue reaches ahead.
TEST_F(WindowsHostTest, ASilenceDropsTheQueue) {
    StartRecording();
    PrepareSpeaker();
    SpeakerScheduleTone(700, 7);
    SpeakerService(ClockNow());
    ASSERT_TRUE(std::any_of(queue.begin(), queue.end(), [](const QueuedBuffer& q) {
        return q.header;
    })) << "the tone is queued ahead";
    PlayTone(700, 0);
    EXPECT_TRUE(std::none_of(queue.begin(), queue.end(), [](const QueuedBuffer& q) {
        return q.header;
    })) << "a buffer still queued after the silence";
    SpeakerStop();
    WinmmUse(nullptr);
}

// A card that ran dry while the program was held up (a stall longer than
// the queue) goes on at the clock: what it plays next is the tone due now,
// not the rest of the one whose time has passed.
TEST_F(WindowsHostTest, AQueueThatRanDryGoesOnAtTheClock) {
    StartRecording();
    PrepareSpeaker();
    SpeakerScheduleTone(700, 5);
    SpeakerScheduleTone(100, 7);
    SpeakerService(ClockNow());
    // Held up past the first tone's end: the card plays all it had.
    ClockAdvance(400'000'000);
    PlayWhatIsDue();
    size_t before = played.size();
    SpeakerService(ClockNow());
    ASSERT_GT(played.size(), before + 2400) << "written again after the stall";
    EXPECT_NEAR(FrequencyOf(played, before, played.size()), 100, 10);
    SpeakerStop();
    WinmmUse(nullptr);
}

// Once the tones and the rest after them have played, the card lets the
// device go quiet and asks for no more wakes: the key wait sleeps until a key.
TEST_F(WindowsHostTest, OnceTheTonesHaveEndedTheCardAsksForNoWake) {
    StartRecording();
    PrepareSpeaker();
    SpeakerScheduleTone(700, 2);
    SpeakerService(ClockNow());
    EXPECT_LT(SpeakerNextDeadline(ClockNow()), forever) << "topped up while the tone plays";
    ClockAdvance(1'000'000'000);
    PlayWhatIsDue();
    SpeakerService(ClockNow());
    EXPECT_EQ(SpeakerNextDeadline(ClockNow()), forever);
    SpeakerStop();
    WinmmUse(nullptr);
}

} // namespace
