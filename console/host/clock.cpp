#include "console/host/clock.h"

#include <sys/prctl.h>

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

// Waits end on time: the retrace pacing sleeps for tens of microseconds and
// tone boundaries are due to the millisecond, which the default timer slack
// of 50 µs would blur. Set once, at the first wait.
struct ClockState {
    const TimeSource* source = &realTime;
    bool slackTightened = false;
};
ClockState state;

void TightenTimerSlack() {
    if (state.slackTightened) return;
    prctl(PR_SET_TIMERSLACK, 1UL);
    state.slackTightened = true;
}

int RealWaitUntil(pollfd* descriptors, int count, Nanoseconds deadline) {
    TightenTimerSlack();
    nfds_t polled = count > 0 ? static_cast<nfds_t>(count) : 0;
    for (;;) {
        Nanoseconds now = RealNow();
        timespec timeout = Duration(deadline > now ? deadline - now : 0);
        if (count == 0) {
            if (now >= deadline) return 0;
            if (deadline - now <= spinMargin) continue;
            timeout = Duration(deadline - now - spinMargin);
        }
        int ready = ppoll(descriptors, polled, deadline == forever ? nullptr : &timeout, nullptr);
        if (ready < 0) return errno == EINTR ? -1 : 0;
        if (count > 0) return ready;
    }
}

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
