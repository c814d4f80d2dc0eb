// The host's real clock: its waits sleep, and spin only for the last few
// microseconds before their deadlines.
#include <gtest/gtest.h>

#include "host/clock.h"
#include "tests/manual_clock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <ctime>
#endif

namespace {

#ifdef _WIN32
Nanoseconds ProcessorTime() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) {
        return static_cast<Nanoseconds>(uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime) * 100;
    };
    return ticks(kernel) + ticks(user);
}

// Something to wait on that never becomes ready: an event never set.
struct NeverReady {
    Waitable waitable = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~NeverReady() { CloseHandle(waitable); }
};
#else
Nanoseconds ProcessorTime() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<Nanoseconds>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Something to wait on that never becomes ready: a pipe nothing is written to.
struct NeverReady {
    int ends[2] = {-1, -1};
    Waitable waitable = pipe(ends) == 0 ? ends[0] : noWaitable;
    ~NeverReady() {
        close(ends[0]);
        close(ends[1]);
    }
};
#endif

// A third of a second of waiting, with and without an object to wait on,
// takes a small part of that on the processor: the program waiting for a
// key, or between tones, leaves the machine to others.
TEST(RealClock, AWaitSleepsRatherThanSpins) {
    ClockUseReal();
    NeverReady input;
    ASSERT_NE(input.waitable, noWaitable);
    for (int objects : {0, 1}) {
        Nanoseconds used = ProcessorTime();
        Nanoseconds deadline = ClockNow() + 300 * nanosecondsPerMillisecond;
        if (objects == 0)
            ClockSleepUntil(deadline);
        else
            EXPECT_EQ(ClockWaitUntil(&input.waitable, 1, deadline), waitReachedDeadline);
        EXPECT_GE(ClockNow(), deadline) << objects;
        EXPECT_LT(ProcessorTime() - used, 60 * nanosecondsPerMillisecond) << objects;
    }
}

} // namespace
