#include "tests/manual_clock.h"

#include <algorithm>

namespace {

Nanoseconds manualNow = 0;

Nanoseconds ManualNow() {
    return manualNow;
}

int ManualWaitUntil(pollfd* descriptors, int count, Nanoseconds deadline) {
    timespec none{0, 0};
    int ready = ppoll(descriptors, static_cast<nfds_t>(count), &none, nullptr);
    if (ready != 0) return ready;
    if (deadline == forever)
        return ppoll(descriptors, static_cast<nfds_t>(count), nullptr, nullptr);
    manualNow = std::max(manualNow, deadline);
    return 0;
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
