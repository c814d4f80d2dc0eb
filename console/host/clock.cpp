#include "console/host/clock.h"

#include <cerrno>
#include <ctime>

namespace {

// A sleep ends this close to its deadline by spinning: the retrace pacing
// waits for edges tens of microseconds apart, which a timer cannot hit.
constexpr Nanoseconds spinMargin = 20'000;

Nanoseconds RealNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanoseconds>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

timespec Duration(Nanoseconds wait) {
    return {static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
}

int RealWaitUntil(pollfd* descriptors, int count, Nanoseconds deadline) {
    for (;;) {
        Nanoseconds now = RealNow();
        timespec timeout = Duration(deadline > now ? deadline - now : 0);
        if (count == 0) {
            if (now >= deadline) return 0;
            if (deadline - now <= spinMargin) continue;
            timeout = Duration(deadline - now - spinMargin);
        }
        int ready = ppoll(descriptors, static_cast<nfds_t>(count),
                          deadline == forever ? nullptr : &timeout, nullptr);
        if (ready < 0) return errno == EINTR ? -1 : 0;
        if (count > 0) return ready;
    }
}

struct ClockState {
    const TimeSource* source = &realTime;
};
ClockState state;

} // namespace

const TimeSource realTime = {RealNow, RealWaitUntil};

void ClockUse(const TimeSource& source) {
    state.source = &source;
}

Nanoseconds ClockNow() {
    return state.source->now();
}

int ClockWaitUntil(pollfd* descriptors, int count, Nanoseconds deadline) {
    return state.source->waitUntil(descriptors, count, deadline);
}

void ClockSleepUntil(Nanoseconds deadline) {
    while (ClockNow() < deadline) ClockWaitUntil(nullptr, 0, deadline);
}
