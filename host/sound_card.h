// The sound card through ALSA's default device (which on desktops reaches
// PipeWire or PulseAudio): a square wave written a little ahead of the clock.
// ALSA is loaded only when an alert sounds.
#pragma once
#include "host/clock.h"

bool SoundCardOpen();
void SoundCardSchedule(int frequency, Nanoseconds start, Nanoseconds end);
// Silence from `now` on.
void SoundCardCut(Nanoseconds now);
// Writes the samples that are due soon.
void SoundCardService(Nanoseconds now);
Nanoseconds SoundCardNextDeadline(Nanoseconds now);
// Drops what is queued (never drains) and closes the device.
void SoundCardClose();
