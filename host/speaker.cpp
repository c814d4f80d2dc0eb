#include "host/speaker.h"

#include <algorithm>
#include <vector>

#include "host/pc_speaker.h"
#include "host/sound_card.h"

namespace {

// The tones the device still has to start or stop, oldest first.
struct Tone {
    int frequency;
    Nanoseconds start;
    Nanoseconds end;
    bool started;
};

struct SpeakerState {
    SoundDevice device = SoundDevice::Unchosen;
    std::vector<Tone> timeline;
    Nanoseconds lastToneEnd = 0;
    int speakerFrequency = 0; // what the PC speaker sounds now
};
SpeakerState state;

void Schedule(const Tone& tone) {
    state.timeline.push_back(tone);
    if (state.device == SoundDevice::SoundCard)
        SoundCardSchedule(tone.frequency, tone.start, tone.end);
}

// Silence from `now` on: what sounds is cut, what is queued is dropped.
void CutAt(Nanoseconds now) {
    state.timeline.clear();
    state.lastToneEnd = std::min(state.lastToneEnd, now);
    if (state.device == SoundDevice::SoundCard) SoundCardCut(now);
    if (state.device == SoundDevice::PcSpeaker && state.speakerFrequency != 0) PcSpeakerTone(0);
    state.speakerFrequency = 0;
}

void CloseDevice() {
    if (state.device == SoundDevice::PcSpeaker) PcSpeakerClose();
    if (state.device == SoundDevice::SoundCard) SoundCardClose();
}

} // namespace

void PrepareSpeaker() {
    if (state.device != SoundDevice::Unchosen) return;
    if (PcSpeakerOpen())
        state.device = SoundDevice::PcSpeaker;
    else if (SoundCardOpen())
        state.device = SoundDevice::SoundCard;
    else
        state.device = SoundDevice::Silent;
}

SoundDevice ChosenSoundDevice() {
    return state.device;
}

Nanoseconds SpeakerScheduleTone(int frequency, int ticks) {
    PrepareSpeaker();
    Nanoseconds start = std::max(ClockNow(), state.lastToneEnd);
    Nanoseconds end = start + ticks * toneTick;
    Schedule({frequency, start, end, false});
    state.lastToneEnd = end;
    return start;
}

void SpeakerSilence() {
    PrepareSpeaker();
    CutAt(ClockNow());
}

Nanoseconds SpeakerSilentFrom() {
    return state.lastToneEnd;
}

void SpeakerService(Nanoseconds now) {
    // Start and stop what is due, in order; a tone that ends where the next
    // begins hands over without a stop in between.
    while (!state.timeline.empty()) {
        Tone& tone = state.timeline.front();
        if (!tone.started && tone.start <= now) {
            tone.started = true;
            if (state.device == SoundDevice::PcSpeaker && state.speakerFrequency != tone.frequency)
                PcSpeakerTone(tone.frequency);
            state.speakerFrequency = tone.frequency;
        }
        if (!tone.started || tone.end > now) break;
        Nanoseconds end = tone.end;
        state.timeline.erase(state.timeline.begin());
        bool handsOver = !state.timeline.empty() && state.timeline.front().start == end;
        if (!handsOver) {
            if (state.device == SoundDevice::PcSpeaker) PcSpeakerTone(0);
            state.speakerFrequency = 0;
        }
    }
    if (state.device == SoundDevice::SoundCard) SoundCardService(now);
}

Nanoseconds SpeakerNextDeadline(Nanoseconds now) {
    Nanoseconds next = forever;
    if (!state.timeline.empty()) {
        const Tone& tone = state.timeline.front();
        next = tone.started ? tone.end : tone.start;
    }
    if (state.device == SoundDevice::SoundCard) next = std::min(next, SoundCardNextDeadline(now));
    return next;
}

void SpeakerStop() {
    // Nothing was ever asked of a speaker that was never chosen: the one-line
    // report reads no clock.
    if (state.device == SoundDevice::Unchosen) return;
    CutAt(ClockNow());
    CloseDevice();
}

void SpeakerEmergencyStop() {
    PcSpeakerEmergencyStop();
}

void SpeakerReset() {
    CloseDevice();
    state = SpeakerState{};
}
