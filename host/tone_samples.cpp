#include "host/tone_samples.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sound starts and stops over a millisecond, so there is no click.
constexpr Nanoseconds ramp = nanosecondsPerMillisecond;
// After the last tone the stream is fed silence this long, then left alone.
constexpr Nanoseconds idleAfter = 100 * nanosecondsPerMillisecond;
constexpr double amplitude = 0.3 * 32767;

struct SampledTone {
    int frequency;
    Nanoseconds start;
    Nanoseconds end;
};

struct ToneSamplesState {
    Nanoseconds streamStart = 0; // the time of sample 0
    double phase = 0;            // in cycles, carried across tones
    std::vector<SampledTone> tones;
};
ToneSamplesState state;

// The tone sounding at `t`, with the start and end of the unbroken sound it is part of.
const SampledTone* ToneAt(Nanoseconds t, Nanoseconds& soundStart, Nanoseconds& soundEnd) {
    for (size_t i = 0; i < state.tones.size(); ++i) {
        if (t < state.tones[i].start || t >= state.tones[i].end) continue;
        size_t first = i, last = i;
        while (first > 0 && state.tones[first - 1].end == state.tones[first].start) --first;
        while (last + 1 < state.tones.size() &&
               state.tones[last + 1].start == state.tones[last].end)
            ++last;
        soundStart = state.tones[first].start;
        soundEnd = state.tones[last].end;
        return &state.tones[i];
    }
    return nullptr;
}

} // namespace

void ToneSamplesReset() {
    state = ToneSamplesState{};
}

void ToneSamplesStartAt(Nanoseconds start) {
    state.streamStart = start;
}

void ToneSamplesAdd(int frequency, Nanoseconds start, Nanoseconds end) {
    state.tones.push_back({frequency, start, end});
}

void ToneSamplesCut(Nanoseconds now) {
    for (SampledTone& tone : state.tones) tone.end = std::min(tone.end, std::max(tone.start, now));
}

bool ToneSamplesIdle(Nanoseconds now) {
    for (const SampledTone& tone : state.tones)
        if (tone.end + idleAfter > now) return false;
    return true;
}

Nanoseconds ToneSamplesKnownUntil() {
    Nanoseconds until = 0;
    for (const SampledTone& tone : state.tones) until = std::max(until, tone.end);
    return until;
}

Nanoseconds ToneSamplesTimeOf(int64_t sample) {
    return state.streamStart + sample * 1'000'000'000 / toneSampleRate;
}

int64_t ToneSamplesIndexAt(Nanoseconds time) {
    return (time - state.streamStart) * toneSampleRate / 1'000'000'000;
}

Nanoseconds ToneSamplesTopUpTime(int64_t written, Nanoseconds margin, Nanoseconds now) {
    return std::max(ToneSamplesTimeOf(written) - margin, now + 5 * nanosecondsPerMillisecond);
}

// A square wave, phase-continuous when the frequency changes.
void ToneSamplesGenerate(int16_t* out, int64_t first, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        Nanoseconds t = ToneSamplesTimeOf(first + i);
        Nanoseconds soundStart = 0, soundEnd = 0;
        const SampledTone* tone = ToneAt(t, soundStart, soundEnd);
        if (!tone) {
            out[i] = 0;
            continue;
        }
        double gain = std::min({1.0, double(t - soundStart) / ramp, double(soundEnd - t) / ramp});
        out[i] = static_cast<int16_t>((state.phase < 0.5 ? amplitude : -amplitude) * gain);
        state.phase += double(tone->frequency) / toneSampleRate;
        state.phase -= std::floor(state.phase);
    }
}
