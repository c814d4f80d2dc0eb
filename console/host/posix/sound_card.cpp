#include "console/host/sound_card.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/host/posix/alsa_calls.h"
#include "console/host/tone_samples.h"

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

constexpr unsigned bufferMicroseconds = 100'000;
// Samples are written this far ahead of the clock, topped up every ~10 ms.
constexpr Nanoseconds writeAhead = 30 * nanosecondsPerMillisecond;
constexpr Nanoseconds topUpMargin = 20 * nanosecondsPerMillisecond;

struct SoundCardState {
    alsa::Pcm* pcm = nullptr;
    int savedStandardError = -1;
    bool streaming = false;
    int64_t samplesWritten = 0;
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
    ToneSamplesStartAt(now);
    state.samplesWritten = 0;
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
                          1, toneSampleRate, 1, bufferMicroseconds) < 0) {
        Shutdown();
        return false;
    }
    // Feeding silence from the start wakes a sleeping sink before the first tone.
    ToneSamplesReset();
    StartStream(ClockNow());
    return state.pcm != nullptr;
}

void SoundCardSchedule(int frequency, Nanoseconds start, Nanoseconds end) {
    if (!state.pcm) return;
    StartStream(ClockNow());
    ToneSamplesAdd(frequency, start, end);
}

void SoundCardCut(Nanoseconds now) {
    ToneSamplesCut(now);
}

void SoundCardService(Nanoseconds now) {
    if (!state.pcm || !state.streaming) return;
    if (ToneSamplesIdle(now)) {
        // Nothing more to play: let the stream go quiet instead of waking for it.
        library.drop(state.pcm);
        state.streaming = false;
        ToneSamplesReset();
        return;
    }
    int64_t target = ToneSamplesIndexAt(now + writeAhead);
    int16_t buffer[1024];
    while (state.samplesWritten < target) {
        alsa::Frames available = library.availUpdate(state.pcm);
        if (available < 0) {
            // An underrun: start again at the clock, so tones keep their times.
            if (library.recover(state.pcm, static_cast<int>(available), 1) < 0) return Shutdown();
            state.samplesWritten = ToneSamplesIndexAt(now);
            continue;
        }
        int64_t count = std::min<int64_t>({target - state.samplesWritten, available, 1024});
        if (count <= 0) break; // a sink that does not take more: never wait for it
        ToneSamplesGenerate(buffer, state.samplesWritten, count);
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
    return ToneSamplesTopUpTime(state.samplesWritten, topUpMargin, now);
}

void SoundCardClose() {
    Shutdown();
}
