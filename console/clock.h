// The program's one clock: monotonic nanoseconds. Tests can swap in a manual
// clock that only moves when something sleeps, so timelines are exact.
#pragma once
#include <cstdint>

using Nanoseconds = int64_t;

constexpr Nanoseconds nanosecondsPerMillisecond = 1'000'000;

Nanoseconds ClockNow();
// Sleeps until `deadline`; returns at once if it has passed.
void ClockSleepUntil(Nanoseconds deadline);

// Test seam: from now on the clock reads `start` and moves only through
// ClockSleepUntil (and ClockAdvance). ClockUseReal goes back to real time.
void ClockUseManual(Nanoseconds start);
void ClockAdvance(Nanoseconds by);
void ClockUseReal();
bool ClockIsManual();
