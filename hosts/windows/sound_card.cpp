// The sound card on Windows through waveOut (which reaches whatever device
// the user's sound settings choose): the square wave in short buffers,
// queued a little ahead of the clock. No device: the speaker stays silent
// with the same timing.
#include <algorithm>

#include "host/sound_card.h"
#include "host/tone_samples.h"
#include "hosts/windows/winmm_calls.h"

namespace {

// waveOut needs a deep queue (its mixer takes buffers in periods of its own),
// so samples are queued 100 ms ahead of the clock; a cut drops the queue.
constexpr int bufferCount = 16;
constexpr int bufferSamples = 480; // 10 ms each
constexpr Nanoseconds writeAhead = 100 * nanosecondsPerMillisecond;
constexpr Nanoseconds topUpMargin = 50 * nanosecondsPerMillisecond;

struct SoundCardState {
    const WinmmCalls* winmm = nullptr;
    HWAVEOUT device = nullptr;
    WAVEHDR headers[bufferCount];
    int16_t samples[bufferCount][bufferSamples];
    bool streaming = false;
    int64_t samplesWritten = 0;
};
SoundCardState state;

bool Queued(const WAVEHDR& header) {
    return (header.dwFlags & WHDR_INQUEUE) != 0;
}

void StartStream(Nanoseconds now) {
    if (state.streaming) return;
    state.streaming = true;
    ToneSamplesStartAt(now);
    state.samplesWritten = 0;
}

} // namespace

bool SoundCardOpen() {
    state.winmm = Winmm();
    if (!state.winmm) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = toneSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = toneSampleRate * 2;
    if (state.winmm->waveOutOpen(&state.device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) !=
        MMSYSERR_NOERROR) {
        state.device = nullptr;
        return false;
    }
    for (int i = 0; i < bufferCount; ++i) {
        state.headers[i] = WAVEHDR{};
        state.headers[i].lpData = reinterpret_cast<LPSTR>(state.samples[i]);
        state.headers[i].dwBufferLength = sizeof state.samples[i];
        state.winmm->waveOutPrepareHeader(state.device, &state.headers[i], sizeof(WAVEHDR));
    }
    ToneSamplesReset();
    // Silence from the start wakes a sleeping device before the first tone.
    StartStream(ClockNow());
    return true;
}

void SoundCardSchedule(int frequency, Nanoseconds start, Nanoseconds end) {
    if (!state.device) return;
    StartStream(ClockNow());
    ToneSamplesAdd(frequency, start, end);
}

void SoundCardCut(Nanoseconds now) {
    ToneSamplesCut(now);
    if (!state.device || !state.streaming) return;
    // What is queued would sound on: drop it, and go on from the clock.
    state.winmm->waveOutReset(state.device);
    state.samplesWritten = ToneSamplesIndexAt(now);
}

void SoundCardService(Nanoseconds now) {
    if (!state.device || !state.streaming) return;
    if (ToneSamplesIdle(now)) {
        // Nothing more to play: let the device go quiet instead of waking for it.
        state.winmm->waveOutReset(state.device);
        state.streaming = false;
        ToneSamplesReset();
        return;
    }
    bool anyQueued = std::any_of(state.headers, state.headers + bufferCount, Queued);
    // The device ran dry: go on at the clock, so tones keep their times.
    if (!anyQueued) state.samplesWritten = std::max(state.samplesWritten, ToneSamplesIndexAt(now));
    // The queue reaches no further than the tones known: the next is
    // scheduled only as the one before it starts, and may be shorter than the
    // queue (ATTENTION!'s 500 Hz lasts one tick, 56.6 ms). Within the top-up
    // margin of their end nothing more can come (every tone is longer), and
    // the queue goes on into the silence after them.
    Nanoseconds until = now + writeAhead;
    Nanoseconds known = ToneSamplesKnownUntil();
    if (known - now > topUpMargin) until = std::min(until, known);
    int64_t target = ToneSamplesIndexAt(until);
    for (WAVEHDR& header : state.headers) {
        if (state.samplesWritten + bufferSamples > target) break;
        if (Queued(header)) continue;
        ToneSamplesGenerate(reinterpret_cast<int16_t*>(header.lpData), state.samplesWritten,
                            bufferSamples);
        if (state.winmm->waveOutWrite(state.device, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return;
        state.samplesWritten += bufferSamples;
    }
}

Nanoseconds SoundCardNextDeadline(Nanoseconds now) {
    if (!state.device || !state.streaming) return forever;
    return ToneSamplesTopUpTime(state.samplesWritten, topUpMargin, now);
}

void SoundCardClose() {
    if (!state.device) return;
    state.winmm->waveOutReset(state.device);
    for (WAVEHDR& header : state.headers)
        state.winmm->waveOutUnprepareHeader(state.device, &header, sizeof(WAVEHDR));
    state.winmm->waveOutClose(state.device);
    state.device = nullptr;
    state.streaming = false;
}
