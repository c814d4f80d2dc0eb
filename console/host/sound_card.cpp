#include "console/host/sound_card.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include "console/host/alsa_calls.h"

namespace {

// ALSA is opened at run time, so the one-line report never loads it.
struct AlsaLibrary {
    void* handle = nullptr;
    alsa::Open open;
    alsa::SetParams setParams;
    alsa::WriteInterleaved writei;
    alsa::AvailableUpdate availUpdate;
    alsa::Recover recover;
    alsa::Prepare prepare;
    alsa::Drop drop;
    alsa::Close close;
    alsa::SetErrorHandler setErrorHandler;
};

AlsaLibrary library;

constexpr unsigned sampleRate = 48000;
constexpr unsigned bufferMicroseconds = 100'000;
// Samples are written this far ahead of the clock, topped up every ~10 ms.
constexpr Nanoseconds writeAhead = 30 * nanosecondsPerMillisecond;
constexpr Nanoseconds topUpMargin = 20 * nanosecondsPerMillisecond;
// Sound starts and stops over a millisecond, so there is no click.
constexpr Nanoseconds ramp = nanosecondsPerMillisecond;
// After the last tone the stream is fed silence this long, then left alone.
constexpr Nanoseconds idleAfter = 100 * nanosecondsPerMillisecond;
constexpr double amplitude = 0.3 * 32767;

struct CardTone {
    int frequency;
    Nanoseconds start;
    Nanoseconds end;
};

struct SoundCardState {
    alsa::Pcm* pcm = nullptr;
    int savedStandardError = -1;
    bool streaming = false;
    Nanoseconds streamStart = 0; // the time of sample 0
    int64_t samplesWritten = 0;
    double phase = 0; // in cycles, carried across tones
    std::vector<CardTone> tones;
};
SoundCardState state;

template <typename F> bool Load(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library.handle, name));
    return function != nullptr;
}

bool LoadAlsa() {
    if (library.handle) return true;
    library.handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) return false;
    bool ok = Load(library.open, "snd_pcm_open") && Load(library.setParams, "snd_pcm_set_params") &&
              Load(library.writei, "snd_pcm_writei") &&
              Load(library.availUpdate, "snd_pcm_avail_update") &&
              Load(library.recover, "snd_pcm_recover") &&
              Load(library.prepare, "snd_pcm_prepare") && Load(library.drop, "snd_pcm_drop") &&
              Load(library.close, "snd_pcm_close") &&
              Load(library.setErrorHandler, "snd_lib_error_set_handler");
    if (!ok) {
        dlclose(library.handle);
        library.handle = nullptr;
    }
    return ok;
}

// ALSA's messages would land on the alert box.
void Silent(const char*, int, const char*, int, const char*, ...) {}

Nanoseconds SampleTime(int64_t sample) {
    return state.streamStart + sample * 1'000'000'000 / sampleRate;
}

// The tone sounding at `t`, with the start and end of the unbroken sound it is part of.
const CardTone* ToneAt(Nanoseconds t, Nanoseconds& soundStart, Nanoseconds& soundEnd) {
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

// A square wave, phase-continuous when the frequency changes.
void Generate(int16_t* out, int64_t first, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        Nanoseconds t = SampleTime(first + i);
        Nanoseconds soundStart = 0, soundEnd = 0;
        const CardTone* tone = ToneAt(t, soundStart, soundEnd);
        if (!tone) {
            out[i] = 0;
            continue;
        }
        double gain = std::min({1.0, double(t - soundStart) / ramp, double(soundEnd - t) / ramp});
        out[i] = static_cast<int16_t>((state.phase < 0.5 ? amplitude : -amplitude) * gain);
        state.phase += double(tone->frequency) / sampleRate;
        state.phase -= std::floor(state.phase);
    }
}

// ALSA and the sound servers behind it may print on standard error, which is
// the terminal the alert is on. While the device is open it goes nowhere.
void SilenceStandardError() {
    if (state.savedStandardError >= 0) return;
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    state.savedStandardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(null, STDERR_FILENO);
    close(null);
}

void RestoreStandardError() {
    if (state.savedStandardError < 0) return;
    dup2(state.savedStandardError, STDERR_FILENO);
    close(state.savedStandardError);
    state.savedStandardError = -1;
}

void Shutdown() {
    if (state.pcm) {
        library.drop(state.pcm);
        library.close(state.pcm);
    }
    state.pcm = nullptr;
    state.streaming = false;
    RestoreStandardError();
}

void StartStream(Nanoseconds now) {
    if (state.streaming) return;
    if (library.prepare(state.pcm) < 0) {
        Shutdown();
        return;
    }
    state.streaming = true;
    state.streamStart = now;
    state.samplesWritten = 0;
}

bool Idle(Nanoseconds now) {
    for (const CardTone& tone : state.tones)
        if (tone.end + idleAfter > now) return false;
    return true;
}

} // namespace

bool SoundCardOpen() {
    SilenceStandardError();
    if (!LoadAlsa()) {
        RestoreStandardError();
        return false;
    }
    library.setErrorHandler(Silent);
    if (library.open(&state.pcm, "default", alsa::streamPlayback, alsa::openNonBlocking) < 0) {
        state.pcm = nullptr;
        RestoreStandardError();
        return false;
    }
    if (library.setParams(state.pcm, alsa::formatS16LittleEndian, alsa::accessReadWriteInterleaved,
                          1, sampleRate, 1, bufferMicroseconds) < 0) {
        Shutdown();
        return false;
    }
    // Feeding silence from the start wakes a sleeping sink before the first tone.
    StartStream(ClockNow());
    state.tones.clear();
    return state.pcm != nullptr;
}

void SoundCardSchedule(int frequency, Nanoseconds start, Nanoseconds end) {
    if (!state.pcm) return;
    StartStream(ClockNow());
    state.tones.push_back({frequency, start, end});
}

void SoundCardCut(Nanoseconds now) {
    for (CardTone& tone : state.tones) tone.end = std::min(tone.end, std::max(tone.start, now));
}

void SoundCardService(Nanoseconds now) {
    if (!state.pcm || !state.streaming) return;
    if (Idle(now)) {
        // Nothing more to play: let the stream go quiet instead of waking for it.
        library.drop(state.pcm);
        state.streaming = false;
        state.tones.clear();
        return;
    }
    int64_t target = (now + writeAhead - state.streamStart) * sampleRate / 1'000'000'000;
    int16_t buffer[1024];
    while (state.samplesWritten < target) {
        alsa::Frames available = library.availUpdate(state.pcm);
        if (available < 0) {
            // An underrun: start again at the clock, so tones keep their times.
            if (library.recover(state.pcm, static_cast<int>(available), 1) < 0) return Shutdown();
            state.samplesWritten = (now - state.streamStart) * sampleRate / 1'000'000'000;
            continue;
        }
        int64_t count = std::min<int64_t>({target - state.samplesWritten, available, 1024});
        if (count <= 0) break; // a sink that does not take more: never wait for it
        Generate(buffer, state.samplesWritten, count);
        alsa::Frames written =
            library.writei(state.pcm, buffer, static_cast<alsa::FrameCount>(count));
        if (written == -EAGAIN) break;
        if (written < 0) {
            if (library.recover(state.pcm, static_cast<int>(written), 1) < 0) return Shutdown();
            continue;
        }
        state.samplesWritten += written;
    }
}

Nanoseconds SoundCardNextDeadline(Nanoseconds now) {
    if (!state.pcm || !state.streaming) return forever;
    // A sink that takes nothing is looked at again later, not spun on.
    return std::max(SampleTime(state.samplesWritten) - topUpMargin,
                    now + 5 * nanosecondsPerMillisecond);
}

void SoundCardClose() {
    Shutdown();
}
