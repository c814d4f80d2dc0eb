// An event object: the console's control thread sets it, the wait sees it.
#include <windows.h>

#include "host/wake_channel.h"

namespace {

struct WakeChannelState {
    HANDLE event = nullptr;
};
WakeChannelState state;

} // namespace

Waitable WakeChannelOpen() {
    if (!state.event) state.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return state.event;
}

void WakeChannelSignal() {
    if (state.event) SetEvent(state.event);
}

void WakeChannelDrain() {
    if (state.event) ResetEvent(state.event);
}
