// The console's tones: sounding a tone waits for the one before it to end,
// starts it and returns at once, so the program goes on while it sounds.
#pragma once

// Frequency 37-32,767 Hz, duration 0-65,535 ticks; a duration of 0 silences.
void PlayTone(int frequency, int ticks);
// Waits until no tone sounds.
void SpeakerWaitUntilSilent();
