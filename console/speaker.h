// The speaker: tones on a timeline of the PC's timer. Sounding a tone waits for
// the one before it to end, starts it and returns at once; the device learns of
// each tone while the one before still sounds, so a pattern has no gaps.
#pragma once
#include <vector>

#include "console/clock.h"

// One clock tick of tone.
constexpr Nanoseconds toneTick = 56'600'000;

// Frequency 37-32,767 Hz, duration 0-65,535 ticks; a duration of 0 silences.
void PlayTone(int frequency, int ticks);

// Opens the sound device ahead of the first tone (a sleeping sink wakes by then).
void PrepareSpeaker();
// Waits until no tone sounds.
void SpeakerWaitUntilSilent();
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
enum class SoundDevice { Unchosen, PcSpeaker, SoundCard, Silent, Recorder };
SoundDevice ChosenSoundDevice();

// Tests: a recording device on whatever clock is in use.
struct RecordedTone {
    int frequency;
    Nanoseconds start;
    Nanoseconds end;
};
void SpeakerUseRecorderForTest();
// Tests: forget the chosen device, so PrepareSpeaker chooses again.
void SpeakerResetForTest();
const std::vector<RecordedTone>& RecordedTones();
