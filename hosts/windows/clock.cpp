// The real time source on Windows: the performance counter, and
// WaitForMultipleObjects for waits on handles.
#include <windows.h>

#include "host/clock.h"
#include "hosts/windows/winmm_calls.h"

namespace {

// The system's timer wakes a sleep to the millisecond at best (once the
// period is set to 1 ms), so the last stretch before a deadline is spun: the
// retrace pacing waits for edges tens of microseconds apart.
constexpr Nanoseconds spinMargin = 2 * nanosecondsPerMillisecond;

struct RealTimeState {
    LARGE_INTEGER frequency{};
    bool periodSet = false;
};
RealTimeState state;

Nanoseconds RealNow() {
    if (state.frequency.QuadPart == 0) QueryPerformanceFrequency(&state.frequency);
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    // Whole seconds and the rest apart, so the product cannot overflow.
    int64_t perSecond = state.frequency.QuadPart;
    return count.QuadPart / perSecond * 1'000'000'000 +
           count.QuadPart % perSecond * 1'000'000'000 / perSecond;
}

// Tone boundaries are due to the millisecond, which the default 15.6 ms
// period would blur. Set once, at the first wait; Windows ends it with the
// process.
void SetTimerPeriod() {
    if (state.periodSet) return;
    if (const WinmmCalls* winmm = Winmm()) winmm->timeBeginPeriod(1);
    state.periodSet = true;
}

DWORD MillisecondsUntil(Nanoseconds deadline, Nanoseconds now, Nanoseconds margin) {
    if (deadline == forever) return INFINITE;
    Nanoseconds left = deadline - now - margin;
    if (left <= 0) return 0;
    Nanoseconds ms = left / nanosecondsPerMillisecond;
    return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
}

// Console output never holds a write back: `writable` is never waited for.
int RealWaitUntil(const Waitable* objects, int count, Nanoseconds deadline, Waitable) {
    SetTimerPeriod();
    DWORD handles = count > 0 ? static_cast<DWORD>(count) : 0;
    for (;;) {
        Nanoseconds now = RealNow();
        if (handles == 0) {
            if (now >= deadline) return waitReachedDeadline;
            DWORD sleep = MillisecondsUntil(deadline, now, spinMargin);
            if (sleep > 0) Sleep(sleep);
            continue;
        }
        // A deadline rounded up, so a wait on handles never ends early.
        DWORD timeout = MillisecondsUntil(deadline, now, -(nanosecondsPerMillisecond - 1));
        DWORD ready = WaitForMultipleObjects(handles, objects, FALSE, timeout);
        if (ready < WAIT_OBJECT_0 + handles) return static_cast<int>(ready - WAIT_OBJECT_0);
        if (ready != WAIT_TIMEOUT) return waitReachedDeadline;
        if (RealNow() >= deadline) return waitReachedDeadline;
    }
}

} // namespace

const TimeSource realTime = {RealNow, RealWaitUntil};
