/*
 * Time comes from CLOCK_MONOTONIC until ClockUseManual sets a flag; from then on reads and sleeps
 * work on a stored number instead.
 */
#include "console/clock.h"

#include <cerrno>
#include <ctime>

namespace {
bool manual = false;
Nanoseconds manualNow = 0;
} // namespace

Nanoseconds ClockNow() {
    if (manual) return manualNow;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanoseconds>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void ClockSleepUntil(Nanoseconds deadline) {
    if (manual) {
        if (deadline > manualNow) manualNow = deadline;
        return;
    }
    timespec ts{static_cast<time_t>(deadline / 1'000'000'000),
                static_cast<long>(deadline % 1'000'000'000)};
    // The deadline is absolute, so a sleep cut short by a signal restarts with the same timespec
    // and ends no later.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void ClockUseManual(Nanoseconds start) {
    manual = true;
    manualNow = start;
}

void ClockAdvance(Nanoseconds by) {
    manualNow += by;
}

void ClockUseReal() {
    manual = false;
}

bool ClockIsManual() {
    return manual;
}
