/*
 * Sounds tones by writing events to an input device. PcSpeakerOpen tries the speaker's own path,
 * then scans the event devices, and keeps the descriptor in `state`. The tone, close and emergency
 * calls write through it, and do nothing while it is -1. A frequency of 0 ends the tone, so
 * closing sends that first.
 */
#include "host/pc_speaker.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/clock.h"
#include "hosts/linux/pc_speaker_path.h"

const char* inputDevicesDirectory = "/dev/input";

namespace {

struct PcSpeakerState {
    int descriptor = -1;
};
PcSpeakerState state;

bool CanSoundTones(int fd) {
    // Rounded up to whole words: with 64-bit longs, (7 + 64) / 64 gives one word, and SND_TONE, 2,
    // is its bit 2.
    unsigned long bits[(SND_MAX + 8 * sizeof(unsigned long)) / (8 * sizeof(unsigned long))] = {};
    if (ioctl(fd, EVIOCGBIT(EV_SND, sizeof bits), bits) < 0) return false;
    constexpr size_t perWord = 8 * sizeof(unsigned long);
    return (bits[SND_TONE / perWord] >> (SND_TONE % perWord)) & 1;
}

// Any other event device whose sound capabilities include SND_TONE.
int FindToneDevice() {
    DIR* dir = opendir(inputDevicesDirectory);
    if (!dir) return -1;
    int found = -1;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
        std::string path = std::string(inputDevicesDirectory) + "/" + entry->d_name;
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (CanSoundTones(fd)) {
            // This one stays open past the loop: the caller owns it, and closes it in
            // PcSpeakerClose.
            found = fd;
            break;
        }
        close(fd);
    }
    closedir(dir);
    return found;
}

void WriteTone(int fd, int frequency) {
    input_event event{};
    // The time is the program's clock; the kernel ignores it, a capture keeps it.
    Nanoseconds now = ClockNow();
    event.time.tv_sec = static_cast<time_t>(now / 1'000'000'000);
    // What is left of the second, in microseconds: 1'234'567'890 ns gives 1 s and 234'567 us.
    event.time.tv_usec = static_cast<suseconds_t>(now % 1'000'000'000 / 1000);
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = frequency;
    ssize_t ignored = write(fd, &event, sizeof event);
    (void)ignored;
}

} // namespace

bool PcSpeakerOpen() {
    // The speaker's own device name needs no capability check.
    std::string own = std::string(inputDevicesDirectory) + "/by-path/platform-pcspkr-event-spkr";
    state.descriptor = open(own.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (state.descriptor < 0) state.descriptor = FindToneDevice();
    return state.descriptor >= 0;
}

void PcSpeakerTone(int frequency) {
    if (state.descriptor >= 0) WriteTone(state.descriptor, frequency);
}

void PcSpeakerClose() {
    if (state.descriptor < 0) return;
    WriteTone(state.descriptor, 0);
    close(state.descriptor);
    state.descriptor = -1;
}

// Leaves the descriptor open and `state` unchanged, so PcSpeakerClose can still follow.
void PcSpeakerEmergencyStop() {
    if (state.descriptor >= 0) WriteTone(state.descriptor, 0);
}
