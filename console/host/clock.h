// The program's one clock, standing in for the PC's timer: monotonic
// nanoseconds, and the waits that end at a time on it. The program runs on
// real time; a test sets a time source of its own.
#pragma once
#include <poll.h>

#include <cstdint>
#include <limits>

using Nanoseconds = int64_t;

constexpr Nanoseconds nanosecondsPerMillisecond = 1'000'000;
constexpr Nanoseconds forever = std::numeric_limits<Nanoseconds>::max();

Nanoseconds ClockNow();
// Waits until `deadline` or until one of the descriptors is ready, whichever
// comes first. Returns the number ready, 0 at the deadline, -1 when a signal
// cut the wait short.
int ClockWaitUntil(pollfd* descriptors, int count, Nanoseconds deadline);
// Sleeps until `deadline`; returns at once if it has passed.
void ClockSleepUntil(Nanoseconds deadline);

// Where the time comes from.
struct TimeSource {
    Nanoseconds (*now)();
    int (*waitUntil)(pollfd* descriptors, int count, Nanoseconds deadline);
};
// CLOCK_MONOTONIC, with sleeps that end on their deadline to the microsecond.
extern const TimeSource realTime;
void ClockUse(const TimeSource& source);
