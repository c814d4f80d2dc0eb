// The speaker: tones on a timeline of the PC's timer, played by the device the
// host has. The device learns of each tone while the one before still sounds,
// so a pattern has no gaps.
#pragma once
#include "host/clock.h"

// One clock tick of tone.
constexpr Nanoseconds toneTick = 56'600'000;

// Puts a tone on the timeline right after the last one (or now, when all is
// quiet) and returns when it starts; the device learns of it at once.
Nanoseconds SpeakerScheduleTone(int frequency, int ticks);
// Silence from now on: what sounds is cut, what is queued is dropped.
void SpeakerSilence();
// When the last tone on the timeline ends.
Nanoseconds SpeakerSilentFrom();

// Opens the sound device ahead of the first tone (a sleeping sink wakes by then).
void PrepareSpeaker();
// Keeps the device going; called by the program's waits.
void SpeakerService(Nanoseconds now);
// When the speaker next needs service, or `forever`.
Nanoseconds SpeakerNextDeadline(Nanoseconds now);
// The end of the program: a sounding tone stops at once.
void SpeakerStop();
// The same from a signal handler (async-signal-safe).
void SpeakerEmergencyStop();

// Where the sound goes. PrepareSpeaker chooses the first that opens: the PC
// speaker, the sound card, else silence with the same timing.
enum class SoundDevice { Unchosen, PcSpeaker, SoundCard, Silent };
SoundDevice ChosenSoundDevice();
// Forgets the device and the timeline, as at the start of a run (the device is
// chosen again by the next tone).
void SpeakerReset();
