#include "host/sound_card.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "host/tone_samples.h"
#include "hosts/linux/alsa_calls.h"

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

// ALSA's non-blocking mode does not reach every plugin: the file plugin opens
// and writes FIFOs and pipes as they are, and a sound server's client may
// wait on a condition that never comes, retrying through any signal. So the
// device is opened on a thread of its own, which the alert waits for only
// briefly (most devices open within it, and then wake before the first
// tone); one that is not open within the budget is given up, never called
// again, and the alert goes on silent and on time. The pipes it opened are
// made non-blocking, so a reader that falls behind costs samples, never time.
constexpr Nanoseconds openWait = 50 * nanosecondsPerMillisecond;
constexpr Nanoseconds openBudget = 500 * nanosecondsPerMillisecond;
constexpr Nanoseconds openLook = 5 * nanosecondsPerMillisecond;
constexpr int mostPipes = 4;
constexpr int highestDescriptor = 1024;

using Descriptors = std::bitset<highestDescriptor>;

// One open on its own thread. Given up, it is left to that thread, which
// never touches anything else.
struct OpenRequest {
    std::atomic<bool> done{false};
    alsa::Pcm* pcm = nullptr;
    int result = -1;
};

struct SoundCardState {
    alsa::Pcm* pcm = nullptr;
    OpenRequest* opening = nullptr; // an open not yet done, within its budget
    Nanoseconds openedFrom = 0;
    Descriptors descriptorsBefore; // what was open before the device
    int savedStandardError = -1;
    bool streaming = false;
    int64_t samplesWritten = 0;
    int pipes[mostPipes];
    int pipeCount = 0;
};
SoundCardState state;

Descriptors OpenDescriptors() {
    Descriptors open;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return open;
    while (dirent* entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        if (fd > 0 && fd < highestDescriptor) open.set(static_cast<size_t>(fd));
    }
    closedir(dir);
    return open;
}

// The pipes and FIFOs the device opened, made non-blocking.
void TakePipesOpenedSince(const Descriptors& before) {
    Descriptors now = OpenDescriptors();
    state.pipeCount = 0;
    for (int fd = 0; fd < highestDescriptor && state.pipeCount < mostPipes; ++fd) {
        struct stat info;
        if (!now.test(static_cast<size_t>(fd)) || before.test(static_cast<size_t>(fd)) ||
            fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
            continue;
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        state.pipes[state.pipeCount++] = fd;
    }
}

// A pipe whose reader has not taken everything: closing the device would
// wait for that reader (the plugin's pclose).
bool APipeIsBehind() {
    for (int i = 0; i < state.pipeCount; ++i) {
        int unread = 0;
        if (ioctl(state.pipes[i], FIONREAD, &unread) == 0 && unread > 0) return true;
    }
    return false;
}

// The default device opened and its parameters set (where the file plugin
// opens its file). Runs on the open's own thread, with every signal blocked.
void OpenDevice(OpenRequest* request) {
    alsa::Pcm* pcm = nullptr;
    int result = library.open(&pcm, "default", alsa::streamPlayback, alsa::openNonBlocking);
    if (result >= 0)
        result =
            library.setParams(pcm, alsa::formatS16LittleEndian, alsa::accessReadWriteInterleaved, 1,
                              toneSampleRate, 1, bufferMicroseconds);
    request->pcm = result >= 0 || pcm ? pcm : nullptr;
    request->result = result;
    request->done.store(true, std::memory_order_release);
}

// Starts the open; false where no thread can be had.
bool StartOpen() {
    auto* request = new OpenRequest;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    bool started = true;
    try {
        std::thread(OpenDevice, request).detach();
    } catch (...) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!started) {
        delete request;
        return false;
    }
    state.opening = request;
    state.openedFrom = ClockNow();
    return true;
}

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
        // A device whose pipe is behind is left as it is; the end of the
        // program closes it.
        if (!APipeIsBehind()) library.close(state.pcm);
    }
    state.pcm = nullptr;
    state.pipeCount = 0;
    state.streaming = false;
    RestoreStandardError();
}

void StartStream(Nanoseconds now) {
    if (state.streaming || !state.pcm) return;
    if (library.prepare(state.pcm) < 0) {
        Shutdown();
        return;
    }
    state.streaming = true;
    ToneSamplesStartAt(now);
    state.samplesWritten = 0;
}

// Where the open is done, the device is taken (or, where it failed, the
// alert goes on silent); where its budget is spent, it is given up. True
// while it is still pending.
bool LookAtOpen(Nanoseconds now) {
    OpenRequest* request = state.opening;
    if (!request) return false;
    if (!request->done.load(std::memory_order_acquire)) {
        if (now - state.openedFrom < openBudget) return true;
        // Given up: its thread keeps the request, and standard error stays
        // silenced, for whatever the stack says later.
        state.opening = nullptr;
        return false;
    }
    state.opening = nullptr;
    state.pcm = request->pcm;
    int result = request->result;
    delete request;
    TakePipesOpenedSince(state.descriptorsBefore);
    if (result < 0) {
        Shutdown();
        return false;
    }
    // Feeding silence from now wakes a sleeping sink before the first tone.
    StartStream(now);
    return false;
}

} // namespace

bool SoundCardOpen() {
    SilenceStandardError();
    if (!LoadAlsa()) {
        RestoreStandardError();
        return false;
    }
    library.setErrorHandler(Silent);
    state.descriptorsBefore = OpenDescriptors();
    ToneSamplesReset();
    if (!StartOpen()) {
        RestoreStandardError();
        return false;
    }
    // Most devices are open at once: a short wait, so they wake ahead of the
    // first tone.
    Nanoseconds until = ClockNow() + openWait;
    while (!state.opening->done.load(std::memory_order_acquire) && ClockNow() < until)
        ClockSleepUntil(std::min(until, ClockNow() + nanosecondsPerMillisecond));
    LookAtOpen(ClockNow());
    return true;
}

void SoundCardSchedule(int frequency, Nanoseconds start, Nanoseconds end) {
    Nanoseconds now = ClockNow();
    LookAtOpen(now);
    StartStream(now);
    ToneSamplesAdd(frequency, start, end);
}

void SoundCardCut(Nanoseconds now) {
    ToneSamplesCut(now);
}

void SoundCardService(Nanoseconds now) {
    LookAtOpen(now);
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
    if (state.opening) return now + openLook;
    if (!state.pcm || !state.streaming) return forever;
    return ToneSamplesTopUpTime(state.samplesWritten, topUpMargin, now);
}

void SoundCardClose() {
    state.opening = nullptr; // left to its thread
    Shutdown();
}
