// A stand-in for ALSA's libasound.so.2, for the sound card's tests: the
// program finds it first on LD_LIBRARY_PATH. It exports the few calls the
// sound card makes, with the signatures of hosts/linux/alsa_calls.h, takes
// whatever is written as a device that plays in real time would, and writes
// one line per call to the file FAKE_ALSA_LOG names:
//
//   <milliseconds since open> <call> <result> [what it was given]
//
// FAKE_ALSA_FAIL makes one call fail, as "<call>:<n>:<error>": the nth call
// of that name returns the (negative) error, e.g. "writei:20:-32" for an
// underrun at the 20th write, "open:1:-2" for no device, "avail_update:20:0"
// for a buffer that is full at the 20th look. FAKE_ALSA_OPEN_DELAY makes the
// open take that many milliseconds, as a sound server's may. snd_pcm_recover
// succeeds for an underrun (-32) and fails with any other error, as ALSA's
// does. At its close the device lists what the process has open on
// /dev/null, to show the descriptors the program keeps.
//
// FAKE_ALSA_PIPES, as "<n>[:<unread>]", makes the open open n FIFOs as a
// file plugin opens the pipes to its readers (one descriptor each), with
// <unread> bytes waiting in the last, as where its reader has fallen behind;
// each drop and the close then say how many of them are non-blocking, as
// "pipes=<non-blocking>/<n>".
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "hosts/linux/alsa_calls.h"

namespace {

struct FakeState {
    FILE* log = nullptr;
    timespec opened{};
    const char* failCall = nullptr;
    int failAt = 0;
    int failWith = 0;
    int calls[16] = {};
    long framesWritten = 0;
    timespec prepared{};
    int pipes[8] = {};
    int pipeCount = 0;
};
FakeState state;

double MillisecondsSince(const timespec& from) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - from.tv_sec) * 1e3 +
           static_cast<double>(now.tv_nsec - from.tv_nsec) / 1e6;
}

// Whether this is the call to fail (its result then `failWith`): the
// `index`th call name counts its calls.
bool Fails(int index, const char* name) {
    int n = ++state.calls[index];
    return state.failCall && std::strcmp(state.failCall, name) == 0 && n == state.failAt;
}

int Failure(int index, const char* name) {
    return Fails(index, name) ? state.failWith : 0;
}

void Log(const char* name, long result, const std::string& detail = "") {
    if (!state.log) return;
    std::fprintf(state.log, "%.1f %s %ld%s%s\n", MillisecondsSince(state.opened), name, result,
                 detail.empty() ? "" : " ", detail.c_str());
    std::fflush(state.log);
}

void ReadSettings() {
    static std::string fail;
    if (const char* path = std::getenv("FAKE_ALSA_LOG")) state.log = std::fopen(path, "a");
    if (const char* text = std::getenv("FAKE_ALSA_FAIL")) {
        fail = text;
        size_t first = fail.find(':'), second = fail.find(':', first + 1);
        if (first != std::string::npos && second != std::string::npos) {
            fail[first] = '\0';
            state.failCall = fail.c_str();
            state.failAt = std::atoi(fail.c_str() + first + 1);
            state.failWith = std::atoi(fail.c_str() + second + 1);
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &state.opened);
}

void OpenPipes() {
    const char* text = std::getenv("FAKE_ALSA_PIPES");
    if (!text || !*text) return;
    int count = std::min(std::atoi(text), 8);
    const char* colon = std::strchr(text, ':');
    int unread = colon ? std::atoi(colon + 1) : 0;
    char dir[] = "/tmp/fake-alsa-XXXXXX";
    if (!mkdtemp(dir)) return;
    for (int i = 0; i < count; ++i) {
        std::string path = std::string(dir) + "/pipe" + std::to_string(i);
        if (mkfifo(path.c_str(), 0600) != 0) break;
        int fd = open(path.c_str(), O_RDWR);
        unlink(path.c_str());
        if (fd < 0) break;
        state.pipes[state.pipeCount++] = fd;
    }
    rmdir(dir);
    if (state.pipeCount > 0 && unread > 0) {
        std::string bytes(static_cast<size_t>(unread), 'x');
        ssize_t ignored = write(state.pipes[state.pipeCount - 1], bytes.data(), bytes.size());
        (void)ignored;
    }
}

// How many of the pipes are non-blocking, where there are any.
std::string PipeModes() {
    if (state.pipeCount == 0) return "";
    int nonBlocking = 0;
    for (int i = 0; i < state.pipeCount; ++i)
        nonBlocking += (fcntl(state.pipes[i], F_GETFL) & O_NONBLOCK) != 0;
    return "pipes=" + std::to_string(nonBlocking) + "/" + std::to_string(state.pipeCount);
}

// The frames a device playing at 48 kHz from its prepare has room for, in a
// buffer of 100 ms.
long Room() {
    long played = static_cast<long>(MillisecondsSince(state.prepared) * 48);
    long queued = state.framesWritten - played;
    if (queued < 0) queued = 0;
    return queued >= 4800 ? 0 : 4800 - queued;
}

std::string NullDescriptors() {
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return "?";
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char target[256] = {};
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
            std::strcmp(target, "/dev/null") == 0)
            list += std::string(list.empty() ? "" : ",") + entry->d_name;
    }
    closedir(dir);
    return "null=" + (list.empty() ? std::string("none") : list);
}

alsa::Pcm* const device = reinterpret_cast<alsa::Pcm*>(&state);

} // namespace

extern "C" {

int snd_lib_error_set_handler(alsa::ErrorHandler) {
    return 0;
}

int snd_pcm_open(alsa::Pcm** pcm, const char* name, int stream, int mode) {
    ReadSettings();
    if (const char* delay = std::getenv("FAKE_ALSA_OPEN_DELAY")) {
        long ms = std::atol(delay);
        timespec wait{ms / 1000, ms % 1000 * 1'000'000};
        nanosleep(&wait, nullptr);
    }
    // What a sound server's client may say as it starts, on standard error.
    std::fputs("fake ALSA: connecting to the sound server\n", stderr);
    int error = Failure(0, "open");
    Log("open", error,
        std::string(name) + " " + std::to_string(stream) + " " + std::to_string(mode));
    if (error) return error;
    OpenPipes();
    *pcm = device;
    return 0;
}

int snd_pcm_set_params(alsa::Pcm*, int format, int access, unsigned channels, unsigned rate,
                       int softResample, unsigned latency) {
    int error = Failure(1, "set_params");
    Log("set_params", error,
        std::to_string(format) + " " + std::to_string(access) + " " + std::to_string(channels) +
            " " + std::to_string(rate) + " " + std::to_string(softResample) + " " +
            std::to_string(latency));
    return error;
}

int snd_pcm_prepare(alsa::Pcm*) {
    int error = Failure(2, "prepare");
    clock_gettime(CLOCK_MONOTONIC, &state.prepared);
    state.framesWritten = 0;
    Log("prepare", error);
    return error;
}

alsa::Frames snd_pcm_avail_update(alsa::Pcm*) {
    // Here "failing" with 0 is a buffer that takes nothing more just now.
    if (Fails(3, "avail_update")) {
        Log("avail_update", state.failWith);
        return state.failWith;
    }
    return Room();
}

alsa::Frames snd_pcm_writei(alsa::Pcm*, const void*, alsa::FrameCount frames) {
    int error = Failure(4, "writei");
    if (error) {
        Log("writei", error);
        return error;
    }
    long taken = std::min<long>(static_cast<long>(frames), Room());
    if (taken == 0) return -11; // EAGAIN: the buffer is full
    state.framesWritten += taken;
    Log("writei", taken, std::to_string(state.framesWritten));
    return taken;
}

int snd_pcm_recover(alsa::Pcm*, int error, int silent) {
    int result = error == -32 ? 0 : error;
    if (result == 0) {
        clock_gettime(CLOCK_MONOTONIC, &state.prepared);
        state.framesWritten = 0;
    }
    Log("recover", result, std::to_string(error) + " " + std::to_string(silent));
    return result;
}

int snd_pcm_drop(alsa::Pcm*) {
    Log("drop", 0, PipeModes());
    return 0;
}

int snd_pcm_close(alsa::Pcm*) {
    std::string pipes = PipeModes();
    Log("close", 0, NullDescriptors() + (pipes.empty() ? "" : " " + pipes));
    return 0;
}

} // extern "C"
