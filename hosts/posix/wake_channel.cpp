// A pipe to itself: a handler writes a byte, the wait sees the read end ready.
#include <fcntl.h>
#include <unistd.h>

#include "host/wake_channel.h"

namespace {

struct WakeChannelState {
    int pipe[2] = {-1, -1};
};
WakeChannelState state;

} // namespace

Waitable WakeChannelOpen() {
    if (state.pipe[0] < 0 && pipe2(state.pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        state.pipe[0] = state.pipe[1] = -1;
    return state.pipe[0];
}

void WakeChannelSignal() {
    if (state.pipe[1] < 0) return;
    char byte = 1;
    ssize_t ignored = write(state.pipe[1], &byte, 1);
    (void)ignored;
}

void WakeChannelDrain() {
    char drain[64];
    while (state.pipe[0] >= 0 && read(state.pipe[0], drain, sizeof drain) > 0) {
    }
}
