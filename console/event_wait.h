// The program's one place to wait. While it waits, the speaker's timeline goes
// on and a resized or continued terminal is painted anew.
#pragma once
#include <cstdint>
#include <limits>

#include "console/clock.h"

constexpr Nanoseconds forever = std::numeric_limits<Nanoseconds>::max();

// Waits until `deadline`, or, when `forKeyboard`, until standard input has a
// byte (or has ended or is closed). Returns true when input is ready.
bool AwaitEvent(Nanoseconds deadline, bool forKeyboard);
