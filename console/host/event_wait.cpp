/*
 * Waits for a deadline or a descriptor while the speaker is kept serviced. EventWaitWake writes a
 * byte to a pipe that AwaitEvent polls beside the caller's descriptor, so a wake ends the sleep
 * and leads to TerminalUpdate. Before EventWaitBegin has made the pipe, wakes are dropped.
 */
#include "console/host/event_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "console/host/speaker.h"
#include "console/host/terminal_output.h"

namespace {

struct EventWaitState {
    int wakePipe[2] = {-1, -1};
};
EventWaitState state;

void DrainWakePipe() {
    char drain[64];
    // Reading until the pipe is empty folds several wakes into one update; O_NONBLOCK is what ends
    // the loop.
    while (read(state.wakePipe[0], drain, sizeof drain) > 0) {
    }
}

} // namespace

void EventWaitBegin() {
    if (state.wakePipe[0] >= 0) return;
    if (pipe2(state.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        state.wakePipe[0] = state.wakePipe[1] = -1;
}

void EventWaitWake() {
    if (state.wakePipe[1] < 0) return;
    char byte = 1;
    ssize_t ignored = write(state.wakePipe[1], &byte, 1);
    (void)ignored;
}

bool AwaitEvent(Nanoseconds deadline, int descriptor) {
    // A descriptor is looked at at least once, even at a deadline already past.
    bool looked = false;
    for (;;) {
        Nanoseconds now = ClockNow();
        SpeakerService(now);
        if (now >= deadline && (descriptor < 0 || looked)) return false;
        // With a deadline 500 ms away and the speaker due in 20 ms, the wait ends at 20 ms and the
        // next pass services the speaker.
        Nanoseconds wake = std::min(deadline, SpeakerNextDeadline(now));

        pollfd fds[2];
        int count = 0;
        if (descriptor >= 0) fds[count++] = {descriptor, POLLIN, 0};
        int wakeIndex = -1;
        if (state.wakePipe[0] >= 0) {
            wakeIndex = count;
            fds[count++] = {state.wakePipe[0], POLLIN, 0};
        }
        int ready = ClockWaitUntil(fds, count, wake);
        looked = true;
        if (ready > 0 && wakeIndex >= 0 && fds[wakeIndex].revents) {
            DrainWakePipe();
            TerminalUpdate();
        }
        if (ready > 0 && descriptor >= 0 && fds[0].revents) return true;
    }
}
