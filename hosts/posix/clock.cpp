// The real time source on POSIX hosts: CLOCK_MONOTONIC and ppoll.
#include <poll.h>

#include <ctime>

#include "host/clock.h"
#include "hosts/posix/timer_slack.h"

namespace {

// A sleep ends this close to its deadline by spinning: the retrace pacing
// waits for edges tens of microseconds apart, which a timer cannot hit.
constexpr Nanoseconds spinMargin = 20'000;
constexpr int mostObjects = 8;

Nanoseconds RealNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanoseconds>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

timespec Duration(Nanoseconds wait) {
    return {static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
}

struct RealTimeState {
    bool slackTightened = false;
};
RealTimeState state;

void TightenTimerSlackOnce() {
    if (state.slackTightened) return;
    TightenTimerSlack();
    state.slackTightened = true;
}

int RealWaitUntil(const Waitable* objects, int count, Nanoseconds deadline, Waitable writable) {
    TightenTimerSlackOnce();
    pollfd descriptors[mostObjects + 1];
    nfds_t polled = count > 0 ? static_cast<nfds_t>(count < mostObjects ? count : mostObjects) : 0;
    for (nfds_t i = 0; i < polled; ++i) descriptors[i] = {objects[i], POLLIN, 0};
    // The writable object answers as index `count`.
    if (writable != noWaitable) descriptors[polled++] = {writable, POLLOUT, 0};
    for (;;) {
        Nanoseconds now = RealNow();
        timespec timeout = Duration(deadline > now ? deadline - now : 0);
        if (polled == 0) {
            if (now >= deadline) return waitReachedDeadline;
            if (deadline - now <= spinMargin) continue;
            timeout = Duration(deadline - now - spinMargin);
        }
        int ready = ppoll(descriptors, polled, deadline == forever ? nullptr : &timeout, nullptr);
        if (ready < 0) return waitReachedDeadline;
        if (polled == 0) continue;
        if (ready == 0) return waitReachedDeadline;
        for (nfds_t i = 0; i < polled; ++i)
            if (descriptors[i].revents)
                return writable != noWaitable && i + 1 == polled ? count : static_cast<int>(i);
    }
}

} // namespace

const TimeSource realTime = {RealNow, RealWaitUntil};
