#include "tests/manual_clock.h"

#include <algorithm>

namespace {

Nanoseconds manualNow = 0;

Nanoseconds ManualNow() {
    return manualNow;
}

// The objects are looked at for real, without waiting; a wait that would end
// at a deadline moves the clock there instead.
int ManualWaitUntil(const Waitable* objects, int count, Nanoseconds deadline, Waitable writable) {
    bool any = count > 0 || writable != noWaitable;
    int ready =
        any ? realTime.waitUntil(objects, count, realTime.now(), writable) : waitReachedDeadline;
    if (ready >= 0) return ready;
    if (deadline == forever) return realTime.waitUntil(objects, count, forever, writable);
    manualNow = std::max(manualNow, deadline);
    return waitReachedDeadline;
}

const TimeSource manualTime = {ManualNow, ManualWaitUntil};

} // namespace

void ClockUseManual(Nanoseconds start) {
    manualNow = start;
    ClockUse(manualTime);
}

void ClockAdvance(Nanoseconds by) {
    manualNow += by;
}

void ClockUseReal() {
    ClockUse(realTime);
}
