/*
 * Passes time queries and waits to one shared, replaceable time source, at first real time.
 */
#include "host/clock.h"

namespace {

struct ClockState {
    const TimeSource* source = &realTime;
};
ClockState state;

} // namespace

void ClockUse(const TimeSource& source) {
    // Only the address is kept, so the source must outlive its use.
    state.source = &source;
}

Nanoseconds ClockNow() {
    return state.source->now();
}

int ClockWaitUntil(const Waitable* objects, int count, Nanoseconds deadline, Waitable writable) {
    return state.source->waitUntil(objects, count, deadline, writable);
}

// Loops because a signal can end a wait before the deadline.
void ClockSleepUntil(Nanoseconds deadline) {
    while (ClockNow() < deadline) ClockWaitUntil(nullptr, 0, deadline);
}
