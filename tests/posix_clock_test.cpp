// The POSIX host's real clock: its waits sleep, and spin only for the last
// few microseconds before their deadlines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>

#include "host/clock.h"
#include "tests/manual_clock.h"

namespace {

Nanoseconds ProcessorTime() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<Nanoseconds>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A third of a second of waiting, with and without an object to wait on,
// takes a small part of that on the processor: the program waiting for a
// key, or between tones, leaves the machine to others.
TEST(PosixClock, AWaitSleepsRatherThanSpins) {
    ClockUseReal();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    for (int objects : {0, 1}) {
        Nanoseconds used = ProcessorTime();
        Nanoseconds deadline = ClockNow() + 300 * nanosecondsPerMillisecond;
        Waitable input = ends[0];
        if (objects == 0)
            ClockSleepUntil(deadline);
        else
            EXPECT_EQ(ClockWaitUntil(&input, 1, deadline), waitReachedDeadline);
        EXPECT_GE(ClockNow(), deadline) << objects;
        EXPECT_LT(ProcessorTime() - used, 60 * nanosecondsPerMillisecond) << objects;
    }
    close(ends[0]);
    close(ends[1]);
}

} // namespace
