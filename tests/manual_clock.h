// A clock for tests: it reads a set time and moves only when something waits
// on it, so a timeline comes out exact. Waits still look at the descriptors
// they are given, and one with no deadline blocks on them for real.
#pragma once
#include "host/clock.h"

void ClockUseManual(Nanoseconds start);
void ClockAdvance(Nanoseconds by);
void ClockUseReal();
