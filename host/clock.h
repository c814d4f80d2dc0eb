// The program's one clock, standing in for the PC's timer: monotonic
// nanoseconds, and the waits that end at a time on it. The program runs on
// real time; a test sets a time source of its own.
#pragma once
#include <cstdint>
#include <limits>

#include "host/waitable.h"

using Nanoseconds = int64_t;

constexpr Nanoseconds nanosecondsPerMillisecond = 1'000'000;
constexpr Nanoseconds forever = std::numeric_limits<Nanoseconds>::max();

// What a wait returns when no object was ready: the deadline came, or a
// signal cut it short (the caller looks at the time again).
constexpr int waitReachedDeadline = -1;

Nanoseconds ClockNow();
// Waits until `deadline` or until one of the objects is ready (has input, or
// has ended), or `writable` takes output, whichever comes first. Returns the
// index of the first ready object (`count` for `writable`), else
// waitReachedDeadline.
int ClockWaitUntil(const Waitable* objects, int count, Nanoseconds deadline,
                   Waitable writable = noWaitable);
// Sleeps until `deadline`; returns at once if it has passed.
void ClockSleepUntil(Nanoseconds deadline);

// Where the time comes from.
struct TimeSource {
    Nanoseconds (*now)();
    int (*waitUntil)(const Waitable* objects, int count, Nanoseconds deadline, Waitable writable);
};
// The host's monotonic clock, with sleeps that end on their deadline to the
// microsecond.
extern const TimeSource realTime;
void ClockUse(const TimeSource& source);
