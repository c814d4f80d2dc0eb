/*
 * Queues tones back to back on a timeline and sounds them as time passes. PlayTone puts each tone
 * after the last, waits until it is due and returns while it sounds. SpeakerService starts and
 * stops tones on the PC speaker, and SpeakerNextDeadline tells when it next has work; the sound
 * card and the recorder are given each tone as it is queued. These share the timeline, lastToneEnd
 * and the chosen device, which stays chosen until a test resets it.
 */
#include "console/speaker.h"

#include <algorithm>

#include "console/event_wait.h"
#include "console/pc_speaker.h"
#include "console/runtime_error.h"
#include "console/sound_card.h"

namespace {

constexpr ErrorSite toneSite = {&volgaugeModule, 0x0150};

SoundDevice device = SoundDevice::Unchosen;

// The tones the device still has to start or stop, oldest first.
struct Tone {
    int frequency;
    Nanoseconds start;
    Nanoseconds end;
    bool started;
};
std::vector<Tone> timeline;
// Kept apart from the timeline, since a finished tone is erased there while the next one still has
// to start after it.
Nanoseconds lastToneEnd = 0;
int speakerFrequency = 0; // what the PC speaker sounds now

std::vector<RecordedTone> recorded;

void Schedule(const Tone& tone) {
    timeline.push_back(tone);
    if (device == SoundDevice::SoundCard) SoundCardSchedule(tone.frequency, tone.start, tone.end);
    if (device == SoundDevice::Recorder) recorded.push_back({tone.frequency, tone.start, tone.end});
}

// Silence from `now` on: what sounds is cut, what is queued is dropped.
void CutAt(Nanoseconds now) {
    // The inner max keeps a tone that has not begun from ending before its start: 100 to 200 cut
    // at 50 becomes 100 to 100. Tones already over keep their end.
    for (RecordedTone& r : recorded) r.end = std::min(r.end, std::max(r.start, now));
    timeline.clear();
    lastToneEnd = std::min(lastToneEnd, now);
    if (device == SoundDevice::SoundCard) SoundCardCut(now);
    if (device == SoundDevice::PcSpeaker && speakerFrequency != 0) PcSpeakerTone(0);
    speakerFrequency = 0;
}

} // namespace

void PrepareSpeaker() {
    if (device != SoundDevice::Unchosen) return;
    if (PcSpeakerOpen())
        device = SoundDevice::PcSpeaker;
    else if (SoundCardOpen())
        device = SoundDevice::SoundCard;
    else
        device = SoundDevice::Silent;
}

SoundDevice ChosenSoundDevice() {
    return device;
}

void PlayTone(int frequency, int ticks) {
    if (frequency < 37 || frequency > 32767 || ticks < 0 || ticks > 65535)
        RuntimeError(RuntimeErrorCode::IllegalFunctionCall, toneSite);
    // Comes before the clock is read, so that time spent opening the device does not eat into the
    // tone.
    PrepareSpeaker();
    Nanoseconds now = ClockNow();
    if (ticks == 0) {
        CutAt(now);
        return;
    }
    // If the last tone ends at 500 ms, a tone asked for at 300 starts at 500 and one asked for at
    // 700 starts at 700.
    Nanoseconds start = std::max(now, lastToneEnd);
    Nanoseconds end = start + ticks * toneTick;
    // Queued before the wait, so that service during the wait finds the next tone and can hand
    // over to it.
    Schedule({frequency, start, end, false});
    lastToneEnd = end;
    AwaitEvent(start, false);
}

void SpeakerWaitUntilSilent() {
    AwaitEvent(lastToneEnd, false);
}

void SpeakerService(Nanoseconds now) {
    // Start and stop what is due, in order; a tone that ends where the next
    // begins hands over without a stop in between.
    while (!timeline.empty()) {
        Tone& tone = timeline.front();
        if (!tone.started && tone.start <= now) {
            tone.started = true;
            if (device == SoundDevice::PcSpeaker && speakerFrequency != tone.frequency)
                PcSpeakerTone(tone.frequency);
            speakerFrequency = tone.frequency;
        }
        // A late call goes round again until it reaches a tone that is not yet due or still
        // sounds, so overdue tones are worked off in one call.
        if (!tone.started || tone.end > now) break;
        // Copied because the erase below leaves `tone` no longer referring to this tone.
        Nanoseconds end = tone.end;
        timeline.erase(timeline.begin());
        bool handsOver = !timeline.empty() && timeline.front().start == end;
        if (!handsOver) {
            if (device == SoundDevice::PcSpeaker) PcSpeakerTone(0);
            speakerFrequency = 0;
        }
    }
    if (device == SoundDevice::SoundCard) SoundCardService(now);
}

Nanoseconds SpeakerNextDeadline(Nanoseconds now) {
    Nanoseconds next = forever;
    if (!timeline.empty()) {
        const Tone& tone = timeline.front();
        next = tone.started ? tone.end : tone.start;
    }
    if (device == SoundDevice::SoundCard) next = std::min(next, SoundCardNextDeadline(now));
    return next;
}

void SpeakerStop() {
    CutAt(ClockNow());
    if (device == SoundDevice::PcSpeaker) PcSpeakerClose();
    if (device == SoundDevice::SoundCard) SoundCardClose();
}

void SpeakerEmergencyStop() {
    // Leaves the timeline alone: the signal may have landed in the middle of a change to it, and a
    // handler must not allocate or free memory.
    PcSpeakerEmergencyStop();
}

void SpeakerUseRecorderForTest() {
    // Must come first, as the reset sets the device back to Unchosen.
    SpeakerResetForTest();
    device = SoundDevice::Recorder;
}

const std::vector<RecordedTone>& RecordedTones() {
    return recorded;
}

void SpeakerResetForTest() {
    device = SoundDevice::Unchosen;
    timeline.clear();
    recorded.clear();
    lastToneEnd = 0;
    speakerFrequency = 0;
}
