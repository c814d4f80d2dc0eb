// The program's one place to wait. While it waits, the speaker's timeline goes
// on, and a signal that asks for the terminal (a resize, a continue) has it
// updated at once.
#pragma once
#include "host/clock.h"

// Opens the channel signal handlers wake the wait through.
void EventWaitBegin();
// From a signal handler (async-signal-safe): the wait wakes and updates the
// terminal.
void EventWaitWake();

// Waits until `deadline`, or, given an `input` other than noWaitable, until it
// has something to read (or has ended). Returns true when the input is ready.
bool AwaitEvent(Nanoseconds deadline, Waitable input);
