// Waits end on time: the retrace pacing sleeps for tens of microseconds and
// tone boundaries are due to the millisecond, which a kernel's default timer
// slack (50 µs on Linux) would blur. Each Unix host says how to ask for less;
// the clock asks once, at its first wait.
#pragma once

void TightenTimerSlack();
