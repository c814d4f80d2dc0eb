// The channel a signal handler (or, on Windows, the console's control thread)
// wakes the program's wait through.
#pragma once
#include "host/waitable.h"

// Opens the channel once; noWaitable where it cannot be had.
Waitable WakeChannelOpen();
// Async-signal-safe: makes the channel ready.
void WakeChannelSignal();
// Takes the readiness, so the next wait blocks again.
void WakeChannelDrain();
