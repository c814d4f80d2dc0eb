// The sound card's signal: the tones of the speaker's timeline as a square
// wave of 16-bit mono samples, sample 0 at a time on the program's clock.
// Each host's sound card hands these samples to its audio interface.
#pragma once
#include <cstdint>

#include "host/clock.h"

constexpr unsigned toneSampleRate = 48000;

// Forgets every tone; the wave's phase starts afresh.
void ToneSamplesReset();
// Sample 0 is at `start` from now on (a stream that starts anew).
void ToneSamplesStartAt(Nanoseconds start);
void ToneSamplesAdd(int frequency, Nanoseconds start, Nanoseconds end);
// Silence from `now` on.
void ToneSamplesCut(Nanoseconds now);
// No tone sounds from `now` on, nor has for a while: the stream may rest.
bool ToneSamplesIdle(Nanoseconds now);
// The end of the last tone known so far (0 with none). The next tone is known
// once the one before it starts, so a stream queued deeper than the shortest
// tone stops at this end while one sounds, lest it queue silence where the
// next tone is still to come.
Nanoseconds ToneSamplesKnownUntil();
Nanoseconds ToneSamplesTimeOf(int64_t sample);
// The sample due at `time`.
int64_t ToneSamplesIndexAt(Nanoseconds time);
// When a stream with `written` samples queued next needs more: `margin`
// before they run out, but never sooner than 5 ms from `now`, so a device
// that takes nothing is looked at again later, not spun on.
Nanoseconds ToneSamplesTopUpTime(int64_t written, Nanoseconds margin, Nanoseconds now);
// Fills `out` with samples `first` to `first + count - 1`, in order: the
// phase carries on from one call to the next.
void ToneSamplesGenerate(int16_t* out, int64_t first, int64_t count);
